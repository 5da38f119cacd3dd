#pragma once
// The application interface: thirteen operations in a fixed order, through
// which the application reaches the runtime, and a typed C++ face over them.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "vocabulary/ids.h"
#include "vocabulary/value.h"

namespace rt {

// A command of a support library or of the core library: fills the zeroed
// result record from `argc` argument records.
using CommandRoutine = void (*)(ValueRecord* result, int32_t argc, const ValueRecord* args);

struct ApplicationInterface {
  void (*ReportRuntimeError)(int32_t error, uint32_t sourceId, uint32_t position);  // never returns
  intptr_t (*CallDeclaredFunction)(int32_t number, std::span<const intptr_t> args);
  ValueRecord (*CallLibraryCommand)(CommandRoutine command, int32_t argc, const ValueRecord* args);
  ValueRecord (*CallCoreCommand)(CommandRoutine command, int32_t argc, const ValueRecord* args);
  ValueRecord (*ReadProperty)(Id window, Id component, int32_t index, int32_t subIndex);
  void (*WriteProperty)(Id window, Id component, int32_t index, int32_t subIndex, uint32_t low,
                        uint32_t high);
  void* (*Allocate)(int32_t bytes);
  void* (*Reallocate)(void* block, int32_t bytes);
  void (*Free)(void* block);
  void (*EndProgram)(int32_t code);  // never returns
  void (*RunMessageLoop)();
  bool (*LoadStartupWindow)(Id window);
  ValueRecord (*OtherService)(int32_t number, int32_t argc, const ValueRecord* args);
};

namespace other_service {
constexpr int32_t EnumerateStep = 0, CloseEnumeration = 1, CopyConstantArray = 2,
                  RegisterExitRoutine = 3, Initialise = 6;
}

// The interface table of this runtime.
const ApplicationInterface& applicationInterface();

// Heap texts and byte sets as they cross the interface: a text is a
// NUL-terminated block (null for the empty text); a byte set is a 32-bit
// dimension count (1), a 32-bit byte count, then the bytes.
char* newText(std::string_view text);
void* newByteSet(std::string_view bytes);
std::string textOf(const void* text);
std::string bytesOf(const void* byteSet);

// A window or one of its components, by id.
struct Ref {
  Id window = 0;
  Id component = 0;  // 0 = the window itself
};

// The typed face the application uses; every call goes through the table.
class Api {
 public:
  explicit Api(const ApplicationInterface& table = applicationInterface()) : t_(table) {}

  int32_t readInt(Ref r, int index, int subIndex = -1) const;
  bool readBool(Ref r, int index) const { return readInt(r, index) != 0; }
  std::string readText(Ref r, int index, int subIndex = -1) const;
  std::string readBytes(Ref r, int index) const;

  void writeInt(Ref r, int index, int32_t value, int subIndex = -1) const;
  void writeBool(Ref r, int index, bool value) const { writeInt(r, index, value ? 1 : 0); }
  void writeText(Ref r, int index, std::string_view text, int subIndex = -1) const;
  void writeBytes(Ref r, int index, std::string_view bytes) const;

  // Calls a core command with the given argument records.
  ValueRecord core(CommandRoutine command, std::initializer_list<ValueRecord> args) const;
  ValueRecord library(CommandRoutine command, std::initializer_list<ValueRecord> args) const;
  intptr_t declared(int32_t number, std::initializer_list<intptr_t> args) const;

  void initialise() const;
  void registerExitRoutine(void (*routine)(int32_t position)) const;
  bool loadStartupWindow(Id window) const { return t_.LoadStartupWindow(window); }
  void runMessageLoop() const { t_.RunMessageLoop(); }
  [[noreturn]] void endProgram(int32_t code) const;
  [[noreturn]] void runtimeError(int32_t error, uint32_t sourceId = 0, uint32_t position = 0) const;

  const ApplicationInterface& table() const { return t_; }

 private:
  const ApplicationInterface& t_;
};

}  // namespace rt
