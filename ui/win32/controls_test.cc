// The native controls the real layouts create: classes, identifiers,
// parents, stacking and tab order, styles, fonts, texts, colours, icons.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>

#include "platform/encoding.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

// The window class that the backend is expected to create for each kind. Button, CheckBox and
// GroupBox all share the system Button class, and every kind not listed falls to the invisible
// class.
std::wstring expectedClass(rt::Kind k) {
  switch (k) {
    case rt::Kind::EditBox: return L"Edit";
    case rt::Kind::ComboBox: return L"ComboBox";
    case rt::Kind::Button:
    case rt::Kind::CheckBox:
    case rt::Kind::GroupBox: return L"Button";
    case rt::Kind::Label: return L"MuxbriskLabel";
    case rt::Kind::PicBtn: return L"MuxbriskPicButton";
    case rt::Kind::ProcessBar: return L"msctls_progress32";
    case rt::Kind::Timer: return L"MuxbriskTimer";
    default: return L"MuxbriskInvisible";
  }
}

// The unit's flags are a C string of letters: a 'V' anywhere is checked against WS_VISIBLE, and a
// 'T' anywhere is checked against WS_TABSTOP.
bool flagVisible(const lt::Unit& u) { return std::string(u.flags).find('V') != std::string::npos; }
bool flagTab(const lt::Unit& u) { return std::string(u.flags).find('T') != std::string::npos; }
// These kinds get a window that is never shown whatever their flags say, and their tab-stop style
// is not checked.
bool invisibleKind(rt::Kind k) {
  return k == rt::Kind::Timer || k == rt::Kind::CommonDlg || k == rt::Kind::DropTarget;
}

class Win32Controls : public LayoutsTest {
 protected:
  // A parent id of 0 means the top-level window itself. Otherwise the unit with that id is looked
  // up, and nullptr is returned when none matches, so a GetParent comparison against it fails.
  HWND parentOf(const lt::Window& w, const lt::Unit& u) {
    if (u.parent == 0) return windowHwnd(w.id);
    for (const auto& g : w.units)
      if (g.id == u.parent) return hwnd(g.name);
    return nullptr;
  }
};

TEST_F(Win32Controls, EveryComponentIsItsNativeControlInTemplateOrder) {
  for (const auto& w : lt::windows()) {
    SCOPED_TRACE(w.name);
    open(w.id);
    HWND top = windowHwnd(w.id);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(className(top), L"WTWindow");
    EXPECT_EQ(textOf(top), platform::gbkToWide(w.caption));
    // Control ids are handed out in template order from 100 in steps of 10: the first unit gets
    // 100 and the third gets 120.
    int controlId = 100;
    for (const auto& u : w.units) {
      SCOPED_TRACE(u.name);
      HWND h = hwnd(u.name);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(className(h), expectedClass(u.kind));
      EXPECT_EQ(GetDlgCtrlID(h), controlId);
      controlId += 10;
      EXPECT_EQ(GetParent(h), parentOf(w, u));
      // A unit counts as shown only when its 'V' flag is set and its kind is not one of the
      // invisible kinds.
      const bool shown = flagVisible(u) && !invisibleKind(u.kind);
      EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0, shown);
      if (!invisibleKind(u.kind)) {
        EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) != 0, flagTab(u));
      }
      // Placed at the template rectangle inside its parent.
      RECT r;
      GetWindowRect(h, &r);
      // Passing two points converts both corners of the RECT from screen coordinates into the
      // parent's client coordinates.
      MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, u.rect[0]);
      EXPECT_EQ(r.top, u.rect[1]);
      EXPECT_EQ(r.right - r.left, u.rect[2]);
      // A combo box's window height is that of its closed field rather than the template height,
      // so only its position and width are compared.
      if (u.kind != rt::Kind::ComboBox) {
        EXPECT_EQ(r.bottom - r.top, u.rect[3]);
      }
    }
  }
}

