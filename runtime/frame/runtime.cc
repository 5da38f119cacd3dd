#include "runtime/frame/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/path.h"
#include "ui/builtin_user32.h"

namespace rt {

namespace {
Runtime* g_runtime = nullptr;
}

Runtime& runtime() { return *g_runtime; }
bool hasRuntime() { return g_runtime != nullptr; }

RuntimeScope::RuntimeScope(const ProgramDescription& program, ui::UiBackend& backend,
                           std::optional<std::string> modulePath)
    : state_(std::make_unique<Runtime>(program, std::move(modulePath))) {
  g_runtime = state_.get();
  ui::useBackend(backend);
  // A new program: whatever loop ended before, its own has not.
  backend.noteLoopStarted();
}

RuntimeScope::~RuntimeScope() {
  if (g_runtime == state_.get()) g_runtime = nullptr;
}

Runtime::Runtime(const ProgramDescription& program, std::optional<std::string> modulePath)
    : program_(program), modulePathOverride_(std::move(modulePath)) {
  uiThread_ = std::this_thread::get_id();
}

void Runtime::initialise() {
  if (initialised_) return;
  auto& ui = ui::uiBackend();
  // The heap is the C library's; OLE (or the toolkit) once per process.
  ui.initialise();
  // Program directory and file name; the directory becomes current.
  modulePath_ = modulePathOverride_ ? *modulePathOverride_ : platform::moduleFileName();
  auto cut = modulePath_.find_last_of(platform::kPathSeparator);
  if (cut == std::string::npos) {
    programFile_ = modulePath_;
  } else {
    programDir_ = modulePath_.substr(0, cut);
    programDirSep_ = modulePath_.substr(0, cut + 1);
    programFile_ = modulePath_.substr(cut + 1);
    platform::setCurrentDirectory(programDirSep_);
  }
  // The hidden owner window.
  hiddenOwner_ = ui.createHiddenOwner();
  // User-interface thread.
  uiThread_ = std::this_thread::get_id();
  // Declared functions, unresolved.
  declared_.clear();
  for (const auto& d : program_.declaredFunctions)
    declared_.push_back({std::string(d.library), std::string(d.exportName)});
  // Support libraries learn that the runtime starts.
  for (const auto& lib : program_.libraries)
    if (lib.notify) lib.notify(true);
  // The window templates.
  auto block = readTemplateBlock(program_.templateBlock);
  if (!block) reportError(0, "载入窗口模板数据段出错!", 0, 0);
  // Handler offsets are kept as offsets into the code table; -1 = none.
  // The window table, in template order.
  windows_.clear();
  windows_.reserve(block->windows.size());
  for (auto& w : block->windows) windows_.push_back({std::move(w), nullptr});
  initialised_ = true;
}

HandlerRoutine Runtime::handler(int32_t offset) const {
  if (offset < 0 || static_cast<size_t>(offset) >= program_.codeBase.size()) return nullptr;
  return program_.codeBase[offset];
}

WindowEntry* Runtime::findWindow(Id id) {
  for (auto& w : windows_)
    if (w.tmpl.id == id) return &w;
  return nullptr;
}

LiveWindow* Runtime::openWindow(Id id) {
  auto* e = findWindow(id);
  return e && e->live && !e->live->destroyed ? e->live.get() : nullptr;
}

bool Runtime::anyWindowOpen() const {
  for (const auto& w : windows_)
    if (w.live && !w.live->destroyed) return true;
  return false;
}

void Runtime::addExitRoutine(ExitRoutine routine) {
  for (auto r : exitRoutines_)
    if (r == routine) return;
  exitRoutines_.push_back(routine);
}

void Runtime::addIdleRoutine(ui::NativeHandle window, IdleRoutine routine, intptr_t argument) {
  idleRoutines_.push_back({window, routine, argument});
}

void Runtime::exitSequence() {
  if (exiting_) return;
  // The exiting flag; no more idle work.
  exiting_ = true;
  idleRoutines_.clear();
  // Every open window goes.
  for (auto& w : windows_)
    if (w.live && !w.live->destroyed) destroyWindow(w);
  // Exit routines, once each, in registration order.
  auto routines = std::move(exitRoutines_);
  exitRoutines_.clear();
  for (size_t i = 0; i < routines.size(); ++i) routines[i](static_cast<int32_t>(i));
  // Support libraries learn that the runtime ends.
  for (const auto& lib : program_.libraries)
    if (lib.notify) lib.notify(false);
  // Modules of declared functions.
  for (auto& d : declared_)
    if (d.module && d.module != ui::builtin_user32::kModule) platform::releaseLibrary(d.module);
  declared_.clear();
  // The hidden owner.
  if (hiddenOwner_) ui::uiBackend().destroyHiddenOwner();
  hiddenOwner_ = 0;
}

void Runtime::endProgram(int32_t code) {
  auto& ui = ui::uiBackend();
  if (std::this_thread::get_id() != uiThread_) {
    // Another thread hands the exit to the user-interface thread and waits.
    ui.send([this, code] { endProgram(code); });
    ui::endProcess(code);
  }
  exitSequence();
  ui::endProcess(code);
}

std::string Runtime::errorDetail(uint32_t first, uint32_t second) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\r\n%d, %d", static_cast<int32_t>(first), static_cast<int32_t>(second));
  std::string detail = buf;
  if (isWindowId(first)) {
    if (auto* w = findWindow(first)) {
      auto& units = w->tmpl.units;
      detail += "\r\n\"" + (units.empty() ? std::string() : units.front().tag) + "\"";
      const UnitRecord* unit = nullptr;
      if (second == 0) {
        unit = units.empty() ? nullptr : &units.front();
      } else {
        for (auto& u : units)
          if (u.id == second) unit = &u;
      }
      if (unit && !isMenuItemId(unit->id))
        detail += "\r\n\"" + unit->tag + "\"";
      else
        detail += "\r\n未找到所指定的窗口组件";
    } else {
      detail += "\r\n未找到所指定的窗口";
    }
  }
  detail += "\r\n";
  return detail;
}

