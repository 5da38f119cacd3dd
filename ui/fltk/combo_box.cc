// The combo box: an edit field with a drop button, and a list that opens
// below it. Its closed height follows the font, as on Windows; the open list
// may reach down to the template's height or 160 px, whichever is larger.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/line_input.h"

#include <algorithm>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::combo;

constexpr int kButtonWidth = 17;
constexpr int kMinimumOpenHeight = 160;

class ComboBox;

// The field: a sunken frame holding the input and the drop button.
class ComboWidget final : public Fl_Group {
 public:
  // The input fires no callback of its own; the group's automatic resizing is turned off because
  // resize places the input by hand.
  ComboWidget() : Fl_Group(0, 0, 1, 1) {
    input = new LineInput;
    input->box(FL_FLAT_BOX);
    input->when(FL_WHEN_NEVER);
    end();
    resizable(nullptr);
  }
  LineInput* input;
  bool buttonPressed = false;

  // The input fills the frame inside its border, less the drop button: w of 120 with a 2 px border
  // gives an input 99 px wide; std::max keeps both sizes at least 1.
  void resize(int x, int y, int w, int h) override {
    Fl_Widget::resize(x, y, w, h);
    int d = Fl::box_dx(box());
    input->resize(x + d, y + d, std::max(1, w - 2 * d - kButtonWidth), std::max(1, h - 2 * d));
  }

  // The drop button lies flush against the right border and spans the full inner height.
  void buttonRect(int& bx, int& by, int& bw, int& bh) const {
    int d = Fl::box_dx(box());
    bx = x() + w() - d - kButtonWidth;
    by = y() + d;
    bw = kButtonWidth;
    bh = h() - 2 * d;
  }

  void draw() override {
    draw_box(box(), input->color());
    int bx, by, bw, bh;
    buttonRect(bx, by, bw, bh);
    // The button draws highlighted while the list is open.
    fl_color(buttonPressed ? fl_rgb_color(204, 228, 247) : fl_rgb_color(225, 225, 225));
    fl_rectf(bx, by, bw, bh);
    fl_color(active_r() ? fl_rgb_color(96, 96, 96) : sys(syscolour::kGrayText));
    int cx = bx + bw / 2, cy = by + bh / 2;
    fl_polygon(cx - 4, cy - 2, cx + 4, cy - 2, cx, cy + 2);
    draw_child(*input);
  }

  int handle(int event) override;
};

// The open list: a borderless window over everything, holding the pointer
// until an item is chosen or the user clicks elsewhere.
class ListBrowser final : public Fl_Hold_Browser {
 public:
  ListBrowser(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {}
  // Returning 1 for FL_MOVE and FL_ENTER keeps the moves coming, so the highlight follows the
  // pointer without a button held.
  int handle(int event) override {
    // The item under the pointer is highlighted, as in a dropped list.
    if (event == FL_MOVE || event == FL_ENTER) {
      if (void* item = find_item(Fl::event_y())) select_only(item, 0);
      return 1;
    }
    return Fl_Hold_Browser::handle(event);
  }
};

class ListWindow final : public Fl_Double_Window {
 public:
  ListWindow(ComboBox& combo, int x, int y, int w, int h);
  int handle(int event) override;
  ListBrowser* list;

 private:
  ComboBox& combo_;
  // Set only by a press inside the list.
  bool pushedInside_ = false;  // the release of the click that opened the list chooses nothing
};

class ComboBox final : public FltkControl {
 public:
  ComboBox(FltkBackend& b, ControlHost& h, FltkControl* p, int id)
      : FltkControl(b, h, p, id), items_(h.itemsProp(Items)), data_(items_.size(), 0) {
    field_ = new ComboWidget;
    attach(field_);
    field_->input->onKey = [this](int key) { return onKey(key); };
    field_->input->onPush = [this] { togglePopup(); };
    // Typing into the field leaves no item selected, as in a Windows combo
    // box; no selection event is raised.
    field_->input->onEdit = [this] { current_ = -1; };
    // The index is clamped into range: 5 with three items becomes 2, and any negative value
    // becomes -1 for no selection.
    current_ = std::clamp(h.intProp(CurrentIndex), -1, count() - 1);
    style();
    // A selected item's text wins over the Content property.
    setText(current_ >= 0 ? items_[static_cast<size_t>(current_)] : h.textProp(Content));
  }

  // Closing here releases the grab and removes the list window, so neither outlives the control.
  ~ComboBox() override { closePopup(); }

  bool apply(int index) override {
    switch (index) {
      case Items:
        items_ = host_.itemsProp(Items);
        data_.assign(items_.size(), 0);
        // A new list drops the selection but keeps the text shown in the field.
        current_ = -1;
        break;
      case CurrentIndex:
        current_ = std::clamp(host_.intProp(CurrentIndex), -1, count() - 1);
        // An index that clamps to -1 empties the field.
        setText(current_ >= 0 ? items_[static_cast<size_t>(current_)] : std::string());
        break;
      case Content: setText(host_.textProp(Content)); break;
      default: style(); break;
    }
    return false;
  }

