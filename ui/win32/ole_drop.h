#pragma once
// OLE drag and drop onto a window: our IDropTarget, which hands the drag to
// the portable drop sink and shows the shell's drag images.
#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>

#include <optional>
#include <string>

#include "ui/ui.h"

namespace ui::win32 {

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
  // Hands the data to the sink, which raises its events, and answers S_OK
  // with the effect reportedEffect makes of the sink's.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override;

  // What the drag source learns of a drop the sink answered `taken` to:
  // none when not taken; else a copy, or a link where the source allows
  // only that; never a move, which would have the source delete its file.
  static DWORD reportedEffect(DWORD taken, DWORD allowed);

 private:
  ~OleDropTarget();
  LONG refs_ = 1;
  HWND hwnd_;
  DropSink& sink_;
  IDropTargetHelper* helper_ = nullptr;  // none when the shell cannot make one
};

}  // namespace ui::win32
