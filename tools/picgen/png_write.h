#pragma once
// PNG and ICO files from 8-bit RGBA pixels. The output carries no time or
// text chunks, so the same pixels always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace picgen {

std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba);
// An ICO holding one 32-bit entry stored as PNG.
std::string encodePngIcon(int width, int height, const std::string& png);

}  // namespace picgen