void Runtime::reportError(int32_t error, const std::string& message, uint32_t first, uint32_t second) {
  ++errorNesting_;
  std::string text = "运行时出错!\r\n";
  if (error != 0) text += "\r\n错误代码：" + std::to_string(error) + "\r\n";
  if (!message.empty()) text += "\r\n错误信息：" + message + "\r\n";
  text += errorDetail(first, second);
  auto& ui = ui::uiBackend();
  ui.messageBox({text, "错误", ui::mb::IconError | ui::mb::TaskModal, 0});
  exitSequence();
  ui::endProcess(-1);
}

// Memory. Blocks come from the C library's heap; literal texts in the
// constant pool are never freed or resized in place.

bool Runtime::inConstantPool(const void* p) const {
  auto* c = static_cast<const char*>(p);
  auto pool = program_.constantPool;
  return !pool.empty() && c >= pool.data() && c < pool.data() + pool.size();
}

void* Runtime::allocate(int32_t bytes) {
  void* p = bytes < 0 ? nullptr : std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
  if (!p) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "分配 %d 字节内存失败!", bytes);
    reportError(0, msg, 0, 0);
  }
  return p;
}

void* Runtime::reallocate(void* block, int32_t bytes) {
  if (!block) return allocate(bytes);
  if (inConstantPool(block)) {
    void* p = allocate(bytes);
    auto* c = static_cast<const char*>(block);
    size_t left = static_cast<size_t>(program_.constantPool.data() + program_.constantPool.size() - c);
    std::memcpy(p, c, std::min(static_cast<size_t>(bytes > 0 ? bytes : 0), left));
    return p;
  }
  void* p = bytes < 0 ? nullptr : std::realloc(block, bytes > 0 ? static_cast<size_t>(bytes) : 1);
  if (!p) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "分配 %d 字节内存失败!", bytes);
    reportError(0, msg, 0, 0);
  }
  return p;
}

void Runtime::free(void* block) {
  if (!block || inConstantPool(block)) return;
  std::free(block);
}

}  // namespace rt
