#pragma once
// The nginx that the ctest fixture nginx_peer starts (nginx_peer.sh): where it
// serves from and on which port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct NginxPeer {
  std::string dir;  // the fixture's folder, as this program opens paths
  uint16_t port = 0;

  std::string url(std::string_view target) const;
  // The port of one of the TLS servers that nginx_peer.sh made ("good",
  // "wronghost", "expired", "selfsigned"); 0 when there is none.
  uint16_t tlsPort(std::string_view name) const;
  // "https://HOST:PORT" + target on that server.
  std::string httpsUrl(std::string_view name, std::string_view host, std::string_view target) const;
  // The CA (PEM) that signed the TLS servers' certificates.
  std::string caFile() const { return dir + "/tls/ca.pem"; }
  // A file that nginx serves at "/" + name.
  std::string servedFile(std::string_view name) const;

  // A request as nginx's access log records it.
  struct Access {
    long connection = 0;  // nginx's serial number of the connection that carried it
    int status = 0;
    std::string range;  // the Range value, "" for none ("-" in the log)
    std::string uri;    // as requested, the query included
  };
  // The requests logged so far whose URI holds `part`, in order.
  std::vector<Access> accesses(std::string_view part) const;
};

// The running peer named by MUXBRISK_NGINX_PEER, or none (not under the
// fixture, or nginx did not start).
std::optional<NginxPeer> nginxPeer();

// An absolute path of the host system as this program opens it: itself on
// POSIX, on the Z: drive under Wine.
std::string hostPath(std::string_view path);

}  // namespace testsupport
