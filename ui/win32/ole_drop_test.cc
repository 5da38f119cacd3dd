// OLE drops: the data of a drag as the drop sink receives it, and a real
// drag of files from another process onto a path box.
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/encoding.h"
#include "ui/win32/ole_drop.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

// Records what the target hands on: which formats each drag offers and, at a drop, their data;
// answer, masked by what the source allows, is returned at enter, over and drop.
struct RecordingSink final : DropSink {
  std::map<DropFormat, bool> offered;
  std::map<DropFormat, std::optional<std::string>> dropped;
  uint32_t answer = DROPEFFECT_COPY;
  // Counters that the pumping loops poll while waiting for the drag to arrive.
  std::atomic<int> enters{0}, drops{0};

  // Asks every format in turn; take also reads each one, as a drop does.
  void look(const DropData& data, bool take) {
    for (auto f : {DropFormat::Text, DropFormat::Html, DropFormat::Url, DropFormat::Files}) {
      offered[f] = data.has(f);
      if (take) dropped[f] = data.get(f);
    }
  }
  uint32_t dragEnter(const DropData& data, uint32_t, uint32_t allowed) override {
    ++enters;
    look(data, false);
    return answer & allowed;
  }
  uint32_t dragOver(uint32_t, uint32_t allowed) override { return answer & allowed; }
  void dragLeave() override {}
  uint32_t drop(const DropData& data, uint32_t, uint32_t allowed) override {
    look(data, true);
    ++drops;
    return answer & allowed;
  }
};

// A data object offering fixed bytes per format in global memory.
class BytesDataObject final : public IDataObject {
 public:
  // Each format's bytes, copied into a fresh global block on every GetData.
  std::map<CLIPFORMAT, std::string> formats;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // No count is kept: the object lives on the test's stack, and these return fixed values.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* medium) override {
    // Any request the target makes that differs in medium, aspect or page is refused here, so the
    // test also checks what OleDropData asks for.
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    const std::string& bytes = formats[f->cfFormat];
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    const bool ok = f && formats.count(f->cfFormat) && (f->tymed & TYMED_HGLOBAL) && f->dwAspect == DVASPECT_CONTENT &&
                    f->lindex == -1;
    return ok ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// Includes the terminating zero, as a real source's block would.
std::string wideBytes(const std::wstring& w) {
  return std::string(reinterpret_cast<const char*>(w.c_str()), (w.size() + 1) * sizeof(wchar_t));
}

class Win32Drop : public LayoutsTest {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps runs in separate processes apart.
    dir_ = std::wstring(temp) + L"muxbrisk-drop-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
    // Two of the three names carry non-ASCII characters, so the expected paths test the GBK
    // conversion; the files stay empty.
    for (const wchar_t* name : {L"\x89C6\x9891.mkv", L"a.srt", L"\x5B57\x5E55 2.ass"}) {
      files_.push_back(dir_ + L"\\" + name);
      createEmptyFile(files_.back());
    }
  }
  void TearDown() override {
    for (const auto& f : files_) DeleteFileW(f.c_str());
    RemoveDirectoryW(dir_.c_str());
  }

  // The files as the shell's folder offers them to a drag.
  IDataObject* shellData(size_t count) {
    // Each absolute ID list's last item is the file's ID relative to the folder, as GetUIObjectOf
    // wants.
    PIDLIST_ABSOLUTE parent = ILCreateFromPathW(dir_.c_str());
    std::vector<PIDLIST_ABSOLUTE> full;
    std::vector<PCUITEMID_CHILD> children;
    for (size_t i = 0; i < count; ++i) {
      full.push_back(ILCreateFromPathW(files_[i].c_str()));
      children.push_back(ILFindLastID(full.back()));
    }
    IDataObject* data = nullptr;
    IShellFolder* desktop = nullptr;
    IShellFolder* folder = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
        SUCCEEDED(desktop->BindToObject(parent, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
      // Asks the folder for the same data object a drag from it would offer; on failure data stays
      // nullptr.
      folder->GetUIObjectOf(nullptr, static_cast<UINT>(count), children.data(), IID_IDataObject, nullptr,
                            reinterpret_cast<void**>(&data));
      folder->Release();
    }
    if (desktop) desktop->Release();
    // The child IDs point into full, so these are freed only after GetUIObjectOf has used them.
    for (auto p : full) ILFree(p);
    ILFree(parent);
    return data;
  }

  // Builds the layout files() produces: each path in GBK followed by a zero byte.
  std::string expectedFiles(size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      out += platform::wideToGbk(files_[i]);
      out.push_back('\0');
    }
    return out;
  }

  std::wstring dir_;
  std::vector<std::wstring> files_;
};

