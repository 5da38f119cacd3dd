#include <cstdlib>
#include <unistd.h>

#include "platform/encoding.h"
#include "platform/environment.h"

namespace platform {

void setEnvironment(const std::string& name, const std::string& value) {
  ::setenv(gbkToUtf8(name).c_str(), gbkToUtf8(value).c_str(), 1);
}

int processId() { return static_cast<int>(::getpid()); }

}  // namespace platform
