// Live windows: creation from the template, closing and destruction.
#include <algorithm>

#include "runtime/frame/runtime.h"

namespace rt {

Component::Component(LiveWindow& window, UnitRecord& unit, const KindInfo& kind, PropertyBag props)
    : window_(window), unit_(unit), kind_(kind), props_(std::move(props)) {}

Component::~Component() = default;

PropValue Component::currentProp(int index) const {
  if (native_)
    if (auto live = native_->read(index)) return *live;
  return props_.at(static_cast<size_t>(index));
}

void Component::postEvent(int index) {
  Id windowId = window_.id();
  Id componentId = isWindow() ? 0 : unit_.id;
  ui::uiBackend().post([windowId, componentId, index] {
    auto* w = runtime().openWindow(windowId);
    if (!w) return;
    if (auto* c = w->find(componentId)) c->raiseEvent(index, {}, false);
  });
}

void Component::requestClose() {
  if (isWindow()) window_.runtime().closeWindow(window_);
}

LiveWindow::LiveWindow(Runtime& rt, WindowEntry& entry) : rt_(rt), entry_(entry) {}

LiveWindow::~LiveWindow() {
  // Components go from the last to the first, the window itself last.
  while (!components_.empty()) components_.pop_back();
}

Id LiveWindow::id() const { return entry_.tmpl.id; }

Component* LiveWindow::find(Id componentId) {
  if (componentId == 0) return components_.empty() ? nullptr : components_.front().get();
  for (auto& c : components_)
    if (c->id() == componentId) return c.get();
  return nullptr;
}

namespace {

// Builds the live components of a window from its unit records. False when a
// unit's kind is unknown.
bool buildComponents(LiveWindow& live, std::vector<UnitRecord>& units) {
  for (auto& unit : units) {
    const KindInfo* kind = findKind(unit.type);
    if (!kind) return false;
    PropertyBag props;
    bool readable = decodeProperties(*kind, unit.propertyData, props);
    auto c = std::make_unique<Component>(live, unit, *kind, std::move(props));
    c->creatable = readable;
    live.components().push_back(std::move(c));
  }
  return !live.components().empty() && live.components().front()->isWindow();
}

}  // namespace

bool Runtime::loadWindow(Id id, LiveWindow* parent, bool modal) {
  auto& ui = ui::uiBackend();
  WindowEntry* entry = findWindow(id);
  if (!entry) return false;
  // An open window is restored or activated.
  if (auto* open = openWindow(id)) {
    if (open->native()->isMinimised())
      open->native()->restore();
    else
      open->native()->activate();
    return true;
  }

  if (entry->live) graveyard_.push_back(std::move(entry->live));
  entry->live = std::make_unique<LiveWindow>(*this, *entry);
  LiveWindow& live = *entry->live;
  if (!buildComponents(live, entry->tmpl.units)) {
    entry->live.reset();
    return false;
  }

  // The top-level window. Without a parent, a window without a taskbar
  // button and a modal window are owned by the hidden owner.
  Component& self = live.self();
  ui::NativeHandle owner = 0;
  if (parent && parent->native())
    owner = parent->native()->handle();
  else if (modal || std::get<int32_t>(self.prop(window::ShowInTaskbar)) == 0)
    owner = hiddenOwner_;
  self.setNative(ui.createWindow(self, owner));
  if (!self.native()) {
    entry->live.reset();
    return false;
  }

  // Components in template order, first as children of the window, then
  // on their group boxes, stacked in template order among their siblings.
  auto& comps = live.components();
  int controlId = 100;
  for (size_t i = 1; i < comps.size(); ++i) {
    auto& c = *comps[i];
    c.controlId = controlId;
    controlId += 10;
    if (c.creatable) c.setNative(ui.createControl(c, *self.native(), c.controlId));
  }
  for (size_t i = 1; i < comps.size(); ++i) {
    auto& c = *comps[i];
    if (!c.native() || c.unit().parent == 0) continue;
    Component* group = live.find(c.unit().parent);
    if (group && group->native() && group->kind() == Kind::GroupBox) ui.setParent(*c.native(), *group->native());
  }
  for (size_t i = 1; i < comps.size(); ++i) {
    auto& c = *comps[i];
    if (!c.native()) continue;
    ui::NativeControl* previous = nullptr;
    for (size_t j = i - 1; j >= 1; --j) {
      if (comps[j]->native() && comps[j]->unit().parent == c.unit().parent) {
        previous = comps[j]->native();
        break;
      }
    }
    c.native()->placeAfter(previous);
  }

  // Components marked visible are shown, without activation.
  for (size_t i = 1; i < comps.size(); ++i)
    if (comps[i]->native() && comps[i]->unit().visible()) comps[i]->native()->setVisible(true);

  // The creation events.
  auto stillOpen = [&] { return entry->live && !entry->live->destroyed; };
  self.raiseEvent(0, {}, false);
  if (stillOpen()) self.raiseEvent(3, {}, false);
  if (stillOpen()) self.raiseEvent(4, {}, false);

  // Show and activate.
  if (stillOpen() && self.unit().visible()) self.native()->showWindow(true);
  if (!stillOpen()) return true;

  // A modal window disables the program's other windows.
  if (modal) {
    for (auto& w : windows_) {
      if (&w == entry || !w.live || w.live->destroyed) continue;
      if (w.live->native()->isEnabled()) {
        w.live->native()->setEnabled(false);
        live.disabledByModal.push_back(w.tmpl.id);
      }
    }
    if (parent && parent->native() && std::get<int32_t>(parent->self().prop(window::AlwaysOnTop)))
      ui.setTopMost(self.native()->handle(), true);
    // A nested loop until the window has closed.
    live.inModalLoop = true;
    runMessageLoop(&live);
  }
  return true;
}

void Runtime::closeWindow(LiveWindow& live) {
  if (live.destroyed) return;
  // Event 12, then event 1; a false answer keeps the window open.
  for (int event : {12, 1}) {
    auto answer = live.self().raiseEvent(event, {}, true);
    if (live.destroyed) return;
    if (answer && *answer == 0) return;
  }
  destroyWindow(live.entry());
}

void Runtime::destroyWindow(WindowEntry& entry) {
  if (!entry.live || entry.live->destroyed) return;
  LiveWindow& live = *entry.live;
  live.destroyed = true;
  live.inModalLoop = false;
  // Windows disabled by this modal window come back as they were.
  for (Id id : live.disabledByModal)
    if (auto* w = openWindow(id)) w->native()->setEnabled(true);
  live.disabledByModal.clear();
  // Controls go from the last to the first, then the window.
  auto& comps = live.components();
  for (size_t i = comps.size(); i-- > 1;) comps[i]->setNative(nullptr);
  live.self().setNative(nullptr);
  // The live object may still be on the stack of a handler: it is released
  // when the window is loaded again or the runtime ends.
  if (loopStarted_ && !anyWindowOpen()) ui::uiBackend().postQuit(0);
}

}  // namespace rt
