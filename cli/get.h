#pragma once
// `muxbrisk-cli get`: one download on the engine.
#include <string>
#include <string_view>
#include <vector>

namespace cli {

extern const std::string_view kGetUsage;
int runGet(const std::vector<std::string>& args);

}  // namespace cli
