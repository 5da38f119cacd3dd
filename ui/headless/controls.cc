// The headless control of each component kind.
#include "ui/headless/kinds.h"

namespace ui::headless {

// Each handled kind maps to one class. The parent is null for a window made by createWindow, and
// the id is passed through unchanged.
std::unique_ptr<HeadlessControl> makeHeadlessControl(HeadlessBackend& b, ControlHost& h,
                                                     HeadlessControl* p, int id) {
  switch (h.kind()) {
    case rt::Kind::Window: return std::make_unique<HeadlessWindow>(b, h, p, id);
    case rt::Kind::EditBox: return std::make_unique<HeadlessEditBox>(b, h, p, id);
    case rt::Kind::ComboBox: return std::make_unique<HeadlessComboBox>(b, h, p, id);
    case rt::Kind::Button: return std::make_unique<HeadlessButton>(b, h, p, id);
    case rt::Kind::CheckBox: return std::make_unique<HeadlessCheckBox>(b, h, p, id);
    case rt::Kind::PicBtn: return std::make_unique<HeadlessPicButton>(b, h, p, id);
    case rt::Kind::Timer: return std::make_unique<HeadlessTimer>(b, h, p, id);
    // Kinds whose state the suites read from the stored properties alone.
    case rt::Kind::GroupBox:
    case rt::Kind::Label:
    case rt::Kind::ProcessBar:
    case rt::Kind::CommonDlg:
    case rt::Kind::DropTarget: return std::make_unique<HeadlessControl>(b, h, p, id);
  }
  // A kind value outside the switch still gets a plain control.
  return std::make_unique<HeadlessControl>(b, h, p, id);
}

}  // namespace ui::headless
