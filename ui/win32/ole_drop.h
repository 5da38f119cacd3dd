#pragma once
// OLE drag and drop onto a window: our IDropTarget, which hands the drag to
// the portable drop sink and shows the shell's drag images.
#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>

#include <optional>
#include <string>

#include "ui/ui.h"

namespace platform::win32 {

// The data of a drag, in the forms the drop sink asks for. Every query asks
// for global memory, the content aspect and all pages.
class OleDropData final : public DropData {
 public:
  explicit OleDropData(IDataObject* data);
  bool has(DropFormat f) const override;
  // Texts come back as GBK whatever the system's code page: plain text and
  // URLs from their Unicode forms when the source offers them. HTML is the
  // "HTML Format" text as it is (UTF-8), up to its terminating zero.
  std::optional<std::string> get(DropFormat f) const override;

 private:
  bool renders(CLIPFORMAT format) const;
  std::optional<std::string> bytes(CLIPFORMAT format) const;
  std::optional<std::string> files() const;
  IDataObject* data_;
};

class OleDropTarget final : public IDropTarget {
 public:
  OleDropTarget(HWND hwnd, DropSink& sink);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  // Hands the data to the sink, which raises its events, and then answers
  // E_FAIL in every case, with the effect the sink computed.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

 private:
  ~OleDropTarget();
  LONG refs_ = 1;
  HWND hwnd_;
  DropSink& sink_;
  IDropTargetHelper* helper_ = nullptr;  // none when the shell cannot make one
};

}  // namespace platform::win32
