/*
 * Builds the program the frame tests run against. Its template has a main window with ten
 * components plus a two-unit dialog, its twelve handler routines log what they observe to g_log,
 * and it carries four declared-function entries. The entry routine initialises, registers the exit
 * routine twice, loads the main window and runs the message loop. Handlers read live properties
 * through one shared Api. The g_onCreate and g_onButton hooks let a test act inside a handler, and
 * g_closeAnswer chooses what two handlers return. FrameTest resets these globals and initialises
 * the runtime before each test.
 */
#include "runtime/frame/frame_fixture.h"

#include <cstdio>

namespace rt::testing {

std::vector<std::string> g_log;
// Event result returned by onMainClosing12 and onMainClosing1; FrameTest resets it to 1.
int64_t g_closeAnswer = 1;
void (*g_onCreate)() = nullptr;
void (*g_onButton)() = nullptr;

namespace {

// Built on first use over applicationInterface() and shared by every handler.
Api& api() {
  static Api a;
  return a;
}

void log(std::string s) { g_log.push_back(std::move(s)); }

// Logs the window's Visible property as 0 or 1, for example "main:0 visible=1", before running the
// optional hook.
int64_t onMainCreated(const HandlerArgs&) {
  log("main:0 visible=" + std::to_string(api().readBool({kMain, 0}, common::Visible)));
  if (g_onCreate) g_onCreate();
  return 0;
}
int64_t onMain3(const HandlerArgs&) { log("main:3"); return 0; }
int64_t onMain4(const HandlerArgs&) { log("main:4"); return 0; }
int64_t onMainClosing12(const HandlerArgs&) { log("main:12"); return g_closeAnswer; }
int64_t onMainClosing1(const HandlerArgs&) { log("main:1"); return g_closeAnswer; }
int64_t onButton(const HandlerArgs&) {
  log("button");
  if (g_onButton) g_onButton();
  return 0;
}
int64_t onCheck(const HandlerArgs&) {
  log("check=" + std::to_string(api().readBool({kMain, kCheck}, check::Checked)));
  return 0;
}
int64_t onCombo(const HandlerArgs&) {
  log("combo=" + std::to_string(api().readInt({kMain, kCombo}, combo::CurrentIndex)));
  return 0;
}
int64_t onTimer(const HandlerArgs&) { log("tick"); return 0; }
int64_t onDialogCreated(const HandlerArgs&) { log("dialog:0"); return 0; }
int64_t onDialogButton(const HandlerArgs&) {
  log("dialog button");
  return 0;
}
int64_t onToggle(const HandlerArgs&) {
  log("toggle=" + std::to_string(api().readBool({kMain, kPicToggle}, picbtn::Checked)));
  return 0;
}

// A routine's position is its handler number, and the bindings below name routines by that number;
// for example, {12, 3} sends main's event 12 to onMainClosing12.
const HandlerRoutine kCode[] = {onMainCreated, onMain3,  onMain4,         onMainClosing12, onMainClosing1,
                                onButton,      onCheck,  onCombo,         onTimer,         onDialogCreated,
                                onDialogButton, onToggle};

void logExit(int32_t) {
  log("exit");
  std::fprintf(stderr, "[exit routine]\n");
}

int entry(const ApplicationInterface& t) {
  Api a(t);
  a.initialise();
  a.registerExitRoutine(logExit);
  a.registerExitRoutine(logExit);  // the second registration is ignored
  a.loadStartupWindow(kMain);
  a.runMessageLoop();
  return 0;
}

// rect must hold four values: left, top, width, height. The tag is "tag" followed by the low byte
// of the id in decimal.
UnitRecord unit(Id id, Kind kind, std::vector<int> rect, uint32_t flags, std::vector<EventBinding> events = {},
                Id parent = 0) {
  UnitRecord u;
  u.id = id;
  u.type = static_cast<uint32_t>(kind);
  u.left = rect[0];
  u.top = rect[1];
  u.width = rect[2];
  u.height = rect[3];
  u.flags = flags;
  u.events = std::move(events);
  u.parent = parent;
  u.tag = "tag" + std::to_string(id & 0xFF);
  return u;
}

// Encodes the kind's default properties after an optional edit, such as setting the window
// caption.
std::string data(Kind kind, void (*edit)(PropertyBag&) = nullptr) {
  const KindInfo& info = *findKind(static_cast<uint32_t>(kind));
  PropertyBag bag = defaultProperties(info);
  if (edit) edit(bag);
  return encodeProperties(info, bag);
}

}  // namespace

TemplateBlock testBlock() {
  using namespace unit_flag;
  TemplateBlock b;
  WindowTemplate main;
  main.id = kMain;
  auto win = unit(0x06010000, Kind::Window, {0, 0, 400, 300}, Visible,
                  {{0, 0}, {3, 1}, {4, 2}, {12, 3}, {1, 4}});
  win.tag = "main window";
  win.propertyData = data(Kind::Window, [](PropertyBag& p) { p[window::Caption] = std::string("Main"); });
  main.units.push_back(win);
  main.units.push_back(unit(kButton, Kind::Button, {10, 10, 80, 30}, Visible | TabStop, {{0, 5}}));
  main.units.push_back(unit(kCheck, Kind::CheckBox, {10, 50, 80, 30}, Visible | TabStop, {{0, 6}}));
  auto combo = unit(kCombo, Kind::ComboBox, {10, 90, 80, 30}, Visible | TabStop, {{0, 7}});
  combo.propertyData = data(Kind::ComboBox, [](PropertyBag& p) { p[combo::Items] = ItemList{"eng", "chi", "jpn"}; });
  main.units.push_back(combo);
  main.units.push_back(unit(kEdit, Kind::EditBox, {10, 130, 80, 30}, Visible | TabStop));
  // The label has no Visible flag and names kGroup as its parent, and the group lists it among its
  // children.
  auto label = unit(kLabel, Kind::Label, {5, 5, 40, 20}, 0, {}, kGroup);
  main.units.push_back(label);
  auto group = unit(kGroup, Kind::GroupBox, {100, 100, 200, 100}, Visible);
  group.children = {kLabel};
  main.units.push_back(group);
  auto timer = unit(kTimer, Kind::Timer, {0, 0, 40, 40}, 0, {{0, 8}});
  timer.propertyData = data(Kind::Timer, [](PropertyBag& p) { p[timer::Interval] = 100; });
  main.units.push_back(timer);
  main.units.push_back(unit(kBar, Kind::ProcessBar, {10, 200, 100, 20}, Visible));
  auto toggle = unit(kPicToggle, Kind::PicBtn, {10, 230, 60, 30}, Visible, {{0, 11}});
  toggle.propertyData = data(Kind::PicBtn, [](PropertyBag& p) { p[picbtn::ButtonType] = 1; });
  main.units.push_back(toggle);
  // kLinked has no events of its own. Its link points to kButton, a unit of the same kind, so
  // raise() uses the button's handler for it.
  auto linked = unit(kLinked, Kind::Button, {100, 10, 80, 30}, Visible);
  linked.link = kButton;
  main.units.push_back(linked);
  b.windows.push_back(main);

  WindowTemplate dialog;
  dialog.id = kDialog;
  // The dialog's own unit reuses the main window unit's id; each id is looked up only within its
  // own window template.
  auto dwin = unit(0x06010000, Kind::Window, {0, 0, 200, 100}, Visible, {{0, 9}});
  dwin.tag = "dialog";
  dialog.units.push_back(dwin);
  dialog.units.push_back(unit(kDialogButton, Kind::Button, {10, 10, 80, 30}, Visible, {{0, 10}}));
  b.windows.push_back(dialog);
  return b;
}

std::vector<uint8_t> testBlockBytes() { return writeTemplateBlock(testBlock()); }

ProgramDescription testProgram(const std::vector<uint8_t>& block) {
  ProgramDescription p;
  p.codeBase = kCode;
  p.templateBlock = block;
  // Entries are (library, export) pairs. user32 appears with and without the .dll suffix. The last
  // entry has an empty library, which resolveDeclared searches across its default libraries. The
  // array is static because the description keeps pointing to it.
  static const DeclaredFunctionEntry kDeclared[] = {{"user32.dll", "SetWindowPos"},
                                                    {"user32", "SetForegroundWindow"},
                                                    {"user32", "NoSuchExport"},
                                                    {"", "NoSuchExport"}};
  p.declaredFunctions = kDeclared;
  p.entry = entry;
  return p;
}

// block_ is declared before program_, and program_ before scope_, so each is built from the one
// before it. The globals are reset before the runtime initialises.
FrameTest::FrameTest()
    : block_(testBlockBytes()), program_(testProgram(block_)), scope_(program_, ui::headless::backend()) {
  g_log.clear();
  g_closeAnswer = 1;
  g_onCreate = nullptr;
  g_onButton = nullptr;
  scope_.get().initialise();
}

FrameTest::~FrameTest() = default;

}  // namespace rt::testing
