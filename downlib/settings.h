#pragma once
// Settings of the download engine that are values rather than code.
#include <string_view>

namespace dl {

// The password an anonymous FTP login gives when the task names none: an
// e-mail form, as FTP servers ask of anonymous users.
inline constexpr std::string_view kAnonymousFtpPassword = "muxbrisk@user.com";

}  // namespace dl
