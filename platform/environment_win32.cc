#include <windows.h>

#include "platform/encoding.h"
#include "platform/environment.h"

namespace platform {

void setEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(gbkToWide(name).c_str(), gbkToWide(value).c_str());
}

std::optional<std::string> environmentValue(const std::string& name) {
  const std::wstring wideName = gbkToWide(name);
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The size asked for includes the ending zero; the value may change
  // between the two calls, so the second one's answer counts.
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  value.resize(size < value.size() ? size : 0);
  return wideToGbk(value);
}

int processId() { return static_cast<int>(GetCurrentProcessId()); }

}  // namespace platform
