// The kinds without a face at run time: the common dialog (shown by the
// openDialog service) and the drop target (attached to another control by
// registerDropTarget). Each keeps a handle and the common state only.
#include "ui/fltk/fltk_kinds.h"

namespace ui::fltk {

namespace {

class Invisible final : public FltkControl {
 public:
  using FltkControl::FltkControl;
};

}  // namespace

std::unique_ptr<FltkControl> makeInvisible(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<Invisible>(b, h, parent, id);
}

}  // namespace ui::fltk
