#pragma once
// The program's window templates: the serialised block that the frame reads
// at start. Generated at build time from the layouts in this folder.
#include <cstddef>
#include <cstdint>
#include <span>

extern const unsigned char kWindowTemplateBlock[];
extern const size_t kWindowTemplateBlockSize;

inline std::span<const uint8_t> windowTemplateBlock() {
  return {kWindowTemplateBlock, kWindowTemplateBlockSize};
}
