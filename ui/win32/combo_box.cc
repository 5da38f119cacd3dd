// The combo box: a standard COMBOBOX control with a vertical scroll bar and
// a horizontally scrolling edit field.
#include <algorithm>

#include "platform/encoding.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"

namespace ui::win32 {

namespace {

using namespace rt::combo;

// The two drop-down types keep room for the open list.
constexpr int kMinimumDropHeight = 160;

class ComboBox final : public Win32Control {
 public:
  using Win32Control::Win32Control;

  bool create(HWND parent, int controlId) {
    const int type = host_.intProp(ComboType);
    DWORD style = WS_VSCROLL | CBS_AUTOHSCROLL;
    // ComboType 0 is the simple type with its list always open, 2 the drop-down list, and any
    // other value the editable drop-down.
    style |= type == 0 ? CBS_SIMPLE : type == 2 ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
    if (host_.intProp(Sorted)) style |= CBS_SORT;
    if (!attach(createChild(host_, parent, controlId, L"COMBOBOX", style, 0))) return false;
    const auto& u = host_.unit();
    // This calls the override below, so a drop-down type gets at least kMinimumDropHeight even at
    // creation.
    setRect(u.left, u.top, u.width, u.height);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // If the query fails, edit_ stays null, the parts are not bound, and editField() falls back to
    // the combo window itself.
    if (GetComboBoxInfo(hwnd_, &info)) {
      edit_ = info.hwndItem;
      bindPart(info.hwndItem);
      bindPart(info.hwndList);
    }
    // The font goes in before the natural item height is read, since the height follows the font.
    applyFontAndHeight();
    // A negative MaxLength is sent as 0.
    SendMessageW(hwnd_, CB_LIMITTEXT, static_cast<WPARAM>(std::max(0, host_.intProp(MaxLength))), 0);
    fill(host_.itemsProp(Items));
    const int count = static_cast<int>(host_.itemsProp(Items).size());
    // Out-of-range indexes are pulled into the list: with 3 items, 7 becomes 2. With no items the
    // range is -1 to -1, so the Content text is shown instead.
    const int current = std::clamp(host_.intProp(CurrentIndex), -1, count - 1);
    if (current >= 0)
      SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    else
      SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Content)).c_str());
    return true;
  }

  void setRect(int left, int top, int width, int height) override {
    // Only the simple type keeps the height asked for: a drop-down with height 24 gets 160.
    if (host_.intProp(ComboType) != 0) height = std::max(height, kMinimumDropHeight);
    Win32Control::setRect(left, top, width, height);
  }

  bool apply(int index) override {
    switch (index) {
      case Items: fill(host_.itemsProp(Items)); return false;
      case CurrentIndex: {
        // Set by the program: the control sends no selection notification.
        int current = host_.intProp(CurrentIndex);
        // Any negative index becomes -1, which clears the selection; a value past the end is sent
        // unchanged.
        SendMessageW(hwnd_, CB_SETCURSEL, current >= 0 ? static_cast<WPARAM>(current) : static_cast<WPARAM>(-1), 0);
        return false;
      }
      case Content: SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Content)).c_str()); return false;
      case MaxLength:
        SendMessageW(hwnd_, CB_LIMITTEXT, static_cast<WPARAM>(std::max(0, host_.intProp(MaxLength))), 0);
        return false;
      case SelectionStart:
      case SelectionLength: {
        // SelectionStart and SelectionLength count bytes of the text; both ends, the end being
        // start plus length, become character offsets of the wide text.
        const std::string text = windowText(hwnd_);
        const int start = host_.intProp(SelectionStart);
        const int from = wideOffsetOfByte(text, start);
        const int to = wideOffsetOfByte(text, start + host_.intProp(SelectionLength));
        SendMessageW(hwnd_, CB_SETEDITSEL, 0, MAKELPARAM(from, to));
        return false;
      }
      case ItemHeightDelta: applyItemHeight(); return false;
      case Font: applyFontAndHeight(); return false;
      case TextColor:
      case BackColor: InvalidateRect(hwnd_, nullptr, TRUE); return false;
      case ComboType:
      case Sorted: return true;
      default: return false;
    }
  }

  std::optional<rt::PropValue> read(int index) override {
    switch (index) {
      case Content: return windowText(hwnd_);
      case CurrentIndex: {
        auto current = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
        return static_cast<int32_t>(current == CB_ERR ? -1 : current);
      }
      case Items: return items();
      case SelectionStart:
      case SelectionLength:
      case SelectedText: {
        std::wstring text = wideWindowText(hwnd_);
        DWORD from = 0, to = 0;
        // The returned offsets are clamped to the text length, and the end to no less than the
        // start, so the substring and the byte offsets below stay in range.
        SendMessageW(hwnd_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        from = std::min<DWORD>(from, static_cast<DWORD>(text.size()));
        to = std::clamp<DWORD>(to, from, static_cast<DWORD>(text.size()));
        const int start = byteOffsetOfWide(text, static_cast<int>(from));
        if (index == SelectionStart) return static_cast<int32_t>(start);
        if (index == SelectionLength) return static_cast<int32_t>(byteOffsetOfWide(text, static_cast<int>(to)) - start);
        return platform::wideToGbk(std::wstring_view(text).substr(from, to - from));
      }
      default: return std::nullopt;
    }
  }

  // With CBS_SORT the item may land anywhere, so the index the control returns is used for the
  // data and as the result.
  int comboAdd(const std::string& text, int32_t data) override {
    auto index = SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::gbkToWide(text).c_str()));
    if (index == CB_ERR || index == CB_ERRSPACE) return -1;
    SendMessageW(hwnd_, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    // The Items property is refreshed from the control, in the order the control holds the items.
    host_.noteProp(Items, items());
    return static_cast<int>(index);
  }

  void comboClear() override {
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    host_.noteProp(Items, rt::ItemList{});
  }

  void onCommand(int code) override {
    // The handler runs from the loop, after the control has taken the new
    // selection.
    if (code == CBN_SELCHANGE) PostMessageW(GetAncestor(hwnd_, GA_ROOT), kComboSelected, 0, reinterpret_cast<LPARAM>(hwnd_));
    // The length limit of the edit field counts bytes of the text.
    if (code == CBN_EDITCHANGE) limitToBytes(editField(), host_.intProp(MaxLength));
  }

  void onComboSelected() override { host_.raiseEvent(0); }

  HBRUSH onCtlColor(HDC dc) override { return paintColours(dc, TextColor, BackColor, GetSysColor(COLOR_WINDOW)); }

 private:
  // The list is rebuilt without item data, and the reset also clears the current selection.
  void fill(const rt::ItemList& list) {
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    for (const auto& item : list) SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::gbkToWide(item).c_str()));
  }

  rt::ItemList items() const {
    rt::ItemList list;
    auto count = SendMessageW(hwnd_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      auto length = SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      // The buffer has room for the terminator; a failed length query leaves a buffer of one
      // character.
      std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
      auto got = SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      // The text is cut back to the characters actually copied, which is none if the copy failed.
      text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
      list.push_back(platform::wideToGbk(text));
    }
    return list;
  }

  // A new font gives the items their natural height again; the stored delta
  // is added to it.
  void applyFontAndHeight() {
    applyFont(Font);
    baseItemHeight_ = static_cast<int>(SendMessageW(hwnd_, CB_GETITEMHEIGHT, 0, 0));
    applyItemHeight();
  }
  void applyItemHeight() {
    // The base height is the font's natural height plus the scaled delta, with a floor of 1: a
    // base of 16 and a scaled delta of 4 give 20.
    const int height = std::max(1, baseItemHeight_ + scaled(host_.intProp(ItemHeightDelta)));
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, height);
  }

  // This falls back to the combo window when the type has no separate edit field or the query
  // failed.
  HWND editField() const { return edit_ ? edit_ : hwnd_; }

  int baseItemHeight_ = 0;
  HWND edit_ = nullptr;  // the edit field of the two types that have one
};

}  // namespace

std::unique_ptr<Win32Control> makeComboBox(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<ComboBox>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
