/*
 * Returns the path unchanged, since POSIX opens host paths directly.
 */
#include "tests/support/nginx_peer.h"

namespace testsupport {

std::string hostPath(std::string_view path) { return std::string(path); }

}  // namespace testsupport
