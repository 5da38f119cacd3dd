#pragma once
// A .netrc file's logins, as curl and ftp read them: `machine NAME` (or
// `default`, for any host none names) followed by `login NAME` and
// `password WORD`; `account WORD` is passed over, and a `macdef NAME` runs to
// the next empty line. Words are separated by blanks and line ends; a word
// in double quotes may hold them (\" and \\ inside).
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct NetrcLogin {
  std::string login;
  std::string password;
  bool operator==(const NetrcLogin&) const = default;
};

// The login the text gives `host` (compared without regard to case): its
// machine's, else the default's; nullopt when neither has a login.
std::optional<NetrcLogin> netrcLogin(std::string_view text, std::string_view host);

// The .netrc that --netrc reads: %USERPROFILE%\_netrc where USERPROFILE
// is set (Windows), or .netrc there when that is missing; else ~/.netrc.
// GBK; empty when the home folder is not known.
std::string defaultNetrcPath();

// `url` (UTF-8) with the login of its host from the text put in it as
// "user:password@", percent-encoded; unchanged when it has a login already
// or the text has none for its host.
std::string withNetrcLogin(const std::string& url, std::string_view netrc);

}  // namespace cli
