/*
 * Gives each layouts test a fresh runtime over the real window templates and the native backend,
 * whose code table holds 64 handlers that each log their name into g_log and then run the g_hooks
 * entry of that name. program() builds the description once per process. The LayoutsTest
 * constructor clears the log and hooks before initialising the runtime, and its destructor
 * destroys the windows still alive and drains the queue. Lookup helpers map unit names to template
 * units, window ids and native handles. The host helpers run commands in the host's shell and
 * learn that they have finished only from a mark file.
 */
#include "ui/win32/win32_test_support.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/encoding.h"
#include "ui/ui.h"
#include "ui/win32/win32_control.h"
#include "app/layouts/template_data.h"

namespace ui::win32::testing {

std::vector<std::string> g_log;
std::map<std::string, std::function<void()>> g_hooks;

const std::vector<std::string>& handlerNames() {
  // Read once on first use; trailing carriage returns and spaces are stripped and blank lines
  // dropped, so a name's index is its place among the non-blank lines. An unreadable file gives an
  // empty list.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::ifstream in(MUXBRISK_HANDLERS_FILE);
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) out.push_back(line);
    }
    return out;
  }();
  return names;
}

namespace {

template <size_t N>
int64_t logged(const rt::HandlerArgs&) {
  const auto& names = handlerNames();
  // Indices past the list log a made-up name: with 30 names, handler 40 logs "handler40".
  std::string name = N < names.size() ? names[N] : "handler" + std::to_string(N);
  g_log.push_back(name);
  // A hook runs only when one is registered under that name and holds a callable; every handler
  // returns 1 either way.
  if (auto it = g_hooks.find(name); it != g_hooks.end() && it->second) it->second();
  return 1;
}

template <size_t... I>
constexpr std::array<rt::HandlerRoutine, sizeof...(I)> table(std::index_sequence<I...>) {
  // Expands to logged<0> through logged<N-1>, one distinct function per slot, each knowing its own
  // index.
  return {logged<I>...};
}

constexpr auto kCode = table(std::make_index_sequence<64>{});

const rt::ProgramDescription& program() {
  static const rt::ProgramDescription p = [] {
    rt::ProgramDescription d;
    d.codeBase = kCode;
    d.templateBlock = windowTemplateBlock();
    // Static, so the array outlives the lambda that hands it to the description.
    static const rt::DeclaredFunctionEntry declared[] = {{"user32.dll", "SetWindowPos"},
                                                         {"user32", "SetForegroundWindow"}};
    d.declaredFunctions = declared;
    return d;
  }();
  return p;
}

void drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT is dropped instead of ending the drain, so every other queued message is still
    // dispatched.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

const lt::Window& windowTable(rt::Id window) {
  for (const auto& w : lt::windows())
    if (w.id == window) return w;
  // An unknown id throws, so the test fails at the lookup instead of using another window's table.
  throw std::runtime_error("no such window");
}

const lt::Unit& unitNamed(const char* name) {
  // The first unit of that name wins, in the order lt::windows() lists the windows.
  for (const auto& w : lt::windows())
    for (const auto& u : w.units)
      if (std::string(u.name) == name) return u;
  throw std::runtime_error(std::string("no unit named ") + name);
}

rt::Id windowOf(const char* name) {
  for (const auto& w : lt::windows())
    for (const auto& u : w.units)
      if (std::string(u.name) == name) return w.id;
  throw std::runtime_error(std::string("no unit named ") + name);
}

LayoutsTest::LayoutsTest() : scope_(program(), ui::nativeBackend()) {
  g_log.clear();
  g_hooks.clear();
  // Cleared before initialise, so whatever initialisation triggers is logged into an empty log.
  scope_.get().initialise();
}

LayoutsTest::~LayoutsTest() {
  for (auto& w : runtime().windows())
    if (w.live && !w.live->destroyed) runtime().destroyWindow(w);
  drain();
  g_hooks.clear();
}

void LayoutsTest::open(rt::Id window) {
  ASSERT_TRUE(runtime().loadWindow(window, nullptr, false));
  pump();
}

HWND LayoutsTest::hwnd(const char* name) {
  auto* w = runtime().openWindow(windowOf(name));
  // Null when the unit's window is not open or the component has no native control.
  if (!w) return nullptr;
  auto* c = w->find(unitNamed(name).id);
  return c && c->native() ? toHwnd(c->native()->handle()) : nullptr;
}

HWND LayoutsTest::windowHwnd(rt::Id window) {
  auto* w = runtime().openWindow(window);
  return w && w->native() ? toHwnd(w->native()->handle()) : nullptr;
}

void LayoutsTest::pump() {
  auto& ui = ui::uiBackend();
  // At most 10000 dispatches, so a message that keeps posting itself cannot hang the test.
  for (int i = 0; i < 10000 && ui.hasPendingMessage(); ++i) ui.dispatchOne();
}

bool LayoutsTest::pumpUntil(const std::function<bool()>& done, int ms) {
  auto& ui = ui::uiBackend();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Each wait lasts at most 50 ms, so done is checked again even without input;
    // MWMO_INPUTAVAILABLE returns at once when input is already queued.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<long long>(left.count(), 50)), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    while (ui.hasPendingMessage()) ui.dispatchOne();
  }
  return true;
}

