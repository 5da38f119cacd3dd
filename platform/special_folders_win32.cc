/*
 * Gets the Windows folders behind specialFolder. Kinds 1 to 8 index the shell's CSIDL table, and
 * kinds 9 to 11 call the directory functions. specialFolder then appends a backslash and converts
 * the wide path to GBK.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/encoding.h"
#include "platform/special_folders.h"

namespace platform {
namespace {

constexpr int kShellFolders[] = {CSIDL_PERSONAL,  CSIDL_FAVORITES, CSIDL_DESKTOPDIRECTORY,
                                 CSIDL_FONTS,     CSIDL_STARTMENU, CSIDL_PROGRAMS,
                                 CSIDL_STARTUP,   CSIDL_APPDATA};

std::wstring nativeFolder(int kind) {
  wchar_t buf[MAX_PATH + 1] = {};
  if (kind >= 1 && kind <= 8) {
    // kind - 1 maps kind 1 to the table's first entry. FALSE asks the shell not to create the
    // folder.
    if (!SHGetSpecialFolderPathW(nullptr, buf, kShellFolders[kind - 1], FALSE)) return {};
    return buf;
  }
  UINT n = 0;
  switch (kind) {
    case 9:
      n = GetWindowsDirectoryW(buf, MAX_PATH);
      break;
    case 10:
      n = GetSystemDirectoryW(buf, MAX_PATH);
      break;
    case 11:
      n = GetTempPathW(MAX_PATH, buf);
      break;
    default:
      return {};
  }
  // 0 is a failure, a count above the buffer a path that does not fit.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(buf, n);
}

}  // namespace

std::string specialFolder(int kind) {
  std::wstring path = nativeFolder(kind);
  if (path.empty()) return {};
  // The temporary path already ends in a backslash, so it gains no second one.
  if (path.back() != L'\\') path += L'\\';
  return wideToGbk(path);
}

}  // namespace platform
