/*
 * Wraps an OLE data object in the portable DropData interface, adapts IDropTarget callbacks to a
 * DropSink, and keeps one registered target per window. OleDropData asks for each format in global
 * memory, copies out the raw bytes, cuts them at the first terminator and turns text into GBK
 * through UTF-16; a file list becomes GBK paths, each followed by a zero byte. OleDropTarget
 * passes enter, over, leave and drop to the sink, echoes each to the shell's drag-image helper
 * when one exists, and narrows the sink's drop answer through reportedEffect. Win32Backend stores
 * each target in drops_ and holds the target's first reference until the drop is revoked or its
 * window is forgotten.
 */
#include "ui/win32/ole_drop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_control.h"

namespace ui::win32 {

namespace {

// The registered formats, known by these names to every program.
CLIPFORMAT registered(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }
// Registering a name returns the same format id to every caller in the session, so these match
// what other programs put on a drag.
CLIPFORMAT htmlFormat() { return registered(L"HTML Format"); }
CLIPFORMAT urlFormat() { return registered(L"UniformResourceLocator"); }
CLIPFORMAT wideUrlFormat() { return registered(L"UniformResourceLocatorW"); }

FORMATETC formatOf(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Two passes: the first measures the UTF-16 length from the system ANSI code page, the second
// converts. A zero or failed measure gives an empty string.
std::string ansiToGbk(const std::string& ansi) {
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return platform::wideToGbk(wide);
}

// Bytes up to the first zero unit of `unit` bytes.
std::string cutAtZero(std::string bytes, size_t unit) {
  for (size_t i = 0; i + unit <= bytes.size(); i += unit) {
    bool zero = true;
    for (size_t k = 0; k < unit; ++k) zero = zero && bytes[i + k] == 0;
    if (zero) return bytes.substr(0, i);
  }
  // With no terminator a trailing partial unit is dropped: 5 bytes with unit 2 keep 4.
  return bytes.substr(0, bytes.size() / unit * unit);
}

// Any odd byte left over is ignored by the division.
std::string wideBytesToGbk(const std::string& bytes) {
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return platform::wideToGbk(wide);
}

}  // namespace

OleDropData::OleDropData(IDataObject* data) : data_(data) {}

// Only S_OK counts; S_FALSE and errors both mean the format is not offered.
bool OleDropData::renders(CLIPFORMAT format) const {
  FORMATETC f = formatOf(format);
  return data_ && data_->QueryGetData(&f) == S_OK;
}

bool OleDropData::has(DropFormat f) const {
  switch (f) {
    case DropFormat::Text: return renders(CF_TEXT);
    case DropFormat::Html: return renders(htmlFormat());
    case DropFormat::Url: return renders(urlFormat());
    case DropFormat::Files: return renders(CF_HDROP);
  }
  return false;
}

// The block's global size can exceed the data written into it, so callers cut the result at its
// terminator.
std::optional<std::string> OleDropData::bytes(CLIPFORMAT format) const {
  FORMATETC f = formatOf(format);
  STGMEDIUM medium{};
  if (!data_ || data_->GetData(&f, &medium) != S_OK) return std::nullopt;
  std::optional<std::string> out;
  // Another medium type, or a block that cannot be locked, gives nullopt, but the medium is still
  // released below.
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    if (const void* p = GlobalLock(medium.hGlobal)) {
      out = std::string(static_cast<const char*>(p), GlobalSize(medium.hGlobal));
      GlobalUnlock(medium.hGlobal);
    }
  }
  // GetData handed the medium to this code, so it is released on every path after a successful
  // call.
  ReleaseStgMedium(&medium);
  return out;
}

std::optional<std::string> OleDropData::files() const {
  FORMATETC f = formatOf(CF_HDROP);
  STGMEDIUM medium{};
  if (!data_ || data_->GetData(&f, &medium) != S_OK) return std::nullopt;
  std::optional<std::string> out;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    auto drop = static_cast<HDROP>(medium.hGlobal);
    // Engaged before the loop, so a drop that names no files yields an empty string rather than
    // nullopt.
    out.emplace();
    // An index of 0xFFFFFFFF asks for the number of files rather than a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // Each name at its full length.
      std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      // The copy count excludes the terminator, so the resize trims the extra unit reserved above.
      name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
      *out += platform::wideToGbk(name);
      // Each path ends with a zero byte: two files give "C:\a\0C:\b\0".
      out->push_back('\0');
    }
  }
  ReleaseStgMedium(&medium);
  return out;
}

