// The application's globals and the routines several handlers share.
#include "app/app.h"
#include "app/config.h"
#include "app/input_widgets.h"
#include "app/main_window.h"
#include "app/run_leftovers.h"
#include "runtime/services/calls.h"

namespace app {

Globals& globals() {
  static Globals g;
  return g;
}

void initGlobals() {
  auto& g = globals();
  g.currentScheme.clear();
  g.composed = {};
  g.configWriteFailureShown = false;
  resetConfigState();
  g.updateTaskParam = std::make_unique<dl::TaskParam>();
  g.updateDownloader = std::make_unique<dl::Download>();
  g.updateTotalSize = 0;
  g.updateState = UpdateState::Idle;
  g.updateReceivedTotal = 0;
}

void releaseGlobals(int32_t) {
  auto& g = globals();
  g.currentScheme.clear();
  g.updateTaskParam.reset();
  if (g.updateDownloader) g.updateDownloader->stopTask();
  g.updateDownloader.reset();
  // The end of a stopped download may still be on its way: it finds a
  // later run.
  ++g.updateRun;
  // So may the answer of the version check; its fetch is abandoned, so the
  // wait for its thread is short whatever the server does.
  ++g.versionCheckRun;
  if (g.versionCheckCancel) g.versionCheckCancel->cancel();
  if (g.versionCheck.joinable()) g.versionCheck.join();
  g.versionCheckCancel.reset();
  if (g.updateCheckCancel) g.updateCheckCancel->cancel();
  if (g.updateCheck.joinable()) g.updateCheck.join();
  g.updateCheckCancel.reset();
  g.versionNote.clear();
  // A verified run is stopped and its temporary files go; any other run
  // goes on without the window, its end no longer reported.
  endRunsLeftGoing();
  g.consoleRun.reset();
  g.outputRuns.clear();
  ++g.consoleRunNumber;
  g.updateState = UpdateState::Idle;
}

namespace main_window {

const rt::Api& api() {
  static const rt::Api a;
  return a;
}

void place(Id c, int left, int top, int width, int height) {
  auto r = onMain(c);
  api().writeInt(r, rt::common::Left, left);
  api().writeInt(r, rt::common::Top, top);
  api().writeInt(r, rt::common::Width, width);
  api().writeInt(r, rt::common::Height, height);
}

}  // namespace main_window

void setTopMost(int32_t windowHandle, bool on) {
  constexpr intptr_t kTopMost = -1, kNotTopMost = -2, kKeepSizeAndPosition = 3;
  const auto& api = main_window::api();
  intptr_t handle = windowHandle;
  if (on) {
    api.declared(declared::SetForegroundWindow, {handle});
    api.declared(declared::SetWindowPos, {handle, kTopMost, 0, 0, 0, 0, kKeepSizeAndPosition});
  } else {
    api.declared(declared::SetWindowPos, {handle, kNotTopMost, 0, 0, 0, 0, kKeepSizeAndPosition});
  }
}

const std::array<Id, 15> kHintLabels = {
    main_ids::videoVarLabel,         main_ids::outputVarLabel,        main_ids::coverVarLabel,
    main_ids::audio1VarLabel,        main_ids::audio2VarLabel,        main_ids::subtitle1VarLabel,
    main_ids::subtitle2VarLabel,     main_ids::audio1LangVarLabel,    main_ids::audio1TitleVarLabel,
    main_ids::audio2LangVarLabel,    main_ids::audio2TitleVarLabel,   main_ids::subtitle1LangVarLabel,
    main_ids::subtitle1TitleVarLabel, main_ids::subtitle2LangVarLabel, main_ids::subtitle2TitleVarLabel,
};

std::vector<StateKey> stateKeys() {
  std::vector<StateKey> keys;
  for (size_t i = 0; i < core::kInputCount; ++i) {
    const core::InputKind& k = core::kInputKinds[i];
    keys.push_back({std::string(1, k.letter) + "+", kInputWidgets[i].pickButton, k.letter});
    keys.push_back({std::string(1, k.letter), kInputWidgets[i].pathEdit, k.letter});
  }
  for (size_t i = 0; i < core::kInputCount; ++i) {
    const core::InputKind& k = core::kInputKinds[i];
    if (k.textsKey.empty()) continue;
    keys.push_back({std::string(k.textsKey) + "+", kInputWidgets[i].languageList, k.letter});
    keys.push_back({std::string(k.textsKey), kInputWidgets[i].titleEdit, k.letter});
  }
  return keys;
}

void showHintLabels(bool on) {
  for (Id label : kHintLabels) main_window::setVisible(label, on);
}

}  // namespace app
