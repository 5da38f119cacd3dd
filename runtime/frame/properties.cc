// Property access by index: ReadProperty and WriteProperty.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/frame/app_interface.h"
#include "runtime/frame/runtime.h"

namespace rt {

namespace {

// This is the resolution used to convert font heights in pixels to points and back: 12 pixels is
// lround(12 * 72 / 96) = 9 points.
constexpr int kScreenDpi = 96;

// The system's default GUI font, which a component without a stored font uses.
LogFont defaultGuiFont() {
  LogFont f;
  // Height -12 reads back through fontSubProperty as 9 points, and weight 400 is below the 700
  // that counts as bold.
  f.height = -12;
  f.weight = 400;
  f.charSet = 1;  // DEFAULT_CHARSET
  f.setFace("宋体");
  return f;
}

// A property lives in one of three places: the template's window entry, the component's unit
// record, or the live component when the window is open.
struct Target {
  WindowEntry* entry;
  UnitRecord* unit;
  Component* live;  // null while the window is closed
};

// Component 0 takes the template's first unit, which the tests use as the window itself. For any
// other id the last unit with that id wins, because the loop does not stop at a match.
Target locate(Runtime& rt, Id window, Id component) {
  WindowEntry* entry = rt.findWindow(window);
  if (!entry) rt.reportError(0, "未载入欲访问窗口组件所在的窗口", window, component);
  UnitRecord* unit = nullptr;
  auto& units = entry->tmpl.units;
  if (component == 0) {
    unit = units.empty() ? nullptr : &units.front();
  } else {
    for (auto& u : units)
      if (u.id == component) unit = &u;
  }
  if (!unit) rt.reportError(0, "指定窗口或窗口组件不存在或尚未载入", window, component);
  Component* live = nullptr;
  if (auto* w = rt.openWindow(window)) live = w->find(component);
  return {entry, unit, live};
}

// Positions are kept within -32627..32627 and sizes within 0..32627, so -40000 becomes -32627 and
// a width of -1 becomes 0.
int32_t clampPosition(int32_t v) { return std::clamp(v, -32627, 32627); }
int32_t clampSize(int32_t v) { return std::clamp(v, 0, 32627); }

// Sub-index 0 is the escapement, 1 is bold (weight at least 700), 2 to 4 are italic, underline and
// strike-out, 5 is the size in points, and any other value is the face name as a new text.
ValueRecord fontSubProperty(const FontValue& stored, int subIndex) {
  LogFont f = stored.value_or(defaultGuiFont());
  switch (subIndex) {
    case 0: return ValueRecord::ofInt(f.escapement);
    case 1: return ValueRecord::ofBool(f.weight >= 700);
    case 2: return ValueRecord::ofBool(f.italic != 0);
    case 3: return ValueRecord::ofBool(f.underline != 0);
    case 4: return ValueRecord::ofBool(f.strikeOut != 0);
    case 5: {
      // Converts pixel height to points, so a height of -16 gives lround(16 * 72 / 96) = 12.
      int points = static_cast<int>(std::lround(std::abs(f.height) * 72.0 / kScreenDpi));
      return ValueRecord::ofInt(points);
    }
    default: return ValueRecord::ofPointer(newText(f.face()), type::Text);
  }
}

// Changes one aspect of a copy of the stored font, or of the default font when none is stored. low
// carries the number; low and high together carry the text pointer for the face.
FontValue changeFont(const FontValue& stored, int subIndex, uint32_t low, uint32_t high) {
  LogFont f = stored.value_or(defaultGuiFont());
  auto v = static_cast<int32_t>(low);
  switch (subIndex) {
    case 0: {
      // Escapement and orientation are kept equal and reduced modulo 3600, so 3700 becomes 100,
      // and a negative value stays negative.
      int angle = v % 3600;
      f.escapement = angle;
      f.orientation = angle;
      break;
    }
    case 1: f.weight = v ? 700 : 0; break;
    case 2: f.italic = v ? 1 : 0; break;
    case 3: f.underline = v ? 1 : 0; break;
    case 4: f.strikeOut = v ? 1 : 0; break;
    // Converts points to pixel height, so 12 points gives -lround(12 * 96 / 72) = -16, which reads
    // back as 12.
    case 5: f.height = -static_cast<int32_t>(std::lround(v * static_cast<double>(kScreenDpi) / 72.0)); break;
    default: f.setFace(textOf(ValueRecord{low, high, type::Text}.asPointer())); break;
  }
  return f;
}

// The format is a two-byte count, low byte first, or 0xFFFF followed by a four-byte count; then
// each item is a four-byte length and its bytes. Decoding stops quietly at the first length that
// runs past the end.
ItemList itemsFromBytes(std::string_view b) {
  ItemList items;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    // Reads a four-byte value in host order, or 0 when fewer than four bytes remain.
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  if (b.size() < 2) return items;
  size_t at = 0;
  uint32_t count = static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8);
  at = 2;
  if (count == 0xFFFF) {
    count = u32(at);
    at += 4;
  }
  for (uint32_t i = 0; i < count && at + 4 <= b.size(); ++i) {
    uint32_t n = u32(at);
    at += 4;
    if (at + n > b.size()) break;
    items.emplace_back(b.substr(at, n));
    at += n;
  }
  return items;
}

// This reverses itemsFromBytes: one item "ab" becomes two count bytes, four length bytes holding
// 2, and then "ab", eight bytes in all.
std::string itemsToBytes(const ItemList& items) {
  std::string out;
  auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  // A list of exactly 0xFFFF items also takes the long form, because that count value marks it.
  if (items.size() < 0xFFFF) {
    uint16_t n = static_cast<uint16_t>(items.size());
    out.append(reinterpret_cast<const char*>(&n), 2);
  } else {
    out.append("\xFF\xFF", 2);
    put32(static_cast<uint32_t>(items.size()));
  }
  for (auto& s : items) {
    put32(static_cast<uint32_t>(s.size()));
    out += s;
  }
  return out;
}

}  // namespace

