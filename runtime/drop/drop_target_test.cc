// The drop target: acceptance, drop effects, the order and form of the
// delivered texts, registration.
#include "runtime/drop/drop_target.h"

#include <gtest/gtest.h>

#include "tests/support/headless_driver.h"
#include "runtime/frame/runtime.h"

namespace rt {
namespace {

using ui::headless::DragData;
using ui::headless::HeadlessDriver;
namespace effect = ui::headless::effect;
namespace key = ui::headless::key;

// Ids of the test window and its three components: kEdit and kOther are edit boxes whose native
// handles the drop target can attach to, and kDrop is the DropTarget component itself.
constexpr Id kWindow = 0x52010001, kEdit = 0x16010001, kDrop = 0x16010002, kOther = 0x16010003;

// Every handled event as (event number, first text argument), in arrival order. The fixture
// constructor clears it before each test.
std::vector<std::pair<int, std::string>> g_events;

// Shared body of the four handlers: records the event number with the text of argument 0 and
// returns 0 as the handler result.
int64_t logEvent(int event, const HandlerArgs& args) {
  g_events.emplace_back(event, args.text(0));
  return 0;
}
int64_t onText(const HandlerArgs& a) { return logEvent(0, a); }
int64_t onHtml(const HandlerArgs& a) { return logEvent(1, a); }
int64_t onUrl(const HandlerArgs& a) { return logEvent(2, a); }
int64_t onFiles(const HandlerArgs& a) { return logEvent(3, a); }
// Handler number n is kCode[n], so the drop unit's bindings {i, i} send event i to the routine
// that logs i. This matches drop_event's numbering: Text 0, Html 1, Url 2, Files 3.
const HandlerRoutine kCode[] = {onText, onHtml, onUrl, onFiles};

// Serialized template of one window. Its own unit goes first because raise() takes the front unit
// for component 0. Two visible edit boxes follow, then the DropTarget unit, which carries no
// Visible flag.
std::vector<uint8_t> block() {
  TemplateBlock b;
  WindowTemplate w;
  w.id = kWindow;
  UnitRecord self;
  self.id = 0x06010000;
  self.type = static_cast<uint32_t>(Kind::Window);
  self.flags = unit_flag::Visible;
  w.units.push_back(self);
  for (Id id : {kEdit, kOther}) {
    UnitRecord edit;
    edit.id = id;
    edit.type = static_cast<uint32_t>(Kind::EditBox);
    edit.flags = unit_flag::Visible;
    w.units.push_back(edit);
  }
  UnitRecord drop;
  drop.id = kDrop;
  drop.type = static_cast<uint32_t>(Kind::DropTarget);
  drop.events = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  w.units.push_back(drop);
  b.windows.push_back(w);
  return writeTemplateBlock(b);
}

// Loads the window from block() in a headless runtime before each test. bytes_ is declared before
// scope_, so the template bytes exist when program() hands them to the scope.
class DropTargetTest : public ::testing::Test {
 protected:
  DropTargetTest() : bytes_(block()), scope_(program(), ui::headless::backend()) {
    g_events.clear();
    scope_.get().initialise();
    EXPECT_TRUE(scope_.get().loadWindow(kWindow, nullptr, false));
  }

  ProgramDescription program() {
    ProgramDescription p;
    p.codeBase = kCode;
    p.templateBlock = bytes_;
    return p;
  }

  int32_t handle(Id component) { return driver_.control({kWindow, component})->handle(); }
  // Sets one of the drop target's accept properties, such as drop::AcceptFiles; these decide which
  // kinds of dragged data a drop admits.
  void accept(int property, bool on = true) { api_.writeBool({kWindow, kDrop}, property, on); }
  bool attach(Id component) { return registerDropTarget({kWindow, kDrop}, handle(component)); }

