#pragma once
// The pure parts of the FTP dialogue: the login taken from the address or
// the task, the texts of the commands, and what the replies to PASV, SIZE
// and REST mean.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "downlib/task_param.h"
#include "downlib/url.h"

namespace dl {

struct FtpLogin {
  std::string user;
  std::string password;
};

// The task's user and password (empty ones read as "anonymous" and the
// anonymous password), replaced by a "user:password@" written in the host
// part of the address.
FtpLogin ftpLogin(const TaskParam& param, std::string_view hostPart);

// False when the decoded path or the login of an FTP address holds a
// carriage return, a line feed or a zero byte: sent on the control
// connection they would end the command and start another one
// ("ftp://h/a%0D%0ADELE%20x"). Such an address is not a valid address.
bool ftpAddressIsSafe(const TaskParam& param, const UrlParts& url);

// A user name or password this long or longer is not sent.
inline constexpr size_t kMaxFtpCredential = 251;

// True for binary transfers: type 1, or type 3 when the extension of the
// path's last name (from its last '.') occurs in `extensions` (a name
// without '.' has no extension, which every list holds).
bool ftpBinaryTransfer(int transferType, std::string_view extensions, std::string_view path);

// The data port of a 227 reply: six numbers from 0 to 255 between the first
// "(" and the following ")", separated by ","; the port is p1 * 256 + p2.
// nullopt for any other form.
struct FtpPassiveAddress {
  std::string address;  // h1.h2.h3.h4, as the server named it
  int port = 0;
};
std::optional<FtpPassiveAddress> parsePassiveReply(std::string_view line);

// "PORT h1,h2,h3,h4,p1,p2" for a dotted address and a port.
std::string portCommand(std::string_view dottedAddress, int port);

// The data port of a 229 reply to EPSV (IPv6 control connections): the
// first "(" is followed by three equal delimiters (a printable character
// other than a digit), a port from 1 to 65535, the delimiter again and ")".
// nullopt for any other form.
std::optional<int> parseExtendedPassiveReply(std::string_view line);

// "EPRT |1|a.b.c.d|port|" or "EPRT |2|ipv6|port|" for a numeric address of
// either family and a port.
std::string extendedPortCommand(std::string_view address, int port);

// The size in a 213 reply: the number after "213" and one more character.
std::optional<int64_t> parseSizeReply(std::string_view line);

// A 350 reply that speaks of "Restart" or "restart" tells that the server
// resumes transfers.
bool ftpResumeSupported(int code, std::string_view replyText);

}  // namespace dl