TEST_F(Win32Controls, SiblingsStackInTemplateOrder) {
  const auto& w = windowTable(kMainWindow);
  open(w.id);
  // The possible parents are the main window plus every group box, and each one's children are
  // compared on their own.
  std::vector<HWND> parents{windowHwnd(w.id)};
  for (const auto& u : w.units)
    if (u.kind == rt::Kind::GroupBox) parents.push_back(hwnd(u.name));
  for (HWND parent : parents) {
    std::vector<HWND> expected, actual;
    for (const auto& u : w.units)
      if (parentOf(w, u) == parent) expected.push_back(hwnd(u.name));
    // Walks the z-order from the topmost child downwards, and the test requires that order to
    // equal template order.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) actual.push_back(c);
    EXPECT_EQ(actual, expected) << "children of " << toHandle(parent);
  }
}

TEST_F(Win32Controls, TabbingFollowsTemplateOrderThroughTheGroupBoxes) {
  const auto& w = windowTable(kMainWindow);
  open(w.id);
  // Depth first over the parents in template order: what a user reaches
  // with Tab, visible tab stops only.
  std::vector<HWND> expected;
  // A visible group box's contents are collected before the group box itself, since the recursion
  // runs ahead of its own tab check. An invisible unit is skipped together with everything inside
  // it.
  std::function<void(rt::Id)> walk = [&](rt::Id parent) {
    for (const auto& u : w.units) {
      if (u.parent != parent || !flagVisible(u)) continue;
      if (u.kind == rt::Kind::GroupBox) walk(u.id);
      if (flagTab(u)) expected.push_back(hwnd(u.name));
    }
  };
  walk(0);
  // Guards against an empty or trivial walk, which would make both of the comparisons below pass
  // with no real check.
  ASSERT_GT(expected.size(), 10u);
  HWND top = windowHwnd(w.id);
  std::vector<HWND> actual{expected.front()};
  // Starts at the first expected stop and asks the system for each next stop in turn, building the
  // sequence the user gets by pressing Tab.
  for (size_t i = 1; i < expected.size(); ++i) actual.push_back(GetNextDlgTabItem(top, actual.back(), FALSE));
  EXPECT_EQ(actual, expected);
  // Tab from the last stop must wrap back to the first.
  EXPECT_EQ(GetNextDlgTabItem(top, actual.back(), FALSE), expected.front());
}

TEST_F(Win32Controls, WindowStylesFollowTheBorderStyle) {
  struct Case {
    rt::Id window;
    bool clientEdge;
  };
  // Of these three windows, only the main window is expected to carry WS_EX_CLIENTEDGE.
  for (Case c : {Case{kMainWindow, true}, Case{kReminderWindow, false}, Case{kDownloadWindow, false}}) {
    const auto& w = windowTable(c.window);
    SCOPED_TRACE(w.name);
    open(w.id);
    HWND top = windowHwnd(w.id);
    const DWORD style = GetWindowLongW(top, GWL_STYLE), ex = GetWindowLongW(top, GWL_EXSTYLE);
    // WS_CAPTION is two style bits together, so equality with the masked value requires both of
    // them.
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_EQ((ex & WS_EX_CLIENTEDGE) != 0, c.clientEdge);
    EXPECT_TRUE(IsWindowVisible(top));
    // Outer size as in the template, centred on the screen.
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, w.width);
    EXPECT_EQ(r.bottom - r.top, w.height);
    // Centred: on a 1920-pixel-wide screen, an 800-pixel-wide window must start at (1920 - 800) /
    // 2 = 560.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - w.width) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - w.height) / 2);
    EXPECT_NE(SendMessageW(top, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(top, WM_GETICON, ICON_SMALL, 0), 0);
  }
}