std::wstring hostPath(const std::string& path) {
  // Example: "/tmp/x.png" becomes L"Z:\tmp\x.png".
  std::wstring out = L"Z:" + platform::gbkToWide(path);
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

void createEmptyFile(const std::wstring& path) {
  // CREATE_ALWAYS truncates an existing file; the handle closes when the scope ends.
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

bool runHostShell(const std::string& command, int ms) {
  static int serial = 0;
  // The process id and the serial make every mark name distinct, so one call cannot see another's
  // mark.
  const std::string mark =
      "/tmp/muxbrisk-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) + ".done";
  std::wstring line = hostPath("/bin/sh") + L" -c \"" + platform::gbkToWide(command) + L"; touch " + platform::gbkToWide(mark) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const ProcessHandles shell(pi);  // unused: the mark tells when it is done
  const std::wstring done = hostPath(mark);
  // Polls every 50 ms; a seen mark is deleted, and a timeout returns false.
  for (int waited = 0; waited < ms; waited += 50) {
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(done.c_str());
      return true;
    }
    Sleep(50);
  }
  return false;
}

bool shootWindow(HWND window, const std::string& file) {
  SetForegroundWindow(window);
  UpdateWindow(window);
  const DWORD end = GetTickCount() + 500;
  // For about 500 ms the loop keeps dispatching so the window paints before the capture; the
  // signed difference stays correct when the tick count wraps.
  while (static_cast<int>(end - GetTickCount()) > 0) {
    while (uiBackend().hasPendingMessage()) uiBackend().dispatchOne();
    Sleep(20);
  }
  RECT r;
  GetWindowRect(window, &r);
  // Geometry WxH+X+Y: the rectangle (10,20)-(310,220) gives "300x200+10+20".
  const std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                               std::to_string(r.left) + "+" + std::to_string(r.top);
  if (!runHostShell("import -window root -crop " + geometry + " +repage " + file, 30000)) return false;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  // Success means a file of more than 1000 bytes, judged by the low size word alone.
  return GetFileAttributesExW(hostPath(file).c_str(), GetFileExInfoStandard, &info) && info.nFileSizeLow > 1000;
}

std::string screenshotDir() {
  const char* dir = std::getenv("MUXBRISK_SCREENSHOT_DIR");
  return dir ? dir : "";
}

LOGFONTW fontOf(HWND hwnd) {
  LOGFONTW lf{};
  auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  // A control with no font set reports the stock system font.
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  GetObjectW(font, sizeof lf, &lf);
  return lf;
}

std::wstring textOf(HWND hwnd) { return wideWindowText(hwnd); }

std::wstring className(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

}  // namespace ui::win32::testing
