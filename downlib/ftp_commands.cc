/*
 * Pure helpers for the FTP control dialogue that build the login and the PORT and EPRT command
 * texts, and read replies to PASV, EPSV, SIZE and REST. Nothing here keeps state between calls.
 */
#include "downlib/ftp_commands.h"

#include "downlib/http_header.h"

namespace dl {

// The defaults apply first and a login written in the address replaces both fields together, so
// "bob:s3cret@" wins over the task's own user and password.
FtpLogin ftpLogin(const TaskParam& param, std::string_view hostPart) {
  FtpLogin login{param.ftpUser, param.ftpPassword};
  if (login.user.empty()) login.user = "anonymous";
  if (login.password.empty()) login.password = std::string(kAnonymousFtpPassword);
  const UrlLogin written = urlLogin(hostPart);
  if (written.present) {
    login.user = written.user;
    login.password = written.password;
  }
  return login;
}

bool ftpAddressIsSafe(const TaskParam& param, const UrlParts& url) {
  const FtpLogin login = ftpLogin(param, url.hostPart);
  // The login is sent percent-decoded; a line break or NUL that decoding
  // gives would end the command early, so the address is refused.
  for (const std::string& text : {decodeUrlPath(url.path), login.user, login.password}) {
    // The explicit length 3 keeps the NUL in the set, which a plain C string literal would drop.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  }
  return true;
}

bool ftpBinaryTransfer(int transferType, std::string_view extensions, std::string_view path) {
  if (transferType == 1) return true;
  if (transferType != 3) return false;
  // With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so the whole path is the
  // name.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  // The extension is searched with its dot: "t.zip" looks for ".zip" anywhere in the list text.
  return extensions.find(name.substr(dot)) != std::string_view::npos;
}

std::optional<FtpPassiveAddress> parsePassiveReply(std::string_view line) {
  const size_t open = line.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = line.find(')', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = line.substr(open + 1, close - open - 1);
  int numbers[6];
  for (int i = 0; i < 6; ++i) {
    const size_t comma = inside.find(',');
    // The first five numbers must each be followed by a comma and the sixth must not, so five or
    // seven numbers fail.
    if ((i < 5) == (comma == std::string_view::npos)) return std::nullopt;
    const std::optional<int64_t> n = parseDecimal(inside.substr(0, comma));
    if (!n || *n > 255) return std::nullopt;
    numbers[i] = static_cast<int>(*n);
    inside = i < 5 ? inside.substr(comma + 1) : std::string_view();
  }
  FtpPassiveAddress out;
  out.address = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
                "." + std::to_string(numbers[3]);
  out.port = numbers[4] * 256 + numbers[5];
  return out;
}

std::string portCommand(std::string_view dottedAddress, int port) {
  std::string text = "PORT ";
  for (char c : dottedAddress) text += c == '.' ? ',' : c;
  // Port 1025 is written as ",4,1", the inverse of the 227 reading.
  return text + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

std::optional<int> parseExtendedPassiveReply(std::string_view line) {
  const size_t open = line.find('(');
  // Seven characters is the shortest possible form, "(|||1|)".
  if (open == std::string_view::npos || line.size() < open + 7) return std::nullopt;
  const char d = line[open + 1];
  if (d <= ' ' || d >= 0x7F || (d >= '0' && d <= '9')) return std::nullopt;
  // The second and third characters must repeat the delimiter, because the address fields between
  // them are empty.
  if (line[open + 2] != d || line[open + 3] != d) return std::nullopt;
  const size_t end = line.find(d, open + 4);
  if (end == std::string_view::npos || end + 1 >= line.size() || line[end + 1] != ')') return std::nullopt;
  const std::optional<int64_t> port = parseDecimal(line.substr(open + 4, end - open - 4));
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return static_cast<int>(*port);
}

std::string extendedPortCommand(std::string_view address, int port) {
  // A colon marks IPv6, which is family 2; anything else is sent as family 1.
  const bool v6 = address.find(':') != std::string_view::npos;
  return std::string("EPRT |") + (v6 ? "2" : "1") + "|" + std::string(address) + "|" + std::to_string(port) + "|";
}

std::optional<int64_t> parseSizeReply(std::string_view line) {
  if (line.size() < 5 || line.substr(0, 3) != "213") return std::nullopt;
  // The character after "213" is skipped without being checked, so "213 4096" gives 4096. Trailing
  // blanks are trimmed before parsing.
  std::string_view digits = line.substr(4);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  return parseDecimal(digits);
}

bool ftpResumeSupported(int code, std::string_view replyText) {
  return code == 350 && (replyText.find("Restart") != std::string_view::npos ||
                         replyText.find("restart") != std::string_view::npos);
}

}  // namespace dl
