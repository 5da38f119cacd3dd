#pragma once
// A temporary directory that belongs to the current user alone, and private
// files in it.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// GBK, with a trailing separator; nullopt when no safe directory is to be had.
//
// Linux: $XDG_RUNTIME_DIR when it is a real directory (not a link) owned by
// us with mode 0700; else "muxbrisk-<uid>" under $TMPDIR (when absolute) or
// /tmp, created with mode 0700 when missing and then checked the same way. A
// directory that someone else made, a link, or one that others may enter is
// refused: no other user may plant or read the files written there.
//
// Windows: the user's temporary directory (GetTempPathW), which the system
// keeps private to the user.
std::optional<std::string> userTempDirectory();

// Creates or truncates the file at `path` (GBK) and writes `bytes`, without
// following a link at the last component: a link, a file of another user, a
// file with a second hard link or anything but a regular file is refused and
// left untouched. On Linux the file is left with mode 0600. Windows refuses
// a reparse point and a file whose owner is neither this process's user nor
// its default owner. Returns false on any failure, and then, when `reason` is
// given, puts into it why (GBK): the system's own words for what the system
// refused, ours for a file that is not ours to write.
bool writePrivateFile(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

// A path by which a program that reads file names through the system's ANSI
// code page reaches a new file (ffmpeg reads FFREPORT's log name so: a
// character that code page lacks turns into '?'). Windows: `wanted` where
// the code page holds each of its characters; else its short (8.3) name,
// the file made empty for that; else a file named `asciiName` (ASCII) in the
// user's temporary directory, by that directory's short name where needed.
// Linux hands names over as bytes: `wanted` as it is.
std::string ansiReachablePath(const std::string& wanted, const std::string& asciiName);

// Why a private file was refused although the system would have written it.
inline constexpr std::string_view kNotOurFile = "这不是当前用户自己的普通文件";

}  // namespace platform