std::optional<std::string> OleDropData::get(DropFormat f) const {
  switch (f) {
    case DropFormat::Text:
      // The Unicode form is tried first so characters outside the ANSI code page survive; CF_TEXT
      // is the fallback.
      if (auto wide = bytes(CF_UNICODETEXT)) return wideBytesToGbk(cutAtZero(*wide, sizeof(wchar_t)));
      if (auto ansi = bytes(CF_TEXT)) return ansiToGbk(cutAtZero(*ansi, 1));
      return std::nullopt;
    case DropFormat::Html:
      // HTML is passed through unconverted, trailing zeros cut.
      if (auto html = bytes(htmlFormat())) return cutAtZero(*html, 1);
      return std::nullopt;
    case DropFormat::Url:
      if (auto wide = bytes(wideUrlFormat())) return wideBytesToGbk(cutAtZero(*wide, sizeof(wchar_t)));
      if (auto ansi = bytes(urlFormat())) return ansiToGbk(cutAtZero(*ansi, 1));
      return std::nullopt;
    case DropFormat::Files: return files();
  }
  return std::nullopt;
}

OleDropTarget::OleDropTarget(HWND hwnd, DropSink& sink) : hwnd_(hwnd), sink_(sink) {
  // Without the shell's helper the drop works, only without drag images.
  if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                              reinterpret_cast<void**>(&helper_))))
    helper_ = nullptr;
}

OleDropTarget::~OleDropTarget() {
  if (helper_) helper_->Release();
}

HRESULT OleDropTarget::QueryInterface(REFIID riid, void** object) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// refs_ starts at 1, so whoever creates the object owns one reference.
ULONG OleDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG OleDropTarget::Release() {
  LONG left = InterlockedDecrement(&refs_);
  // The destructor is private, so only the last Release ends the object.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT OleDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) {
  // The wrapper takes no reference of its own; it is valid only while OLE keeps the data alive
  // during this call.
  OleDropData offered(data);
  *effect = sink_.dragEnter(offered, keys, *effect);
  if (helper_) {
    POINT p{pt.x, pt.y};
    // The helper gets the sink's effect so the drag image matches the cursor shown.
    helper_->DragEnter(hwnd_, data, &p, *effect);
  }
  return S_OK;
}

HRESULT OleDropTarget::DragOver(DWORD keys, POINTL pt, DWORD* effect) {
  *effect = sink_.dragOver(keys, *effect);
  if (helper_) {
    POINT p{pt.x, pt.y};
    helper_->DragOver(&p, *effect);
  }
  return S_OK;
}

HRESULT OleDropTarget::DragLeave() {
  if (helper_) helper_->DragLeave();
  sink_.dragLeave();
  return S_OK;
}

HRESULT OleDropTarget::Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) {
  if (helper_) {
    POINT p{pt.x, pt.y};
    // The helper sees the effects the source allows, before the sink answers.
    helper_->Drop(data, &p, *effect);
  }
  OleDropData offered(data);
  // Kept because *effect is overwritten by the answer.
  const DWORD allowed = *effect;
  *effect = reportedEffect(sink_.drop(offered, keys, allowed), allowed);
  return S_OK;
}

DWORD OleDropTarget::reportedEffect(DWORD taken, DWORD allowed) {
  if (taken == DROPEFFECT_NONE) return DROPEFFECT_NONE;
  // The program reads a dropped file where it is. A move reported back
  // would have the source delete its original, so a taken drop is a copy,
  // or a link where the source allows only that.
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  // For example, taken LINK with MOVE|LINK allowed reports LINK; with only MOVE allowed nothing is
  // reported.
  if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

bool Win32Backend::registerDrop(NativeHandle target, DropSink& sink) {
  HWND hwnd = toHwnd(target);
  // A null or destroyed window, or one already registered, is refused, so each window has at most
  // one target.
  if (!IsWindow(hwnd) || drops_.count(hwnd)) return false;
  auto* object = new OleDropTarget(hwnd, sink);
  if (FAILED(RegisterDragDrop(hwnd, object))) {
    // Dropping the only reference deletes the target.
    object->Release();
    return false;
  }
  // The map holds the constructor's reference; RegisterDragDrop keeps its own.
  drops_[hwnd] = object;
  return true;
}

void Win32Backend::revokeDrop(NativeHandle target) {
  auto it = drops_.find(toHwnd(target));
  if (it == drops_.end()) return;
  // OLE gives up its reference first, so the Release below can be the last.
  RevokeDragDrop(it->first);
  it->second->Release();
  drops_.erase(it);
}

void Win32Backend::forgetDropsWithin(HWND hwnd) {
  for (auto it = drops_.begin(); it != drops_.end();) {
    // IsChild is true for any descendant, so targets anywhere under the window go.
    if (it->first == hwnd || IsChild(hwnd, it->first)) {
      RevokeDragDrop(it->first);
      it->second->Release();
      it = drops_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace ui::win32
