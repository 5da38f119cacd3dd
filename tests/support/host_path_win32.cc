#include "tests/support/nginx_peer.h"

namespace testsupport {

// Wine shows the host's root as drive Z:; Windows takes "/" as a separator.
std::string hostPath(std::string_view path) { return "Z:" + std::string(path); }

}  // namespace testsupport