ValueRecord readProperty(Id window, Id component, int32_t index, int32_t subIndex) {
  Runtime& rt = runtime();
  Target t = locate(rt, window, component);
  ui::NativeControl* native = t.live ? t.live->native() : nullptr;
  // Indexes 0 to 7 are the common properties and are answered even for a closed window. Higher
  // indexes need the live component and a matching property of its kind, or else error 11 is
  // reported.
  if (index >= 0 && index < 8) {
    int l = t.unit->left, tp = t.unit->top, w = t.unit->width, h = t.unit->height;
    // Geometry starts from the unit record and is replaced by the control's current rectangle
    // while the window is open.
    if (native) native->getRect(l, tp, w, h);
    switch (index) {
      case common::Left: return ValueRecord::ofInt(l);
      case common::Top: return ValueRecord::ofInt(tp);
      case common::Width: return ValueRecord::ofInt(w);
      case common::Height: return ValueRecord::ofInt(h);
      case common::Tag: return ValueRecord::ofPointer(newText(t.unit->tag), type::Text);
      case common::Visible: return ValueRecord::ofBool(native ? native->isVisible() : t.unit->visible());
      case common::Disabled: return ValueRecord::ofBool(native ? !native->isEnabled() : t.unit->disabled());
      default: return ValueRecord::ofPointer(newByteSet(t.unit->cursor), type::ByteSet);
    }
  }
  if (!t.live) rt.reportError(0, "读取组件属性时发现指定窗口尚未载入", window, component);
  const PropertySpec* property = findProperty(t.live->kindInfo(), index);
  if (!property) rt.reportError(11, "所提供参数的数据类型不符合要求", window, component);
  PropValue v = t.live->currentProp(index);
  switch (property->type) {
    // Only a stored 1 reads as true, so a check box in state 2 reads as unchecked.
    case PropType::Boolean: return ValueRecord::ofBool(std::get<int32_t>(v) == 1);
    case PropType::Text: return ValueRecord::ofPointer(newText(std::get<std::string>(v)), type::Text);
    case PropType::Font: return fontSubProperty(std::get<FontValue>(v), subIndex);
    case PropType::Items:
      return ValueRecord::ofPointer(newByteSet(itemsToBytes(std::get<ItemList>(v))), type::ByteSet);
    case PropType::Picture:
    case PropType::Icon:
    case PropType::Cursor:
    case PropType::Music:
    case PropType::Custom:
      return ValueRecord::ofPointer(newByteSet(std::get<std::string>(v)), type::ByteSet);
    default: return ValueRecord::ofInt(std::get<int32_t>(v));
  }
}