  std::optional<rt::PropValue> read(int index) override {
    switch (index) {
      // The field holds UTF-8, so its text is converted back with toGbk.
      case Content: return toGbk(field_->input->value());
      case CurrentIndex: return static_cast<int32_t>(current_);
      case Items: return items_;
      default: return std::nullopt;
    }
  }

  int comboAdd(const std::string& text, int32_t data) override {
    auto at = items_.end();
    // When Sorted, upper_bound places the new text after any equal items: adding "b" to {"a", "c"}
    // gives index 1.
    if (host_.intProp(Sorted))
      at = std::upper_bound(items_.begin(), items_.end(), text);
    auto index = static_cast<int>(at - items_.begin());
    items_.insert(at, text);
    data_.insert(data_.begin() + index, data);
    // A selection at or after the insertion point moves down by one, so the same item stays
    // selected.
    if (current_ >= index) ++current_;
    host_.noteProp(Items, items_);
    return index;
  }

  void comboClear() override {
    items_.clear();
    data_.clear();
    current_ = -1;
    setText({});
    host_.noteProp(Items, items_);
  }

  void focus() override { field_->input->take_focus(); }

  void onCallback(Fl_Widget*) override {}

  // The user chose item `index` in the open list or with the arrow keys.
  void choose(int index) {
    // The list is closed before the index is checked, so an index of -1 from a click that hit no
    // item only closes the list.
    closePopup();
    if (index < 0 || index >= count()) return;
    current_ = index;
    setText(items_[static_cast<size_t>(index)]);
    field_->input->take_focus();
    // Puts the caret after the chosen text.
    field_->input->position(field_->input->size(), 0);
    topWindow()->noteFocus();
    // Handled from the loop, so the handler already reads the new index.
    host_.postEvent(0);
  }

  void togglePopup() {
    if (popup_)
      closePopup();
    else
      openPopup();
  }

  void closePopup() {
    if (!popup_) return;
    // The grab is released only if this list holds it.
    if (Fl::grab() == popup_) Fl::grab(nullptr);
    popup_->hide();
    // delete_widget defers the deletion, so ListWindow::handle can still return safely after
    // calling choose or closePopup.
    Fl::delete_widget(popup_);
    popup_ = nullptr;
    field_->buttonPressed = false;
    field_->redraw();
  }

  bool popupOpen() const { return popup_ != nullptr; }
  ListWindow* popup() const { return popup_; }

 protected:
  // The widget always gets the closed height; the template's height_ only bounds the open list in
  // openPopup.
  void placeWidget() override {
    int ox = 0, oy = 0;
    if (parent_) parent_->clientOrigin(ox, oy);
    widget_->resize(ox + left_, oy + top_, width_, closedHeight());
    if (Fl_Window* w = widget_->window()) w->redraw();
  }

 private:
  int count() const { return static_cast<int>(items_.size()); }

  int closedHeight() const {
    // The font's pixel size, plus ItemHeightDelta when it is positive, plus 6: a 12 px font with
    // no delta gives 18.
    return fontPixelSize(host_.fontProp(rt::combo::Font)) + std::max(0, host_.intProp(ItemHeightDelta)) + 6;
  }

  void style() {
    FontChoice font = chooseFont(host_.fontProp(rt::combo::Font), host_.textProp(Content));
    LineInput* in = field_->input;
    field_->box(borderBox(1));
    in->textfont(font.face);
    in->textsize(font.size);
    in->textcolor(colourOf(host_.intProp(TextColor), FL_BLACK));
    in->color(colourOf(host_.intProp(BackColor), sys(syscolour::kWindow)));
    in->selection_color(sys(syscolour::kHighlight));
    // A ComboType of 2 makes the field read-only, so only the list or the arrow keys can change
    // it.
    in->readonly(host_.intProp(ComboType) == 2);
    in->maxBytes = std::max(0, host_.intProp(MaxLength));
    // The font sets the closed height, so the widget is placed again after each restyle.
    placeWidget();
  }

  void setText(const std::string& gbk) { field_->input->value(toUtf8(gbk).c_str()); }

  bool onKey(int key) {
    // F4, or Alt with Up or Down, opens or closes the list, as in a Windows combo box.
    bool open = key == FL_F + 4 || ((key == FL_Down || key == FL_Up) && Fl::event_alt());
    if (open) {
      togglePopup();
      return true;
    }
    if (key != FL_Up && key != FL_Down) return false;
    // Up and Down step the selection by one within range: from -1, Down selects item 0; at the
    // last item Down selects nothing new and raises no event, yet the key is still consumed.
    int next = std::clamp(current_ + (key == FL_Down ? 1 : -1), 0, count() - 1);
    if (count() > 0 && next != current_) choose(next);
    return true;
  }

