// The system's open and save dialogs, as the common dialog component shows
// them. The component itself keeps a hidden window (makeInvisible).
#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_control.h"

namespace ui::win32 {

namespace {

// Room for the chosen path, long paths included.
constexpr size_t kPathCapacity = 32768;

// "desc|pattern|desc|pattern||": every vertical bar ends a part; the list
// ends with an empty part.
std::wstring filterList(const std::string& filter) {
  std::wstring list = platform::gbkToWide(filter);
  for (auto& c : list)
    if (c == L'|') c = L'\0';
  list.append(2, L'\0');
  return list;
}

}  // namespace

std::optional<std::string> Win32Backend::openFileDialog(const FileDialogRequest& request) {
  std::vector<wchar_t> path(kPathCapacity, L'\0');
  std::wstring initialName = platform::gbkToWide(request.fileName);
  initialName.copy(path.data(), std::min(initialName.size(), kPathCapacity - 1));
  const std::wstring filter = filterList(request.filter);
  const std::wstring title = platform::gbkToWide(request.title);
  const std::wstring initialDir = platform::gbkToWide(request.initialDir);
  const std::wstring defaultExt = platform::gbkToWide(request.defaultExt);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = toHwnd(request.owner);
  ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex < 1 ? 1 : request.filterIndex);
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (request.createPrompt) ofn.Flags |= OFN_CREATEPROMPT;
  if (request.fileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (request.overwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (request.pathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (request.noChangeDir) ofn.Flags |= OFN_NOCHANGEDIR;

  const BOOL chosen = request.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!chosen) return std::nullopt;
  return platform::wideToGbk(path.data());
}

}  // namespace ui::win32
