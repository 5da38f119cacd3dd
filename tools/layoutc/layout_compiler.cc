/*
 * Compiles line-based layout sources into window templates. add() cuts the source into lines and
 * splitLine tokenizes each one, then Session::statement sends each line to font, window or unit
 * handling, or to the lines of the current unit. A Session lasts for one add() call and holds the
 * current line number, the fonts defined so far and the window being built; that window's units[0]
 * is the window's own unit. finishWindow runs when the next window starts and at the end of the
 * source: it resolves parent names, encodes each unit's property bag and moves the template into
 * the compiler's block. Each error is recorded as file:line: message and parsing goes on, so one
 * call can report several mistakes.
 */
#include "tools/layoutc/layout_compiler.h"

#include <set>

#include "vocabulary/property.h"
#include "tools/layoutc/source_text.h"

namespace layoutc {

namespace {

using rt::Kind;
using rt::KindInfo;

// Fixed id given to each window's own unit (units[0]); the test expects it on the window record.
constexpr rt::Id kWindowOwnUnit = 0x06010000;

// Searches every runtime kind by its name; null when none matches, which unitStatement reports as
// an unknown kind.
const KindInfo* kindNamed(std::string_view name) {
  for (Kind k : rt::kAllKinds) {
    const KindInfo* info = rt::findKind(static_cast<uint32_t>(k));
    if (info && info->name == name) return info;
  }
  return nullptr;
}

// Searches only the kind's own property list. A match sends the line to value(); no match makes
// unitLine report the key as neither a layout line nor a property.
const rt::PropertySpec* propertyNamed(const KindInfo& kind, std::string_view name) {
  for (const rt::PropertySpec& p : kind.own) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// The events a layout binds by name; any event can also be given by number.
bool eventNamed(Kind kind, std::string_view name, int32_t& index) {
  struct Named {
    Kind kind;
    std::string_view name;
    int32_t index;
  };
  // Each entry pairs a kind and an event name with the index stored in the binding. DropTarget's
  // four events are 0 to 3, so FilesDropped binds index 3.
  constexpr Named events[] = {
      {Kind::Window, "created", 0},          {Kind::Button, "clicked", 0},
      {Kind::CheckBox, "clicked", 0},        {Kind::PicBtn, "clicked", 0},
      {Kind::ComboBox, "selectionChanged", 0}, {Kind::Timer, "tick", 0},
      {Kind::DropTarget, "TextDropped", 0},  {Kind::DropTarget, "HtmlDropped", 1},
      {Kind::DropTarget, "UrlDropped", 2},   {Kind::DropTarget, "FilesDropped", 3},
  };
  for (const Named& e : events) {
    if (e.kind == kind && e.name == name) {
      index = e.index;
      return true;
    }
  }
  // A name not in the table is tried as a number, so "event 2 onClick" binds index 2 on any kind;
  // anything else fails.
  return parseNumber(name, index);
}

// These types take raw bytes from a file or "none"; value() also accepts Custom as quoted text.
bool isBytesType(rt::PropType t) {
  using enum rt::PropType;
  return t == Picture || t == Icon || t == Cursor || t == Music || t == Custom;
}

// A unit while its lines are read: record collects the fixed fields, bag holds the properties by
// index, and given keeps the keys already seen so a repeated key fails; parentName and parentLine
// wait for finishWindow.
struct PendingUnit {
  std::string name;
  const KindInfo* kind = nullptr;
  rt::UnitRecord record;
  rt::PropertyBag bag;
  // noData and anyProperty keep "data none" and properties apart, whichever of the two comes
  // first.
  bool noData = false;
  bool anyProperty = false;
  std::set<std::string, std::less<>> given;
  std::string parentName;
  int parentLine = 0;
};

struct PendingWindow {
  rt::WindowTemplate window;
  std::vector<PendingUnit> units;  // units[0] is the window's own unit
};

}  // namespace

struct LayoutCompiler::Session {
  LayoutCompiler& owner;
  std::string fileName;
  std::filesystem::path baseDir;
  int line = 0;
  bool ok = true;
  // A font is visible only to lines after its definition, in any later window of the same add()
  // call.
  std::map<std::string, rt::LogFont, std::less<>> fonts;
  std::optional<PendingWindow> window;

