#pragma once
// Acts on the live windows of the headless backend as a user would: clicks,
// types, picks list items, drops files, closes windows, lets time pass and
// answers dialogs. Used by the test suites.
#include <optional>
#include <string>
#include <vector>

#include "ui/headless/headless_backend.h"
#include "ui/headless/kinds.h"
#include "runtime/frame/app_interface.h"
#include "vocabulary/ids.h"

namespace ui::headless {

using Ref = rt::Ref;

// Data of a drag, as a shell or browser would offer it.
struct DragData final : DropData {
  std::optional<std::string> text, html, url;
  std::vector<std::string> files;
  bool has(DropFormat f) const override;
  std::optional<std::string> get(DropFormat f) const override;
};

namespace key {
constexpr uint32_t Shift = 4, Control = 8;
}
namespace effect {
constexpr uint32_t None = 0, Copy = 1, Move = 2, Link = 4, All = 7;
}

class HeadlessDriver {
 public:
  // Clears what earlier tests left in the backend: answers, records, script.
  HeadlessDriver();

  HeadlessBackend& backend() { return backend_; }
  // The live control of a component; nullptr when its window is not open.
  HeadlessControl* control(Ref r);
  bool isOpen(rt::Id window);

  bool click(Ref r);
  bool type(Ref r, const std::string& text);
  // Selects a list item as the user does; the selection event arrives from
  // the loop, so settle() (or the running loop) delivers it.
  bool pick(Ref r, int index);
  void close(rt::Id window);
  void advance(int64_t ms) { backend_.advance(ms); }
  // Runs the work waiting in the queue (not the quit message).
  void settle();

  // Drags `data` onto the control and releases it; returns the effect.
  uint32_t drop(Ref target, const DragData& data, uint32_t keyState = 0, uint32_t allowed = effect::All);
  uint32_t dropFiles(Ref target, const std::vector<std::string>& files) {
    DragData d;
    d.files = files;
    return drop(target, d);
  }

  void answerFileDialog(std::optional<std::string> path) { backend_.fileDialogAnswers.push_back(std::move(path)); }
  void answerMessageBox(int button) { backend_.messageBoxAnswers.push_back(button); }
  // The next box is answered with Enter: its default button.
  void pressEnterInMessageBox() { answerMessageBox(ui::headless::HeadlessBackend::kPressEnter); }
  // Adds a step that runs when the program's loop is idle.
  void then(std::function<void()> step) { backend_.script.push_back(std::move(step)); }

  // What a user sees.
  std::string text(Ref r);
  bool visible(Ref r);
  bool enabled(Ref r);
  bool checked(Ref r);

 private:
  HeadlessBackend& backend_;
};

}  // namespace ui::headless
