// The message box: a modal window laid out as the Windows one is, with the
// icon at the left of the text and the buttons at the bottom right, and no
// wider than the screen.
#include "ui/fltk/fltk_dialogs.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/label_lines.h"
#include "ui/fltk/x11_window.h"

#include <algorithm>
#include <vector>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

constexpr int kIdTryAgain = 10, kIdContinue = 11;

// Narrow literals are GBK here, as every text of the system: converted for
// FLTK where they are drawn.
struct ButtonSpec {
  const char* label;  // GBK; "&" marks the access key
  int id;
};

std::vector<ButtonSpec> buttonsFor(uint32_t flags) {
  switch (flags & 0xF) {
    case mb::OkCancel: return {{"确定", mb::IdOk}, {"取消", mb::IdCancel}};
    case mb::AbortRetryIgnore: return {{"中止(&A)", mb::IdAbort}, {"重试(&R)", mb::IdRetry}, {"忽略(&I)", mb::IdIgnore}};
    case mb::YesNoCancel: return {{"是(&Y)", mb::IdYes}, {"否(&N)", mb::IdNo}, {"取消", mb::IdCancel}};
    case mb::YesNo: return {{"是(&Y)", mb::IdYes}, {"否(&N)", mb::IdNo}};
    case mb::RetryCancel: return {{"重试(&R)", mb::IdRetry}, {"取消", mb::IdCancel}};
    case 6: return {{"取消", mb::IdCancel}, {"重试(&T)", kIdTryAgain}, {"继续(&C)", kIdContinue}};
    default: return {{"确定", mb::IdOk}};
  }
}

// Closing the box counts as its Cancel button, or as the only button.
int closeAnswer(const std::vector<ButtonSpec>& buttons) {
  for (const auto& b : buttons)
    if (b.id == mb::IdCancel) return b.id;
  return buttons.size() == 1 ? buttons.front().id : 0;
}

// Text drawn as it is: no FLTK "@" symbols. `lines` is the text broken into
// the lines it shows.
class TextArea final : public Fl_Widget {
 public:
  TextArea(int x, int y, int w, int h, const std::string& text, std::string lines)
      : Fl_Widget(x, y, w, h), lines_(std::move(lines)) {
    // The whole text, unbroken, is also the widget's label, not drawn, for
    // whoever reads the window's widgets.
    copy_label(text.c_str());
    labeltype(FL_NO_LABEL);
  }
  void draw() override {
    fl_font(FL_HELVETICA, 12);
    fl_color(FL_BLACK);
    fl_draw(lines_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE, nullptr, 0);
  }

 private:
  std::string lines_;
};

double measureText(std::string_view s) { return fl_width(s.data(), static_cast<int>(s.size())); }

// The text in lines no wider than `width`, broken as a label's text is: at
// blanks, between Chinese characters, and inside a run that is wider than
// a whole line (a long path), in the current font.
std::string brokenLines(const std::string& text, int width) {
  const std::vector<std::string> lines = breakLabelLines(text, width, measureText);
  std::string shown = lines.front();
  for (size_t i = 1; i < lines.size(); ++i) shown += '\n' + lines[i];
  return shown;
}

class IconArea final : public Fl_Widget {
 public:
  IconArea(int x, int y, uint32_t kind) : Fl_Widget(x, y, 32, 32), kind_(kind) {}
  void draw() override {
    const char* mark = nullptr;
    Fl_Color colour = FL_BLACK;
    switch (kind_) {
      case mb::IconError: mark = "×", colour = fl_rgb_color(232, 17, 35); break;
      case mb::IconQuestion: mark = "?", colour = fl_rgb_color(0, 120, 215); break;
      case mb::IconWarning: mark = "!", colour = fl_rgb_color(252, 225, 0); break;
      case mb::IconInformation: mark = "i", colour = fl_rgb_color(0, 120, 215); break;
      default: return;
    }
    fl_color(colour);
    if (kind_ == mb::IconWarning)
      fl_polygon(x() + 16, y() + 2, x() + 31, y() + 29, x() + 1, y() + 29);
    else
      fl_pie(x(), y(), 32, 32, 0, 360);
    fl_color(kind_ == mb::IconWarning ? FL_BLACK : FL_WHITE);
    fl_font(FL_HELVETICA_BOLD, 20);
    fl_draw(toUtf8(mark).c_str(), x(), y() + 4, 32, 28, FL_ALIGN_CENTER, nullptr, 0);
  }

 private:
  uint32_t kind_;
};

struct DialogState {
  int answer = 0;
  bool done = false;
};

void pressed(Fl_Widget* w, void* id) {
  auto* state = static_cast<DialogState*>(w->window()->user_data());
  state->answer = static_cast<int>(reinterpret_cast<intptr_t>(id));
  state->done = true;
  w->window()->hide();
}

