// The open and save dialogs: FLTK's native file chooser (the GTK dialog when
// GTK is there, else FLTK's own), set up from the common dialog's request.
#include "platform/files.h"
#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_dialogs.h"
#include "ui/fltk/fltk_style.h"
#include "text/ascii.h"

#include <vector>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>

namespace ui::fltk {

namespace {

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t cut = s.find(separator, start);
    parts.push_back(s.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return parts;
    start = cut + 1;
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return parts.size() == 1 ? out : "{" + out + "}";
}

// One pattern list ("*.mkv;*.mp4") in FLTK's form. FLTK matches file
// names in either case, as the system's dialog does.
std::string fltkPattern(std::string_view patterns) {
  std::vector<std::string> extensions, others;
  for (std::string_view p : split(patterns, ';')) {
    p = text::trimBlanks(p);
    if (p.empty()) continue;
    // "*.*" and "*" take every file, with or without an extension.
    if (p == "*.*" || p == "*") return "*";
    bool plainExtension = p.size() > 2 && p.substr(0, 2) == "*." && p.find_first_of("*?[{", 2) == std::string_view::npos;
    if (plainExtension)
      extensions.emplace_back(p.substr(2));
    else
      others.emplace_back(p);
  }
  if (others.empty() && extensions.empty()) return "*";
  if (others.empty()) return "*." + joined(extensions);
  for (auto& e : extensions) others.push_back("*." + e);
  return joined(others);
}

// The chooser shows every description followed by its patterns in
// brackets, so a description that ends with its own bracketed list of
// patterns ("视频文件（*.mkv,*.mp4,*.ts）") loses that list: the patterns are
// shown once.
std::string withoutPatternList(std::string name) {
  struct Brackets {
    std::string_view open, close;
  };
  for (Brackets b : {Brackets{"\xEF\xBC\x88", "\xEF\xBC\x89"}, Brackets{"(", ")"}}) {
    if (name.size() < b.close.size() || name.compare(name.size() - b.close.size(), b.close.size(), b.close) != 0)
      continue;
    size_t open = name.rfind(b.open);
    if (open == std::string::npos || name.find('*', open) == std::string::npos) continue;
    // FLTK puts the bracket right after the name: a blank keeps them apart.
    return std::string(text::trimBlanks(std::string_view(name).substr(0, open))) + ' ';
  }
  return name;
}

// FLTK's choosers add an entry of their own for every file, so a filter's
// own entry for every file (pattern "*") would be listed twice: it leaves
// the lines, and its name becomes the name of FLTK's entry, which comes
// last. `index` (0-based) is moved to follow.
struct ChooserFilter {
  std::string lines;
  std::string allFilesName;  // UTF-8; empty when the filter has no such entry
  int index = 0;
};
ChooserFilter withoutAllFilesEntry(const std::string& lines, int index) {
  ChooserFilter out;
  int position = 0, kept = 0;
  bool chosenIsAllFiles = false;
  for (std::string_view line : split(lines, '\n')) {
    const size_t tab = line.find('\t');
    if (tab != std::string_view::npos && line.substr(tab + 1) == "*") {
      if (out.allFilesName.empty()) out.allFilesName = text::trimBlanks(line.substr(0, tab));
      if (position == index) chosenIsAllFiles = true;
    } else {
      if (!out.lines.empty()) out.lines += '\n';
      out.lines += line;
      if (position < index) ++out.index;
      ++kept;
    }
    ++position;
  }
  if (chosenIsAllFiles) out.index = kept;
  return out;
}

}  // namespace

std::string fltkFilter(std::string_view gbkFilter) {
  std::vector<std::string_view> parts = split(gbkFilter, '|');
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string_view description = text::trimBlanks(parts[i]), patterns = text::trimBlanks(parts[i + 1]);
    // The list ends at the empty pair that "||" leaves.
    if (description.empty() && patterns.empty()) break;
    std::string name = toUtf8(description);
    for (auto& ch : name)
      if (ch == '\t' || ch == '\n') ch = ' ';
    name = withoutPatternList(name);
    if (!out.empty()) out += '\n';
    out += name + '\t' + fltkPattern(patterns);
  }
  return out;
}

std::optional<std::string> showFileDialog(const FileDialogRequest& request) {
  Fl_Native_File_Chooser chooser(request.save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                                              : Fl_Native_File_Chooser::BROWSE_FILE);
  std::string gbkTitle = request.title.empty() ? std::string(request.save ? "另存为" : "打开") : request.title;
  std::string title = toUtf8(gbkTitle);
  chooser.title(title.c_str());
  const ChooserFilter filter =
      withoutAllFilesEntry(fltkFilter(request.filter), request.filterIndex > 0 ? request.filterIndex - 1 : 0);
  // The label is FLTK's for every chooser: set for each dialog, in this
  // dialog's words.
  static std::string allFilesLabel;
  allFilesLabel = filter.allFilesName.empty() ? std::string("All Files (*)") : filter.allFilesName + " (*)";
  Fl_File_Chooser::all_files_label = allFilesLabel.c_str();
  Fl_File_Chooser::custom_filter_label = "\xE8\x87\xAA\xE5\xAE\x9A\xE4\xB9\x89\xE7\xAD\x9B\xE9\x80\x89";  // 自定义筛选
  if (!filter.lines.empty()) {
    chooser.filter(filter.lines.c_str());
    chooser.filter_value(filter.index);
  }
  std::string directory = toUtf8(request.initialDir.empty() ? platform::currentDirectory() : request.initialDir);
  chooser.directory(directory.c_str());
  std::string preset = toUtf8(request.fileName);
  if (!preset.empty()) chooser.preset_file(preset.c_str());
  if (request.save && request.overwritePrompt) chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);

  for (;;) {
    if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename()) return std::nullopt;
    std::string path = toGbk(chooser.filename());
    // A folder is no file to open: the dialog was left without a choice.
    if (path.back() == '/') return std::nullopt;
    // A name typed without its folder is in the folder the dialog shows.
    if (path.front() != '/') path = toGbk(chooser.directory() ? chooser.directory() : directory.c_str()) + '/' + path;
    auto cut = path.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    bool missingFile = !request.save && request.fileMustExist && !platform::fileExists(path);
    bool missingFolder = request.pathMustExist && !folder.empty() && !platform::fileExists(folder.substr(0, folder.size() - 1));
    if (missingFile || missingFolder) {
      // As the system dialog does: say so and let the user pick again.
      std::string text = path + (missingFile ? "\r\n找不到文件。\r\n请检查文件名是否正确，然后重试。"
                                             : "\r\n路径不存在。\r\n请检查路径是否正确，然后重试。");
      showMessageBox({text, gbkTitle, mb::IconWarning, 0}, nullptr);
      continue;
    }
    if (!request.noChangeDir && !folder.empty()) platform::setCurrentDirectory(folder);
    return path;
  }
}

}  // namespace ui::fltk
