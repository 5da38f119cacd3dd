// data.ini as a file: where it lies and what it holds on first start.
#include "core/config_file.h"

#include "platform/directories.h"
#include "platform/path.h"

namespace core {

namespace {

// One key and its value; both are views, so the texts they point to must outlive the entry, as the
// literals and the option constants below do.
struct Entry {
  std::string_view key, value;
};

struct Section {
  std::string_view name;
  // The section's entries in the order they are braced below, which is the order they are written
  // out.
  std::initializer_list<Entry> entries;
};

}  // namespace

// Chooses the folder beside the program only when both tests pass. For example, a writable
// "/usr/bin" still gives the user's configuration folder, and an unwritable portable folder does
// too.
std::string configPathIn(std::string_view programDirectory) {
  constexpr std::string_view kFileName = "data.ini";
  const std::string directory(programDirectory);
  // The package-manager test comes first, so root, who may write such a folder, still gets the
  // user's copy.
  if (!platform::isInstalledProgramFolder(directory) && platform::directoryIsWritable(directory))
    return directory + platform::kPathSeparator + std::string(kFileName);
  // No separator is added here, so userConfigDirectory() must already end with one; the tests
  // expect exactly that result followed by "data.ini".
  return platform::userConfigDirectory() + std::string(kFileName);
}

// Writes each section in array order as a "[name]" line, then one "key=value" line per entry, then
// a blank line. For example, the first section gives "[当前选择]\r\nnow=1\r\n\r\n".
std::string defaultConfig() {
  // Jobs, schemes and commands share the keys 0 to 6, and the name list gives those same numbers.
  // The notes cover only 1 to 6, so job 0 has none.
  const Section sections[] = {
      {section::currentSelection, {{"now", "1"}}},
      {section::currentState,
       {{"A+", "1"}, {"B+", "0"}, {"C+", "0"}, {"D+", "0"}, {"E+", "1"}, {"F+", "0"}, {"A", "1"},
        {"B", "0"},  {"C", "0"},  {"D", "0"},  {"E", "1"},  {"F", "0"},  {"Y1+", "0"}, {"Y1", "0"},
        {"Y2+", "0"}, {"Y2", "0"}, {"Z1+", "1"}, {"Z1", "1"}, {"Z2+", "0"}, {"Z2", "0"}}},
      {section::jobs,
       {{"name",
         "0 添加封面图|1 添加单字幕|2 添加双字幕|3 添加单音轨(无字幕适用)|4 添加单音轨(需内嵌字幕)|"
         "5 添加双音轨(无字幕适用)|6 添加双音轨(需内嵌字幕)"}}},
      {section::schemes,
       {{"0", "AB"}, {"1", "AE"}, {"2", "AEF"}, {"3", "AC"}, {"4", "ACE"}, {"5", "ACD"}, {"6", "ACDEF"}}},
      {section::commands,
       {{"0", "ffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}"},
        {"1",
         "ffmpeg -i {v} -i {s1} -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
         "-metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" {o}"},
        {"2",
         "ffmpeg -i {v} -i {s1} -i {s2} -map 0:v -map 0:a -map 1 -map 2  -c:v copy -c:a copy -c:s mov_text "
         "-metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" -metadata:s:s:1 language={sl2} "
         "-metadata:s:s:1 title=\"{st2}\" {o}"},
        {"3",
         "ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -metadata:s:a:0 language={al1} "
         "-metadata:s:a:0 title=\"{at1}\" -c:v copy -c:a copy {o}"},
        {"4",
         "ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -map 0:s -metadata:s:a:0 language={al1} "
         "-metadata:s:a:0 title=\"{at1}\" -metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" "
         "-metadata:s:s:1 language={sl2} -metadata:s:s:1 title=\"{st2}\" -c:v copy -c:a copy -c:s copy "
         "-disposition:a:0 default {o}"},
        {"5",
         "ffmpeg -y -i {v} -i {a1} -i {a2} -map 0:v -map 1:a -map 2:a -metadata:s:a:0 language={al1} "
         "-metadata:s:a:0 title=\"{at1}\" -metadata:s:a:1 language={al2} -metadata:s:a:1 title=\"{at2}\" "
         "-c:v copy -c:a copy -disposition:a:0 default {o}"},
        {"6",
         "ffmpeg -y -i {v} -i {a1} -i {a2} -map 0:v -map 1:a -map 2:a -map 0:s -metadata:s:a:0 language={al1} "
         "-metadata:s:a:0 title=\"{at1}\" -metadata:s:a:1 language={al2} -metadata:s:a:1 title=\"{at2}\" "
         "-metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" -metadata:s:s:1 language={sl2} "
         "-metadata:s:s:1 title=\"{st2}\" -c:v copy -c:a copy -c:s copy -disposition:a:0 default {o}"}}},
      {section::commandNotes,
       {{"1", "只适用于SRT字幕，必须UTF-8格式"},
        {"2", "只适用于SRT字幕，必须UTF-8格式"},
        {"3", "只适合无字幕，内嵌字幕会被洗掉"},
        {"4", "无字幕不可用，字幕需重新选择语言和标题(无需添加字幕文件)"},
        {"5", "只适合无字幕，内嵌字幕会被洗掉"},
        {"6", "无字幕不可用，字幕需重新选择语言和标题(无需添加字幕文件)"}}},
      {section::configuration,
       {{option::topMost, "0"}, {option::autoClose, "1"}, {option::hints, "0"}, {option::updateReminder, "1"}}},
  };
  std::string text;
  for (const auto& s : sections) {
    text += "[";
    text += s.name;
    // Lines end in CR LF throughout, as the header promises.
    text += "]\r\n";
    for (const auto& e : s.entries) {
      text += e.key;
      text += "=";
      text += e.value;
      text += "\r\n";
    }
    // A blank line follows every section, the last included, so the text ends with "\r\n\r\n".
    text += "\r\n";
  }
  return text;
}

}  // namespace core