class MessageWindow final : public Fl_Double_Window {
 public:
  MessageWindow(int w, int h, int closeAnswer) : Fl_Double_Window(w, h), closeAnswer_(closeAnswer) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      // Enter presses the focused button.
      if (auto* b = dynamic_cast<Fl_Button*>(Fl::focus()); b && contains(b)) b->do_callback();
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }
  static void closed(Fl_Widget* w, void*) {
    auto* self = static_cast<MessageWindow*>(w);
    if (!self->closeAnswer_) return;  // no Cancel button: the box stays
    auto* state = static_cast<DialogState*>(self->user_data());
    state->answer = self->closeAnswer_;
    state->done = true;
    self->hide();
  }

 private:
  int closeAnswer_;
};

}  // namespace

int showMessageBox(const MessageBoxRequest& request, Fl_Window* parent) {
  std::string text = toDisplayLines(request.text);
  auto buttons = buttonsFor(request.flags);
  uint32_t icon = request.flags & 0xF0;
  constexpr int kMargin = 12, kIconGap = 10, kButtonW = 75, kButtonH = 23, kButtonGap = 8, kStrip = 42;
  constexpr int kCaptionFontSize = 13, kTitleBarRoom = 120;

  // The box stays on the screen of its parent (or the first one): its text
  // is at most half as wide as that screen's work area, so that a long path
  // breaks into lines rather than widening the box beyond the screen.
  int screenX = 0, screenY = 0, screenW = 0, screenH = 0;
  if (parent && parent->shown())
    Fl::screen_work_area(screenX, screenY, screenW, screenH, parent->x() + parent->w() / 2,
                         parent->y() + parent->h() / 2);
  else
    Fl::screen_work_area(screenX, screenY, screenW, screenH, 0);
  fl_font(FL_HELVETICA, 12);
  const std::string lines = brokenLines(text, std::max(200, screenW / 2));
  int textW = 0, textH = 0;
  fl_measure(lines.c_str(), textW, textH, 0);
  textW = std::max(textW, 1);
  textH = std::max(textH, fl_height());
  int iconW = icon ? 32 + kIconGap : 0;
  int buttonsW = static_cast<int>(buttons.size()) * (kButtonW + kButtonGap) - kButtonGap;
  int w = std::max(2 * kMargin + iconW + textW, 2 * kMargin + buttonsW);
  w = std::max(w, 160);
  // As wide as the caption needs in the title bar, beside the window
  // manager's icon and buttons, so that it shows whole.
  std::string caption = toUtf8(request.caption);
  fl_font(FL_HELVETICA_BOLD, kCaptionFontSize);
  w = std::max(w, static_cast<int>(fl_width(caption.c_str())) + kTitleBarRoom);
  // A caption too long for the screen is cut in the title bar instead.
  w = std::min(w, std::max(2 * kMargin + iconW + textW, screenW));
  fl_font(FL_HELVETICA, 12);
  int bodyH = std::max(textH, icon ? 32 : 0) + 2 * kMargin + 8;
  int h = bodyH + kStrip;

  Fl_Group::current(nullptr);
  DialogState state;
  MessageWindow win(w, h, closeAnswer(buttons));
  win.user_data(&state);
  win.callback(MessageWindow::closed, &state);
  win.copy_label(caption.c_str());
  win.color(FL_WHITE);
  if (icon) new IconArea(kMargin + 8, kMargin + 4, icon);
  int textY = kMargin + 4 + (icon && textH < 32 ? (32 - textH) / 2 : 0);
  new TextArea(kMargin + 8 + iconW, textY, textW, textH, text, lines);
  auto* strip = new Fl_Box(0, bodyH, w, kStrip);
  strip->box(FL_FLAT_BOX);
  strip->color(sys(syscolour::kFace));
  const int defaultIndex = mb::defaultButtonIndex(request.flags);
  Fl_Button* focusButton = nullptr;
  int bx = w - kMargin - buttonsW;
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto* b = new Fl_Button(bx, bodyH + (kStrip - kButtonH) / 2, kButtonW, kButtonH);
    b->copy_label(toUtf8(buttons[i].label).c_str());
    b->labelfont(FL_HELVETICA);
    b->labelsize(12);
    b->callback(pressed, reinterpret_cast<void*>(static_cast<intptr_t>(buttons[i].id)));
    if (static_cast<int>(i) == defaultIndex) focusButton = b;
    bx += kButtonW + kButtonGap;
  }
  win.end();
  win.set_modal();
  int x = screenX + (screenW - w) / 2, y = screenY + (screenH - h) / 2;
  if (parent && parent->shown()) {
    x = parent->x() + (parent->w() - w) / 2;
    y = parent->y() + (parent->h() - h) / 2;
  }
  // Centred over the parent, as far as the screen lets it.
  x = std::max(screenX, std::min(x, screenX + screenW - w));
  y = std::max(screenY, std::min(y, screenY + screenH - h));
  win.position(x, y);
  win.show();
  if (parent && parent->shown()) x11::setOwner(win, *parent);
  if (focusButton) focusButton->take_focus();
  while (!state.done && win.shown()) Fl::wait();
  return state.done ? state.answer : closeAnswer(buttons);
}

}  // namespace ui::fltk
