#pragma once
// The window-template block: one serialised stream holding every window of the
// program with its units (the window itself and its components).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vocabulary/ids.h"

namespace rt {

struct EventBinding {
  int32_t index = 0;
  int32_t handler = -1;  // offset into the program's code base; -1 = none
  bool operator==(const EventBinding&) const = default;
};

namespace unit_flag {
constexpr uint32_t Visible = 1u << 0;
constexpr uint32_t Disabled = 1u << 1;
constexpr uint32_t TabStop = 1u << 2;
}  // namespace unit_flag

struct UnitRecord {
  Id id = 0;
  uint32_t type = 0;  // Kind code
  Id link = 0;        // unit of the same kind whose handlers this one shares
  std::string name;   // designer name
  std::string comment;
  int32_t left = 0, top = 0, width = 0, height = 0;
  Id parent = 0;  // containing GroupBox, 0 = the window's client area
  std::vector<Id> children;
  std::string cursor;  // mouse-cursor property data
  std::string tag;
  uint32_t flags = 0;
  std::vector<EventBinding> events;
  std::string propertyData;  // kind-specific, empty = all defaults

  // Reserved words, zero in every block this program writes; kept so that a
  // block reads and writes back byte for byte.
  std::array<uint32_t, 4> reservedA{};
  uint32_t reservedB = 0, reservedC = 0, reservedD = 0, reservedE = 0;
  std::array<uint32_t, 5> reservedF{};

  bool visible() const { return flags & unit_flag::Visible; }
  bool disabled() const { return flags & unit_flag::Disabled; }
  bool tabStop() const { return flags & unit_flag::TabStop; }
  bool operator==(const UnitRecord&) const = default;
};

struct WindowTemplate {
  Id id = 0;
  uint32_t idArrayWord = 0;  // the word stored beside the id, ignored on load
  uint32_t leadWord = 0;     // ignored on load
  Id classId = 0;
  std::string name, comment;
  std::vector<UnitRecord> units;  // units[0] is the window's own unit
  bool operator==(const WindowTemplate&) const = default;
};

struct TemplateBlock {
  std::vector<WindowTemplate> windows;
  bool operator==(const TemplateBlock&) const = default;
};

// nullopt when the block cannot be read (truncated, inconsistent counts or
// offsets, trailing garbage inside a record...).
std::optional<TemplateBlock> readTemplateBlock(std::span<const uint8_t> bytes);
std::vector<uint8_t> writeTemplateBlock(const TemplateBlock& block);

}  // namespace rt
