#pragma once
// The language and title each stream starts with: the item its language list
// selects at start-up, that item's code, and the title.
#include <string_view>

namespace core {

struct StreamPreset {
  int item;
  std::string_view language;
  std::string_view title;
};

inline constexpr StreamPreset kAudio1Preset{0, "eng", "英语（English）"};
inline constexpr StreamPreset kAudio2Preset{1, "chi", "国语（Mandarin）"};
inline constexpr StreamPreset kSubtitle1Preset{0, "eng", "英文"};
inline constexpr StreamPreset kSubtitle2Preset{1, "chi", "简体中字"};

}  // namespace core
