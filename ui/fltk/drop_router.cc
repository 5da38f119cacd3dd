/*
 * Routes XDND drags from other programs to the drop sinks attached to controls. A system handler
 * reads each XdndEnter for the type names the source offers, stores them in the router and
 * rewrites the message so that FLTK asks only for the URI list when one is offered. A dispatch
 * hook sends the drag events of top-level windows to DropRouter::handle. That tracks the target
 * under the pointer with enter, over and leave calls, and keeps the accepted target across the
 * release. The FL_PASTE that follows builds a DraggedData from the stored types and the delivered
 * text and calls drop. watchDragTypes must run before any of this happens.
 */
#include "ui/fltk/drop_router.h"
#include "platform/encoding.h"
#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_control.h"
#include "text/ascii.h"

#include <algorithm>
#include <cctype>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace ui::fltk {

namespace {

constexpr uint32_t kAllEffects = 1 | 2 | 4;  // copy, move, link
constexpr uint32_t kKeyShift = 4, kKeyControl = 8;

// Turns FLTK's modifier state into the sink's key bits: shift with control gives 4 | 8 = 12.
uint32_t keyState() {
  uint32_t keys = 0;
  if (Fl::event_state() & FL_SHIFT) keys |= kKeyShift;
  if (Fl::event_state() & FL_CTRL) keys |= kKeyControl;
  return keys;
}

// Each %XY becomes one byte, so "%E8%A7" gives two bytes of a UTF-8 character. A '%' with fewer
// than two hex digits after it, as in "%zz" or a trailing "%4", fails the whole string.
std::optional<std::string> percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    int hi = i + 1 < s.size() ? text::hexValue(s[i + 1]) : -1;
    int lo = i + 2 < s.size() ? text::hexValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// One line of a URI list as a local path.
std::optional<std::string> localPath(std::string_view line) {
  // An absolute path is taken as written, without percent-decoding.
  if (!line.empty() && line.front() == '/') return std::string(line);
  constexpr std::string_view kScheme = "file://";
  if (!text::startsWithIgnoreCase(line, kScheme)) return std::nullopt;
  std::string_view rest = line.substr(kScheme.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  auto path = percentDecoded(rest.substr(slash));
  // get joins paths with NUL bytes, so a decoded NUL would split one path into two.
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  return path;
}

bool isTextType(const std::string& t) {
  // rfind at position 0 is a prefix test, so "text/plain;charset=utf-8" counts as text.
  return t == "UTF8_STRING" || t == "STRING" || t == "TEXT" || t == "COMPOUND_TEXT" || t.rfind("text/plain", 0) == 0;
}

}  // namespace

std::optional<std::vector<std::string>> localPathsFromUriList(std::string_view utf8) {
  std::vector<std::string> paths;
  size_t start = 0;
  // Text after the last '\n' is still a line. start = end + 1 passes the size and ends the loop. A
  // single bad line rejects the whole list, and "\r\n" alone leaves no paths, which also gives
  // nullopt.
  while (start < utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto path = localPath(line);
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

DraggedData::DraggedData(const std::optional<std::vector<std::string>>& offeredTypes,
                         const std::string* deliveredUtf8)
    : delivered_(deliveredUtf8) {
  // Unknown types leave both flags at their default of true.
  if (offeredTypes) {
    offersText_ = std::any_of(offeredTypes->begin(), offeredTypes->end(), isTextType);
    offersFiles_ = std::find(offeredTypes->begin(), offeredTypes->end(), "text/uri-list") != offeredTypes->end();
  }
  if (delivered_ && offersFiles_) paths_ = localPathsFromUriList(*delivered_);
}

bool DraggedData::has(DropFormat f) const {
  switch (f) {
    case DropFormat::Files: return offersFiles_ && (!delivered_ || paths_);
    case DropFormat::Text: return offersText_ && (!delivered_ || !paths_);
    default: return false;
  }
}

std::optional<std::string> DraggedData::get(DropFormat f) const {
  if (!delivered_ || !has(f)) return std::nullopt;
  if (f == DropFormat::Text) return platform::utf8ToGbk(*delivered_);
  std::string list;
  // Every path is followed by its own NUL: "/a" and "/b" become "/a\0/b\0", each in GBK.
  for (const auto& p : *paths_) list += platform::utf8ToGbk(p) + '\0';
  return list;
}

bool DropRouter::attach(NativeHandle target, DropSink& sink) {
  // Only handles the backend knows are accepted. Attaching again replaces the sink.
  if (!backend_.controlByHandle(target)) return false;
  sinks_[target] = &sink;
  return true;
}

void DropRouter::detach(NativeHandle target) {
  sinks_.erase(target);
  // Clearing these keeps later drag events away from a sink that has been detached.
  if (current_ == target) current_ = 0;
  if (released_ == target) released_ = 0;
}

DropSink* DropRouter::sinkOf(NativeHandle target) const {
  auto it = sinks_.find(target);
  return it == sinks_.end() ? nullptr : it->second;
}

NativeHandle DropRouter::targetAt(Fl_Window& window, int x, int y) const {
  NativeHandle best = 0;
  int bestOrder = 0;
  for (const auto& [handle, sink] : sinks_) {
    FltkControl* c = backend_.controlByHandle(handle);
    Fl_Widget* w = c ? c->widget() : nullptr;
    // A disabled control takes no drop, as a disabled window on Windows.
    if (!w || w->window() != &window || !w->visible_r() || !w->active_r()) continue;
    // The rectangle is half-open: a point at x() + w() is outside the widget.
    if (x < w->x() || x >= w->x() + w->w() || y < w->y() || y >= w->y() + w->h()) continue;
    // Of overlapping targets the earliest in template order lies on top.
    if (!best || c->controlId() < bestOrder) {
      best = handle;
      bestOrder = c->controlId();
    }
  }
  return best;
}

void DropRouter::leaveCurrent() {
  if (DropSink* sink = sinkOf(current_)) sink->dragLeave();
  current_ = 0;
  accepted_ = false;
}

int DropRouter::handle(Fl_Window& window, int event) {
  switch (event) {
    case FL_DND_ENTER:
      // Any stale target gets its leave, and the entry point is then handled like a move.
      leaveCurrent();
      [[fallthrough]];
    case FL_DND_DRAG: {
      NativeHandle target = targetAt(window, Fl::event_x(), Fl::event_y());
      // A new target gets dragEnter with data whose get returns nullopt until the drop. A point
      // with no target leaves current_ at 0 and accepted_ false, so the window answers 0.
      if (target != current_) {
        leaveCurrent();
        current_ = target;
        if (DropSink* sink = sinkOf(target)) {
          DraggedData offered(offered_, nullptr);
          accepted_ = sink->dragEnter(offered, keyState(), kAllEffects) != 0;
        }
      } else if (DropSink* sink = sinkOf(current_)) {
        accepted_ = sink->dragOver(keyState(), kAllEffects) != 0;
      }
      return accepted_ ? 1 : 0;
    }
    case FL_DND_LEAVE:
      leaveCurrent();
      return 1;
    case FL_DND_RELEASE:
      // The accepted target gets drop instead of dragLeave. It is kept in released_ until the
      // FL_PASTE arrives.
      if (current_ && accepted_) {
        released_ = current_;
        current_ = 0;
        accepted_ = false;
        // FLTK hands the dropped data to the widget below the mouse.
        Fl::belowmouse(&window);
        return 1;
      }
      leaveCurrent();
      return 0;
    case FL_PASTE: {
      // Without a waiting release, the paste is not part of a drop.
      if (!released_) return -1;
      NativeHandle target = released_;
      released_ = 0;
      // The text may be null and its length negative. The length is used so that embedded NUL
      // bytes are kept.
      std::string text(Fl::event_text() ? Fl::event_text() : "", static_cast<size_t>(std::max(Fl::event_length(), 0)));
      DraggedData data(offered_, &text);
      // The next drag starts with unknown types unless an XdndEnter is seen first.
      offered_.reset();
      if (DropSink* sink = sinkOf(target)) sink->drop(data, keyState(), kAllEffects);
      return 1;
    }
    default: return -1;
  }
}

namespace {

int watchXdndEnter(void* event, void* data) {
  auto* xe = static_cast<XEvent*>(event);
  if (xe->type != ClientMessage) return 0;
  static Atom enter = XInternAtom(fl_display, "XdndEnter", False);
  static Atom typeList = XInternAtom(fl_display, "XdndTypeList", False);
  if (xe->xclient.message_type != enter) return 0;
  const long* l = xe->xclient.data.l;
  auto source = static_cast<Window>(l[0]);
  std::vector<Atom> atoms;
  // When bit 0 is set, the types are in the source window's XdndTypeList property, read up to 1024
  // atoms. Otherwise up to three atoms sit in l[2] to l[4], and zeros are skipped.
  if (l[1] & 1) {
    Atom actual;
    int format;
    unsigned long count = 0, remaining = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(fl_display, source, typeList, 0, 1024, False, XA_ATOM, &actual, &format, &count,
                           &remaining, &bytes) == Success &&
        bytes && actual == XA_ATOM && format == 32) {
      auto* list = reinterpret_cast<Atom*>(bytes);
      atoms.assign(list, list + count);
    }
    if (bytes) XFree(bytes);
  } else {
    for (int i = 2; i < 5; ++i)
      if (l[i]) atoms.push_back(static_cast<Atom>(l[i]));
  }
  std::vector<std::string> names;
  for (Atom a : atoms) {
    if (char* name = XGetAtomName(fl_display, a)) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  // FLTK asks for a text type before the URI list, and a plain-text offer
  // may name a file differently (some programs escape its characters as
  // \uXXXX). When the list is offered, FLTK sees only the list.
  static Atom uriList = XInternAtom(fl_display, "text/uri-list", False);
  // FLTK then sees the URI list as the only type. The names stored below still list every type, so
  // the text offer stays known to the router.
  if (std::find(atoms.begin(), atoms.end(), uriList) != atoms.end()) {
    xe->xclient.data.l[1] &= ~1L;  // no XdndTypeList to read
    xe->xclient.data.l[2] = static_cast<long>(uriList);
    xe->xclient.data.l[3] = xe->xclient.data.l[4] = 0;
  }
  // The types are stored before FLTK turns this message into FL_DND_ENTER.
  static_cast<DropRouter*>(data)->setOfferedTypes(std::move(names));
  return 0;  // FLTK goes on with the message
}

// Drag events go to the router before FLTK picks a widget for them: FLTK
// would send the release to whatever widget the pointer entered last (the
// drag source ungrabs the pointer before it drops), and drag leave events
// never reach a window of their own.
int dispatchEvent(int event, Fl_Window* window) {
  bool drag = event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_LEAVE || event == FL_DND_RELEASE;
  if (drag && window) {
    FltkBackend& b = backend();
    FltkControl* c = b.controlOfWidget(window);
    if (c && c->host().kind() == rt::Kind::Window) {
      bool blocked = !c->isEnabled() || (Fl::modal() && Fl::modal() != window);
      // A disabled window, or one behind another modal window, refuses the drag. The leave still
      // passes so the current target gets dragLeave.
      if (blocked) return event == FL_DND_LEAVE ? b.drops().handle(*window, event) : 0;
      return b.drops().handle(*window, event);
    }
  }
  // All other events take FLTK's own dispatch.
  return Fl::handle_(event, window);
}

}  // namespace

void DropRouter::watchDragTypes() {
  // The router pointer goes to the handler, which stores every XdndEnter's types into this router.
  Fl::add_system_handler(watchXdndEnter, this);
  Fl::event_dispatch(dispatchEvent);
}

}  // namespace ui::fltk
