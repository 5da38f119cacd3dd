#pragma once
// The static description of a program that the runtime frame runs: its code
// table, constant pool, window templates, support libraries and declared
// system functions, and its entry routine.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/ui.h"
#include "vocabulary/ids.h"

namespace rt {

struct ApplicationInterface;

// The arguments of an event as a handler sees them, first to last.
class HandlerArgs {
 public:
  explicit HandlerArgs(std::span<ui::EventArg> args) : args_(args) {}
  size_t size() const { return args_.size(); }
  const ui::EventArg& operator[](size_t i) const { return args_[i]; }
  // A text argument (by value or by reference); empty when absent.
  std::string text(size_t i) const;

 private:
  std::span<ui::EventArg> args_;
};

// An event handler of the application. The templates name handlers by their
// offset into the program's code table.
using HandlerRoutine = int64_t (*)(const HandlerArgs& args);

// A support library: told when the runtime starts and ends.
struct SupportLibrary {
  std::string_view name;
  void (*notify)(bool starting) = nullptr;
};

struct DeclaredFunctionEntry {
  std::string_view library;     // "" = search the usual system libraries
  std::string_view exportName;  // "#n" = ordinal n
};

struct ProgramDescription {
  int buildKind = 3;
  std::span<const HandlerRoutine> codeBase;
  std::span<const char> constantPool;
  std::span<const uint8_t> templateBlock;
  std::span<const SupportLibrary> libraries;
  std::span<const DeclaredFunctionEntry> declaredFunctions;
  int (*entry)(const ApplicationInterface& api) = nullptr;
};

// Runs the program on `backend` (the program's main passes
// ui::nativeBackend()): creates the runtime state, calls the entry routine and
// ends the process through the exit sequence with the entry's result.
[[noreturn]] void runApplication(const ProgramDescription& program, ui::UiBackend& backend);

}  // namespace rt
