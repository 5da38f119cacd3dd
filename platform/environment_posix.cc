/*
 * Implements the environment calls on Linux. Names and values go to setenv and getenv as UTF-8 and
 * come back as GBK.
 */
#include <cstdlib>
#include <unistd.h>

#include "platform/encoding.h"
#include "platform/environment.h"

namespace platform {

void setEnvironment(const std::string& name, const std::string& value) {
  ::setenv(gbkToUtf8(name).c_str(), gbkToUtf8(value).c_str(), 1);
}

std::optional<std::string> environmentValue(const std::string& name) {
  const char* value = ::getenv(gbkToUtf8(name).c_str());
  // A null from getenv means the variable is not set, which differs from a variable that is set
  // but empty.
  if (value == nullptr) return std::nullopt;
  return utf8ToGbk(value);
}

int processId() { return static_cast<int>(::getpid()); }

}  // namespace platform
