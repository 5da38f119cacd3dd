// The top-level window: an FLTK double-buffered window whose client area is
// the outer size of the template less the frame of its border style.
#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/x11_window.h"
#include "vocabulary/image/picture.h"

#include <algorithm>
#include <vector>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace ui::fltk {

namespace {

using namespace rt::window;

// The FLTK window behind a FltkWindow. It sends input and focus decisions to its owner, and when
// edge_ is 2 or more it draws a two-pixel sunken edge around the client area.
class WindowWidget final : public Fl_Double_Window {
 public:
  WindowWidget(int w, int h, int edge) : Fl_Double_Window(w, h), edge_(edge) {}

  int handle(int event) override;
  void draw() override;
  // Placed where the program says, not where the window manager would.
  void keepPosition() { force_position(1); }

 private:
  // clientEdgeFor sets this to 2 for border styles 5 and 6 and to 0 otherwise; draw() paints the
  // edge only at 2 or more.
  int edge_;
};

// These are the events a disabled window swallows. Others, such as FL_MOVE, FL_FOCUS or FL_PASTE,
// still go through the normal handling.
bool isUserInput(int event) {
  switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_MOUSEWHEEL: return true;
    default: return false;
  }
}

// When ownerOf finds no FltkWindow, the plain Fl_Double_Window handling runs. A disabled window
// answers 1 only for push and key events, so FLTK treats those as taken and passes them nowhere
// else.
int WindowWidget::handle(int event) {
  auto* owner = static_cast<FltkWindow*>(ownerOf(this));
  if (!owner) return Fl_Double_Window::handle(event);
  // A window disabled by a modal one takes no input, but keeps its look.
  if (!owner->isEnabled() && isUserInput(event)) return event == FL_PUSH || event == FL_KEYBOARD;
  // The data of a drop (drag events are routed before they get here).
  if (event == FL_PASTE)
    if (int used = owner->backend().drops().handle(*this, event); used >= 0) return used;
  switch (event) {
    // Every key event ends in this case: the base handler is never called for FL_KEYBOARD, so
    // FLTK's own Tab and arrow navigation never runs, and a 0 lets FLTK go on to offer the key as
    // a shortcut.
    case FL_KEYBOARD:
      // Plain Tab moves forward and Shift+Tab moves back. Once Ctrl, Alt or Meta is held, Tab
      // falls through to the 0 below.
      if (Fl::event_key() == FL_Tab && !Fl::event_state(FL_CTRL | FL_ALT | FL_META)) {
        owner->moveFocus(Fl::event_state(FL_SHIFT) != 0);
        return 1;
      }
      // Arrow keys do not move the focus between controls here.
      return 0;
    case FL_FOCUS: {
      // The window gets the input focus back (after a list or a dialog
      // held it): the control that had it before takes it again.
      Fl_Widget* f = Fl::focus();
      // Focus that already sits on a widget inside this window stays where it is.
      if (f && f != this && contains(f)) return 1;
      // First the control noted last, then the first tab stop. When neither can take the focus,
      // the base handler gets the event. For example, if the last control has since been hidden,
      // restoreFocus fails and focusFirst picks the first stop in reading order.
      if (owner->restoreFocus() || owner->focusFirst()) return 1;
      break;
    }
    case FL_PUSH: {
      // The base handling runs first so that the clicked widget has taken the focus before
      // noteFocus records it.
      int used = Fl_Double_Window::handle(event);
      // The click may have closed the window: ask for the owner again.
      if (auto* still = static_cast<FltkWindow*>(ownerOf(this))) still->noteFocus();
      return used;
    }
    default: break;
  }
  return Fl_Double_Window::handle(event);
}

void WindowWidget::draw() {
  damageSiblingsAbove(*this);
  Fl_Double_Window::draw();
  if (edge_ < 2) return;
  // The sunken client edge: shadow and dark shadow above and left, light
  // and highlight below and right.
  auto line = [](int x1, int y1, int x2, int y2, unsigned c) {
    fl_color(sys(c));
    fl_line(x1, y1, x2, y2);
  };
  // For a 200x100 client area, r = 199 and b = 99. The outer ring is row 0 and column 0 in shadow,
  // row 99 and column 199 in highlight; the inner ring is rows 1 and 98 and columns 1 and 198.
  // This two-pixel band is what clientOrigin skips.
  int r = w() - 1, b = h() - 1;
  line(0, 0, r, 0, syscolour::kShadow);
  line(0, 0, 0, b, syscolour::kShadow);
  line(1, 1, r - 1, 1, syscolour::kDarkShadow);
  line(1, 1, 1, b - 1, syscolour::kDarkShadow);
  line(0, b, r, b, syscolour::kHilight);
  line(r, 0, r, b, syscolour::kHilight);
  line(1, b - 1, r - 1, b - 1, syscolour::kLight);
  line(r - 1, 1, r - 1, b - 1, syscolour::kLight);
}

