// muxbrisk.exe as a user gets it: one executable that needs no library
// beyond the system's, shows its icon and version, and on first start in an
// empty folder writes data.ini beside itself and ends with 0 when closed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "platform/encoding.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The DLL names of the executable's import directory.
std::vector<std::string> importedLibraries(const std::string& image) {
  auto at = [&](size_t offset, auto& value) {
    if (offset + sizeof value <= image.size()) std::memcpy(&value, image.data() + offset, sizeof value);
  };
  IMAGE_DOS_HEADER dos{};
  at(0, dos);
  IMAGE_NT_HEADERS64 nt{};
  at(static_cast<size_t>(dos.e_lfanew), nt);
  const size_t sections = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                          nt.FileHeader.SizeOfOptionalHeader;
  auto fileOffset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER s{};
      at(sections + i * sizeof s, s);
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
  };
  std::vector<std::string> names;
  const DWORD importRva = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (size_t d = fileOffset(importRva); d && d < image.size(); d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR desc{};
    at(d, desc);
    if (!desc.Name) break;
    names.emplace_back(image.c_str() + fileOffset(desc.Name));
  }
  return names;
}

TEST(Win32Program, OneGuiExecutableThatNeedsOnlySystemLibraries) {
  const std::string image = readBytes(hostPath(MUXBRISK_PROGRAM));
  ASSERT_GT(image.size(), 1000u);
  IMAGE_DOS_HEADER dos{};
  std::memcpy(&dos, image.data(), sizeof dos);
  IMAGE_NT_HEADERS64 nt{};
  std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  const auto names = importedLibraries(image);
  ASSERT_FALSE(names.empty());
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // No runtime of the compiler (libstdc++, libgcc, winpthread, zlib...).
    EXPECT_EQ(name.find("lib"), std::string::npos);
    EXPECT_NE(GetFileAttributesW((std::wstring(system) + L"\\" + platform::gbkToWide(name)).c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(Win32Program, CarriesItsIconAndVersion) {
  const std::wstring exe = hostPath(MUXBRISK_PROGRAM);
  EXPECT_GE(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  wchar_t* product = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404B0\\ProductName", reinterpret_cast<void**>(&product),
                             &length));
  EXPECT_STREQ(product, L"Muxbrisk");
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
}

struct Found {
  DWORD process;
  HWND window = nullptr;
};

HWND mainWindowOf(DWORD process) {
  Found found{process};
  EnumWindows(
      [](HWND w, LPARAM p) {
        auto* f = reinterpret_cast<Found*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == f->process && IsWindowVisible(w) && className(w) == L"WTWindow" && textOf(w) == L"Muxbrisk v1.0") {
          f->window = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.window;
}

TEST(Win32Program, FirstStartInAnEmptyFolderWritesDataIniAndClosingEndsWithZero) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path dir = fs::path(temp) / (L"muxbrisk-exe-" + std::to_wstring(GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path exe = dir / L"muxbrisk.exe";
  ASSERT_TRUE(CopyFileW(hostPath(MUXBRISK_PROGRAM).c_str(), exe.wstring().c_str(), FALSE));

  // Started from another directory: the file goes beside the program.
  std::wstring line = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi));
  const ProcessHandles program(pi);
  HWND main = nullptr;
  for (int i = 0; i < 400 && !main; ++i, Sleep(50)) main = mainWindowOf(pi.dwProcessId);
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  EXPECT_EQ(readBytes(dir / "data.ini"), core::defaultConfig());

  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(program.process.get(), 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(program.process.get(), &code);
  EXPECT_EQ(code, 0u);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// Always-on-top restored from data.ini would keep the main window above the
// console that a run opens: the window steps back while the run lasts, so
// the console comes in front in the system's own stacking order, and stays
// above the others again once the run has ended.
TEST(Win32Program, TopMostFromTheFileStepsBackForTheConsoleOfARun) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path dir = fs::path(temp) / (L"muxbrisk-top-" + std::to_wstring(GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path exe = dir / L"muxbrisk.exe";
  ASSERT_TRUE(CopyFileW(hostPath(MUXBRISK_PROGRAM).c_str(), exe.wstring().c_str(), FALSE));
  std::string config = core::defaultConfig();
  for (auto [from, to] : {std::pair<std::string, std::string>{"top=0", "top=1"}, {"update=1", "update=0"}})
    config.replace(config.find(from), from.size(), to);
  std::ofstream(dir / "data.ini", std::ios::binary) << config;

  std::wstring line = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Started as from the desktop: without this test's console, so the run
  // opens a console window of its own.
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                             dir.wstring().c_str(), &si, &pi));
  const ProcessHandles program(pi);
  HWND main = nullptr;
  for (int i = 0; i < 400 && !main; ++i, Sleep(50)) main = mainWindowOf(pi.dwProcessId);
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The command box (the one writable multi-line box) gets a command that
  // waits a little, and the run button is pressed.
  struct Parts {
    HWND command = nullptr, run = nullptr;
  } parts;
  EnumChildWindows(
      main,
      [](HWND w, LPARAM p) -> BOOL {
        auto& found = *reinterpret_cast<Parts*>(p);
        const LONG style = GetWindowLongW(w, GWL_STYLE);
        if (className(w) == L"Edit" && (style & ES_MULTILINE) && !(style & ES_READONLY)) found.command = w;
        if (textOf(w) == L"\x8FD0\x884C") found.run = w;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&parts));
  ASSERT_NE(parts.command, nullptr);
  ASSERT_NE(parts.run, nullptr);
  SendMessageW(parts.command, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ping -n 4 127.0.0.1"));
  SendMessageW(parts.run, BM_CLICK, 0, 0);

  // The console: a visible top-level window of neither process.
  HWND console = nullptr;
  for (int i = 0; i < 200 && !console; ++i, Sleep(50))
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid != pi.dwProcessId && pid != GetCurrentProcessId() && IsWindowVisible(w) &&
          textOf(w).find(L"cmd.exe") != std::wstring::npos)
        console = w;
    }
  std::string shown;  // what there was instead, when no console appeared
  for (HWND w = GetTopWindow(nullptr); w && !console; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w)) shown += " [" + platform::wideToGbk(textOf(w)) + "]";
  ASSERT_NE(console, nullptr) << "no console appeared; windows:" << shown;
  bool mainAbove = false;
  for (HWND w = GetTopWindow(nullptr); w && w != console; w = GetWindow(w, GW_HWNDNEXT))
    if (w == main) mainAbove = true;
  EXPECT_FALSE(mainAbove) << "the console comes in front";
  EXPECT_FALSE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) << "while the run lasts";

  // The run ends (the command ends by itself in a few seconds).
  PostMessageW(console, WM_CLOSE, 0, 0);
  bool topMostAgain = false;
  for (int i = 0; i < 400 && !topMostAgain; ++i, Sleep(50))
    topMostAgain = (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  EXPECT_TRUE(topMostAgain) << "above the others again after the run";
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(program.process.get(), 20000), WAIT_OBJECT_0);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// For each visible control of `window`, in the order of the window's
// children: by how many pixels it reaches outside the client area of its
// parent. The layout itself lets the pages' group boxes reach a few pixels
// past the window's edge.
std::vector<int> overflows(HWND window) {
  std::vector<int> found;
  EnumChildWindows(
      window,
      [](HWND w, LPARAM p) -> BOOL {
        if (!IsWindowVisible(w)) return TRUE;
        RECT r{}, client{};
        GetWindowRect(w, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
        GetClientRect(GetParent(w), &client);
        const LONG out = std::max({0L, client.left - r.left, client.top - r.top, r.right - client.right,
                                   r.bottom - client.bottom});
        reinterpret_cast<std::vector<int>*>(p)->push_back(static_cast<int>(out));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// At 125, 150 and 200 % (the desktop's LogPixels: 120, 144, 192) the
// program scales its layout and fonts with the system, as its manifest says
// it will: the window grows in proportion and no control is cut. A scale at
// which the window would not fit on this screen is left out (200 % needs
// more than 1280 x 1024). With MUXBRISK_SCREENSHOT_DIR set, a picture of
// each.
TEST(Win32Program, AtEverySystemScaleTheWindowGrowsAndNothingIsCut) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path dir = fs::path(temp) / (L"muxbrisk-dpi-" + std::to_wstring(GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path exe = dir / L"muxbrisk.exe";
  ASSERT_TRUE(CopyFileW(hostPath(MUXBRISK_PROGRAM).c_str(), exe.wstring().c_str(), FALSE));
  std::string config = core::defaultConfig();
  config.replace(config.find("update=1"), 8, "update=0");
  std::ofstream(dir / "data.ini", std::ios::binary) << config;

  // The desktop's setting comes back however the test ends.
  struct SavedScale {
    const wchar_t* key = L"Control Panel\\Desktop";
    DWORD value = 0;
    bool had = false;
    SavedScale() {
      DWORD size = sizeof value;
      had = RegGetValueW(HKEY_CURRENT_USER, key, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
    }
    ~SavedScale() {
      if (had) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels", REG_DWORD, &value, sizeof value);
      } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels");
      }
    }
  } saved;
  const wchar_t* desktop = saved.key;
  SIZE atLayoutScale{};
  std::vector<int> atLayoutOverflow;
  SIZE outerAtLayoutScale{};
  for (DWORD dpi : {96u, 120u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    // A window larger than the screen is cut by the screen: such a scale is
    // for a larger screen than this one.
    if (dpi != 96 && (outerAtLayoutScale.cx * static_cast<LONG>(dpi) / 96 > GetSystemMetrics(SM_CXSCREEN) ||
                      outerAtLayoutScale.cy * static_cast<LONG>(dpi) / 96 > GetSystemMetrics(SM_CYSCREEN))) {
      std::printf("%lu dpi: the window would be larger than the screen\n", static_cast<unsigned long>(dpi));
      continue;
    }
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, desktop, L"LogPixels", REG_DWORD, &dpi, sizeof dpi), ERROR_SUCCESS);
    std::wstring line = L"\"" + exe.wstring() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.wstring().c_str(), &si, &pi));
    const ProcessHandles program(pi);
    HWND main = nullptr;
    for (int i = 0; i < 400 && !main; ++i, Sleep(50)) main = mainWindowOf(pi.dwProcessId);
    if (main) {
      RECT client{};
      GetClientRect(main, &client);
      RECT outer{};
      GetWindowRect(main, &outer);
      if (dpi == 96) {
        atLayoutScale = {client.right, client.bottom};
        outerAtLayoutScale = {outer.right - outer.left, outer.bottom - outer.top};
      }
      // In proportion, give or take the rounding of each control.
      EXPECT_GE(client.right, static_cast<LONG>(atLayoutScale.cx * dpi / 96) - 2);
      EXPECT_GE(client.bottom, static_cast<LONG>(atLayoutScale.cy * dpi / 96) - 2);
      // No control reaches further out than the layout has it, scaled.
      const std::vector<int> out = overflows(main);
      if (dpi == 96) atLayoutOverflow = out;
      ASSERT_EQ(out.size(), atLayoutOverflow.size());
      for (size_t i = 0; i < out.size(); ++i)
        EXPECT_LE(out[i], atLayoutOverflow[i] * static_cast<int>(dpi) / 96 + 1) << "control " << i;
      if (const std::string shots = screenshotDir(); !shots.empty())
        shootWindow(main, shots + "/main_window_" + std::to_string(dpi * 100 / 96) + "_percent.png");
      PostMessageW(main, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(WaitForSingleObject(program.process.get(), 20000), WAIT_OBJECT_0);
    if (!main) TerminateProcess(program.process.get(), 1);
    ASSERT_NE(main, nullptr) << "the main window did not appear";
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace ui::win32::testing
