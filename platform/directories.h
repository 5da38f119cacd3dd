#pragma once
// Directories: whether this process may create files in one, and making one
// with its parents. Paths are GBK, as everywhere in the core.
#include <string>

namespace platform {

// True when `dir` names an existing directory (a link to one included).
bool directoryExists(const std::string& dir);

// True when this process can create a file in the existing directory `dir`
// (Linux: write and search permission for this process; Windows: a probe
// file can be created there, which also covers folders that access rights
// or a read-only medium protect).
bool directoryIsWritable(const std::string& dir);

// True when `dir` (no trailing separator) is where a package manager puts
// programs, so that a program there is an installed copy whoever runs it,
// root included, even when the folder is writable. Linux: a folder under
// /usr, /opt or /snap, /bin or /sbin, or a bin folder with the installed
// layout beside it (../lib/muxbrisk, where the batch interpreter of an
// installed copy lies). Windows: none; the folder's writability decides.
bool isInstalledProgramFolder(const std::string& dir);

// Creates `dir` and any missing parents; true when it exists afterwards as a
// directory. New directories are private to the user on Linux (0700).
bool makeDirectories(const std::string& dir);

// The program's folder in the user's configuration folder, with a trailing
// separator, created when missing: $XDG_CONFIG_HOME/muxbrisk/ (default
// ~/.config/muxbrisk/) on Linux, %APPDATA%\Muxbrisk\ on Windows. Empty when
// the user's configuration folder is unknown.
std::string userConfigDirectory();

}  // namespace platform
