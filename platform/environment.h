#pragma once
// The process environment.
#include <optional>
#include <string>

namespace platform {

// Sets a variable of this process's environment (GBK name and value).
void setEnvironment(const std::string& name, const std::string& value);

// A variable of this process's environment (GBK name and value); nullopt
// when it is not set.
std::optional<std::string> environmentValue(const std::string& name);

// This process's id.
int processId();

}  // namespace platform
