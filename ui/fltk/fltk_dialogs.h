#pragma once
// The message box and the open-file dialog of the FLTK backend.
#include <optional>
#include <string>
#include <string_view>

#include "ui/ui.h"

class Fl_Window;

namespace ui::fltk {

// A modal message box over `parent` (or centred on the screen): the caption,
// the text, the icon and the buttons that the MB_* flags ask for. Returns the
// Win32 code of the button pressed (IDOK...). Closing it from the window
// manager counts as Cancel where there is one, else as the only button.
int showMessageBox(const MessageBoxRequest& request, Fl_Window* parent);

// The open (or save) dialog. Returns the chosen path as GBK; a confirmed
// pick makes the file's folder the current directory unless noChangeDir.
std::optional<std::string> showFileDialog(const FileDialogRequest& request);

// A filter of description and pattern pairs separated by vertical bars
// ("Video|*.mkv;*.MP4|All|*.*||", GBK) in FLTK's form: one "description\t
// pattern" line per pair (UTF-8), patterns as "*.{mkv,MP4}" (FLTK matches
// them in either case); "*.*" matches every file.
std::string fltkFilter(std::string_view gbkFilter);

}  // namespace ui::fltk
