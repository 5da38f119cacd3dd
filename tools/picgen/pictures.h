#pragma once
// The pictures of the main window's layout.
#include "canvas.h"

namespace picgen {

enum class HelpState { Rest, Hover, Pressed };

Canvas drawHelpButton(HelpState state);  // 40 x 40
Canvas drawSwitch(bool on);              // 60 x 30
Canvas drawAppIcon();                    // 128 x 128

}  // namespace picgen