TEST_F(Win32Controls, FontsComeFromTheStoredLogFontWithTheSystemsCharacterSet) {
  open(kMainWindow);
  struct Case {
    const char* name;
    LONG height;
    LONG weight;
    const wchar_t* face;
  };
  // Negative heights are character heights in the LOGFONT. An empty face name means no face was
  // stored; only videoVarLabel is bold (700) and names a face.
  const Case cases[] = {
      {"audio1TitleEdit", -14, 400, L""},   {"audio1LangCombo", -19, 400, L""}, {"templateView", -21, 400, L""},
      {"videoVarLabel", -16, 700, L"Verdana"}, {"autoCloseCheck", -14, 400, L""}, {"runButton", -19, 400, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LOGFONTW lf = fontOf(hwnd(c.name));
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(std::wstring(lf.lfFaceName), c.face);
    // Whatever was stored, the character set must be DEFAULT_CHARSET, and quality and precisions
    // take these fixed values.
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(lf.lfOutPrecision, 0);
    EXPECT_EQ(lf.lfClipPrecision, 0);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
  }
  // No stored font: the system's default GUI font itself.
  for (const char* name : {"videoPathEdit", "helpCloseButton", "currentVersionEdit"})
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd(name), WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT))
        << name;
}

// A missing glyph draws as the same box for every character; real glyphs of
// different characters differ.
std::vector<uint32_t> glyphPixels(HFONT font, wchar_t ch) {
  // Draws one character into a 32x32, 32-bit DIB; the negative height makes it top-down, and the
  // result is returned as raw pixels for comparison.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT r{0, 0, 32, 32};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TextOutW(dc, 2, 2, &ch, 1);
  // GDI may batch drawing calls, so the flush makes sure the glyph is in the DIB bits before they
  // are copied.
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 32 * 32);
  // The original objects are selected back before the bitmap and DC are deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  return pixels;
}

TEST_F(Win32Controls, ChineseTextHasGlyphsInEveryFontKind) {
  open(kMainWindow);
  for (const char* name : {"audio1TitleEdit", "videoPathEdit", "videoVarLabel", "jobCombo"}) {
    SCOPED_TRACE(name);
    auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd(name), WM_GETFONT, 0, 0));
    // Two distinct CJK characters, plus a third character that is expected to draw as the
    // missing-glyph box.
    auto a = glyphPixels(font, L'\x82F1'), b = glyphPixels(font, L'\x8BED'), none = glyphPixels(font, L'\xE000');
    // Each pair must differ, so both real characters have glyphs of their own and neither matches
    // the box.
    EXPECT_NE(a, b);
    EXPECT_NE(a, none);
    EXPECT_NE(b, none);
  }
}

// A label's text breaks inside a run that is wider than the label (a long
// version) onto lines of its own, as a multi-line edit control does, rather
// than running past its right edge.
TEST_F(Win32Controls, ALabelBreaksARunWiderThanItsLine) {
  open(kReminderWindow);
  // Narrows the label to 60 pixels and gives it a long dotted caption with no blanks, so wrapping
  // at spaces is impossible.
  api.writeInt(ref("versionLabel"), rt::common::Width, 60);
  api.writeInt(ref("versionLabel"), rt::common::Height, 90);
  api.writeText(ref("versionLabel"), rt::label::Caption, "1.2.3.4.5.6.7.8.9.10.11.12.13.14");
  HWND label = hwnd("versionLabel");
  // Forces a synchronous paint, then pumps messages so that any queued drawing is done before
  // pixels are read.
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pump();
  RECT r{};
  GetClientRect(label, &r);
  HDC dc = GetDC(label);
  // The bottom-right pixel is taken as the background colour, on the assumption that no text
  // reaches that corner.
  const COLORREF back = GetPixel(dc, r.right - 1, r.bottom - 1);
  int lines = 0;
  bool inLine = false;
  // Counts bands of rows that contain ink. Each blank-to-ink transition starts a new line, so ink
  // in rows 3-12 and 16-25 with blank rows between counts as 2.
  for (int y = 0; y < r.bottom; ++y) {
    bool ink = false;
    for (int x = 0; x < r.right; ++x)
      if (GetPixel(dc, x, y) != back) ink = true;
    if (ink && !inLine) ++lines;
    inLine = ink;
  }
  ReleaseDC(label, dc);
  // About 200 pixels of text in a 60 pixel label: three lines at least.
  EXPECT_GE(lines, 3) << "the run shows on lines of its own";
}