// Without a caption text and without a control box, frameFor drops the caption height.
bool captionBarOf(const ControlHost& h) {
  return !h.textProp(Caption).empty() || h.intProp(ControlBox) != 0;
}

// Border styles 1, 3 and 5 can be resized by the user; both the FLTK size range and the
// window-manager frame functions follow this test.
bool sizable(int style) { return style == 1 || style == 3 || style == 5; }

// Icons of the sizes a desktop asks for, from the icon (or picture) data.
std::vector<std::unique_ptr<Fl_RGB_Image>> iconImages(const std::string& data,
                                                      std::vector<std::vector<uint8_t>>& pixels) {
  // For sizes 16, 32 and 48, plus 0 for the picture's own size, it takes the icon entry of that
  // size. Failing that, it decodes the data as a picture and scales it. If the picture does not
  // decode either, the loop stops, so the list can be short or empty. The pixel buffers go into
  // the caller's `pixels` so they outlive the images made on them.
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  for (int size : {16, 32, 48, 0}) {
    auto image = rt::decodeIconEntry(data, size);
    if (!image) {
      auto picture = rt::decodePicture(data);
      if (!picture) break;
      image = size > 0 ? rt::scalePicture(*picture, size, size) : *picture;
    }
    // Moving an inner vector keeps its heap buffer, so the data() pointer handed to the image
    // stays valid even when `pixels` later reallocates.
    pixels.push_back(std::move(image->pixels));
    images.push_back(std::make_unique<Fl_RGB_Image>(pixels.back().data(), image->width, image->height, 4));
  }
  return images;
}

// Set by the first window that installs an icon; from then on the program-wide default icons are
// left as they are.
bool g_defaultIconSet = false;

}  // namespace

// Border and caption thickness come from the style: 1 and 5 give 4 and 23, 2 and 6 give 3 and 23,
// 3 gives 4 and 17, 4 gives 3 and 17, and any other style (such as 0) gives none. Style 1 with a
// caption bar yields 4, 27, 4, 4; the 27 is border plus caption.
Frame frameFor(int borderStyle, bool captionBar) {
  int border = 0, caption = 0;
  switch (borderStyle) {
    case 1:
    case 5: border = 4, caption = 23; break;
    case 2:
    case 6: border = 3, caption = 23; break;
    case 3: border = 4, caption = 17; break;
    case 4: border = 3, caption = 17; break;
    default: break;
  }
  if (!captionBar) caption = 0;
  return {border, border + caption, border, border};
}

int clientEdgeFor(int borderStyle) { return borderStyle == 5 || borderStyle == 6 ? 2 : 0; }

FltkWindow::FltkWindow(FltkBackend& backend, ControlHost& host, NativeHandle owner)
    : FltkControl(backend, host, nullptr, 0), owner_(owner) {
  // WindowState 1 centres the outer rectangle on the screen: a window 400 wide on a screen 1920
  // wide starts at left 760.
  if (host.intProp(WindowState) == 1) {
    // Centred on the screen, frame included.
    left_ = (Fl::w() - width_) / 2;
    top_ = (Fl::h() - height_) / 2;
  }
  // The window starts at 1x1; placeWidget, called from setRect, gives it its real size and place.
  auto* win = new WindowWidget(1, 1, clientEdgeFor(host.intProp(BorderStyle)));
  // end() closes the group that the window's constructor opened, so widgets created afterwards are
  // not added to it by FLTK on their own.
  win->end();
  // With no resizable child, the children keep their size and place when the window is resized.
  win->resizable(nullptr);
  win->xclass("Muxbrisk");
  win->copy_label(toUtf8(host.textProp(Caption)).c_str());
  win->color(colourOf(host.intProp(BackColor), sys(syscolour::kFace)));
  attach(win);
  win->keepPosition();
  // The icon is set before the first show.
  applyIcon();
}

FltkWindow::~FltkWindow() = default;

// The frame is computed from the current properties on every call, so a change of BorderStyle or
// Caption takes effect at the next placeWidget.
Frame FltkWindow::frame() const { return frameFor(host_.intProp(BorderStyle), captionBarOf(host_)); }

