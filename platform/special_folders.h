#pragma once
// The system's special folders (the special-folder service).
#include <string>

namespace platform {

// The folder of `kind`, GBK, with a trailing separator; empty when the folder
// cannot be determined or the kind is unknown.
//
//   kind  Windows                          Linux
//   1     My Documents                     XDG_DOCUMENTS_DIR, ~/Documents, ~
//   2     Favorites                        (none: empty)
//   3     Desktop directory                XDG_DESKTOP_DIR, ~/Desktop, ~
//   4     Fonts                            $XDG_DATA_HOME/fonts
//   5     Start menu                       $XDG_DATA_HOME/applications
//   6     Programs                         $XDG_DATA_HOME/applications
//   7     Startup                          $XDG_CONFIG_HOME/autostart
//   8     Application data                 $XDG_CONFIG_HOME
//   9     Windows directory                /usr
//   10    System directory                 /usr/lib
//   11    Temporary directory              $TMPDIR, /tmp
//
// Windows asks the shell without creating a folder. On Linux the user
// directories (kinds 1 and 3) come from user-dirs.dirs in $XDG_CONFIG_HOME,
// else from the variable of that name, each only when it is a directory;
// else the usual folder in the home directory when it exists; else the home
// directory. $XDG_DATA_HOME and $XDG_CONFIG_HOME default to ~/.local/share
// and ~/.config; kinds 4 to 8 name those places whether or not they exist.
std::string specialFolder(int kind);

}  // namespace platform
