/*
 * Reads the embedded template block once and looks up windows, units and their decoded properties
 * for the layout tests. block() parses the block on first use and caches it for all later calls;
 * findWindow and findUnit search it in order and return nullptr when nothing matches. propertiesOf
 * decodes a unit's bytes through its kind, and intOf, textOf and fontOf pick one typed value out
 * of the result.
 */
#pragma once
// Reading the embedded window templates in the layout tests.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "app/layouts/template_data.h"
#include "vocabulary/property.h"
#include "vocabulary/template_block.h"

namespace rt::layout_test {

inline const TemplateBlock& block() {
  static const TemplateBlock b = [] {
    auto read = readTemplateBlock(windowTemplateBlock());
    EXPECT_TRUE(read.has_value()) << "the embedded block does not read";
    // On a failed read the failure is recorded once and an empty block is cached, so later lookups
    // find no windows.
    return read.value_or(TemplateBlock{});
  }();
  return b;
}

inline const WindowTemplate* findWindow(Id id) {
  for (const auto& w : block().windows) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

inline const UnitRecord* findUnit(Id window, Id unit) {
  const WindowTemplate* w = findWindow(window);
  if (!w) return nullptr;
  for (const auto& u : w->units) {
    if (u.id == unit) return &u;
  }
  return nullptr;
}

inline PropertyBag propertiesOf(const UnitRecord& u) {
  const KindInfo* kind = findKind(u.type);
  PropertyBag bag;
  EXPECT_TRUE(kind && decodeProperties(*kind, u.propertyData, bag)) << std::hex << u.id;
  return bag;
}

// Properties of a unit looked up by its window and component ids.
inline PropertyBag propertiesOf(Id window, Id unit) {
  const UnitRecord* u = findUnit(window, unit);
  EXPECT_NE(u, nullptr) << std::hex << unit;
  return u ? propertiesOf(*u) : PropertyBag{};
}

inline int32_t intOf(const PropertyBag& bag, int index) {
  // bag.at throws if the index is absent and std::get throws if it holds another type, so a wrong
  // index ends the test with an exception.
  return std::get<int32_t>(bag.at(index));
}
inline std::string textOf(const PropertyBag& bag, int index) {
  return std::get<std::string>(bag.at(index));
}
inline FontValue fontOf(const PropertyBag& bag, int index) {
  return std::get<FontValue>(bag.at(index));
}

inline std::map<std::string, int32_t> handlerOffsets() {
  std::ifstream in(MUXBRISK_HANDLERS_FILE);
  std::map<std::string, int32_t> offsets;
  std::string line;
  // Each handler name maps to its line number counted from 0; a name listed twice keeps its later
  // line, and a file that does not open gives an empty map.
  for (int32_t n = 0; std::getline(in, line); ++n) offsets[line] = n;
  return offsets;
}

}  // namespace rt::layout_test
