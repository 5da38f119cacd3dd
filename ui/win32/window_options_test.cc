// Window properties that the program's own layouts leave at one value:
// every border style, the window states, the class name, the owner of a
// window without taskbar button, always-on-top, the Move command and the
// background colour.
#include <windows.h>

#include <functional>

#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_test_support.h"
#include "vocabulary/template_block.h"

namespace ui::win32::testing {
namespace {

struct Case {
  const char* name;
  std::function<void(rt::PropertyBag&)> edit;
  std::function<void(HWND)> check;
};

// GetWindowLongW returns a signed LONG; the cast lets the checks compare masked bits with unsigned
// zero.
DWORD style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }
DWORD exStyle(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)); }

const Case kCases[] = {
    {"sizable, maximised", [](rt::PropertyBag& p) {
       p[rt::window::BorderStyle] = 1;
       p[rt::window::MaxButton] = 1;
       p[rt::window::WindowState] = 3;
     },
     [](HWND h) {
       EXPECT_TRUE(style(h) & WS_THICKFRAME);
       EXPECT_TRUE(style(h) & WS_MAXIMIZEBOX);
       EXPECT_TRUE(IsZoomed(h));
     }},
    {"no border", [](rt::PropertyBag& p) { p[rt::window::BorderStyle] = 0; },
     [](HWND h) {
       EXPECT_TRUE(style(h) & WS_POPUP);
       EXPECT_EQ(style(h) & WS_CAPTION, 0u);
       EXPECT_EQ(style(h) & WS_THICKFRAME, 0u);
     }},
    {"fixed tool window", [](rt::PropertyBag& p) { p[rt::window::BorderStyle] = 4; },
     [](HWND h) {
       EXPECT_TRUE(exStyle(h) & WS_EX_TOOLWINDOW);
       EXPECT_EQ(style(h) & WS_THICKFRAME, 0u);
       // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so comparing the masked value with the whole
       // constant needs both bits, a full title bar.
       EXPECT_EQ(style(h) & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
     }},
    {"sizable with sunken client edge", [](rt::PropertyBag& p) { p[rt::window::BorderStyle] = 5; },
     [](HWND h) {
       EXPECT_TRUE(exStyle(h) & WS_EX_CLIENTEDGE);
       EXPECT_TRUE(style(h) & WS_THICKFRAME);
     }},
    {"border without caption or control box", [](rt::PropertyBag& p) {
       p[rt::window::Caption] = std::string();
       p[rt::window::ControlBox] = 0;
     },
     [](HWND h) {
       // Not equal to the whole of WS_CAPTION while WS_BORDER is set below means WS_DLGFRAME is
       // off: a thin border with no title bar.
       EXPECT_NE(style(h) & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
       EXPECT_TRUE(style(h) & WS_BORDER);
       EXPECT_EQ(style(h) & WS_SYSMENU, 0u);
     }},
    {"minimised", [](rt::PropertyBag& p) { p[rt::window::WindowState] = 2; }, [](HWND h) { EXPECT_TRUE(IsIconic(h)); }},
    {"not movable", [](rt::PropertyBag& p) { p[rt::window::Movable] = 0; },
     [](HWND h) {
       // GetMenuState returns -1 for a command that is not in the menu, so Move must be gone from
       // the system menu while Close stays.
       EXPECT_EQ(GetMenuState(GetSystemMenu(h, FALSE), SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(-1));
       EXPECT_NE(GetMenuState(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
     }},
    {"always on top", [](rt::PropertyBag& p) { p[rt::window::AlwaysOnTop] = 1; },
     [](HWND h) { EXPECT_TRUE(exStyle(h) & WS_EX_TOPMOST); }},
    {"no taskbar button", [](rt::PropertyBag& p) { p[rt::window::ShowInTaskbar] = 0; },
     [](HWND h) { EXPECT_EQ(GetWindow(h, GW_OWNER), backend().hiddenOwner()); }},
    {"own class", [](rt::PropertyBag& p) { p[rt::window::ClassName] = std::string("MuxbriskOwnClass"); },
     [](HWND h) { EXPECT_EQ(className(h), L"MuxbriskOwnClass"); }},
    {"background colour", [](rt::PropertyBag& p) { p[rt::window::BackColor] = 0x00336699; },
     [](HWND h) {
       // Erases the window background into an 8 by 8 memory bitmap by sending WM_ERASEBKGND with
       // the memory DC, then reads one pixel back; the property value is compared as an unchanged
       // COLORREF.
       HDC screen = GetDC(h);
       HDC dc = CreateCompatibleDC(screen);
       HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
       HGDIOBJ old = SelectObject(dc, bmp);
       SendMessageW(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
       EXPECT_EQ(GetPixel(dc, 2, 2), static_cast<COLORREF>(0x00336699));
       // The old bitmap goes back into the DC before the new one is deleted, since GDI does not
       // delete a bitmap still selected into a DC.
       SelectObject(dc, old);
       DeleteObject(bmp);
       DeleteDC(dc);
       ReleaseDC(h, screen);
     }},
};

// Passes isWindowId, since the id masked with 0x0F000000 is 0x02000000; the windows take
// consecutive ids from here in kCases order, 0x52020001 to 0x5202000B for the eleven cases.
constexpr rt::Id kFirstWindow = 0x52020001;

std::vector<uint8_t> optionsBlock() {
  rt::TemplateBlock block;
  const rt::KindInfo& windowKind = *rt::findKind(static_cast<uint32_t>(rt::Kind::Window));
  const rt::KindInfo& buttonKind = *rt::findKind(static_cast<uint32_t>(rt::Kind::Button));
  rt::Id id = kFirstWindow;
  for (const auto& c : kCases) {
    rt::WindowTemplate w;
    w.id = id++;
    rt::UnitRecord self;
    // 0x06010000 is a unit id with a zero high nibble, so isWindowOwnUnitId takes it as the
    // window's own unit; the button below has high nibble 1 and is an ordinary component.
    self.id = 0x06010000;
    self.type = static_cast<uint32_t>(rt::Kind::Window);
    self.width = 300;
    self.height = 200;
    self.left = 40;
    self.top = 40;
    self.flags = rt::unit_flag::Visible;
    rt::PropertyBag bag = rt::defaultProperties(windowKind);
    // The caption is set before the case's edit, so a case can still replace it, as the
    // captionless case does with an empty string.
    bag[rt::window::Caption] = std::string(c.name);
    c.edit(bag);
    self.propertyData = rt::encodeProperties(windowKind, bag);
    w.units.push_back(self);
    rt::UnitRecord button;
    button.id = 0x16020001;
    button.type = static_cast<uint32_t>(rt::Kind::Button);
    button.left = button.top = 10;
    button.width = 80;
    button.height = 30;
    button.flags = rt::unit_flag::Visible | rt::unit_flag::TabStop;
    button.propertyData = rt::encodeProperties(buttonKind, rt::defaultProperties(buttonKind));
    w.units.push_back(button);
    block.windows.push_back(w);
  }
  return rt::writeTemplateBlock(block);
}

TEST(Win32WindowOptions, EachOptionShapesTheNativeWindow) {
  // Static, so the block is encoded once and lives until the process ends.
  static const std::vector<uint8_t> block = optionsBlock();
  rt::ProgramDescription program;
  program.templateBlock = block;
  rt::RuntimeScope scope(program, ui::nativeBackend());
  scope.get().initialise();
  rt::Id id = kFirstWindow;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // ASSERT stops the test on a window that fails to load, since the later calls need the live
    // window.
    ASSERT_TRUE(scope.get().loadWindow(id, nullptr, false));
    auto* live = scope.get().openWindow(id);
    HWND h = toHwnd(live->native()->handle());
    c.check(h);
    // Each window is destroyed before the next is loaded, and IsWindow then confirms the native
    // handle is gone.
    scope.get().destroyWindow(live->entry());
    EXPECT_FALSE(IsWindow(h));
    // Ids advance in the same kCases order that optionsBlock used, so each check meets the window
    // built from its own edit.
    ++id;
  }
}

}  // namespace
}  // namespace ui::win32::testing
