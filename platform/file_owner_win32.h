#pragma once
// Whose a file is on Windows: the owner of an open file against the account
// this process runs as.
#include <windows.h>

namespace platform {

// Whether the owner of the open file (opened with READ_CONTROL) is this
// process's user or the default owner of the objects it makes (an elevated
// administrator's is the Administrators group).
bool ownedByUs(HANDLE file);

}  // namespace platform
