/*
 * Compares a file's owner SID with the SIDs in the process token, and builds security attributes
 * whose protected DACL grants full access to the token user alone. tokenSid copies each SID out of
 * a token buffer that is freed when it returns. OwnerOnlyAttributes keeps the SID, ACL and
 * descriptor as members because the descriptor points into them. get() hands out the attributes
 * only when every set-up step succeeded.
 */
#include "platform/file_owner_win32.h"

#include <aclapi.h>

#include <vector>

#include "platform/unique_handle_win32.h"

namespace platform {
namespace {

// The SID of the process token's user (TokenUser) or default owner of new
// objects (TokenOwner; an elevated administrator's is the Administrators
// group), copied out of the token information.
std::vector<BYTE> tokenSid(HANDLE token, TOKEN_INFORMATION_CLASS which) {
  DWORD size = 0;
  // The first call only asks for the size: with no buffer it fails and sets size, and a size of
  // zero means the information could not be read.
  GetTokenInformation(token, which, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> info(size);
  if (!GetTokenInformation(token, which, info.data(), size, &size)) return {};
  PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
  if (!IsValidSid(sid)) return {};
  std::vector<BYTE> copy(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
  return copy;
}

}  // namespace

bool ownedByUs(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  UniqueHandle token;
  bool ours = false;
  if (owner && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) {
    // Either match is enough: TokenUser covers ordinary files, and TokenOwner covers files an
    // elevated administrator created.
    for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
      std::vector<BYTE> sid = tokenSid(token.get(), which);
      if (!sid.empty() && EqualSid(sid.data(), owner)) ours = true;
    }
  }
  // owner points into descriptor, so the descriptor is freed only after the comparisons are done.
  LocalFree(descriptor);
  return ours;
}

OwnerOnlyAttributes::OwnerOnlyAttributes() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return;
  sid_ = tokenSid(token.get(), TokenUser);
  if (sid_.empty()) return;
  // Room for the ACL header plus one allowed entry, in which the SidStart DWORD is replaced by the
  // full SID.
  acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid_.size());
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  ready_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
           AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid_.data()) &&
           InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  attributes_ = {sizeof attributes_, &descriptor_, FALSE};
}

}  // namespace platform
