#pragma once
// Test support for the Win32 user interface: the program's real window
// layouts run by the real runtime, with handlers that log what they see, and
// helpers that find the native window of a component and run the loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/unique_handle_win32.h"

#include "runtime/frame/app_interface.h"
#include "runtime/frame/runtime.h"
#include "ui/win32/win32_control.h"
#include "app/layouts/layout_tables.h"

namespace ui::win32::testing {

namespace lt = rt::layout_tables;
using platform::ProcessHandles;
using platform::UniqueHandle;

constexpr rt::Id kMainWindow = 0x52010001, kReminderWindow = 0x52010a35, kDownloadWindow = 0x52010a70,
                 kRunProgressWindow = 0x52010b00;

// Handler names, in the order of the code table the templates index.
const std::vector<std::string>& handlerNames();
// What the handlers saw: one entry per call, the handler's name.
extern std::vector<std::string> g_log;
// Runs inside the handler of that name when set (to read properties the
// way the application would).
extern std::map<std::string, std::function<void()>> g_hooks;

const lt::Window& windowTable(rt::Id window);
const lt::Unit& unitNamed(const char* name);
// The window that holds the unit of that name.
rt::Id windowOf(const char* name);

// A fresh runtime over the real layouts, initialised, for each test.
class LayoutsTest : public ::testing::Test {
 protected:
  LayoutsTest();
  ~LayoutsTest() override;

  rt::Runtime& runtime() { return scope_.get(); }
  rt::Api api;
  // Loads a window (not modal, no parent) and lets it paint.
  void open(rt::Id window);
  // The native window of a component by its name, or of a window (id).
  HWND hwnd(const char* name);
  HWND windowHwnd(rt::Id window);
  rt::Ref ref(const char* name) { return {windowOf(name), unitNamed(name).id}; }
  // Dispatches what is waiting, through the backend as the loop does.
  void pump();
  // Runs the loop until `done` holds or `ms` milliseconds have passed.
  bool pumpUntil(const std::function<bool()>& done, int ms);

 private:
  rt::RuntimeScope scope_;
};

// Runs `command` with the host's shell (under Wine, the Linux /bin/sh) and
// waits until it has finished, at most `ms` milliseconds. The system cannot
// wait on a host process, so the command leaves a mark when it is done.
bool runHostShell(const std::string& command, int ms);
// The Windows name of a host path ("/a/b" is "Z:\a\b").
std::wstring hostPath(const std::string& path);
// Makes `path` an empty file, whether or not it was there.
void createEmptyFile(const std::wstring& path);

// Captures the screen rectangle of a top-level window into `file` (a PNG,
// host path) with ImageMagick's import; false when nothing was written.
bool shootWindow(HWND window, const std::string& file);
// The folder that MUXBRISK_SCREENSHOT_DIR names, or empty.
std::string screenshotDir();

// The font a control draws with, as the system reports it.
LOGFONTW fontOf(HWND hwnd);
std::wstring textOf(HWND hwnd);
std::wstring className(HWND hwnd);

}  // namespace ui::win32::testing
