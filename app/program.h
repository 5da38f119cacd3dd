#pragma once
// The program description of Muxbrisk: its handler table, window templates,
// support libraries, declared functions and entry routine.
#include <span>
#include <string_view>

#include "runtime/frame/program.h"

namespace app {

const rt::ProgramDescription& muxbriskProgram();

// The names of the handler table's entries, in table order.
struct HandlerEntry {
  std::string_view name;
  rt::HandlerRoutine routine;
};
std::span<const HandlerEntry> handlerTable();

}  // namespace app
