#pragma once
// Whether a file that holds secrets (a .netrc) is the user's alone to read.
#include <string>

namespace platform {

// True when the file at `path` (GBK) may be read or written by users other
// than its owner: on POSIX systems a read or write bit for its group or
// others. On Windows the file's access list is not judged (false): the
// user's profile folder is private to the user by default.
bool readableByOthers(const std::string& path);

}  // namespace platform
