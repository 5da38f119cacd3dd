#pragma once
// The record in which a component hands an event to the runtime.
#include <cstdint>
#include <vector>

#include "ui/ui.h"
#include "vocabulary/ids.h"

namespace rt {

namespace event_arg {
constexpr uint32_t ByReference = 1u << 0;
constexpr uint32_t TwoWords = 1u << 1;
}  // namespace event_arg

struct EventRecord {
  Id window = 0;
  Id component = 0;  // 0 = the window itself
  int32_t index = 0;
  std::vector<ui::EventArg> args;  // at most twelve
  bool hasResult = false;                // set by the runtime when a handler ran
  int64_t result = 0;
};

}  // namespace rt
