// Windows and components: handles, loading and closing, the open-file
// dialog, combo box items and the message box.
#include "runtime/frame/runtime.h"
#include "runtime/services/commands.h"
#include "text/conversions.h"
#include "runtime/services/records.h"

namespace rt::services::commands {

using services::Args;
using services::setBool;
using services::setInt;

namespace {

// The live component a reference names, or the runtime error for a
// reference to something that is not loaded.
Component& liveComponent(Ref ref) {
  // The window is looked up first and then the component within it. A missing window, a missing
  // component and a component without a native counterpart all go to reportError.
  Runtime& rt = runtime();
  LiveWindow* w = rt.openWindow(ref.window);
  Component* c = w ? w->find(ref.component) : nullptr;
  if (!c || !c->native()) rt.reportError(0, "指定窗口或窗口组件不存在或尚未载入", ref.window, ref.component);
  return *c;
}

// The message as text, for the basic kinds.
std::string messageText(const Args& args) {
  // Converts by running the toText command on the first argument. It copies the text out, then
  // frees the runtime text that toText allocated.
  if (!args.present(0)) return {};
  ValueRecord result{};
  toText(&result, 1, &args[0]);
  std::string text = textOf(result.asPointer());
  runtime().free(result.asPointer());
  return text;
}

// Button ids with no entry here give 0, the same as OK.
int buttonCode(int id) {
  switch (id) {
    case ui::mb::IdOk: return 0;
    case ui::mb::IdCancel: return 1;
    case ui::mb::IdAbort: return 2;
    case ui::mb::IdRetry: return 3;
    case ui::mb::IdIgnore: return 4;
    case ui::mb::IdYes: return 5;
    case ui::mb::IdNo: return 6;
    default: return 0;
  }
}

}  // namespace

void messageBox(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  ui::MessageBoxRequest request;
  request.text = messageText(args);
  request.flags = static_cast<uint32_t>(args.integer(1));
  // The box is task-modal unless the caller asked for system-modal.
  if (!(request.flags & ui::mb::SystemModal)) request.flags |= ui::mb::TaskModal;
  request.caption = args.present(2) ? args.text(2) : std::string("信息：");
  if (args.present(3)) {
    // A Window reference carries its id in low. A window that is not open leaves the box without a
    // parent, and any other kind is taken as a raw handle.
    if (args[3].type == static_cast<uint32_t>(Kind::Window)) {
      if (LiveWindow* w = runtime().openWindow(args[3].low)) request.parent = w->native()->handle();
    } else {
      request.parent = args.integer(3);
    }
  }
  setInt(r, buttonCode(ui::uiBackend().messageBox(request)));
}

void windowHandle(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  setInt(r, liveComponent(Args(argc, a).ref(0)).native()->handle());
}

// A parent that is named but not open gives false without loading anything.
void loadWindow(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  Runtime& rt = runtime();
  LiveWindow* parent = nullptr;
  if (args.present(1)) {
    parent = rt.openWindow(args[1].low);
    if (!parent) return setBool(r, false);
  }
  setBool(r, rt.loadWindow(args[0].low, parent, args.boolean(2)));
}

void destroyUnit(ValueRecord*, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  Ref ref = args.ref(0);
  Runtime& rt = runtime();
  LiveWindow* w = rt.openWindow(ref.window);
  // Only windows are closed; a single component is never removed.
  if (!w || ref.component != 0 || w->closing) return;
  // The closing flag makes repeated calls on a window already being closed return early.
  w->closing = true;
  if (args.boolean(1)) {
    rt.closeWindow(*w);
    w->closing = false;
    return;
  }
  Id id = ref.window;
  // The id is captured instead of the pointer, and the window is looked up again when the posted
  // work runs. By then it may already be closed.
  ui::uiBackend().post([id] {
    if (LiveWindow* open = runtime().openWindow(id)) {
      runtime().closeWindow(*open);
      open->closing = false;
    }
  });
}

void openDialog(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Component& c = liveComponent(Args(argc, a).ref(0));
  auto text = [&](int index) { return std::get<std::string>(c.prop(index)); };
  auto flag = [&](int index) { return std::get<int32_t>(c.prop(index)) != 0; };
  ui::FileDialogRequest request;
  // A DialogType of 1 means a save dialog, and any other value an open dialog.
  request.save = std::get<int32_t>(c.prop(dialog::DialogType)) == 1;
  request.title = text(dialog::Title);
  request.fileName = text(dialog::FileName);
  request.filter = text(dialog::Filter);
  // A non-empty filter always ends in "||": "Text|*.txt" becomes "Text|*.txt||".
  if (!request.filter.empty() && !request.filter.ends_with("||")) request.filter += "||";
  int index = std::get<int32_t>(c.prop(dialog::FilterIndex));
  // The zero-based property becomes a one-based index: 0 gives 1, 2 gives 3, and any negative
  // value gives 1.
  request.filterIndex = index < 0 ? 1 : index + 1;
  request.initialDir = text(dialog::InitialDir);
  request.defaultExt = text(dialog::DefaultExt);
  request.createPrompt = flag(dialog::CreatePrompt);
  request.fileMustExist = flag(dialog::FileMustExist);
  request.overwritePrompt = flag(dialog::OverwritePrompt);
  request.pathMustExist = flag(dialog::PathMustExist);
  request.noChangeDir = flag(dialog::NoChangeDir);
  request.owner = c.window().native()->handle();
  auto chosen = ui::uiBackend().openFileDialog(request);
  // Only a confirmed choice overwrites the FileName property; on cancel it keeps its old value.
  if (chosen) c.props().at(dialog::FileName) = *chosen;
  setBool(r, chosen.has_value());
}

void comboAddItem(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  Component& c = liveComponent(args.ref(0));
  // The native index is returned as is, and a negative one leaves the stored item list unchanged.
  int index = c.native()->comboAdd(args.text(1), args.integer(2));
  if (index >= 0) {
    // The list is copied, extended and stored through noteProp, so the stored items follow the
    // native control.
    auto items = std::get<ItemList>(c.prop(combo::Items));
    items.push_back(args.text(1));
    c.noteProp(combo::Items, std::move(items));
  }
  setInt(r, index);
}

void comboClear(ValueRecord*, int32_t argc, const ValueRecord* a) {
  Component& c = liveComponent(Args(argc, a).ref(0));
  c.native()->comboClear();
  // The stored items are emptied and the current index reset to -1 to match the emptied native
  // control.
  c.noteProp(combo::Items, ItemList{});
  c.noteProp(combo::CurrentIndex, -1);
}

}  // namespace rt::services::commands
