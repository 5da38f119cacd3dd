/*
 * Drives the headless backend's live controls for tests. Each action or query first resolves a Ref
 * through the running runtime's open window to the component's native HeadlessControl. It answers
 * false, empty or effect::None when the runtime, window or component is missing. DragData supplies
 * drop contents by format, and drop() plays enter, over and drop on the control's DropSink.
 */
#include "tests/support/headless_driver.h"

#include "runtime/frame/runtime.h"

namespace ui::headless {

bool DragData::has(DropFormat f) const {
  switch (f) {
    case DropFormat::Text: return text.has_value();
    case DropFormat::Html: return html.has_value();
    case DropFormat::Url: return url.has_value();
    case DropFormat::Files: return !files.empty();
  }
  return false;
}

std::optional<std::string> DragData::get(DropFormat f) const {
  switch (f) {
    case DropFormat::Text: return text;
    case DropFormat::Html: return html;
    case DropFormat::Url: return url;
    case DropFormat::Files: {
      if (files.empty()) return std::nullopt;
      std::string list;
      // Each path is followed by a '\0', so {"a", "b"} gives "a\0b\0".
      for (const auto& p : files) list += p + '\0';
      return list;
    }
  }
  return std::nullopt;
}

HeadlessDriver::HeadlessDriver() : backend_(headless::backend()) { backend_.resetRecords(); }

HeadlessControl* HeadlessDriver::control(Ref r) {
  if (!rt::hasRuntime()) return nullptr;
  auto* w = rt::runtime().openWindow(r.window);
  if (!w) return nullptr;
  auto* c = w->find(r.component);
  return c ? static_cast<HeadlessControl*>(c->native()) : nullptr;
}

bool HeadlessDriver::isOpen(rt::Id window) { return rt::hasRuntime() && rt::runtime().openWindow(window); }

bool HeadlessDriver::click(Ref r) {
  auto* c = control(r);
  return c && c->click();
}

bool HeadlessDriver::type(Ref r, const std::string& text) {
  auto* c = control(r);
  return c && c->type(text);
}

bool HeadlessDriver::pick(Ref r, int index) {
  auto* c = control(r);
  return c && c->pick(index);
}

void HeadlessDriver::close(rt::Id window) {
  // The window is reached through component 0, whose host is asked to close; a window that is not
  // open is left alone.
  if (auto* c = control({window, 0})) c->host().requestClose();
}

void HeadlessDriver::settle() {
  // At most 10000 messages are dispatched, so work that keeps queuing more cannot hang a test. A
  // failed dispatch re-posts the quit with the recorded code, or 0 when none was recorded.
  for (int guard = 0; guard < 10000 && backend_.hasPendingMessage(); ++guard)
    if (!backend_.dispatchOne()) {
      // Leave the quit message for the loop that will look for it.
      backend_.postQuit(backend_.quitCode.value_or(0));
      break;
    }
}

uint32_t HeadlessDriver::drop(Ref target, const DragData& data, uint32_t keyState, uint32_t allowed) {
  auto* c = control(target);
  if (!c) return effect::None;
  DropSink* sink = backend_.dropSink(c->handle());
  if (!sink) return effect::None;
  // All three calls get the same keyState and allowed, and only the result of the drop is
  // returned.
  sink->dragEnter(data, keyState, allowed);
  sink->dragOver(keyState, allowed);
  return sink->drop(data, keyState, allowed);
}

std::string HeadlessDriver::text(Ref r) {
  auto* c = control(r);
  if (!c) return {};
  auto kind = c->host().kind();
  // Combo and edit boxes are read from their content property; every other kind is read from
  // property 8.
  int index = kind == rt::Kind::ComboBox ? int{rt::combo::Content} : kind == rt::Kind::EditBox ? int{rt::edit::Content} : 8;
  // A value read from the live control wins. Otherwise the stored property is used, and a
  // non-string property gives "".
  if (auto live = c->read(index)) return std::get<std::string>(*live);
  const auto& v = c->host().prop(index);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

bool HeadlessDriver::visible(Ref r) {
  auto* c = control(r);
  return c && c->isVisible();
}

bool HeadlessDriver::enabled(Ref r) {
  auto* c = control(r);
  return c && c->isEnabled();
}

bool HeadlessDriver::checked(Ref r) {
  auto* c = control(r);
  if (!c) return false;
  // Picture buttons keep their checked state under their own index, and every other kind uses the
  // check box's. A missing live value counts as unchecked.
  int index = c->host().kind() == rt::Kind::PicBtn ? int{rt::picbtn::Checked} : int{rt::check::Checked};
  auto live = c->read(index);
  return live && std::get<int32_t>(*live) != 0;
}

}  // namespace ui::headless
