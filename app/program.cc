// Muxbrisk's program description and entry routine.
#include "app/program.h"

#include <array>
#include <vector>

#include "app/app.h"
#include "app/handler_names.h"
#include "runtime/frame/app_interface.h"
#include "app/layouts/template_data.h"

namespace app {

namespace {

// Offsets into this table are what the window templates store for handlers;
// the order is the one of app/handlers.txt, from which the layouts take them.
constexpr HandlerEntry kHandlers[] = {
    {"onMainWindowCreated", onMainWindowCreated},
    {"onJobSelected", onJobSelected},
    {"onPickVideo", onPickVideo},
    {"onPickCover", onPickCover},
    {"onPickAudio1", onPickAudio1},
    {"onPickAudio2", onPickAudio2},
    {"onPickSubtitle1", onPickSubtitle1},
    {"onPickSubtitle2", onPickSubtitle2},
    {"onDropVideo", onDropVideo},
    {"onDropCover", onDropCover},
    {"onDropAudio1", onDropAudio1},
    {"onDropAudio2", onDropAudio2},
    {"onDropSubtitle1", onDropSubtitle1},
    {"onDropSubtitle2", onDropSubtitle2},
    {"onAudio1LangSelected", onAudio1LangSelected},
    {"onAudio2LangSelected", onAudio2LangSelected},
    {"onSubtitle1LangSelected", onSubtitle1LangSelected},
    {"onSubtitle2LangSelected", onSubtitle2LangSelected},
    {"onGenerate", onGenerate},
    {"onRun", onRun},
    {"onAutoCloseClicked", onAutoCloseClicked},
    {"onVarHintClicked", onVarHintClicked},
    {"onTopMostClicked", onTopMostClicked},
    {"onSettingsToggle", onSettingsToggle},
    {"onHelpToggle", onHelpToggle},
    {"onHelpClose", onHelpClose},
    {"onUpdateReminderClicked", onUpdateReminderClicked},
    {"onUpdateReminderCreated", onUpdateReminderCreated},
    {"onUpdateYes", onUpdateYes},
    {"onUpdateNo", onUpdateNo},
    {"onUpdateButton", onUpdateButton},
    {"onProgressTick", onProgressTick},
    {"onRunProgressTick", onRunProgressTick},
    {"onRunStop", onRunStop},
    {"onProgressInWindowClicked", onProgressInWindowClicked},
    {"onRunProgressClose", onRunProgressClose},
    {"onMainWindowClose", onMainWindowClose},
};

// The table names the handlers of app/handlers.txt, each at its line's
// offset: a handler added, removed or moved in one and not the other stops
// the build here.
constexpr bool followsHandlerList() {
  // Sizes are compared first, so the loop below never indexes past the end of kHandlerNames.
  if (std::size(kHandlers) != std::size(kHandlerNames)) return false;
  for (size_t i = 0; i < std::size(kHandlers); ++i)
    if (kHandlers[i].name != kHandlerNames[i]) return false;
  return true;
}
// Evaluated at compile time, so a mismatch stops the build rather than surfacing at run time.
static_assert(followsHandlerList(), "the handler table and app/handlers.txt differ");

// Built once on the first call, holding the routines in kHandlers order. A template's handler
// offset i therefore resolves to kHandlers[i].routine, which program_test checks entry by entry.
const std::vector<rt::HandlerRoutine>& codeBase() {
  static const std::vector<rt::HandlerRoutine> code = [] {
    std::vector<rt::HandlerRoutine> c;
    for (const auto& h : kHandlers) c.push_back(h.routine);
    return c;
  }();
  return code;
}

const rt::SupportLibrary kLibraries[] = {
    {"core"}, {"drag and drop"}, {"user interface"}, {"internet"}, {"network transfer"},
};

const rt::DeclaredFunctionEntry kDeclared[] = {
    {"user32.dll", "SetWindowPos"},
    {"user32", "SetForegroundWindow"},
};

// Order matters: the runtime API is initialised before the globals, and releaseGlobals is
// registered before any window exists. The startup window is loaded next, then the message loop
// runs, and 0 is returned only after the loop ends.
int entry(const rt::ApplicationInterface& table) {
  rt::Api api(table);
  api.initialise();
  initGlobals();
  api.registerExitRoutine(releaseGlobals);
  api.loadStartupWindow(kMainWindow);
  api.runMessageLoop();
  return 0;
}

}  // namespace

// The span views the constexpr array, so it stays valid for the life of the program.
std::span<const HandlerEntry> handlerTable() { return kHandlers; }

// Assembled once into a function-local static, so every call returns the same description.
const rt::ProgramDescription& muxbriskProgram() {
  static const rt::ProgramDescription program = [] {
    rt::ProgramDescription p;
    p.buildKind = 3;
    // The code base is taken in kHandlers order, matching the offsets the window templates store.
    p.codeBase = codeBase();
    p.templateBlock = windowTemplateBlock();
    p.libraries = kLibraries;
    p.declaredFunctions = kDeclared;
    p.entry = entry;
    return p;
  }();
  return program;
}

}  // namespace app