TEST_F(Win32Controls, TextsAndListsShowTheTemplateContents) {
  open(kMainWindow);
  // The control shows quote marks around the two characters, and the runtime reads the same text
  // back as GBK bytes.
  EXPECT_EQ(textOf(hwnd("audio1TitleEdit")), L"\"\x82F1\x8BED\"");
  EXPECT_EQ(textOf(hwnd("audio2TitleEdit")), L"\"\x56FD\x8BED\"");
  EXPECT_EQ(textOf(hwnd("autoCloseCheck")), platform::gbkToWide("自动关闭窗口"));
  EXPECT_EQ(textOf(hwnd("runButton")), platform::gbkToWide("运行"));
  EXPECT_EQ(textOf(hwnd("currentVersionEdit")), L"1.0");
  EXPECT_EQ(api.readText(ref("audio1TitleEdit"), rt::edit::Content), "\"英语\"");
  // The runtime's content must equal what the control displays, converted to GBK.
  EXPECT_EQ(api.readText(ref("helpTextEdit"), rt::edit::Content), platform::wideToGbk(textOf(hwnd("helpTextEdit"))));
  HWND combo = hwnd("subtitle1LangCombo");
  // The combo box is filled with four items, has no selection, and item 1 reads "chi".
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  wchar_t item[16] = {};
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"chi");
}

TEST_F(Win32Controls, EditStylesComeFromTheirProperties) {
  open(kMainWindow);
  struct Case {
    const char* name;
    DWORD style;    // bits that must be set
    DWORD without;  // bits that must be clear
    DWORD ex;
  };
  // Each case lists bits that must be set, bits that must be clear, and extended bits that must be
  // set; a zero mask makes its check pass trivially.
  const Case cases[] = {
      {"templateView", ES_MULTILINE | ES_READONLY | WS_VSCROLL, WS_BORDER, 0},
      {"commandEdit", ES_MULTILINE | WS_VSCROLL, ES_READONLY, 0},
      {"helpTextEdit", ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME},
      {"videoPathEdit", ES_AUTOHSCROLL, ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD style = GetWindowLongW(hwnd(c.name), GWL_STYLE), ex = GetWindowLongW(hwnd(c.name), GWL_EXSTYLE);
    EXPECT_EQ(style & c.style, c.style);
    EXPECT_EQ(style & c.without, 0u);
    EXPECT_EQ(ex & c.ex, c.ex);
  }
  // Border 5, a thin line, is drawn by the edit control itself.
  EXPECT_EQ(GetWindowLongW(hwnd("commandEdit"), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0u);
}

// Reads the colour of a brush handle that came back from a WM_CTLCOLOR message.
COLORREF brushColour(LRESULT brush) {
  LOGBRUSH lb{};
  GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof lb, &lb);
  return lb.lbColor;
}

TEST_F(Win32Controls, ColoursReachTheControlsThroughTheirGroupBoxes) {
  open(kMainWindow);
  HWND view = hwnd("templateView");
  HDC dc = CreateCompatibleDC(nullptr);
  // A read-only edit asks its parent, the page, which hands the question on.
  LRESULT brush = SendMessageW(GetParent(view), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(view));
  EXPECT_EQ(brushColour(brush), RGB(0xEC, 0xF4, 0xF4));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0xFF));
  EXPECT_EQ(GetBkColor(dc), RGB(0xEC, 0xF4, 0xF4));
  HWND title = hwnd("audio1TitleEdit");  // two group boxes deep
  brush = SendMessageW(GetParent(title), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(title));
  EXPECT_EQ(brushColour(brush), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  // Writing the runtime's BackColor must change the brush that is handed back on the very next
  // colour query.
  api.writeInt(ref("audio1TitleEdit"), rt::edit::BackColor, 0x123456);
  brush = SendMessageW(GetParent(title), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(title));
  // The written integer is compared directly as a COLORREF, so its bytes are read in COLORREF
  // order.
  EXPECT_EQ(brushColour(brush), static_cast<COLORREF>(0x123456));
  DeleteDC(dc);
}

}  // namespace
}  // namespace ui::win32::testing