void writeProperty(Id window, Id component, int32_t index, int32_t subIndex, uint32_t low, uint32_t high) {
  Runtime& rt = runtime();
  Target t = locate(rt, window, component);
  ui::NativeControl* native = t.live ? t.live->native() : nullptr;
  // The same low/high pair is read as a pointer for text and byte values, and low alone is read as
  // a 32-bit number for everything else.
  void* pointer = ValueRecord{low, high, type::Text}.asPointer();
  auto value = static_cast<int32_t>(low);
  if (index >= 0 && index < 8) {
    UnitRecord& u = *t.unit;
    switch (index) {
      // Geometry writes go to the unit record and then break out to update the live rectangle
      // below; the other common properties return at once.
      case common::Left: u.left = clampPosition(value); break;
      case common::Top: u.top = clampPosition(value); break;
      case common::Width: u.width = clampSize(value); break;
      case common::Height: u.height = clampSize(value); break;
      case common::Tag: u.tag = textOf(pointer); return;
      case common::Visible:
        u.flags = value ? (u.flags | unit_flag::Visible) : (u.flags & ~unit_flag::Visible);
        if (native) native->setVisible(value != 0);
        return;
      case common::Disabled:
        u.flags = value ? (u.flags | unit_flag::Disabled) : (u.flags & ~unit_flag::Disabled);
        if (native) native->setEnabled(value == 0);
        return;
      default: u.cursor = bytesOf(pointer); return;
    }
    if (native) {
      // Only the written coordinate changes; the others keep the live values.
      int l, tp, w, h;
      native->getRect(l, tp, w, h);
      if (index == common::Left) l = u.left;
      if (index == common::Top) tp = u.top;
      if (index == common::Width) w = u.width;
      if (index == common::Height) h = u.height;
      native->setRect(l, tp, w, h);
    }
    return;
  }
  if (!t.live) rt.reportError(0, "修改组件属性时发现指定窗口尚未载入", window, component);
  Component& c = *t.live;
  const PropertySpec* property = findProperty(c.kindInfo(), index);
  if (!property) rt.reportError(11, "所提供参数的数据类型不符合要求", window, component);
  PropValue v;
  switch (property->type) {
    case PropType::Text: v = textOf(pointer); break;
    case PropType::Font: v = changeFont(std::get<FontValue>(c.currentProp(index)), subIndex, low, high); break;
    case PropType::Items: v = itemsFromBytes(bytesOf(pointer)); break;
    case PropType::Picture:
    case PropType::Icon:
    case PropType::Cursor:
    case PropType::Music:
    case PropType::Custom: v = bytesOf(pointer); break;
    default: v = value; break;
  }
  v = normaliseWrite(c.kindInfo(), index, std::move(v));
  // With three items, 7 becomes 2 and -9 becomes -1.
  if (c.kind() == Kind::ComboBox && index == combo::CurrentIndex) {
    // Beyond the last item selects the last; below zero clears the selection.
    auto count = static_cast<int32_t>(std::get<ItemList>(c.prop(combo::Items)).size());
    v = std::clamp(std::get<int32_t>(v), -1, count - 1);
  }
  c.props().at(static_cast<size_t>(index)) = std::move(v);
  // When the control's apply reports true, recreateControl rebuilds the control from the values
  // stored just above.
  if (native && native->apply(index)) rt.recreateControl(c);
}

void Runtime::recreateControl(Component& c) {
  auto& ui = ui::uiBackend();
  ErrorNestingGuard quiet(*this);
  LiveWindow& live = c.window();
  // The control's live state becomes its stored state, then a new control is
  // made from it in the same place of the stacking order.
  for (int i = 8; i < c.kindInfo().propertyCount; ++i)
    c.props().at(static_cast<size_t>(i)) = c.currentProp(i);
  // Focus is read before the old control is taken away, so it can be given back to the new one at
  // the end.
  bool hadFocus = c.native()->hasFocus();
  // The old control is held until the new one is placed and configured, and is released only at
  // the end.
  auto old = c.takeNative();
  c.setNative(ui.createControl(c, *live.native(), c.controlId));
  if (!c.native()) return;
  // A component that sits on a group box is moved into that box's control.
  if (c.unit().parent != 0)
    if (Component* group = live.find(c.unit().parent); group && group->native())
      ui.setParent(*c.native(), *group->native());
  ui::NativeControl* previous = nullptr;
  auto& comps = live.components();
  // Walks the components in template order up to c to find the nearest earlier component with the
  // same parent; the new control goes right after it, or after null when there is none.
  for (auto& other : comps) {
    if (other.get() == &c) break;
    if (!other->isWindow() && other->native() && other->unit().parent == c.unit().parent)
      previous = other->native();
  }
  c.native()->placeAfter(previous);
  // Enabled and visible come from the unit flags, which writeProperty keeps up to date.
  c.native()->setEnabled(!c.unit().disabled());
  c.native()->setVisible(c.unit().visible());
  if (hadFocus) c.native()->focus();
  old.reset();
}

}  // namespace rt
