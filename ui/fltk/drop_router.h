#pragma once
// Drops from other programs onto the controls that have a drop target
// attached. FLTK turns XDND into FL_DND_* events and an FL_PASTE carrying the
// dragged text; the window routes them to the drop sink registered for the
// control under the pointer (not the focused one, which FLTK would ask first)
// and none of them reaches the control itself, so an edit box never inserts
// the URI text of a dropped file.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

class Fl_Window;

namespace ui::fltk {

class FltkBackend;

// The local paths (UTF-8) named by a dragged text: every line a file:// URI,
// percent-encoded, with an empty or "localhost" host, or an absolute path.
// Lines may end in CR LF or LF; "#" lines are comments. nullopt when there is
// no path or any line is something else.
std::optional<std::vector<std::string>> localPathsFromUriList(std::string_view utf8);

// What a drag offers, in the drop target's terms. The XDND type names of the
// source decide what is offered; when they are not known (a drag FLTK
// synthesised) plain text and files are both assumed. While dragging nothing
// can be read; after the drop, the delivered text is either a list of local
// files (then it is offered as files only, as a file manager's data is) or
// plain text.
class DraggedData final : public DropData {
 public:
  DraggedData(const std::optional<std::vector<std::string>>& offeredTypes, const std::string* deliveredUtf8);
  bool has(DropFormat f) const override;
  std::optional<std::string> get(DropFormat f) const override;

 private:
  bool offersText_ = true, offersFiles_ = true;
  const std::string* delivered_;
  std::optional<std::vector<std::string>> paths_;
};

class DropRouter {
 public:
  explicit DropRouter(FltkBackend& backend) : backend_(backend) {}

  bool attach(NativeHandle target, DropSink& sink);
  void detach(NativeHandle target);
  DropSink* sinkOf(NativeHandle target) const;

  // A top-level window's drag events: FL_DND_ENTER, FL_DND_DRAG, FL_DND_LEAVE,
  // FL_DND_RELEASE and the FL_PASTE that brings the data of a drop. Returns
  // the window's answer to FLTK, or -1 for an event that is not part of a
  // drop.
  int handle(Fl_Window& window, int event);

  // Takes FLTK's drag events for the program's windows, and watches
  // XdndEnter messages for the types the source offers.
  void watchDragTypes();
  void setOfferedTypes(std::optional<std::vector<std::string>> types) { offered_ = std::move(types); }

 private:
  NativeHandle targetAt(Fl_Window& window, int x, int y) const;
  void leaveCurrent();

  FltkBackend& backend_;
  std::map<NativeHandle, DropSink*> sinks_;
  NativeHandle current_ = 0;  // the target under the pointer during a drag
  bool accepted_ = false;
  NativeHandle released_ = 0;  // dropped on, waiting for FL_PASTE
  std::optional<std::vector<std::string>> offered_;
};

}  // namespace ui::fltk
