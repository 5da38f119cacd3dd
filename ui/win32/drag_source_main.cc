// A drag source for the drop tests, as the shell is one: a small window at
// the given screen position that, when the mouse is pressed on it, drags the
// given files in the shell's data object.
//
//   muxbrisk_drag_source X Y FILE...   (the files lie in one folder)
//
// Prints the result of the drag on its standard output and ends; ends after
// thirty seconds when nobody presses the mouse.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_files;

class DropSource final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
      *object = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// The files as the shell's folder offers them to a drag (what Explorer drags).
IDataObject* shellDataObject() {
  std::wstring folderPath = g_files.front().substr(0, g_files.front().find_last_of(L'\\'));
  PIDLIST_ABSOLUTE parent = ILCreateFromPathW(folderPath.c_str());
  std::vector<PIDLIST_ABSOLUTE> full;
  std::vector<PCUITEMID_CHILD> children;
  for (const auto& f : g_files) {
    full.push_back(ILCreateFromPathW(f.c_str()));
    if (!full.back()) return nullptr;
    children.push_back(ILFindLastID(full.back()));
  }
  IDataObject* data = nullptr;
  IShellFolder* desktop = nullptr;
  IShellFolder* folder = nullptr;
  if (parent && SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(desktop->BindToObject(parent, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
    folder->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject, nullptr,
                          reinterpret_cast<void**>(&data));
    folder->Release();
  }
  if (desktop) desktop->Release();
  for (auto p : full) ILFree(p);
  ILFree(parent);
  return data;
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      IDataObject* data = shellDataObject();
      if (!data) {
        std::printf("no data object\n");
        DestroyWindow(hwnd);
        return 0;
      }
      DropSource source;
      DWORD effect = 0;
      HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
      std::printf("DoDragDrop 0x%08lx effect %lu\n", static_cast<unsigned long>(hr), effect);
      data->Release();
      DestroyWindow(hwnd);
      return 0;
    }
    case WM_TIMER: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 4) return 2;
  const int x = _wtoi(argv[1]), y = _wtoi(argv[2]);
  for (int i = 3; i < argc; ++i) g_files.push_back(argv[i]);
  OleInitialize(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = GetSysColorBrush(COLOR_HIGHLIGHT);
  wc.lpszClassName = L"MuxbriskDragSource";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"drag source", WS_POPUP | WS_VISIBLE, x, y, 120, 120,
                              nullptr, nullptr, wc.hInstance, nullptr);
  SetTimer(hwnd, 1, 30000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  std::fflush(stdout);
  OleUninitialize();
  return 0;
}