  // Prefixes the message with the file name and the current line, then clears ok; callers return
  // but parsing of later lines goes on.
  void fail(const std::string& message) {
    owner.errors_.push_back(fileName + ":" + std::to_string(line) + ": " + message);
    ok = false;
  }

  // Accepts only a quoted token and converts it to GBK, the encoding stored in records.
  bool text(const Token& t, std::string& gbk) {
    if (!t.quoted) {
      fail("a text in double quotes was expected, not '" + t.text + "'");
      return false;
    }
    if (!utf8ToGbk(t.text, gbk)) {
      fail("text is not UTF-8 or has a character outside GBK");
      return false;
    }
    return true;
  }

  bool number(const std::vector<Token>& args, size_t at, int32_t& v) {
    // Also fails when at is past the end, so a missing argument is reported like a bad one.
    if (at >= args.size() || args[at].quoted || !parseNumber(args[at].text, v)) {
      fail("a number was expected");
      return false;
    }
    return true;
  }

  std::optional<std::string> fileBytes(const std::vector<Token>& args) {
    // Expects exactly the word file and a quoted path, read relative to baseDir through the
    // injected reader.
    if (args.size() != 2 || args[0].quoted || args[0].text != "file" || !args[1].quoted) {
      fail("expected: file \"<path>\"");
      return std::nullopt;
    }
    auto bytes = owner.reader_(baseDir / args[1].text);
    if (!bytes) fail("cannot read " + (baseDir / args[1].text).string());
    return bytes;
  }

  // A UTF-8 text file: lines joined with CR LF, no line end after the last.
  bool textFile(const std::vector<Token>& args, std::string& gbk) {
    auto bytes = fileBytes(args);
    if (!bytes) return false;
    std::string joined;
    std::string_view rest = *bytes;
    // Drops one final LF and every CR, then writes each LF as CR LF: "one\n\n  二\n" becomes
    // "one\r\n\r\n  二".
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    for (char c : rest) {
      if (c == '\r') continue;
      if (c == '\n') joined.push_back('\r');
      joined.push_back(c);
    }
    if (!utf8ToGbk(joined, gbk)) {
      fail("file is not UTF-8 or has a character outside GBK");
      return false;
    }
    return true;
  }

