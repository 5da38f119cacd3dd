/*
 * Lets a drop-target component receive text, HTML, URLs and files dropped on a window. attach
 * registers the logic with the UI backend for one window, and the destructor revokes it. dragEnter
 * decides from the data and the component's Accept properties whether the drop is wanted, dragOver
 * reuses that answer, and drop recomputes the effect, clears the answer and fires one event per
 * accepted kind, each handing the handler a runtime text block by reference.
 * registerDropTargetCommand creates the logic on first use; registerDropTarget calls it through
 * the application interface.
 */
#include "runtime/drop/drop_target.h"

#include "platform/encoding.h"
#include "runtime/frame/app_interface.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "text/gbk.h"

namespace rt {

namespace {
constexpr uint32_t kCopy = 1, kMove = 2, kLink = 4;
constexpr uint32_t kShift = 4, kControl = 8;

// Anything from the first zero byte on is dropped; a string with no zero comes back whole.
std::string upToZero(const std::string& s) { return s.substr(0, s.find('\0')); }
}  // namespace

DropTargetLogic::~DropTargetLogic() {
  if (attached_) ui::uiBackend().revokeDrop(attached_);
}

bool DropTargetLogic::attach(ui::NativeHandle window) {
  // attached_ is set before registering and stays set, so any later attach returns false.
  if (attached_) return false;
  attached_ = window;
  return ui::uiBackend().registerDrop(window, *this);
}

// The property must hold an int32_t; std::get throws std::bad_variant_access otherwise.
bool DropTargetLogic::accepts(int property) const { return std::get<int32_t>(component_.prop(property)) != 0; }

bool DropTargetLogic::isAcceptable(const ui::DropData& data) const {
  using ui::DropFormat;
  return (accepts(drop::AcceptText) && data.has(DropFormat::Text)) ||
         (accepts(drop::AcceptFiles) && data.has(DropFormat::Files)) ||
         (accepts(drop::AcceptUrl) && data.has(DropFormat::Url)) ||
         (accepts(drop::AcceptHtml) && data.has(DropFormat::Html));
}

// With no keys and allowed 3 (copy and move) the result is copy, 1; with Shift alone and allowed
// 1, move is not allowed and the result is 0.
uint32_t DropTargetLogic::effectFor(bool acceptable, uint32_t keyState, uint32_t allowed) {
  if (!acceptable) return 0;
  bool control = keyState & kControl, shift = keyState & kShift;
  uint32_t chosen;
  if (control && shift) return 0;  // a link, which is refused
  if (control)
    chosen = kCopy;
  else if (shift)
    chosen = kMove;
  else
    return (allowed & kCopy) ? kCopy : (allowed & kMove) ? kMove : (allowed & kLink) ? kLink : 0;
  return (allowed & chosen) ? chosen : 0;
}

uint32_t DropTargetLogic::dragEnter(const ui::DropData& data, uint32_t keyState, uint32_t allowed) {
  // Decided once per drag; dragOver has no data and reuses this answer.
  acceptable_ = isAcceptable(data);
  return effectFor(acceptable_, keyState, allowed);
}

uint32_t DropTargetLogic::dragOver(uint32_t keyState, uint32_t allowed) {
  return effectFor(acceptable_, keyState, allowed);
}

uint32_t DropTargetLogic::drop(const ui::DropData& data, uint32_t keyState, uint32_t allowed) {
  using ui::DropFormat;
  uint32_t effect = effectFor(acceptable_, keyState, allowed);
  // Cleared so that the next drag counts as unacceptable until its own dragEnter.
  acceptable_ = false;
  if (!effect) return 0;
  // Each accepted kind in its fixed order; plain text gives way to HTML.
  if (accepts(drop::AcceptText) && data.has(DropFormat::Text) && !data.has(DropFormat::Html))
    if (auto text = data.get(DropFormat::Text)) fire(drop_event::TextDropped, upToZero(*text));
  if (accepts(drop::AcceptHtml) && data.has(DropFormat::Html))
    if (auto html = data.get(DropFormat::Html)) fire(drop_event::HtmlDropped, htmlToSystemText(*html));
  if (accepts(drop::AcceptUrl) && data.has(DropFormat::Url))
    if (auto url = data.get(DropFormat::Url)) fire(drop_event::UrlDropped, upToZero(*url));
  if (accepts(drop::AcceptFiles) && data.has(DropFormat::Files)) {
    if (auto list = data.get(DropFormat::Files)) {
      // The first path, bare, however many were dropped: a box holds one
      // file, and paths joined with line breaks would become lines of the
      // batch file.
      size_t at = 0;
      while (at < list->size() && (*list)[at] == '\0') ++at;
      // Leading zeros are skipped, then the text up to the next zero is taken; for "a\0b\0" the
      // result is "a". With no zero after the path, npos makes substr take the rest.
      const std::string first = list->substr(at, list->find('\0', at) - at);
      if (!first.empty()) fire(drop_event::FilesDropped, first);
    }
  }
  return effect;
}

void DropTargetLogic::fire(int event, const std::string& text) {
  // The text is the runtime's; the handler receives it by reference and the
  // block is released after the event, whatever the handler left in it.
  char* block = newText(text);
  ui::EventArg arg{ValueRecord::ofPointer(&block, type::Text), event_arg::ByReference};
  component_.raiseEvent(event, std::span(&arg, 1), false);
  runtime().free(block);
}

std::string htmlToSystemText(const std::string& utf8) {
  std::string cleaned;
  cleaned.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    // The UTF-8 pair C2 A0 is a no-break space and becomes a plain space, so "a", C2 A0, "b" gives
    // "a b".
    if (static_cast<uint8_t>(utf8[i]) == 0xC2 && i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) == 0xA0) {
      cleaned += ' ';
      ++i;
    } else {
      cleaned += utf8[i];
    }
  }
  // The conversion yields GB18030; its four-byte sequences are the
  // characters the system code page lacks.
  std::string wide = platform::utf8ToGbk(upToZero(cleaned));
  std::string out;
  for (size_t i = 0; i < wide.size();) {
    // Each four-byte sequence becomes one '?', and other characters are copied whole by their GBK
    // length.
    if (text::startsGb18030Quad(wide, i)) {
      out += '?';
      i += 4;
    } else {
      const size_t n = text::gbkCharacterLength(wide, i);
      out.append(wide, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace rt

namespace rt {

void registerDropTargetCommand(ValueRecord* result, int32_t argc, const ValueRecord* args) {
  Runtime& rt = runtime();
  // With no arguments both parts of the reference are 0.
  Ref ref{argc > 0 ? args[0].low : 0, argc > 0 ? args[0].high : 0};
  LiveWindow* w = rt.openWindow(ref.window);
  Component* c = w ? w->find(ref.component) : nullptr;
  if (!c || c->kind() != Kind::DropTarget)
    rt.reportError(0, "指定窗口或窗口组件不存在或尚未载入", ref.window, ref.component);
  // Created once per component; later calls reuse it, and attach then refuses any further window.
  if (!c->extension) c->extension = std::make_unique<DropTargetLogic>(*c);
  auto& logic = static_cast<DropTargetLogic&>(*c->extension);
  *result = ValueRecord::ofBool(argc > 1 && logic.attach(args[1].asInt()));
}

bool registerDropTarget(Ref dropTarget, int32_t windowHandle) {
  ValueRecord args[2] = {ValueRecord::ofReference(static_cast<uint32_t>(Kind::DropTarget), dropTarget.window,
                                                  dropTarget.component),
                         ValueRecord::ofInt(windowHandle)};
  // The command's boolean comes back in the low word of the result.
  return applicationInterface().CallLibraryCommand(registerDropTargetCommand, 2, args).low != 0;
}

}  // namespace rt
