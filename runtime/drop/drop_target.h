#pragma once
// The drop target: makes a window of the program accept data dragged onto
// it, and delivers each accepted kind as an event with one text.
#include <string>

#include "ui/ui.h"
#include "runtime/frame/app_interface.h"
#include "runtime/frame/window.h"

namespace rt {

class Component;

namespace drop_event {
constexpr int TextDropped = 0, HtmlDropped = 1, UrlDropped = 2, FilesDropped = 3;
}

// The portable half of one DropTarget component. The backend feeds it the
// native drag; it decides the effect and fires the component's events.
class DropTargetLogic final : public ui::DropSink, public ComponentExtension {
 public:
  explicit DropTargetLogic(Component& component) : component_(component) {}
  ~DropTargetLogic() override;

  // Attaches to a window; false when already attached (also after a failed
  // registration, whose handle stays recorded).
  bool attach(ui::NativeHandle window);
  ui::NativeHandle attached() const { return attached_; }

  uint32_t dragEnter(const ui::DropData& data, uint32_t keyState, uint32_t allowed) override;
  uint32_t dragOver(uint32_t keyState, uint32_t allowed) override;
  void dragLeave() override { acceptable_ = false; }
  uint32_t drop(const ui::DropData& data, uint32_t keyState, uint32_t allowed) override;

  // The effect of a drop from the key state and the effects the source
  // allows (OLE values).
  static uint32_t effectFor(bool acceptable, uint32_t keyState, uint32_t allowed);

 private:
  bool accepts(int property) const;
  bool isAcceptable(const ui::DropData& data) const;
  void fire(int event, const std::string& text);

  Component& component_;
  ui::NativeHandle attached_ = 0;
  bool acceptable_ = false;
};

// The drag-and-drop library's command: attaches a DropTarget component to a
// window handle. Arguments: the component, the handle; result: bool.
void registerDropTargetCommand(ValueRecord* result, int32_t argc, const ValueRecord* args);
// The typed face of that command.
bool registerDropTarget(Ref dropTarget, int32_t windowHandle);

// "HTML Format" data (UTF-8) as text of the system code page: non-breaking
// spaces become plain spaces, characters the code page lacks become "?".
std::string htmlToSystemText(const std::string& utf8);

}  // namespace rt