TEST_F(Win32Drop, ShellFilesArriveAsGbkPathsAndATakenDropAnswersSuccess) {
  open(kMainWindow);
  RecordingSink sink;
  IDataObject* data = shellData(3);
  ASSERT_NE(data, nullptr);
  auto* target = new OleDropTarget(hwnd("videoPathEdit"), sink);
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  POINTL pt{10, 10};
  EXPECT_EQ(target->DragEnter(data, 0, pt, &effect), S_OK);
  // The sink answers COPY, and COPY & (COPY|MOVE) is COPY.
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_TRUE(sink.offered[DropFormat::Files]);
  EXPECT_FALSE(sink.offered[DropFormat::Text]);
  EXPECT_FALSE(sink.offered[DropFormat::Html]);
  // With only MOVE allowed, COPY & MOVE is 0.
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragOver(0, pt, &effect), S_OK);
  EXPECT_EQ(effect, 0u) << "the sink's answer limited to what the source allows";
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(target->Drop(data, 0, pt, &effect), S_OK);
  // reportedEffect(COPY, COPY|MOVE) is COPY.
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(sink.dropped[DropFormat::Files], expectedFiles(3));
  // The source learns whether the drop was taken, and never of a move: it
  // would delete its file.
  struct Case {
    uint32_t answer;
    DWORD allowed, reported;
  };
  // Traced: MOVE taken with COPY allowed reports COPY; MOVE with only MOVE allowed reports
  // nothing; LINK with MOVE|LINK reports LINK.
  const Case cases[] = {
      {DROPEFFECT_NONE, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {DROPEFFECT_MOVE, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {DROPEFFECT_LINK, DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    sink.answer = c.answer;
    effect = c.allowed;
    EXPECT_EQ(target->Drop(data, 0, pt, &effect), S_OK);
    EXPECT_EQ(effect, c.reported);
  }
  // Drops the reference the constructor started with, ending the target.
  target->Release();
  data->Release();
}

TEST_F(Win32Drop, TextAndUrlArriveAsGbkAndHtmlAsItsUtf8Text) {
  BytesDataObject data;
  const std::string html = "Version:0.9\r\nStartHTML:0\r\n<b>\xE8\x8B\xB1\xC2\xA0x</b>";
  data.formats[CF_TEXT] = std::string("ansi\0", 5);
  // Both text forms are present, so the expected text shows the Unicode one wins over "ansi".
  data.formats[CF_UNICODETEXT] = wideBytes(L"\x82F1\x8BED text");
  // Three zeros after the HTML must be cut away by get.
  data.formats[static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"HTML Format"))] = html + std::string(3, '\0');
  // Only the ANSI URL is offered, so get falls back to it and cuts its zero.
  data.formats[static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocator"))] =
      std::string("http://127.0.0.1/a\0", 19);
  OleDropData offered(&data);
  EXPECT_TRUE(offered.has(DropFormat::Text));
  EXPECT_TRUE(offered.has(DropFormat::Html));
  EXPECT_TRUE(offered.has(DropFormat::Url));
  EXPECT_FALSE(offered.has(DropFormat::Files));
  EXPECT_EQ(offered.get(DropFormat::Text), "英语 text");
  EXPECT_EQ(offered.get(DropFormat::Html), html);
  EXPECT_EQ(offered.get(DropFormat::Url), "http://127.0.0.1/a");
  // No CF_HDROP is offered, so the file list is absent rather than empty.
  EXPECT_EQ(offered.get(DropFormat::Files), std::nullopt);
  // Only the ANSI text: converted from the system code page.
  BytesDataObject ansi;
  ansi.formats[CF_TEXT] = std::string("plain\0", 6);
  EXPECT_EQ(OleDropData(&ansi).get(DropFormat::Text), "plain");
}

TEST_F(Win32Drop, ARegistrationPerWindow) {
  open(kMainWindow);
  RecordingSink sink;
  const NativeHandle edit = toHandle(hwnd("videoPathEdit"));
  EXPECT_TRUE(backend().registerDrop(edit, sink));
  // The window is already in the backend's map, so a second registration is refused.
  EXPECT_FALSE(backend().registerDrop(edit, sink));
  backend().revokeDrop(edit);
  // Revoking removed it, so the window can be registered again.
  EXPECT_TRUE(backend().registerDrop(edit, sink));
  // A null handle fails the window check.
  EXPECT_FALSE(backend().registerDrop(0, sink));
}

TEST_F(Win32Drop, FilesDraggedFromAnotherProgramLandOnThePathBox) {
  open(kMainWindow);
  RecordingSink sink;
  HWND edit = hwnd("videoPathEdit");  // on the main page, a group box
  ASSERT_TRUE(backend().registerDrop(toHandle(edit), sink));

  // The source window sits at the screen's corner, away from the main window.
  std::wstring source = hostPath(MUXBRISK_DRAG_SOURCE) + L" 20 20 \"" + files_[0] + L"\" \"" + files_[1] + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, source.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  const ProcessHandles dragSource(pi);
  // Waits up to ten seconds for the source's window class to exist, so the mouse is not pressed
  // before there is anything to drag.
  ASSERT_TRUE(pumpUntil([] { return FindWindowW(L"MuxbriskDragSource", nullptr) != nullptr; }, 10000));

  RECT r;
  GetWindowRect(edit, &r);
  const int tx = (r.left + r.right) / 2, ty = (r.top + r.bottom) / 2;
  // The user presses the mouse on the source, drags in steps and lets go.
  std::string mouse = "xdotool mousemove 80 80 sleep 0.5 mousedown 1 sleep 0.5";
  for (int step = 1; step <= 10; ++step)
    mouse += " mousemove " + std::to_string(80 + (tx - 80) * step / 10) + " " +
             std::to_string(80 + (ty - 80) * step / 10) + " sleep 0.1";
  mouse += " sleep 0.5 mouseup 1";
  // The mouse runs on its own thread because this thread must keep pumping messages for the drop
  // to be delivered.
  std::thread user([&] { EXPECT_TRUE(runHostShell(mouse, 30000)); });
  // The drop arrives on this thread, from its message loop.
  const bool dropped = pumpUntil([&] { return sink.drops > 0; }, 30000);
  user.join();
  // Lets the source finish its drag before the test's files are deleted in TearDown.
  WaitForSingleObject(dragSource.process.get(), 10000);
  ASSERT_TRUE(dropped);
  EXPECT_GE(sink.enters.load(), 1);
  EXPECT_TRUE(sink.offered[DropFormat::Files]);
  // Only the first two files were passed to the source, so only those two paths arrive.
  EXPECT_EQ(sink.dropped[DropFormat::Files], expectedFiles(2));
}

}  // namespace
}  // namespace ui::win32::testing
