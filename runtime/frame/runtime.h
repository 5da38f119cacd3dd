#pragma once
// The one runtime state of a process: program description, window table,
// exit and idle routines, declared functions, and the error and exit flags.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui.h"
#include "runtime/frame/events.h"
#include "runtime/frame/program.h"
#include "runtime/frame/window.h"
#include "vocabulary/template_block.h"

namespace rt {

using ExitRoutine = void (*)(int32_t position);
using IdleRoutine = void (*)(intptr_t argument);

// One entry of the window table: the template (whose unit records also hold
// the common properties written while the window is closed) and, while the
// window is open, its live object.
struct WindowEntry {
  WindowTemplate tmpl;
  std::unique_ptr<LiveWindow> live;
};

struct DeclaredFunction {
  std::string library;
  std::string exportName;
  void* address = nullptr;
  intptr_t module = 0;
};

struct EventSource {
  Id window = 0;
  Id component = 0;
};

class Runtime {
 public:
  // `modulePath` stands in for the executable's own path (tests start the
  // program as if from a directory of their choice).
  explicit Runtime(const ProgramDescription& program, std::optional<std::string> modulePath = std::nullopt);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Initialisation, in its fixed order (other service 6).
  void initialise();
  bool initialised() const { return initialised_; }

  // Window table.
  WindowEntry* findWindow(Id id);
  std::vector<WindowEntry>& windows() { return windows_; }
  LiveWindow* openWindow(Id id);
  bool anyWindowOpen() const;
  // Creates the window from its template (or activates it when open). With
  // `modal`, runs a nested loop until it closes. False when it cannot be
  // created.
  bool loadWindow(Id id, LiveWindow* parent, bool modal);
  // The close procedure: events 12 and 1 may keep the window open.
  void closeWindow(LiveWindow& live);
  // Destroys a live window; posts the quit message after the last one.
  void destroyWindow(WindowEntry& entry);

  // Message loop. `modal` is the window of a nested loop, or null.
  void runMessageLoop(LiveWindow* modal = nullptr);
  void addIdleRoutine(ui::NativeHandle window, IdleRoutine routine, intptr_t argument);
  bool windowHandleExists(ui::NativeHandle handle);

  // Event dispatch: calls the handler bound to the record's event, storing
  // its result in the record when `wantResult`.
  void raise(EventRecord& record, bool wantResult);
  // Replaces a control that cannot apply a changed property in place.
  void recreateControl(Component& c);

  // Exit routines and the exit sequence.
  void addExitRoutine(ExitRoutine routine);
  [[noreturn]] void endProgram(int32_t code);
  // The exit sequence up to, not including, the end of the process.
  void exitSequence();
  [[noreturn]] void reportError(int32_t error, const std::string& message, uint32_t first,
                                uint32_t second);
  // The detail part of an error report for the two ids.
  std::string errorDetail(uint32_t first, uint32_t second);
  bool reportingError() const { return errorNesting_ > 0; }
  bool exiting() const { return exiting_; }

  // Memory with the constant-pool rule.
  void* allocate(int32_t bytes);
  void* reallocate(void* block, int32_t bytes);
  void free(void* block);
  bool inConstantPool(const void* p) const;

  // Declared functions.
  intptr_t callDeclared(int32_t number, std::span<const intptr_t> args);

  const ProgramDescription& program() const { return program_; }
  const std::string& programDirectory() const { return programDir_; }  // no trailing separator
  const std::string& programDirectoryWithSeparator() const { return programDirSep_; }
  const std::string& programFileName() const { return programFile_; }
  const std::string& modulePath() const { return modulePath_; }
  ui::NativeHandle hiddenOwner() const { return hiddenOwner_; }
  EventSource currentSource() const { return currentSource_; }
  void setCurrentSource(EventSource s) { currentSource_ = s; }
  HandlerRoutine handler(int32_t offset) const;

  // Raised while the frame re-creates a control, so no event slips through.
  struct ErrorNestingGuard {
    explicit ErrorNestingGuard(Runtime& rt) : rt(rt) { ++rt.errorNesting_; }
    ~ErrorNestingGuard() { --rt.errorNesting_; }
    Runtime& rt;
  };

 private:
  void resolveDeclared(int32_t number);

  ProgramDescription program_;  // a copy: its tables are static
  std::optional<std::string> modulePathOverride_;
  bool initialised_ = false;
  std::string modulePath_, programDir_, programDirSep_, programFile_;
  std::thread::id uiThread_;
  ui::NativeHandle hiddenOwner_ = 0;
  std::vector<WindowEntry> windows_;
  std::vector<ExitRoutine> exitRoutines_;
  struct Idle {
    ui::NativeHandle window;
    IdleRoutine routine;
    intptr_t argument;
  };
  std::vector<Idle> idleRoutines_;
  std::vector<DeclaredFunction> declared_;
  int errorNesting_ = 0;
  bool exiting_ = false;
  bool loopStarted_ = false;
  EventSource currentSource_;
  // Live windows that were destroyed, kept until the runtime ends because a
  // handler may still be running on them.
  std::vector<std::unique_ptr<LiveWindow>> graveyard_;
};

// Property access by index (the application interface's operations 4 and 5).
ValueRecord readProperty(Id window, Id component, int32_t index, int32_t subIndex);
void writeProperty(Id window, Id component, int32_t index, int32_t subIndex, uint32_t low, uint32_t high);

// The runtime state of this process; created by runApplication (or by a test
// through RuntimeScope).
Runtime& runtime();
bool hasRuntime();

// Installs a runtime state for the lifetime of the scope (tests and the
// program start), running on `backend` (ui::useBackend).
class RuntimeScope {
 public:
  RuntimeScope(const ProgramDescription& program, ui::UiBackend& backend,
               std::optional<std::string> modulePath = std::nullopt);
  ~RuntimeScope();
  Runtime& get() { return *state_; }

 private:
  std::unique_ptr<Runtime> state_;
};

}  // namespace rt
