#include <windows.h>

#include "platform/encoding.h"
#include "platform/environment.h"

namespace platform {

void setEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(gbkToWide(name).c_str(), gbkToWide(value).c_str());
}

int processId() { return static_cast<int>(GetCurrentProcessId()); }

}  // namespace platform
