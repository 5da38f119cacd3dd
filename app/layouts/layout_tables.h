#pragma once
// What the four windows must hold, written down from the window tables
// independently of the layout sources, for the layout tests.
#include <cstdint>
#include <span>

#include "vocabulary/ids.h"

namespace rt::layout_tables {

enum class Font { None, Px14, Px19, Px21, Verdana16Bold };

// Stands for the help text, which is checked line by line on its own.
inline constexpr char kHelpTextMarker[] = "(help text)";

inline constexpr Id kMainPage = 0x16010016;
inline constexpr Id kTracksGroup = 0x16010900;
inline constexpr Id kSettingsGroup = 0x16010901;
inline constexpr Id kHelpPage = 0x16010a1a;

struct Unit {
  const char* name;  // the application's name of the component
  Kind kind;
  Id id;
  const char* templateName;
  Id parent;  // 0 = the window's client area
  int rect[4];
  const char* flags;    // V visible, T tab stop, - neither
  const char* text;     // caption or content; nullptr = the kind's default
  Font font;
  const char* handler;  // routine bound to the kind's event, nullptr = none
};

struct Window {
  const char* name;
  Id id;
  const char* caption;
  int width, height;
  int borderStyle;
  int stored27;  // the one stored window option that differs between windows
  const char* handler;  // bound to the creation event
  const char* closeHandler;  // bound to the close event (12), which may keep the window open
  std::span<const Unit> units;
};

std::span<const Window> windows();

}  // namespace rt::layout_tables
