#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/output_file.h"
#include "platform/unique_handle_win32.h"
#include "platform/user_temp_dir.h"

namespace platform {
namespace {

// The string forms of the SIDs that the file's access list allows anything.
std::vector<std::string> allowedSids(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(gbkToWide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {"<unreadable>"};
  }
  std::vector<std::string> sids;
  if (!dacl) sids.push_back("<no list: everyone>");
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    char* text = nullptr;
    if (ConvertSidToStringSidA(&allowed->SidStart, &text)) {
      sids.push_back(text);
      LocalFree(text);
    }
  }
  LocalFree(descriptor);
  return sids;
}

std::string currentUserSid() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return {};
  BYTE info[512];
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenUser, info, sizeof info, &size)) return {};
  char* text = nullptr;
  if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(info)->User.Sid, &text)) return {};
  std::string sid = text;
  LocalFree(text);
  return sid;
}

// A download's record names what is being fetched and from where: in a
// folder others may read (a shared one), nobody but the user may open it.
TEST(OutputFileWin, AnOwnerOnlyFileAllowsOnlyItsUser) {
  const std::string user = currentUserSid();
  ASSERT_FALSE(user.empty());
  const std::string path =
      *userTempDirectory() + "mxb-owner-only-" + std::to_string(GetCurrentProcessId()) + "-记录.txt";
  ASSERT_NE(OutputFile::create(path, 4, /*ownerOnly=*/true), nullptr);
  for (const std::string& sid : allowedSids(path)) {
    // The system's own account reaches every file whatever its list says.
    EXPECT_TRUE(sid == user || sid == "S-1-5-18") << sid << " may open the record";
  }
  EXPECT_TRUE(isOwnPrivateFile(path));
  DeleteFileW(gbkToWide(path).c_str());
}

}  // namespace
}  // namespace platform
