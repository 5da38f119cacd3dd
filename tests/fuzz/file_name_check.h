#pragma once
// What every name the engine creates inside the download directory must be,
// checked byte by byte without the engine's own reading of two-byte
// characters: no '/' (never part of a GBK character), no control byte (never
// one either), not empty, no leading dot.
#include <string_view>

inline bool harmlessFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '/' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}
