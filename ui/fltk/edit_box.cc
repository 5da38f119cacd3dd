// The edit box: a single-line input, or a multi-line text editor (a text
// display when read-only) with the scroll bars the box asks for.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/line_input.h"

#include <algorithm>
#include <cstdlib>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>

namespace ui::fltk {

namespace {

using namespace rt::edit;

// GBK byte offsets of a text and the UTF-8 offsets FLTK counts in (in a
// multi-line box, whose line ends lose their CR).
int utf8Offset(const std::string& gbk, int gbkOffset, bool lines) {
  gbkOffset = std::clamp(gbkOffset, 0, static_cast<int>(gbk.size()));
  std::string_view prefix = std::string_view(gbk).substr(0, static_cast<size_t>(gbkOffset));
  return static_cast<int>((lines ? toDisplayLines(prefix) : toUtf8(prefix)).size());
}
int gbkOffset(const char* utf8, int utf8Offset) {
  return static_cast<int>(toGbk(std::string_view(utf8, static_cast<size_t>(std::max(utf8Offset, 0)))).size());
}

// Owns the text buffer and outlives the text widget's own destructor, which
// still talks to the buffer.
struct BufferHolder {
  Fl_Text_Buffer buffer;
};

template <class Base>
class TextBox final : private BufferHolder, public Base {
 public:
  TextBox() : Base(0, 0, 1, 1) { Base::buffer(&buffer); }
  Fl_Text_Buffer& text() { return buffer; }

  int handle(int event) override {
    if (event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_LEAVE || event == FL_DND_RELEASE) return 0;
    // Tab leaves the box for the next control, as it leaves every other
    // control; it types no tab character.
    if (event == FL_KEYBOARD && Fl::event_key() == FL_Tab && !Fl::event_state(FL_CTRL | FL_ALT | FL_META)) return 0;
    return Base::handle(event);
  }
};

enum class Variant { Line, Editor, ReadOnlyText };

Variant variantOf(const ControlHost& h) {
  if (!h.intProp(MultiLine)) return Variant::Line;
  return h.intProp(InputMode) == 1 ? Variant::ReadOnlyText : Variant::Editor;
}

class EditBox final : public FltkControl {
 public:
  EditBox(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id), variant_(variantOf(h)) {
    switch (variant_) {
      case Variant::Line: line_ = new LineInput; break;
      case Variant::Editor: editor_ = new TextBox<Fl_Text_Editor>; break;
      case Variant::ReadOnlyText: display_ = new TextBox<Fl_Text_Display>; break;
    }
    attach(line_ ? static_cast<Fl_Widget*>(line_) : editor_ ? static_cast<Fl_Widget*>(editor_) : display_);
    if (line_) line_->when(FL_WHEN_NEVER);
    style();
    setText(h.textProp(Content));
    applySelection();
  }

  bool apply(int index) override {
    switch (index) {
      case Content: setText(host_.textProp(Content)); return false;
      case MultiLine:
      case InputMode:
        // Another kind of FLTK widget: the control is made again.
        if (variantOf(host_) != variant_) return true;
        style();
        return false;
      case SelectionStart:
      case SelectionLength: applySelection(); return false;
      default: style(); return false;
    }
  }

  std::optional<rt::PropValue> read(int index) override {
    switch (index) {
      case Content: return text();
      case SelectionStart:
      case SelectionLength:
      case SelectedText: {
        auto [start, end] = selection();
        std::string all = text();
        if (index == SelectionStart) return static_cast<int32_t>(start);
        if (index == SelectionLength) return static_cast<int32_t>(end - start);
        return all.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
      }
      default: return std::nullopt;
    }
  }

 private:
  Fl_Text_Display* multi() const { return editor_ ? static_cast<Fl_Text_Display*>(editor_) : display_; }
  Fl_Text_Buffer* buffer() const { return editor_ ? &editor_->text() : display_ ? &display_->text() : nullptr; }

