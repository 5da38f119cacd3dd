#include "ui/headless/kinds.h"

namespace platform::headless {

bool HeadlessWindow::apply(int) { return false; }

void HeadlessWindow::showWindow(bool activate) {
  setVisible(true);
  if (activate) activations++;
}

}  // namespace platform::headless
