/*
 * Declares the control classes that makeHeadlessControl builds for kinds needing more than the
 * base. The window tracks a state where 2 means minimised and counts activations. The edit and
 * combo boxes keep live text apart from their stored properties. The check box and picture button
 * keep toggle state. The timer keeps an interval and a due time measured on the backend's virtual
 * clock.
 */
#pragma once
// The headless controls whose live state or user actions differ by kind.
#include <string>

#include "ui/headless/headless_control.h"
#include "vocabulary/property.h"

namespace ui::headless {

class HeadlessWindow final : public HeadlessControl {
 public:
  using HeadlessControl::HeadlessControl;
  bool apply(int index) override;
  void showWindow(bool activate) override;
  bool isMinimised() const override { return state_ == 2; }
  void restore() override { state_ = 0; }
  // Only counts the call; the state is unchanged.
  void activate() override { activations++; }
  int windowState() const override { return state_; }
  // A driver-side action; restore brings the state back to 0.
  void minimise() { state_ = 2; }
  int activations = 0;

 private:
  int state_ = 0;
};

class HeadlessEditBox final : public HeadlessControl {
 public:
  HeadlessEditBox(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id);
  bool apply(int index) override;
  std::optional<rt::PropValue> read(int index) override;
  bool type(const std::string& text) override;
  // The live text, which can differ from the stored Content after type.
  const std::string& text() const { return text_; }
  bool readOnly() const;

 private:
  std::string text_;
};

class HeadlessComboBox final : public HeadlessControl {
 public:
  HeadlessComboBox(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id);
  bool apply(int index) override;
  std::optional<rt::PropValue> read(int index) override;
  int comboAdd(const std::string& text, int32_t data) override;
  void comboClear() override;
  bool type(const std::string& text) override;
  bool pick(int index) override;

 private:
  rt::ItemList items_;
  // One data word per item, parallel to items_.
  std::vector<int32_t> data_;
  // -1 means no item is selected.
  int current_ = -1;
  std::string text_;
};

class HeadlessButton final : public HeadlessControl {
 public:
  using HeadlessControl::HeadlessControl;
  bool click() override;
};

class HeadlessCheckBox final : public HeadlessControl {
 public:
  HeadlessCheckBox(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id);
  bool apply(int index) override;
  std::optional<rt::PropValue> read(int index) override;
  bool click() override;
  // 0 clear, 1 ticked, 2 indeterminate.
  int state = 0;
};

class HeadlessPicButton final : public HeadlessControl {
 public:
  HeadlessPicButton(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id);
  bool apply(int index) override;
  std::optional<rt::PropValue> read(int index) override;
  bool click() override;
  // The display state shown: 0 at rest; a pressed toggle shows state 2.
  int displayState() const { return checked_ ? 2 : 0; }

 private:
  bool checked_ = false;
};

class HeadlessTimer final : public HeadlessControl {
 public:
  HeadlessTimer(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id);
  bool apply(int index) override;
  // Fires when due at virtual time `now`; returns whether it fired.
  bool fireIfDue(int64_t now);
  int64_t due() const { return due_; }
  int interval() const { return interval_; }

 private:
  void restart();
  int interval_ = 0;
  // A negative due time means not scheduled; advance skips such timers.
  int64_t due_ = -1;
};

}  // namespace ui::headless
