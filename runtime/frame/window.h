#pragma once
// Live windows and their components.
#include <memory>
#include <optional>
#include <vector>

#include "ui/ui.h"
#include "vocabulary/property.h"
#include "vocabulary/template_block.h"

namespace rt {

class LiveWindow;
class Runtime;
struct WindowEntry;

// State that a support library keeps with a live component (the drop
// target's logic); released with the component.
struct ComponentExtension {
  virtual ~ComponentExtension() = default;
};

// A unit of an open window: the window itself (index 0) or one of its
// components. Its unit record lives in the window table, so common
// properties outlive the window; its own properties live here.
class Component final : public ui::ControlHost {
 public:
  Component(LiveWindow& window, UnitRecord& unit, const KindInfo& kind, PropertyBag props);
  ~Component();

  // ui::ControlHost
  Kind kind() const override { return kind_.kind; }
  const UnitRecord& unit() const override { return unit_; }
  const PropValue& prop(int index) const override { return props_.at(index); }
  void noteProp(int index, PropValue value) override { props_.at(index) = std::move(value); }
  std::optional<int64_t> raiseEvent(int index, std::span<ui::EventArg> args,
                                    bool wantResult) override;
  void postEvent(int index) override;
  void requestClose() override;

  UnitRecord& record() { return unit_; }
  const KindInfo& kindInfo() const { return kind_; }
  PropertyBag& props() { return props_; }
  // The current value of own property `index`: the live control's when it
  // holds one, else the stored value.
  PropValue currentProp(int index) const;
  LiveWindow& window() { return window_; }
  ui::NativeControl* native() { return native_.get(); }
  void setNative(std::unique_ptr<ui::NativeControl> n) { native_ = std::move(n); }
  std::unique_ptr<ui::NativeControl> takeNative() { return std::move(native_); }
  Id id() const { return unit_.id; }
  bool isWindow() const { return kind_.kind == Kind::Window; }

  int controlId = 0;       // 100, 110, 120... in template order
  bool creatable = true;   // false when its property data could not be read
  std::unique_ptr<ComponentExtension> extension;  // released before the control

 private:
  LiveWindow& window_;
  UnitRecord& unit_;
  const KindInfo& kind_;
  PropertyBag props_;
  std::unique_ptr<ui::NativeControl> native_;
};

class LiveWindow {
 public:
  LiveWindow(Runtime& rt, WindowEntry& entry);
  ~LiveWindow();

  Id id() const;
  WindowEntry& entry() { return entry_; }
  Runtime& runtime() { return rt_; }
  Component& self() { return *components_.front(); }
  std::vector<std::unique_ptr<Component>>& components() { return components_; }
  Component* find(Id componentId);  // 0 = the window itself
  ui::NativeControl* native() { return self().native(); }

  // Modal state: while a nested loop runs for this window, `inModalLoop`
  // is set; closing the window clears it.
  bool inModalLoop = false;
  bool closing = false;
  bool destroyed = false;
  // Windows that a modal load disabled, to enable again on close.
  std::vector<Id> disabledByModal;

 private:
  Runtime& rt_;
  WindowEntry& entry_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace rt
