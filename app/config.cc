#include "app/config.h"

#include "runtime/services/calls.h"

namespace app {

std::string configPath() { return configPathIn(rt::svc::runDirectory()); }

std::string readConfig(std::string_view section, std::string_view key) {
  return rt::svc::readConfigItem(configPath(), section, key);
}

void writeConfig(std::string_view section, std::string_view key, std::string_view value) {
  rt::svc::writeConfigItem(configPath(), section, key, value);
}

bool optionSet(std::string_view key) { return readConfig(section::configuration, key) == "1"; }

}  // namespace app
