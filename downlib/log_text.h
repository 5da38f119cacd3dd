#pragma once
// The engine's log texts that are not tied to one protocol step, the
// timestamp of a log line, and the texts of socket-layer codes.
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace dl {

// "%d年%d月%d日" followed by "%d时%d分%d秒", "%d时%d分" or "%d时" as far as the
// second, minute and hour are not zero.
std::string formatTimestamp(const platform::LocalTime& t);

// The text logged for a socket-layer code or a negated socket error number;
// "未知错误" for any other.
std::string_view errorText(int code);

// printf into a std::string.
std::string format(const char* pattern, ...);

}  // namespace dl
