#pragma once
// Settings of the download engine that are values rather than code.
#include <cstdint>
#include <string_view>

namespace dl {

// The password an anonymous FTP login gives when the task names none: an
// e-mail form, as FTP servers ask of anonymous users.
inline constexpr std::string_view kAnonymousFtpPassword = "muxbrisk@user.com";

// Retries per connection and the wait between them.
inline constexpr int32_t kDefaultRetryCount = 999;
inline constexpr int32_t kDefaultRetryWaitMs = 5000;

// The receive unit: no receive asks for more, and a segment is split only
// when at least two of these are left.
inline constexpr int32_t kReceiveUnit = 20480;

// A response header longer than this is refused.
inline constexpr size_t kMaxHeaderSize = 4097;

// Redirects followed by one opening before it gives up.
inline constexpr int kMaxRedirects = 20;

// Automatic renames tried before giving up, and the longest path they make.
inline constexpr int kMaxAutoRenames = 99;
inline constexpr size_t kMaxLocalPath = 260;

}  // namespace dl