void FltkWindow::placeWidget() {
  Frame f = frame();
  // The client area is the outer rectangle less the frame, at least 1x1. An outer 400x300 with
  // style 1 and a caption bar puts the FLTK window at (left + 4, top + 27), sized 392x269.
  int w = std::max(1, width_ - f.left - f.right), h = std::max(1, height_ - f.top - f.bottom);
  Fl_Window* win = flWindow();
  win->resize(left_ + f.left, top_ + f.top, w, h);
  // A sizable style gets a minimum of 40x20 and no maximum; any other style is fixed at its
  // current client size.
  if (sizable(host_.intProp(BorderStyle)))
    win->size_range(40, 20);
  else
    win->size_range(w, h, w, h);
}

void FltkWindow::setRect(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  placeWidget();
}

// This reverses placeWidget using the live FLTK window, so the result includes moves and resizes
// made by the user or the window manager.
void FltkWindow::getRect(int& left, int& top, int& width, int& height) const {
  Frame f = frame();
  const Fl_Window* win = flWindow();
  left = win->x() - f.left;
  top = win->y() - f.top;
  width = win->w() + f.left + f.right;
  height = win->h() + f.top + f.bottom;
}

void FltkWindow::setVisible(bool visible) {
  visible_ = visible;
  if (visible)
    showWindow(false);
  else
    flWindow()->hide();
}

// Shown but not visible counts as minimised; see isMinimised.
bool FltkWindow::isVisible() const { return flWindow()->shown() && flWindow()->visible(); }

void FltkWindow::setEnabled(bool enabled) { enabled_ = enabled; }

void FltkWindow::showWindow(bool activate) {
  Fl_Window* win = flWindow();
  win->show();
  // Window-manager settings are sent once for each X window id: when show() yields a new X window,
  // that window needs its frame functions, owner and state again.
  if (fl_xid(win) != lastXid_) {
    lastXid_ = fl_xid(win);
    applyWindowManagerState();
  }
  if (activate) x11::activate(*win);
  // The first tab stop takes the focus when hasFocus() is false, or when the focus sits on the
  // window widget itself.
  if (!hasFocus() || Fl::focus() == win) focusFirst();
}

// Minimise is offered only with a control box; maximise needs a control box and a sizable style as
// well. For example, style 2 with ControlBox and MaxButton set gets close, but no resize and no
// maximise.
void FltkWindow::applyWindowManagerState() {
  Fl_Window* win = flWindow();
  int style = host_.intProp(BorderStyle);
  x11::FrameFunctions f;
  f.decorated = style != 0;
  f.resize = sizable(style);
  f.move = host_.intProp(Movable) != 0;
  f.close = host_.intProp(ControlBox) != 0;
  f.minimise = f.close && host_.intProp(MinButton) != 0;
  f.maximise = f.close && f.resize && host_.intProp(MaxButton) != 0;
  x11::setFrameFunctions(*win, f);
  if (host_.intProp(ShowInTaskbar) == 0) x11::setSkipTaskbar(*win, true);
  // An owner is set only when the owner handle names a window control; setOwner also needs both
  // windows to be shown.
  if (FltkControl* owner = backend_.controlByHandle(owner_))
    if (owner->host().kind() == rt::Kind::Window) x11::setOwner(*win, *static_cast<FltkWindow*>(owner)->flWindow());
  // topMost_ carries a setTopMost made before this X window existed.
  if (topMost_ || host_.intProp(AlwaysOnTop)) setTopMost(true);
  // WindowState 2 minimises the window. State 3 maximises only a sizable style, and records that
  // in maximised_ for windowState.
  switch (host_.intProp(WindowState)) {
    case 2: win->iconize(); break;
    case 3:
      if (sizable(style)) {
        maximised_ = true;
        x11::setMaximised(*win, true);
      }
      break;
    default: break;
  }
}

bool FltkWindow::isMinimised() const { return flWindow()->shown() && !flWindow()->visible(); }

void FltkWindow::restore() { flWindow()->show(); }

void FltkWindow::activate() {
  flWindow()->show();
  x11::activate(*flWindow());
}

int FltkWindow::windowState() const {
  if (isMinimised()) return 2;
  return maximised_ ? 3 : 0;
}

// Child coordinates start inside the sunken edge: (2, 2) for styles 5 and 6, and (0, 0) otherwise.
void FltkWindow::clientOrigin(int& x, int& y) const {
  x = y = clientEdgeFor(host_.intProp(BorderStyle));
}

Fl_Group* FltkWindow::childGroup() const { return flWindow(); }

void FltkWindow::onCallback(Fl_Widget*) {
  // Escape does not close a window here; the close box and the window
  // manager's close command do, unless the window is disabled.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  // While a modal window has this one disabled, close requests are ignored; otherwise the host
  // decides through requestClose.
  if (!enabled_) return;
  host_.requestClose();
}

