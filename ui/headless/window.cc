/*
 * A headless window changes no property in place, and showing it with activate set counts one
 * activation.
 */
#include "ui/headless/kinds.h"

namespace ui::headless {

bool HeadlessWindow::apply(int) { return false; }

void HeadlessWindow::showWindow(bool activate) {
  setVisible(true);
  if (activate) activations++;
}

}  // namespace ui::headless
