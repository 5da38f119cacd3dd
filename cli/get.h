#pragma once
// `muxbrisk-cli get`: downloads on the engine, one URL after another or
// several at once.
#include <string>
#include <vector>

#include "cli/get_options.h"

namespace cli {

int runGet(const std::vector<std::string>& args);

}  // namespace cli
