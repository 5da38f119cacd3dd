#pragma once
// Whose a file is on Windows: the owner of an open file against the account
// this process runs as.
#include <windows.h>

#include <vector>

namespace platform {

// Whether the owner of the open file (opened with READ_CONTROL) is this
// process's user or the default owner of the objects it makes (an elevated
// administrator's is the Administrators group).
bool ownedByUs(HANDLE file);

// Security attributes for a new file that only this process's user may
// open: one entry granting that user full access, nothing inherited from
// the folder (a shared folder's entries would let others read or change it).
// get() is nullptr when the user cannot be found; the file then gets the
// folder's permissions.
class OwnerOnlyAttributes {
 public:
  OwnerOnlyAttributes();
  OwnerOnlyAttributes(const OwnerOnlyAttributes&) = delete;
  OwnerOnlyAttributes& operator=(const OwnerOnlyAttributes&) = delete;

  SECURITY_ATTRIBUTES* get() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::vector<BYTE> sid_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

}  // namespace platform
