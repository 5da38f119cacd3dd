#pragma once
// The window's components of each input of core's catalogue
// (core/input_catalogue.h), row for row: its path box and what goes with
// it. The lists of the window's inputs (data.ini's states, the drops, the
// hints, the values a command is composed from) are read from here.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "app/ids.h"
#include "core/input_catalogue.h"

namespace app {

struct InputWidgets {
  Id pickButton, pathEdit, dirEdit, drop, hint;
  // The language list, the title box and their hints; 0 for an input
  // without texts.
  Id languageList = 0, titleEdit = 0, languageHint = 0, titleHint = 0;
};

inline constexpr InputWidgets kInputWidgets[] = {
    {main_ids::videoPickButton, main_ids::videoPathEdit, main_ids::videoDirEdit, main_ids::videoDrop,
     main_ids::videoVarLabel},
    {main_ids::coverPickButton, main_ids::coverPathEdit, main_ids::coverDirEdit, main_ids::coverDrop,
     main_ids::coverVarLabel},
    {main_ids::audio1PickButton, main_ids::audio1PathEdit, main_ids::audio1DirEdit, main_ids::audio1Drop,
     main_ids::audio1VarLabel, main_ids::audio1LangCombo, main_ids::audio1TitleEdit, main_ids::audio1LangVarLabel,
     main_ids::audio1TitleVarLabel},
    {main_ids::audio2PickButton, main_ids::audio2PathEdit, main_ids::audio2DirEdit, main_ids::audio2Drop,
     main_ids::audio2VarLabel, main_ids::audio2LangCombo, main_ids::audio2TitleEdit, main_ids::audio2LangVarLabel,
     main_ids::audio2TitleVarLabel},
    {main_ids::subtitle1PickButton, main_ids::subtitle1PathEdit, main_ids::subtitle1DirEdit, main_ids::subtitle1Drop,
     main_ids::subtitle1VarLabel, main_ids::subtitle1LangCombo, main_ids::subtitle1TitleEdit,
     main_ids::subtitle1LangVarLabel, main_ids::subtitle1TitleVarLabel},
    {main_ids::subtitle2PickButton, main_ids::subtitle2PathEdit, main_ids::subtitle2DirEdit, main_ids::subtitle2Drop,
     main_ids::subtitle2VarLabel, main_ids::subtitle2LangCombo, main_ids::subtitle2TitleEdit,
     main_ids::subtitle2LangVarLabel, main_ids::subtitle2TitleVarLabel},
};

// A row for every input, and texts' components exactly where the input has texts.
constexpr bool widgetsMatchTheCatalogue() {
  if (std::size(kInputWidgets) != core::kInputCount) return false;
  for (size_t i = 0; i < core::kInputCount; ++i) {
    const bool texts = !core::kInputKinds[i].textsKey.empty();
    const InputWidgets& w = kInputWidgets[i];
    if (texts != (w.languageList != 0) || texts != (w.titleEdit != 0)) return false;
  }
  return true;
}
static_assert(widgetsMatchTheCatalogue(), "the window's inputs do not follow core/input_catalogue.h row for row");

// The row of an input by its path box, or nullptr.
constexpr const InputWidgets* widgetsOfPathEdit(Id pathEdit) {
  for (const InputWidgets& w : kInputWidgets)
    if (w.pathEdit == pathEdit) return &w;
  return nullptr;
}

// The keys of section "当前状态" with their components, in the order the
// selection sets and stores them: each input's pick button ("A+") and path
// box ("A"), then each language list ("Y1+") and title box ("Y1").
struct StateKey {
  std::string key;
  Id component;
  char letter;  // the scheme letter that enables it
};
std::vector<StateKey> stateKeys();

}  // namespace app