  void style() {
    FontChoice font = chooseFont(host_.fontProp(rt::edit::Font), host_.textProp(Content));
    Fl_Color fg = colourOf(host_.intProp(TextColor), FL_BLACK);
    Fl_Color bg = colourOf(host_.intProp(BackColor), sys(syscolour::kWindow));
    widget_->box(borderBox(host_.intProp(BorderStyle)));
    widget_->color(bg);
    widget_->selection_color(sys(syscolour::kHighlight));
    if (line_) {
      line_->textfont(font.face);
      line_->textsize(font.size);
      line_->textcolor(fg);
      line_->cursor_color(fg);
      line_->readonly(host_.intProp(InputMode) == 1);
      line_->input_type(host_.intProp(InputMode) == 2 ? FL_SECRET_INPUT : FL_NORMAL_INPUT);
      line_->maxBytes = std::max(0, host_.intProp(MaxLength));
      line_->caseConversion = host_.intProp(CaseConversion);
    } else {
      Fl_Text_Display* d = multi();
      d->textfont(font.face);
      d->textsize(font.size);
      d->textcolor(fg);
      d->cursor_color(fg);
      int bars = host_.intProp(ScrollBars);
      bool horizontal = bars == 1 || bars == 3, vertical = bars == 2 || bars == 3;
      // Without a horizontal scroll bar the lines wrap at the right edge.
      d->wrap_mode(horizontal ? Fl_Text_Display::WRAP_NONE : Fl_Text_Display::WRAP_AT_BOUNDS, 0);
      d->scrollbar_width(bars ? Fl::scrollbar_size() : 0);
      d->scrollbar_align(static_cast<Fl_Align>((vertical ? FL_ALIGN_RIGHT : 0) | (horizontal ? FL_ALIGN_BOTTOM : 0)));
      d->resize(d->x(), d->y(), d->w(), d->h());
    }
    widget_->redraw();
  }

  void setText(const std::string& gbk) {
    if (line_) {
      line_->value(toUtf8(gbk).c_str());
    } else {
      buffer()->text(toDisplayLines(gbk).c_str());
      multi()->insert_position(0);
    }
  }

  std::string text() const {
    if (line_) return toGbk(line_->value());
    char* t = buffer()->text();
    std::string gbk = fromDisplayLines(t);
    std::free(t);
    return gbk;
  }

  // Start and end of the selection, in GBK bytes of the text read back.
  std::pair<int, int> selection() const {
    int a = 0, b = 0;
    std::string utf8;
    if (line_) {
      a = std::min(line_->position(), line_->mark());
      b = std::max(line_->position(), line_->mark());
      utf8 = line_->value();
    } else {
      if (!buffer()->selection_position(&a, &b)) a = b = multi()->insert_position();
      char* t = buffer()->text();
      // Line ends count two bytes in the text the system reads.
      std::string lf = t;
      std::free(t);
      for (size_t i = 0; i < lf.size(); ++i) utf8 += lf[i] == '\n' ? std::string("\r\n") : std::string(1, lf[i]);
      auto crlfBefore = [&](int n) {
        return static_cast<int>(std::count(lf.begin(), lf.begin() + std::min<size_t>(lf.size(), n), '\n'));
      };
      a += crlfBefore(a);
      b += crlfBefore(b);
    }
    return {gbkOffset(utf8.c_str(), a), gbkOffset(utf8.c_str(), b)};
  }

  void applySelection() {
    std::string gbk = host_.textProp(Content);
    int start = std::max(0, host_.intProp(SelectionStart));
    int end = start + std::max(0, host_.intProp(SelectionLength));
    if (line_) {
      line_->position(utf8Offset(gbk, end, false), utf8Offset(gbk, start, false));
    } else if (start != end) {
      buffer()->select(utf8Offset(gbk, start, true), utf8Offset(gbk, end, true));
    }
  }

  Variant variant_;
  LineInput* line_ = nullptr;
  TextBox<Fl_Text_Editor>* editor_ = nullptr;
  TextBox<Fl_Text_Display>* display_ = nullptr;
};

}  // namespace

std::unique_ptr<FltkControl> makeEditBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<EditBox>(b, h, parent, id);
}

}  // namespace ui::fltk
