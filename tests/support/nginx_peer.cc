/*
 * Reads the files the nginx fixture keeps in its folder: port, tls-ports and access.log. Each is
 * opened anew on every call, so results follow what the fixture has written by then.
 */
#include "tests/support/nginx_peer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string NginxPeer::url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(target);
}

uint16_t NginxPeer::tlsPort(std::string_view name) const {
  std::ifstream in(dir + "/tls-ports");
  std::string server;
  int port = 0;
  // The file holds whitespace-separated name and port pairs. The first pair with this name and a
  // port in 1..65535 wins, and a missing file gives 0.
  while (in >> server >> port) {
    if (server == name && port > 0 && port <= 65535) return static_cast<uint16_t>(port);
  }
  return 0;
}

std::string NginxPeer::httpsUrl(std::string_view name, std::string_view host, std::string_view target) const {
  return "https://" + std::string(host) + ":" + std::to_string(tlsPort(name)) + std::string(target);
}

std::string NginxPeer::servedFile(std::string_view name) const {
  return dir + "/www/" + std::string(name);
}

std::vector<NginxPeer::Access> NginxPeer::accesses(std::string_view part) const {
  std::vector<Access> found;
  std::ifstream in(dir + "/access.log");
  std::string line;
  while (std::getline(in, line)) {
    // CONNECTION STATUS "RANGE" URI
    std::istringstream fields(line);
    Access a;
    std::string range;
    if (!(fields >> a.connection >> a.status >> range >> a.uri)) continue;
    if (a.uri.find(part) == std::string::npos) continue;
    // The quoted Range field loses its quotes and "-" becomes "". Lines with fewer than four
    // readable fields are skipped.
    a.range = range.size() >= 2 ? range.substr(1, range.size() - 2) : std::string();
    if (a.range == "-") a.range.clear();
    found.push_back(std::move(a));
  }
  return found;
}

std::optional<NginxPeer> nginxPeer() {
  const char* dir = std::getenv("MUXBRISK_NGINX_PEER");
  // An unset or empty variable means no peer, and so does a port file that is missing or holds no
  // port in 1..65535.
  if (!dir || !*dir) return std::nullopt;
  NginxPeer peer{hostPath(dir)};
  std::ifstream in(peer.dir + "/port");
  int port = 0;
  if (!(in >> port) || port <= 0 || port > 65535) return std::nullopt;
  peer.port = static_cast<uint16_t>(port);
  return peer;
}

}  // namespace testsupport