  std::vector<uint8_t> bytes_;
  RuntimeScope scope_;
  HeadlessDriver driver_;
  Api api_;
};

// Control alone asks for Copy, Shift alone for Move, and both together give None. With no key, the
// first allowed effect in the order Copy, Move, Link wins, so Move|Link gives Move. A required
// effect the source does not allow gives None.
TEST(DropEffect, FollowsTheKeysAndWhatTheSourceAllows) {
  struct Case {
    bool acceptable;
    uint32_t keys, allowed, expected;
  };
  const Case cases[] = {
      {false, 0, effect::All, effect::None},
      {true, 0, effect::All, effect::Copy},
      {true, 0, effect::Move | effect::Link, effect::Move},
      {true, 0, effect::Link, effect::Link},
      {true, 0, effect::None, effect::None},
      {true, key::Control, effect::All, effect::Copy},
      {true, key::Control, effect::Move, effect::None},
      {true, key::Shift, effect::All, effect::Move},
      {true, key::Shift, effect::Copy, effect::None},
      {true, key::Control | key::Shift, effect::All, effect::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.acceptable << " keys " << c.keys << " allowed " << c.allowed);
    EXPECT_EQ(DropTargetLogic::effectFor(c.acceptable, c.keys, c.allowed), c.expected);
  }
}

// With three files only the first path arrives, without quotes. A path with non-ASCII characters
// arrives byte for byte.
TEST_F(DropTargetTest, OneFileOrSeveralDeliverTheFirstPathBare) {
  ASSERT_TRUE(attach(kEdit));
  accept(drop::AcceptFiles);
  EXPECT_EQ(driver_.dropFiles({kWindow, kEdit}, {"D:\\字幕\\a.srt"}), effect::Copy);
  EXPECT_EQ(driver_.dropFiles({kWindow, kEdit}, {"C:\\a", "C:\\b", "C:\\c"}), effect::Copy);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0], std::make_pair(3, std::string("D:\\字幕\\a.srt")));
  EXPECT_EQ(g_events[1], std::make_pair(3, std::string("C:\\a")));
}

// Only kEdit was attached, so a drop on kOther is refused with None and fires nothing.
TEST_F(DropTargetTest, DropsGoOnlyToTheAttachedWindow) {
  ASSERT_TRUE(attach(kEdit));
  accept(drop::AcceptFiles);
  EXPECT_EQ(driver_.dropFiles({kWindow, kOther}, {"x"}), effect::None);
  EXPECT_TRUE(g_events.empty());
}

// Text is refused when only files are accepted. Files dropped with Control and Shift together get
// None, as in the effect table, so no event fires.
TEST_F(DropTargetTest, KindsNotAcceptedAreRefused) {
  ASSERT_TRUE(attach(kEdit));
  accept(drop::AcceptFiles);
  DragData text;
  text.text = std::string("hello");
  EXPECT_EQ(driver_.drop({kWindow, kEdit}, text), effect::None);
  DragData files;
  files.files = {"a"};
  EXPECT_EQ(driver_.drop({kWindow, kEdit}, files, key::Control | key::Shift), effect::None);
  EXPECT_TRUE(g_events.empty());
}

// With only text accepted the drop still answers Copy but fires nothing, because the HTML present
// takes precedence over the text. Once all kinds are accepted, HTML, URL and files arrive in event
// order, and the non-breaking space in the HTML becomes a plain space.
TEST_F(DropTargetTest, KindsArriveInTheirOrderAndHtmlTakesPrecedenceOverText) {
  ASSERT_TRUE(attach(kEdit));
  DragData browser;
  browser.text = std::string("plain");
  browser.html = std::string("<b>a\xC2\xA0" "b</b>");
  browser.url = std::string("http://example.invalid/x");
  browser.files = {"f"};
  accept(drop::AcceptText);
  EXPECT_EQ(driver_.drop({kWindow, kEdit}, browser), effect::Copy) << "acceptable, but nothing to deliver";
  EXPECT_TRUE(g_events.empty());
  for (int p : {drop::AcceptHtml, drop::AcceptUrl, drop::AcceptFiles}) accept(p);
  driver_.drop({kWindow, kEdit}, browser);
  using E = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(g_events, (E{{1, "<b>a b</b>"}, {2, "http://example.invalid/x"}, {3, "f"}}));
  g_events.clear();
  DragData plain;
  // Fourteen bytes with an embedded NUL. The event text stops at the NUL, so only "just text"
  // arrives.
  plain.text = std::string("just text\0tail", 14);
  driver_.drop({kWindow, kEdit}, plain);
  EXPECT_EQ(g_events, (E{{0, "just text"}}));
}

// After one successful attach, every further attach fails, whether it names another window or the
// same one.
TEST_F(DropTargetTest, RegistersOnce) {
  EXPECT_TRUE(attach(kEdit));
  EXPECT_FALSE(attach(kOther));
  EXPECT_FALSE(attach(kEdit));
}

// The first character passes through unchanged, the non-breaking space becomes a space, and the
// four-byte sequence becomes "?".
TEST(HtmlText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(htmlToSystemText("\xE4\xB8\xAD\xC2\xA0\xF0\x9F\x98\x80!"), "中 ?!");
}

}  // namespace
}  // namespace rt
