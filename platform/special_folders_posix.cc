/*
 * Works out the Linux folders behind specialFolder. The home directory comes from $HOME or the
 * effective user's password entry, and the config and data homes come from their XDG variables or
 * from defaults under home. Documents and Desktop are looked up in user-dirs.dirs, then in the
 * environment variable of that name, then as the usual folder in home, and finally fall back to
 * home itself. nativeFolder returns a path with no trailing slash, or empty for no folder, and
 * specialFolder adds the slash and converts to GBK.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/encoding.h"
#include "platform/special_folders.h"

namespace platform {
namespace {

// stat follows symbolic links, so a link to a directory counts. An empty path is refused before
// stat is called.
bool isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An environment variable that holds an absolute path; relative ones are
// ignored, as the XDG rules say.
std::optional<std::string> absoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  // A null pointer means the variable is unset. An empty value fails too, because value[0] is then
  // the terminator.
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// Keeps a lone root: "/home/u//" becomes "/home/u", but "/" stays "/".
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string homeDirectory() {
  // $HOME wins. The password entry is read only when $HOME is unset or relative.
  if (auto home = absoluteFromEnv("HOME")) return withoutTrailingSlash(*home);
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return withoutTrailingSlash(pw->pw_dir);
  }
  return {};
}

std::string configHome(const std::string& home) {
  if (auto dir = absoluteFromEnv("XDG_CONFIG_HOME")) return withoutTrailingSlash(*dir);
  // With no home there is no default, so the kinds built on it come out empty.
  return home.empty() ? std::string() : home + "/.config";
}

std::string dataHome(const std::string& home) {
  if (auto dir = absoluteFromEnv("XDG_DATA_HOME")) return withoutTrailingSlash(*dir);
  return home.empty() ? std::string() : home + "/.local/share";
}

// The value of `key` in user-dirs.dirs: KEY="$HOME/sub" or KEY="/abs", with
// backslash escapes inside the quotes.
std::optional<std::string> userDirFromFile(const std::string& file, const std::string& key,
                                           const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    // A key that is only a prefix, such as XDG_DESKTOP_DIRX, passes this test but fails the '='
    // test below.
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
    i = line.find_first_not_of(" \t", i + key.size());
    if (i == std::string::npos || line[i] != '=') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') continue;
    std::string value;
    bool closed = false;
    for (++i; i < line.size(); ++i) {
      // A backslash adds the next character as it is, so \" adds a quote. A backslash at the very
      // end of the line is kept as a plain character.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    // A value with no closing quote is skipped.
    if (!closed) continue;
    // Only $HOME followed by '/' or by the end is expanded. With home /h, "$HOME/Desk" gives
    // /h/Desk and "$HOME/" gives /h/, and a later trim makes that /h. "$HOMEX" is neither expanded
    // nor absolute, so it is ignored.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  // found is overwritten, so the last valid line for the key wins. A missing file gives nullopt.
  return found;
}

std::string userDirectory(const char* key, const char* usualName) {
  const std::string home = homeDirectory();
  if (home.empty()) return {};
  const std::string config = configHome(home);
  // The file's entry counts only when it names an existing directory. Otherwise the search falls
  // through to the variable.
  if (auto dir = userDirFromFile(config + "/user-dirs.dirs", key, home); dir && isDirectory(*dir)) {
    return withoutTrailingSlash(*dir);
  }
  if (auto dir = absoluteFromEnv(key); dir && isDirectory(*dir)) return withoutTrailingSlash(*dir);
  const std::string usual = home + "/" + usualName;
  // home has no trailing slash, so usual needs no trimming.
  return isDirectory(usual) ? usual : home;
}

std::string nativeFolder(int kind) {
  const std::string home = homeDirectory();
  switch (kind) {
    case 1:
      return userDirectory("XDG_DOCUMENTS_DIR", "Documents");
    case 3:
      return userDirectory("XDG_DESKTOP_DIR", "Desktop");
    case 4:
      // Kinds 4 to 8 name their places without checking that they exist.
      return dataHome(home).empty() ? std::string() : dataHome(home) + "/fonts";
    case 5:
    case 6:
      return dataHome(home).empty() ? std::string() : dataHome(home) + "/applications";
    case 7:
      return configHome(home).empty() ? std::string() : configHome(home) + "/autostart";
    case 8:
      return configHome(home);
    case 9:
      return "/usr";
    case 10:
      return "/usr/lib";
    case 11:
      if (auto dir = absoluteFromEnv("TMPDIR"); dir && isDirectory(*dir)) return withoutTrailingSlash(*dir);
      // An unset, relative or missing $TMPDIR falls back to /tmp.
      return "/tmp";
    default:
      // Kind 2 and every unknown kind give empty.
      return {};
  }
}

}  // namespace

std::string specialFolder(int kind) {
  std::string path = nativeFolder(kind);
  if (path.empty()) return {};
  // The slash is added before the conversion. A bare "/" already ends in one and keeps just that
  // one.
  if (path.back() != '/') path += '/';
  return utf8ToGbk(path);
}

}  // namespace platform