  void openPopup();

  ComboWidget* field_;
  rt::ItemList items_;
  std::vector<int32_t> data_;
  int current_ = -1;
  ListWindow* popup_ = nullptr;
};

int ComboWidget::handle(int event) {
  auto* combo = static_cast<ComboBox*>(ownerOf(this));
  // A press on the drop button toggles the list; a press elsewhere reaches the input, whose onPush
  // toggles it too.
  if (event == FL_PUSH && combo) {
    int bx, by, bw, bh;
    buttonRect(bx, by, bw, bh);
    if (Fl::event_inside(bx, by, bw, bh)) {
      combo->togglePopup();
      return 1;
    }
  }
  // Keys that the input leaves go on to the window (Tab), never to
  // FLTK's navigation inside this group.
  if (event == FL_KEYBOARD) return 0;
  return Fl_Group::handle(event);
}

ListWindow::ListWindow(ComboBox& combo, int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h), combo_(combo) {
  list = new ListBrowser(0, 0, w, h);
  list->box(FL_BORDER_BOX);
  // Setting the format and column characters to zero shows item text literally, without FLTK's @
  // formatting or column splitting.
  list->format_char(0);
  list->column_char(0);
  list->when(FL_WHEN_NEVER);
  end();
  // An override window gets no frame or placement from the window manager.
  set_override();
}

int ListWindow::handle(int event) {
  switch (event) {
    case FL_PUSH:
      // The grab delivers every press to this window, so a press outside it closes the list.
      if (!Fl::event_inside(0, 0, w(), h())) {
        combo_.closePopup();
        return 1;
      }
      pushedInside_ = true;
      break;
    case FL_RELEASE:
      if (pushedInside_ && Fl::event_inside(0, 0, w(), h())) {
        int line = list->value();
        Fl_Double_Window::handle(event);
        combo_.choose(line - 1);
        return 1;
      }
      // Any other release is swallowed, including the one that ends the click which opened the
      // list.
      return 1;
    case FL_KEYBOARD:
      switch (Fl::event_key()) {
        case FL_Escape: combo_.closePopup(); return 1;
        case FL_Enter:
        case FL_KP_Enter: combo_.choose(list->value() - 1); return 1;
        default: break;
      }
      // Other keys go straight to the browser so it can move its selection.
      return list->handle(event);
    default: break;
  }
  return Fl_Double_Window::handle(event);
}

void ComboBox::openPopup() {
  // Nothing opens without items or before the field is in a window.
  if (count() == 0 || !widget_->window()) return;
  Fl_Window* win = widget_->window();
  FontChoice font = chooseFont(host_.fontProp(rt::combo::Font));
  fl_font(font.face, font.size);
  int itemHeight = fl_height() + 2;
  // Rows fit the room under the closed field: height_ of 100 with a closed height of 18 leaves
  // 142; with 16 px items that is 8 rows, clamped to between 1 and the item count, making the list
  // 132 px tall.
  int room = std::max(height_, kMinimumOpenHeight) - closedHeight();
  int rows = std::clamp(room / itemHeight, 1, count());
  int h = rows * itemHeight + 4;
  // Screen coordinates of the field's lower left corner; a list that would run past the bottom of
  // the screen opens above the field instead.
  int sx = win->x() + widget_->x(), sy = win->y() + widget_->y() + widget_->h();
  if (sy + h > Fl::h()) sy = win->y() + widget_->y() - h;
  // Clears the current group so that the new window is not added as a child of a group still being
  // built.
  Fl_Group::current(nullptr);
  popup_ = new ListWindow(*this, sx, sy, widget_->w(), h);
  ListBrowser* list = popup_->list;
  list->textfont(font.face);
  list->textsize(font.size);
  list->color(colourOf(host_.intProp(BackColor), sys(syscolour::kWindow)));
  list->textcolor(colourOf(host_.intProp(TextColor), FL_BLACK));
  list->selection_color(sys(syscolour::kHighlight));
  for (const auto& item : items_) list->add(toUtf8(item).c_str());
  if (current_ >= 0) {
    // The browser counts from 1; middleline scrolls the selected item into view.
    list->value(current_ + 1);
    list->middleline(current_ + 1);
  }
  field_->buttonPressed = true;
  field_->redraw();
  popup_->show();
  // Grabbing sends all events to the list, including clicks outside it, until closePopup releases
  // it.
  Fl::grab(popup_);
}

}  // namespace

std::unique_ptr<FltkControl> makeComboBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<ComboBox>(b, h, parent, id);
}

}  // namespace ui::fltk
