#pragma once
// The process environment.
#include <string>

namespace platform {

// Sets a variable of this process's environment (GBK name and value).
void setEnvironment(const std::string& name, const std::string& value);

// This process's id.
int processId();

}  // namespace platform
