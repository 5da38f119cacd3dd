#pragma once
// The value record through which arguments and results cross the application
// interface: two value words and a type code.
#include <cstdint>
#include <cstring>

namespace rt {

namespace type {
constexpr uint32_t Byte = 0x80000101;
constexpr uint32_t Short = 0x80000201;
constexpr uint32_t Int = 0x80000301;
constexpr uint32_t Int64 = 0x80000401;
constexpr uint32_t Float = 0x80000501;
constexpr uint32_t Double = 0x80000601;
constexpr uint32_t Bool = 0x80000002;
constexpr uint32_t DateTime = 0x80000003;
constexpr uint32_t Text = 0x80000004;
constexpr uint32_t ByteSet = 0x80000005;
constexpr uint32_t Routine = 0x80000006;
constexpr uint32_t Absent = 0;  // an optional argument that was left out
// Added to an element type for an array: a 32-bit dimension count, one 32-bit
// length per dimension, then the elements.
constexpr uint32_t ArrayOf = 0x20000000;
}  // namespace type

// A component reference travels with the kind's type code: low word the window
// id, high word the component id.
struct ValueRecord {
  uint32_t low = 0;
  uint32_t high = 0;
  uint32_t type = type::Absent;

  static ValueRecord ofInt(int32_t v) { return {static_cast<uint32_t>(v), 0, type::Int}; }
  static ValueRecord ofBool(bool v) { return {v ? 1u : 0u, 0, type::Bool}; }
  static ValueRecord ofInt64(int64_t v) {
    return {static_cast<uint32_t>(v), static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32), type::Int64};
  }
  static ValueRecord ofDouble(double d, uint32_t t = type::Double) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32), t};
  }
  // Pointers (texts, byte sets, routines) use both words on a 64-bit build.
  static ValueRecord ofPointer(const void* p, uint32_t t) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return {static_cast<uint32_t>(v), static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32), t};
  }
  static ValueRecord ofReference(uint32_t typeCode, uint32_t windowId, uint32_t componentId) {
    return {windowId, componentId, typeCode};
  }

  int32_t asInt() const { return static_cast<int32_t>(low); }
  int64_t asInt64() const { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); }
  double asDouble() const {
    uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  float asFloat() const {
    float f;
    std::memcpy(&f, &low, sizeof f);
    return f;
  }
  void* asPointer() const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>((static_cast<uint64_t>(high) << 32) | low));
  }
};

static_assert(sizeof(ValueRecord) == 12);

}  // namespace rt
