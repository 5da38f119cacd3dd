// The thirteen operations of the application interface, and the typed face.
#include "runtime/frame/app_interface.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/frame/runtime.h"

namespace rt {

namespace {

// Messages of the numbered runtime errors.
constexpr const char* kErrorMessages[] = {
    "",
    "数组成员引用下标超出定义范围",
    "未得到所需要的数值型数据",
    "引用数组成员时维数不为1且不等于该数组目前所具有的维数",
    "数组成员引用下标必须大于等于1",
    "数据或数组类型不匹配",
    "调用DLL命令后发现堆栈错误",
    "子语句参数未返回数据或者返回了非系统基本类型或数组型数据",
    "被比较数据只能使用等于或不等于命令比较",
    "“多项选择”命令的索引值参数小于零或超出了所提供参数表范围",
    "“重定义数组”命令的数组维定义参数值必须大于零或单维时大于等于零",
    "所提供参数的数据类型不符合要求",
};

// Error numbers outside the table, negative or too large, get the empty message, the same as
// number 0.
void opReportRuntimeError(int32_t error, uint32_t sourceId, uint32_t position) {
  const char* message = error >= 0 && error < static_cast<int32_t>(std::size(kErrorMessages))
                            ? kErrorMessages[error]
                            : "";
  runtime().reportError(error, message, sourceId, position);
}

intptr_t opCallDeclaredFunction(int32_t number, std::span<const intptr_t> args) {
  return runtime().callDeclared(number, args);
}

// Serves both CallLibraryCommand and CallCoreCommand. The result record starts zeroed, so a
// command that fills nothing returns an empty record.
ValueRecord opCallCommand(CommandRoutine command, int32_t argc, const ValueRecord* args) {
  ValueRecord result{};
  command(&result, argc, args);
  return result;
}

// These operations forward to the one runtime, so a block from Allocate goes back through
// Reallocate or Free of that same runtime.
void* opAllocate(int32_t bytes) { return runtime().allocate(bytes); }
void* opReallocate(void* block, int32_t bytes) { return runtime().reallocate(block, bytes); }
void opFree(void* block) { runtime().free(block); }
void opEndProgram(int32_t code) { runtime().endProgram(code); }
void opRunMessageLoop() { runtime().runMessageLoop(); }

// Reports an error when the window is absent from the template block or fails to load; a
// successful load returns true.
bool opLoadStartupWindow(Id window) {
  Runtime& rt = runtime();
  if (!rt.findWindow(window) || !rt.loadWindow(window, nullptr, false))
    rt.reportError(0, "载入启动窗口失败", window, 0);
  return true;
}

// Only Initialise and RegisterExitRoutine act. Any other number, or RegisterExitRoutine without an
// argument, does nothing, and every call returns an empty record.
ValueRecord opOtherService(int32_t number, int32_t argc, const ValueRecord* args) {
  Runtime& rt = runtime();
  switch (number) {
    case other_service::Initialise: rt.initialise(); break;
    case other_service::RegisterExitRoutine:
      if (argc >= 1) rt.addExitRoutine(reinterpret_cast<ExitRoutine>(args[0].asPointer()));
      break;
    default: break;
  }
  return {};
}

// Entries follow the field order of ApplicationInterface. One opCallCommand fills both command
// slots, and property access goes straight to readProperty and writeProperty.
const ApplicationInterface kInterface = {
    opReportRuntimeError, opCallDeclaredFunction, opCallCommand, opCallCommand,
    readProperty,         writeProperty,          opAllocate,    opReallocate,
    opFree,               opEndProgram,           opRunMessageLoop, opLoadStartupWindow,
    opOtherService,
};

}  // namespace

const ApplicationInterface& applicationInterface() { return kInterface; }

// Allocates size + 1 bytes on the runtime heap and adds a closing NUL, so "abc" takes 4 bytes. The
// empty text is null, and textOf reads null back as empty.
char* newText(std::string_view text) {
  if (text.empty()) return nullptr;
  auto* p = static_cast<char*>(runtime().allocate(static_cast<int32_t>(text.size() + 1)));
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

// Writes an 8-byte header {1, n} and then the n bytes, so three bytes take an 11-byte block. An
// empty set still gets its header.
void* newByteSet(std::string_view bytes) {
  auto* p = static_cast<char*>(runtime().allocate(static_cast<int32_t>(bytes.size() + 8)));
  uint32_t header[2] = {1, static_cast<uint32_t>(bytes.size())};
  std::memcpy(p, header, 8);
  if (!bytes.empty()) std::memcpy(p + 8, bytes.data(), bytes.size());
  return p;
}

// Copies up to the first NUL; null gives the empty string.
std::string textOf(const void* text) { return text ? std::string(static_cast<const char*>(text)) : std::string(); }

// Takes the length from the second header word; the dimension count in the first word is not
// checked.
std::string bytesOf(const void* byteSet) {
  if (!byteSet) return {};
  uint32_t header[2];
  std::memcpy(header, byteSet, 8);
  return std::string(static_cast<const char*>(byteSet) + 8, header[1]);
}

// The typed face.

int32_t Api::readInt(Ref r, int index, int subIndex) const {
  return t_.ReadProperty(r.window, r.component, index, subIndex).asInt();
}

// A non-text result comes back as its integer in decimal. A text result is copied out, then its
// heap block is freed through the table.
std::string Api::readText(Ref r, int index, int subIndex) const {
  ValueRecord v = t_.ReadProperty(r.window, r.component, index, subIndex);
  if (v.type != type::Text) return std::to_string(v.asInt());
  std::string s = textOf(v.asPointer());
  t_.Free(v.asPointer());
  return s;
}

std::string Api::readBytes(Ref r, int index) const {
  ValueRecord v = t_.ReadProperty(r.window, r.component, index, -1);
  std::string s = bytesOf(v.asPointer());
  t_.Free(v.asPointer());
  return s;
}

// The value travels as the low word, with a zero high word.
void Api::writeInt(Ref r, int index, int32_t value, int subIndex) const {
  t_.WriteProperty(r.window, r.component, index, subIndex, static_cast<uint32_t>(value), 0);
}

// The pointer handed over points into a local copy, so it stays valid only for the duration of the
// WriteProperty call.
void Api::writeText(Ref r, int index, std::string_view text, int subIndex) const {
  std::string copy(text);  // NUL-terminated for the interface
  auto v = ValueRecord::ofPointer(copy.c_str(), type::Text);
  t_.WriteProperty(r.window, r.component, index, subIndex, v.low, v.high);
}

// The byte set is built on the runtime heap and freed right after the write, so the property sees
// it only during the call.
void Api::writeBytes(Ref r, int index, std::string_view bytes) const {
  void* block = newByteSet(bytes);
  auto v = ValueRecord::ofPointer(block, type::ByteSet);
  t_.WriteProperty(r.window, r.component, index, -1, v.low, v.high);
  t_.Free(block);
}

// Copies the initializer list into a contiguous vector because the table takes a count and a
// pointer.
ValueRecord Api::core(CommandRoutine command, std::initializer_list<ValueRecord> args) const {
  std::vector<ValueRecord> a(args);
  return t_.CallCoreCommand(command, static_cast<int32_t>(a.size()), a.data());
}

ValueRecord Api::library(CommandRoutine command, std::initializer_list<ValueRecord> args) const {
  std::vector<ValueRecord> a(args);
  return t_.CallLibraryCommand(command, static_cast<int32_t>(a.size()), a.data());
}

intptr_t Api::declared(int32_t number, std::initializer_list<intptr_t> args) const {
  std::vector<intptr_t> a(args);
  return t_.CallDeclaredFunction(number, a);
}

void Api::initialise() const { t_.OtherService(other_service::Initialise, 0, nullptr); }

// The routine pointer travels as a single Routine-typed record.
void Api::registerExitRoutine(void (*routine)(int32_t)) const {
  ValueRecord r = ValueRecord::ofPointer(reinterpret_cast<const void*>(routine), type::Routine);
  t_.OtherService(other_service::RegisterExitRoutine, 1, &r);
}

void Api::endProgram(int32_t code) const {
  t_.EndProgram(code);
  __builtin_unreachable();
}

void Api::runtimeError(int32_t error, uint32_t sourceId, uint32_t position) const {
  t_.ReportRuntimeError(error, sourceId, position);
  __builtin_unreachable();
}

// The scope is static so the runtime outlives the entry routine. It is still alive when the exit
// sequence runs and the process ends with the entry's code.
void runApplication(const ProgramDescription& program, ui::UiBackend& backend) {
  static RuntimeScope scope(program, backend);
  int code = program.entry(applicationInterface());
  // The normal end still runs the exit sequence.
  scope.get().exitSequence();
  ui::endProcess(code);
}

}  // namespace rt
