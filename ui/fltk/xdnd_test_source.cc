// A drag source for the drop tests: what a file manager does when files are
// dragged out of it. Its window sits at the top-left corner of the screen;
// a press there starts the drag, the pointer's moves are sent to the XDND
// aware window under it, and the release drops. The data is offered as
// text/uri-list and as UTF-8 plain text, as file managers offer it.
//
//   xdnd_test_source <text>   prints "ready", then "dropped" or "refused"
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

namespace {

// The display connection every function here uses; main opens it before anything else runs.
Display* d;
// The source window; send puts its id in data.l[0] of every XDND message so the target knows whom
// to answer, and it owns XdndSelection while dragging.
Window self;
// Atoms are interned once in main before any message is sent or any event is read.
Atom aware, selection, enter, position, status, leave, drop, finished, actionCopy, uriList, plainUtf8, typeList;

// Builds a 32-bit client message from the source window carrying the caller's four words. It
// flushes at once so the target sees each step without waiting for the next request.
void send(Window to, Atom message, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(self);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

// True when the window carries an XdndAware property with exactly one item; the version stored
// there is not compared.
bool isAware(Window w) {
  Atom type;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  bool yes = XGetWindowProperty(d, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &rest, &data) ==
                 Success &&
             data && count == 1;
  // Whatever Xlib returned is freed even when the count disqualifies the window.
  if (data) XFree(data);
  return yes;
}

// The XDND aware window under the root point, searching down the tree.
Window targetAt(int x, int y) {
  // Walks down from the root, translating the root point into each window to find the child under
  // it.
  Window root = DefaultRootWindow(d), current = root, child = 0;
  int cx, cy;
  for (;;) {
    // A failed translation ends the search with no target.
    if (!XTranslateCoordinates(d, root, current, x, y, &cx, &cy, &child)) return 0;
    // The root is never a target, and the first aware window on the way down wins, so an aware
    // ancestor hides aware windows inside it.
    if (current != root && isAware(current)) return current;
    // No child under the point: the bottom was reached without an aware window.
    if (!child) return 0;
    current = child;
  }
}

}  // namespace

// Exit codes: 2 for bad usage or no display, 3 after 20 seconds without events, 1 when refused, 0
// when dropped.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <text>\n", argv[0]);
    return 2;
  }
  std::string text = argv[1];
  d = XOpenDisplay(nullptr);
  if (!d) return 2;
  auto atom = [](const char* n) { return XInternAtom(d, n, False); };
  aware = atom("XdndAware");
  selection = atom("XdndSelection");
  enter = atom("XdndEnter");
  position = atom("XdndPosition");
  status = atom("XdndStatus");
  leave = atom("XdndLeave");
  drop = atom("XdndDrop");
  finished = atom("XdndFinished");
  actionCopy = atom("XdndActionCopy");
  uriList = atom("text/uri-list");
  plainUtf8 = atom("text/plain;charset=utf-8");
  typeList = atom("XdndTypeList");

  XSetWindowAttributes a{};
  // Override-redirect keeps the window manager from moving or framing the window, so it stays at
  // the corner where the test presses.
  a.override_redirect = True;
  a.background_pixel = WhitePixel(d, DefaultScreen(d));
  a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask;
  self = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 60, 60, 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XMapRaised(d, self);
  // The map request reaches the server before "ready" tells the test it may press.
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);

  Window target = 0;
  bool dragging = false, accepted = false, dropped = false;
  int fd = ConnectionNumber(d);
  for (;;) {
    // select runs only when Xlib holds no buffered events; those would not wake the socket, and
    // the wait would hang on them.
    if (!XPending(d)) {
      fd_set in;
      FD_ZERO(&in);
      FD_SET(fd, &in);
      timeval limit{20, 0};
      if (select(fd + 1, &in, nullptr, nullptr, &limit) <= 0) {
        std::printf("timeout\n");
        return 3;
      }
    }
    XEvent e;
    XNextEvent(d, &e);
    switch (e.type) {
      case ButtonPress:
        dragging = true;
        // The grab sends motion and release to this window while the pointer is over other
        // clients' windows.
        XGrabPointer(d, self, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
                     e.xbutton.time);
        // Owning XdndSelection lets targets request the data during the drag, before the drop.
        XSetSelectionOwner(d, selection, self, e.xbutton.time);
        break;
      case MotionNotify: {
        if (!dragging) break;
        Window under = targetAt(e.xmotion.x_root, e.xmotion.y_root);
        // On a target change the old one gets XdndLeave, and acceptance resets because the new one
        // has not answered yet.
        if (under != target) {
          if (target) send(target, leave, 0, 0, 0, 0);
          target = under;
          accepted = false;
          // The high byte of l[1] holds the protocol version and the low bit stays clear, so the
          // two offered types travel in l[2] and l[3] with no type list.
          if (target) send(target, enter, 5L << 24, static_cast<long>(uriList), static_cast<long>(plainUtf8), 0);
        }
        if (target)
          send(target, position, 0, (static_cast<long>(e.xmotion.x_root) << 16) | e.xmotion.y_root,
               static_cast<long>(e.xmotion.time), static_cast<long>(actionCopy));
        break;
      }
      case ButtonRelease:
        XUngrabPointer(d, e.xbutton.time);
        dragging = false;
        // A drop is sent only if the latest XdndStatus accepted; otherwise any target gets
        // XdndLeave and the run ends as refused.
        if (target && accepted) {
          send(target, drop, 0, static_cast<long>(e.xbutton.time), 0, 0);
          dropped = true;
        } else {
          if (target) send(target, leave, 0, 0, 0, 0);
          std::printf("refused\n");
          return 1;
        }
        break;
      case ClientMessage:
        // Bit 0 of l[1] is the accept flag; each status overwrites the last, so the latest answer
        // counts.
        if (e.xclient.message_type == status) accepted = (e.xclient.data.l[1] & 1) != 0;
        // XdndFinished counts only after a drop was sent.
        if (e.xclient.message_type == finished && dropped) {
          std::printf("dropped\n");
          return 0;
        }
        break;
      case SelectionRequest: {
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        // Both offered types get the same bytes, the command-line text as given; any other target
        // gets property None, a refusal.
        if (r.target == uriList || r.target == plainUtf8) {
          XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
          reply.xselection.property = r.property;
        }
        // The SelectionNotify completes the requestor's conversion whether or not data was
        // written.
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
        break;
      }
      default: break;
    }
  }
}