  bool colour(const Token& t, int32_t& v) {
    if (t.quoted) return false;
    // The word default maps to the runtime's default-colour marker.
    if (t.text == "default") {
      v = static_cast<int32_t>(rt::kDefaultColour);
      return true;
    }
    if (t.text.size() == 7 && t.text[0] == '#') {
      int32_t rgb;
      if (!parseNumber("0x" + t.text.substr(1), rgb)) return false;
      const auto u = static_cast<uint32_t>(rgb);
      // #RRGGBB -> COLORREF 0x00BBGGRR
      v = static_cast<int32_t>(((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF));
      return true;
    }
    // Any other word is a plain number, so a raw colour value also works.
    return parseNumber(t.text, v);
  }

  bool value(const rt::PropertySpec& p, const std::vector<Token>& args, rt::PropValue& out) {
    using enum rt::PropType;
    // Items takes any number of quoted texts, zero giving an empty list, so it is handled before
    // the missing-value check.
    if (p.type == Items) {
      rt::ItemList items;
      for (const Token& t : args) {
        if (!text(t, items.emplace_back())) return false;
      }
      out = std::move(items);
      return true;
    }
    if (args.empty()) {
      fail("value missing");
      return false;
    }
    if (p.type == Text || (p.type == Custom && args[0].quoted)) {
      std::string s;
      // A single quoted token is inline text; any other argument list must be the file form, read
      // as text with its line ends normalised.
      bool good = args[0].quoted && args.size() == 1 ? text(args[0], s) : textFile(args, s);
      if (good) out = std::move(s);
      return good;
    }
    if (isBytesType(p.type)) {
      // "none" stores empty bytes; otherwise the file's bytes are stored as read.
      if (args.size() == 1 && !args[0].quoted && args[0].text == "none") {
        out = std::string();
        return true;
      }
      auto bytes = fileBytes(args);
      if (bytes) out = std::move(*bytes);
      return bytes.has_value();
    }
    if (args.size() != 1) {
      fail("one value expected");
      return false;
    }
    // A font is named by an earlier font line; "none" stores an empty font value.
    if (p.type == Font) {
      if (args[0].text == "none" && !args[0].quoted) {
        out = rt::FontValue{};
        return true;
      }
      auto f = fonts.find(args[0].text);
      if (args[0].quoted || f == fonts.end()) {
        fail("no font named '" + args[0].text + "' above this line");
        return false;
      }
      out = rt::FontValue{f->second};
      return true;
    }
    int32_t v;
    if (p.type == Colour || p.type == ColourOrDefault) {
      if (!colour(args[0], v)) {
        fail("a colour (#RRGGBB, default or a number) was expected");
        return false;
      }
    } else if (!number(args, 0, v)) {
      return false;
    }
    out = v;
    return true;
  }

  // Reads a name, then field and value pairs from index 2; fields not given keep the LogFont
  // defaults, and a trailing field without a value fails.
  void fontStatement(const std::vector<Token>& t) {
    if (t.size() < 2 || t[1].quoted) return fail("expected: font <name> <field> <value> ...");
    rt::LogFont f;
    std::map<std::string_view, int32_t*> ints = {
        {"height", &f.height}, {"width", &f.width}, {"escapement", &f.escapement},
        {"orientation", &f.orientation}, {"weight", &f.weight}};
    std::map<std::string_view, uint8_t*> bytes = {
        {"italic", &f.italic}, {"underline", &f.underline}, {"strikeout", &f.strikeOut},
        {"charset", &f.charSet}, {"outprecision", &f.outPrecision},
        {"clipprecision", &f.clipPrecision}, {"quality", &f.quality},
        {"pitchandfamily", &f.pitchAndFamily}};
    for (size_t i = 2; i < t.size(); i += 2) {
      if (i + 1 >= t.size()) return fail("font field '" + t[i].text + "' without a value");
      const std::string& key = t[i].text;
      int32_t v;
      if (key == "face") {
        std::string face;
        if (!text(t[i + 1], face)) return;
        // The face must be shorter than the faceName array; the test's 32-character face fails
        // here.
        if (face.size() >= sizeof f.faceName) return fail("face name longer than 31 bytes");
        std::copy(face.begin(), face.end(), f.faceName);
      } else if (ints.count(key)) {
        if (!number(t, i + 1, v)) return;
        *ints[key] = v;
      } else if (bytes.count(key)) {
        if (!number(t, i + 1, v)) return;
        // Byte fields take 0 to 255; 256 fails instead of wrapping.
        if (v < 0 || v > 255) return fail("font field '" + key + "' takes 0 to 255");
        *bytes[key] = static_cast<uint8_t>(v);
      } else {
        return fail("unknown font field '" + key + "'");
      }
    }
    // Added only after every field has parsed, so a bad font line defines nothing.
    if (!fonts.emplace(t[1].text, f).second) fail("font '" + t[1].text + "' defined twice");
  }

  // Starts the unit with its kind's default properties and a four-byte zero cursor, then rejects
  // an id or name already used in the current window before appending it.
  void startUnit(const std::string& name, const KindInfo& kind, rt::Id id) {
    PendingUnit u;
    u.name = name;
    u.kind = &kind;
    u.record.id = id;
    u.record.type = static_cast<uint32_t>(kind.kind);
    u.record.cursor = std::string(4, '\0');
    u.bag = rt::defaultProperties(kind);
    for (const PendingUnit& other : window->units) {
      if (other.record.id == id) return fail("unit id used twice in this window");
      if (other.name == name) return fail("unit name '" + name + "' used twice in this window");
    }
    window->units.push_back(std::move(u));
  }

  void windowStatement(const std::vector<Token>& t) {
    // Closing the previous window first moves it into the block, so the duplicate-id loop below
    // also sees it.
    finishWindow();
    rt::Id id = 0;
    int32_t v;
    if (t.size() != 3 || t[1].quoted || !parseNumber(t[2].text, v)) {
      return fail("expected: window <name> <window id>");
    }
    id = static_cast<rt::Id>(v);
    if (!rt::isWindowId(id)) return fail("not a window id");
    for (const auto& w : owner.block_.windows) {
      if (w.id == id) return fail("window id used twice");
    }
    window.emplace();
    window->window.id = id;
    startUnit("", *rt::findKind(static_cast<uint32_t>(Kind::Window)), kWindowOwnUnit);
    window->units[0].name = t[1].text;
  }

  void unitStatement(const std::vector<Token>& t) {
    if (!window) return fail("a unit needs a window above it");
    int32_t v;
    if (t.size() != 4 || t[1].quoted || t[2].quoted || !parseNumber(t[3].text, v)) {
      return fail("expected: unit <name> <kind> <unit id>");
    }
    const KindInfo* kind = kindNamed(t[2].text);
    if (!kind || kind->kind == Kind::Window) {
      return fail("unknown component kind '" + t[2].text + "'");
    }
    const auto id = static_cast<rt::Id>(v);
    // The id must be a unit id, but neither the window-own form nor a menu-item id.
    if (!rt::isUnitId(id) || rt::isWindowOwnUnitId(id) || rt::isMenuItemId(id)) {
      return fail("not a component id");
    }
    startUnit(t[1].text, *kind, id);
  }

  void unitLine(const std::vector<Token>& t) {
    if (!window) return fail("'" + t[0].text + "' outside a window");
    // Every unit line applies to the most recently started unit.
    PendingUnit& u = window->units.back();
    const std::string& key = t[0].text;
    const std::vector<Token> args(t.begin() + 1, t.end());
    const bool repeatable = key == "event";
    // Every key except event may appear once per unit; repeated events are checked by index in
    // event().
    if (!repeatable && !u.given.insert(key).second) return fail("'" + key + "' given twice");
    // units only grow, so a size of 1 means the current unit is the window's own unit.
    const bool isWindow = window->units.size() == 1;
    int32_t v;
    if (key == "class") {
      if (!isWindow) return fail("only a window has a class id");
      if (number(args, 0, v)) window->window.classId = static_cast<rt::Id>(v);
    } else if (key == "name") {
      if (args.size() == 1) text(args[0], u.record.name);
      else fail("expected: name \"<text>\"");
    } else if (key == "tag") {
      if (args.size() == 1) text(args[0], u.record.tag);
      else fail("expected: tag \"<text>\"");
    } else if (key == "parent") {
      if (isWindow || args.size() != 1 || args[0].quoted) {
        return fail("expected: parent <group box>");
      }
      u.parentName = args[0].text;
      // The parent is resolved in finishWindow, so a unit may name a group box declared below it;
      // the line is kept for the error message.
      u.parentLine = line;
    } else if (key == "rect") {
      int32_t r[4];
      if (args.size() != 4) return fail("expected: rect <left> <top> <width> <height>");
      for (int i = 0; i < 4; ++i) {
        if (!number(args, i, r[i])) return;
      }
      u.record.left = r[0];
      u.record.top = r[1];
      u.record.width = r[2];
      u.record.height = r[3];
    } else if (key == "flags") {
      flags(args, u.record.flags);
    } else if (key == "cursor") {
      if (!number(args, 0, v)) return;
      u.record.cursor.clear();
      // Stores the number as four bytes, low byte first: 0x7F00 gives 00 7F 00 00.
      for (int i = 0; i < 4; ++i) u.record.cursor.push_back(static_cast<char>(v >> (8 * i)));
    } else if (key == "data") {
      if (args.size() != 1 || args[0].text != "none") return fail("expected: data none");
      if (u.anyProperty) return fail("'data none' on a unit with properties");
      u.noData = true;
    } else if (key == "event") {
      event(args, u);
    } else if (const rt::PropertySpec* p = propertyNamed(*u.kind, key)) {
      if (u.noData) return fail("a property on a unit with 'data none'");
      u.anyProperty = true;
      // Writes into the bag slot at the property's index, replacing the kind's default.
      value(*p, args, u.bag[p->index]);
    } else {
      fail("'" + key + "' is neither a layout line nor a property of " +
           std::string(u.kind->name));
    }
  }

  void flags(const std::vector<Token>& args, uint32_t& out) {
    if (args.size() != 1 || args[0].quoted) return fail("expected: flags <V, T, D or ->");
    // Starts from zero, so the line replaces any earlier flags: "-T" gives TabStop only.
    out = 0;
    for (char c : args[0].text) {
      if (c == 'V') out |= rt::unit_flag::Visible;
      else if (c == 'T') out |= rt::unit_flag::TabStop;
      else if (c == 'D') out |= rt::unit_flag::Disabled;
      else if (c != '-') return fail(std::string("unknown flag '") + c + "'");
    }
  }

  void event(const std::vector<Token>& args, PendingUnit& u) {
    int32_t index;
    if (args.size() != 2 || args[0].quoted || args[1].quoted) {
      return fail("expected: event <event> <handler>");
    }
    if (!eventNamed(u.kind->kind, args[0].text, index)) {
      return fail("no event '" + args[0].text + "' on " + std::string(u.kind->name));
    }
    auto h = owner.handlers_.find(args[1].text);
    if (h == owner.handlers_.end()) return fail("handler '" + args[1].text + "' is not listed");
    for (const rt::EventBinding& e : u.record.events) {
      if (e.index == index) return fail("event bound twice");
    }
    // Stores the handler's offset from the handler table, not its name.
    u.record.events.push_back({index, h->second});
  }

  void finishWindow() {
    if (!window) return;
    std::vector<PendingUnit>& units = window->units;
    // Index 0 is the window's own unit, which unitLine never lets have a parent and the search
    // below never offers as one.
    for (size_t i = 1; i < units.size(); ++i) {
      PendingUnit& u = units[i];
      if (u.parentName.empty()) continue;
      // Errors here cite the unit's parent line, not the line that closed the window.
      line = u.parentLine;
      PendingUnit* parent = nullptr;
      for (size_t j = 1; j < units.size(); ++j) {
        if (units[j].name == u.parentName) parent = &units[j];
      }
      // Rejects a missing name, a unit that is not a GroupBox, and a unit naming itself.
      if (!parent || parent->kind->kind != Kind::GroupBox || parent == &u) {
        fail("parent '" + u.parentName + "' is not a group box of this window");
        continue;
      }
      u.record.parent = parent->record.id;
      // Children are listed in unit order, not in the order of the parent lines.
      parent->record.children.push_back(u.record.id);
    }
    for (PendingUnit& u : units) {
      // A unit with "data none" keeps empty propertyData.
      if (!u.noData) u.record.propertyData = rt::encodeProperties(*u.kind, u.bag);
      window->window.units.push_back(std::move(u.record));
    }
    owner.block_.windows.push_back(std::move(window->window));
    window.reset();
  }

  // The words font, window and unit start new definitions; any other first word is a line of the
  // current unit.
  void statement(const std::vector<Token>& t) {
    if (t[0].quoted) return fail("a line starts with a word, not a text");
    if (t[0].text == "font") return fontStatement(t);
    if (t[0].text == "window") return windowStatement(t);
    if (t[0].text == "unit") return unitStatement(t);
    unitLine(t);
  }
};

LayoutCompiler::LayoutCompiler(HandlerTable handlers, FileReader reader)
    : handlers_(std::move(handlers)), reader_(std::move(reader)) {}

bool LayoutCompiler::add(std::string_view source, const std::string& fileName,
                         const std::filesystem::path& baseDir) {
  // A new Session per call, so fonts and the open window never carry over between add() calls,
  // while block_ and errors_ do.
  Session s{*this, fileName, baseDir};
  std::vector<Token> tokens;
  while (!source.empty()) {
    ++s.line;
    const size_t end = source.find('\n');
    const std::string_view text = source.substr(0, end);
    // Cuts only at LF; a CR left at the line end is skipped by splitLine as a blank, and a last
    // line without LF is still read.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    std::string error;
    if (!splitLine(text, tokens, error)) {
      s.fail(error);
      // A line that fails to split is reported and skipped.
      continue;
    }
    if (!tokens.empty()) s.statement(tokens);
  }
  // Closes the last window, which no later window line will close.
  s.finishWindow();
  return s.ok;
}

}  // namespace layoutc
