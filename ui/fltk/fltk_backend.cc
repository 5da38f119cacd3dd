#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_dialogs.h"
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/x.H>

namespace ui {

UiBackend& nativeBackend() { return fltk::backend(); }

namespace fltk {

FltkBackend& backend() {
  static FltkBackend instance;
  return instance;
}

FltkBackend::FltkBackend() : uiThread_(std::this_thread::get_id()), drops_(*this) {}

namespace {

// An X error ends no program of ours. Windows of other clients come and go
// at any time (a window manager that has gone leaves the ID of its check
// window on the root window, and asking that window for a property gives
// BadWindow on X_GetProperty): whatever asked simply gets no answer. Xlib's
// own handler would end the program. Other errors are written to the
// error output, one line each.
int reportXError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  char text[128] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "Muxbrisk: X error %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
               e->minor_code, e->resourceid);
  return 0;
}

}  // namespace

void FltkBackend::initialise() {
  if (initialised_) return;
  uiThread_ = std::this_thread::get_id();
  if (!fl_display) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      const char* name = std::getenv("DISPLAY");
      if (name && *name)
        std::fprintf(stderr, "Muxbrisk cannot open the X display \"%s\"; it needs a graphical session.\n", name);
      else
        std::fprintf(stderr, "Muxbrisk needs a graphical session, but DISPLAY is not set.\n");
      std::fflush(stderr);
      std::exit(1);
    }
    fl_open_display(display);
  }
  XSetErrorHandler(reportXError);
  // The first lock sets up the pipe through which Fl::awake wakes the loop
  // from other threads.
  Fl::lock();
  installStyle();
  drops_.watchDragTypes();
  Fl::add_check(runPostedInNestedLoop, this);
  initialised_ = true;
}

NativeHandle FltkBackend::createHiddenOwner() {
  // Windows without a taskbar button are marked as such; nothing on X
  // needs a real owner window.
  hiddenOwner_ = nextHandle_++;
  return hiddenOwner_;
}

void FltkBackend::destroyHiddenOwner() { hiddenOwner_ = 0; }

std::unique_ptr<NativeControl> FltkBackend::createWindow(ControlHost& window, NativeHandle owner) {
  Fl_Group::current(nullptr);
  return std::make_unique<FltkWindow>(*this, window, owner);
}

std::unique_ptr<NativeControl> FltkBackend::createControl(ControlHost& component, NativeControl& parent,
                                                          int controlId) {
  Fl_Group::current(nullptr);
  auto* p = static_cast<FltkControl*>(&parent);
  switch (component.kind()) {
    case rt::Kind::EditBox: return makeEditBox(*this, component, p, controlId);
    case rt::Kind::ComboBox: return makeComboBox(*this, component, p, controlId);
    case rt::Kind::Button: return makeButton(*this, component, p, controlId);
    case rt::Kind::CheckBox: return makeCheckBox(*this, component, p, controlId);
    case rt::Kind::Label: return makeLabel(*this, component, p, controlId);
    case rt::Kind::GroupBox: return makeGroupBox(*this, component, p, controlId);
    case rt::Kind::ProcessBar: return makeProcessBar(*this, component, p, controlId);
    case rt::Kind::PicBtn: return makePicButton(*this, component, p, controlId);
    case rt::Kind::Timer: return makeTimer(*this, component, p, controlId);
    case rt::Kind::CommonDlg:
    case rt::Kind::DropTarget:
    // A window is made by createWindow, never as a control of another.
    case rt::Kind::Window: return makeInvisible(*this, component, p, controlId);
  }
  return makeInvisible(*this, component, p, controlId);
}

void FltkBackend::setParent(NativeControl& control, NativeControl& group) {
  static_cast<FltkControl&>(control).reparent(static_cast<FltkControl&>(group));
}

std::optional<FltkBackend::Item> FltkBackend::takeItem(bool includeQuit) {
  std::lock_guard lock(mutex_);
  if (queue_.empty() || (queue_.front().quit && !includeQuit)) return std::nullopt;
  Item item = std::move(queue_.front());
  queue_.pop_front();
  return item;
}

bool FltkBackend::hasPendingMessage() {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

bool FltkBackend::dispatchOne() {
  auto item = takeItem(true);
  if (item && item->quit) return false;
  if (item) item->task();
  // Input and drawing go on between posted tasks, so a stream of posted
  // work cannot starve the window.
  Fl::check();
  return true;
}

void FltkBackend::waitForMessage() { Fl::wait(); }

void FltkBackend::postQuit(int) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({nullptr, true});
  }
  wake();
}

void FltkBackend::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(task), false});
  }
  wake();
}

void FltkBackend::wake() {
  // Before initialise() there is no loop to wake, and no pipe to do it with.
  if (initialised_) Fl::awake();
}


void FltkBackend::runPostedInNestedLoop(void* self) {
  auto* b = static_cast<FltkBackend*>(self);
  if (b->nestedLoops_ == 0) return;
  while (auto item = b->takeItem(false)) item->task();
}

int FltkBackend::messageBox(const MessageBoxRequest& request) {
  Fl_Window* parent = nullptr;
  if (FltkControl* c = controlByHandle(request.parent))
    if (c->host().kind() == rt::Kind::Window) parent = static_cast<FltkWindow*>(c)->flWindow();
  NestedLoop nested(*this);
  return showMessageBox(request, parent);
}

std::optional<std::string> FltkBackend::openFileDialog(const FileDialogRequest& request) {
  NestedLoop nested(*this);
  return showFileDialog(request);
}

bool FltkBackend::registerDrop(NativeHandle target, DropSink& sink) { return drops_.attach(target, sink); }

void FltkBackend::revokeDrop(NativeHandle target) { drops_.detach(target); }

bool FltkBackend::setTopMost(NativeHandle window, bool on) {
  FltkControl* c = controlByHandle(window);
  if (!c || c->host().kind() != rt::Kind::Window) return false;
  static_cast<FltkWindow*>(c)->setTopMost(on);
  return true;
}

bool FltkBackend::bringToFront(NativeHandle window) {
  FltkControl* c = controlByHandle(window);
  if (!c || c->host().kind() != rt::Kind::Window) return false;
  c->activate();
  return true;
}

void FltkBackend::terminate(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

NativeHandle FltkBackend::addControl(FltkControl* control) {
  NativeHandle h = nextHandle_++;
  controls_[h] = control;
  return h;
}

void FltkBackend::removeControl(FltkControl* control) {
  controls_.erase(control->handle());
  if (control->widget()) widgets_.erase(control->widget());
}

void FltkBackend::noteWidget(const Fl_Widget* w, FltkControl* control) { widgets_[w] = control; }

FltkControl* FltkBackend::controlOfWidget(const Fl_Widget* w) const {
  auto it = widgets_.find(w);
  return it == widgets_.end() ? nullptr : it->second;
}

FltkControl* FltkBackend::controlByHandle(NativeHandle handle) const {
  auto it = controls_.find(handle);
  return it == controls_.end() ? nullptr : it->second;
}

std::vector<FltkControl*> FltkBackend::controlsOf(const FltkWindow* window) const {
  std::vector<FltkControl*> out;
  for (const auto& [handle, c] : controls_)
    if (c != window && c->topWindow() == window) out.push_back(c);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->controlId() < b->controlId(); });
  return out;
}

}  // namespace fltk
}  // namespace ui
