/*
 * Applies window-manager settings to the X windows behind FLTK windows: EWMH state atoms (above,
 * skip taskbar, maximised), activation, Motif decoration and function hints, and the transient-for
 * owner. Most calls do nothing until the window is shown, because only then does it have an X id.
 * When windowManagerRunning finds a manager, state changes go to the root as client messages.
 * Otherwise the code edits the property, raises, focuses or resizes directly. The manager check is
 * made again on every call, and most operations flush so their requests leave at once.
 */
#include "ui/fltk/x11_window.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <vector>

namespace ui::fltk::x11 {

namespace {

// With only_if_exists False, the server creates the atom if it is missing instead of answering
// None.
Atom atom(const char* name) { return XInternAtom(fl_display, name, False); }

Window rootWindow() { return RootWindow(fl_display, fl_screen); }

// It asks for at most 64 longs, so at most 64 atoms. A property that is missing, of another type
// or of another format yields an empty list.
std::vector<Atom> readAtoms(Window w, Atom property) {
  std::vector<Atom> out;
  Atom actual;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, w, property, 0, 64, False, XA_ATOM, &actual, &format, &count, &rest, &data) ==
          Success &&
      data && actual == XA_ATOM && format == 32) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    out.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  return out;
}

bool isViewable(Window w) {
  XWindowAttributes attributes;
  // XGetWindowAttributes returns zero on failure; in that case the window counts as not viewable.
  return XGetWindowAttributes(fl_display, w, &attributes) && attributes.map_state == IsViewable;
}

// This is the EWMH client-message form: `about` names the window concerned, and the event goes to
// the root with the substructure masks so that the window manager receives it.
void sendToRoot(Window about, Atom message, long l0, long l1, long l2, long l3) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  XSendEvent(fl_display, rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Adds or removes window-state atoms: through the window manager when one
// runs (it owns the property then), else in the property directly.
void changeState(Fl_Window& window, const char* first, const char* second, bool on) {
  if (!window.shown()) return;
  Window xid = fl_xid(&window);
  Atom state = atom("_NET_WM_STATE");
  // 0 marks an absent second atom; it is left out of the local edit and sent as 0 in the message.
  Atom a1 = atom(first), a2 = second ? atom(second) : 0;
  if (windowManagerRunning()) {
    constexpr long kFromApplication = 1;
    // The data words are the action (1 adds, 0 removes), the two atoms, and a source value of 1
    // for an application.
    sendToRoot(xid, state, on ? 1 : 0, static_cast<long>(a1), static_cast<long>(a2), kFromApplication);
  } else {
    // Each atom is first removed and then appended again only when turning on, so the property
    // never holds it twice.
    std::vector<Atom> atoms = readAtoms(xid, state);
    for (Atom a : {a1, a2}) {
      if (!a) continue;
      std::erase(atoms, a);
      if (on) atoms.push_back(a);
    }
    XChangeProperty(fl_display, xid, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  }
  XFlush(fl_display);
}

}  // namespace

namespace {

// The window named by a window's _NET_SUPPORTING_WM_CHECK, or 0. A window
// that has gone gives BadWindow, which the backend's error handler lets
// pass: then 0.
Window supportingWindow(Window of) {
  Atom actual;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(fl_display, of, atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &actual,
                         &format, &count, &rest, &data) == Success &&
      data && count == 1)
    found = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return found;
}

}  // namespace

bool windowManagerRunning() {
  // A running manager's check window names itself too; a manager that has
  // gone leaves the root's property naming a window that is no more.
  const Window check = supportingWindow(rootWindow());
  if (check == 0) return false;
  // The sync brings the server up to date before the second lookup, which asks whether the check
  // window still names itself.
  XSync(fl_display, False);
  return supportingWindow(check) == check;
}

void setAbove(Fl_Window& window, bool on) {
  changeState(window, "_NET_WM_STATE_ABOVE", nullptr, on);
  // Without a manager, nothing keeps the window above others, so it is raised once, at the time of
  // the call.
  if (on && window.shown() && !windowManagerRunning()) XRaiseWindow(fl_display, fl_xid(&window));
}

void activate(Fl_Window& window) {
  if (!window.shown()) return;
  Window xid = fl_xid(&window);
  if (windowManagerRunning()) {
    constexpr long kFromApplication = 1;
    // The data words are the source (application) and CurrentTime as the timestamp.
    sendToRoot(xid, atom("_NET_ACTIVE_WINDOW"), kFromApplication, CurrentTime, 0, 0);
  } else {
    XRaiseWindow(fl_display, xid);
    // Nobody redirects the map request: once the server has it, the window
    // is viewable and can take the focus.
    XSync(fl_display, False);
    if (isViewable(xid)) XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
  }
  XFlush(fl_display);
}

void setFrameFunctions(Fl_Window& window, const FrameFunctions& f) {
  if (!window.shown()) return;
  // The first field says that both the functions and the decorations fields are valid. For
  // example, resize, move and close give 2 | 4 | 32 = 38 for the functions.
  constexpr long kFunctions = 1, kDecorations = 2;
  constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimise = 8, kFuncMaximise = 16, kFuncClose = 32;
  constexpr long kDecBorder = 2, kDecResize = 4, kDecTitle = 8, kDecMenu = 16, kDecMinimise = 32,
                 kDecMaximise = 64;
  long functions = (f.resize ? kFuncResize : 0) | (f.move ? kFuncMove : 0) | (f.minimise ? kFuncMinimise : 0) |
                   (f.maximise ? kFuncMaximise : 0) | (f.close ? kFuncClose : 0);
  long decorations = 0;
  // An undecorated window sends 0 for the decorations, which asks for no frame at all.
  if (f.decorated)
    decorations = kDecBorder | kDecTitle | (f.resize ? kDecResize : 0) | (f.close ? kDecMenu : 0) |
                  (f.minimise ? kDecMinimise : 0) | (f.maximise ? kDecMaximise : 0);
  long hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
  Atom motif = atom("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(fl_display);
}

void setSkipTaskbar(Fl_Window& window, bool on) { changeState(window, "_NET_WM_STATE_SKIP_TASKBAR", nullptr, on); }

void setOwner(Fl_Window& window, Fl_Window& owner) {
  if (!window.shown() || !owner.shown()) return;
  // Marks the window as transient for its owner.
  XSetTransientForHint(fl_display, fl_xid(&window), fl_xid(&owner));
}

void setMaximised(Fl_Window& window, bool on) {
  if (windowManagerRunning()) {
    changeState(window, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", on);
    return;
  }
  // Without a manager, un-maximising does nothing; maximising resizes the window through FLTK to
  // fill the screen's work area.
  if (!on) return;
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  window.resize(x, y, w, h);
}

}  // namespace ui::fltk::x11
