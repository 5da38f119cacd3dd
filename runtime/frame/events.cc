// Event dispatch: from a component's event record to the application's
// handler routine.
#include "runtime/frame/events.h"

#include "runtime/frame/app_interface.h"
#include "runtime/frame/runtime.h"

namespace rt {

std::string HandlerArgs::text(size_t i) const {
  if (i >= args_.size()) return {};
  const auto& a = args_[i];
  if (a.value.type != type::Text) return {};
  void* p = a.value.asPointer();
  if (a.flags & event_arg::ByReference) p = p ? *static_cast<char**>(p) : nullptr;
  return textOf(p);
}

void Runtime::raise(EventRecord& record, bool wantResult) {
  // Nothing reaches the application while an error is being reported.
  if (reportingError()) return;
  // The window and the unit; a linked unit lends its handlers.
  WindowEntry* entry = findWindow(record.window);
  if (!entry) reportError(0, "未找到引发事件的窗口", record.window, record.component);
  auto& units = entry->tmpl.units;
  const UnitRecord* unit = nullptr;
  if (record.component == 0) {
    unit = units.empty() ? nullptr : &units.front();
  } else {
    for (auto& u : units)
      if (u.id == record.component) unit = &u;
  }
  if (!unit) reportError(0, "未找到引发事件的窗口组件", record.window, record.component);
  for (int hops = 0; unit->link != 0 && hops < 64; ++hops) {
    const UnitRecord* linked = nullptr;
    for (auto& u : units)
      if (u.id == unit->link) linked = &u;
    if (!linked || linked->type != unit->type) break;
    unit = linked;
  }
  // Only kinds that raise events may.
  const KindInfo* kind = findKind(unit->type);
  if (!kind || !kind->raisesEvents)
    reportError(0, "引发事件的窗口组件无效", record.window, record.component);
  // No pair, or no routine, means the event is not handled.
  HandlerRoutine routine = nullptr;
  for (const auto& e : unit->events)
    if (e.index == record.index) routine = handler(e.handler);
  if (!routine) return;
  // The call, with the source recorded for error reports.
  EventSource previous = currentSource_;
  currentSource_ = {record.window, record.component};
  int64_t result = routine(HandlerArgs(record.args));
  currentSource_ = previous;
  if (wantResult) {
    record.hasResult = true;
    record.result = result;
  }
}

std::optional<int64_t> Component::raiseEvent(int index, std::span<ui::EventArg> args,
                                             bool wantResult) {
  EventRecord record;
  record.window = window_.id();
  record.component = isWindow() ? 0 : unit_.id;
  record.index = index;
  record.args.assign(args.begin(), args.end());
  window_.runtime().raise(record, wantResult);
  // Arguments passed by reference may have been changed by the handler.
  for (size_t i = 0; i < args.size() && i < record.args.size(); ++i) args[i] = record.args[i];
  if (record.hasResult) return record.result;
  return std::nullopt;
}

}  // namespace rt