// A new caption can add or remove the caption bar, so the window is placed again. Frame-related
// properties also re-send the window-manager hints, but only to a shown window; until then
// showWindow sends them when the X window appears. It returns false in every case.
bool FltkWindow::apply(int index) {
  Fl_Window* win = flWindow();
  switch (index) {
    case Caption:
      win->copy_label(toUtf8(host_.textProp(Caption)).c_str());
      placeWidget();
      break;
    case BackColor:
      win->color(colourOf(host_.intProp(BackColor), sys(syscolour::kFace)));
      win->redraw();
      break;
    case Icon: applyIcon(); break;
    case AlwaysOnTop: setTopMost(host_.intProp(AlwaysOnTop) != 0); break;
    case BorderStyle:
    case ControlBox:
    case MinButton:
    case MaxButton:
    case Movable:
    case ShowInTaskbar:
      placeWidget();
      if (win->shown()) applyWindowManagerState();
      break;
    default: break;
  }
  return false;
}

void FltkWindow::applyIcon() {
  const std::string& data = host_.textProp(Icon);
  if (data.empty()) return;  // the program's default icon
  std::vector<std::vector<uint8_t>> pixels;
  auto images = iconImages(data, pixels);
  // Data that decodes into no image leaves the window's icons unchanged.
  if (images.empty()) return;
  std::vector<const Fl_RGB_Image*> list;
  for (auto& i : images) list.push_back(i.get());
  // FLTK copies the images. The first window with an icon gives the
  // program's default icon to the windows that have none.
  flWindow()->icons(list.data(), static_cast<int>(list.size()));
  if (!g_defaultIconSet) {
    Fl_Window::default_icons(list.data(), static_cast<int>(list.size()));
    g_defaultIconSet = true;
  }
}

// The flag is kept even when the window is not shown, so applyWindowManagerState can apply it
// later.
void FltkWindow::setTopMost(bool on) {
  topMost_ = on;
  if (flWindow()->shown()) x11::setAbove(*flWindow(), on);
}

std::vector<FltkControl*> FltkWindow::tabStops() const {
  std::vector<FltkControl*> stops;
  std::vector<ClientRect> rects;
  // It collects the controls of this window that canTabTo, each with its widget rectangle.
  // readingOrder then returns indexes into those rectangles, so Tab follows the on-screen
  // positions.
  for (FltkControl* c : backend_.controlsOf(this)) {
    if (!c->canTabTo()) continue;
    const Fl_Widget* w = c->widget();
    stops.push_back(c);
    rects.push_back({w->x(), w->y(), w->w(), w->h()});
  }
  std::vector<FltkControl*> ordered;
  for (size_t i : readingOrder(rects)) ordered.push_back(stops[i]);
  return ordered;
}

bool FltkWindow::focusFirst() {
  auto stops = tabStops();
  if (stops.empty()) return false;
  stops.front()->focus();
  noteFocus();
  return true;
}

void FltkWindow::noteFocus() {
  // The walk goes from the focused widget up through its parents, stopping at this window, until
  // some widget maps to a control. A focused inner widget of a control is therefore recorded as
  // that control.
  for (Fl_Widget* w = Fl::focus(); w && w != widget_; w = w->parent()) {
    if (FltkControl* c = backend_.controlOfWidget(w)) {
      lastFocus_ = c->handle();
      return;
    }
  }
}

bool FltkWindow::restoreFocus() {
  FltkControl* c = backend_.controlByHandle(lastFocus_);
  // The stored handle may be stale. The control must still exist, belong to this window, and be
  // visible and active. The result reports whether the focus really landed there.
  if (!c || c->topWindow() != this || !c->widget() || !c->widget()->visible_r() || !c->widget()->active_r())
    return false;
  c->focus();
  return c->hasFocus();
}

bool FltkWindow::moveFocus(bool backwards) {
  auto stops = tabStops();
  auto n = static_cast<int>(stops.size());
  if (n == 0) return false;
  int current = -1;
  for (int i = 0; i < n; ++i)
    if (stops[static_cast<size_t>(i)]->hasFocus()) current = i;
  // With no current stop, forward starts at 0 and backward at n - 1. Otherwise the index wraps:
  // with n = 3 going back from 0, (0 - 1) % 3 = -1, then +3 gives 2, and % 3 leaves 2, the last
  // stop. Forward from 2 gives 3 % 3 = 0.
  int next = current < 0 ? (backwards ? n - 1 : 0) : ((current + (backwards ? -1 : 1)) % n + n) % n;
  stops[static_cast<size_t>(next)]->focus();
  noteFocus();
  return true;
}

}  // namespace ui::fltk
