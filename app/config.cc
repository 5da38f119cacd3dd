#include "app/config.h"

#include "app/app.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/ui.h"
#include "runtime/services/calls.h"

namespace app {

namespace {

constexpr std::string_view kConfigCaption = "data.ini";
constexpr int32_t kAnswerYes = 5;  // messageBox's code for the Yes button

struct Entry {
  std::string_view key, value;
};

struct Section {
  std::string_view name;
  std::initializer_list<Entry> entries;
};

}  // namespace

std::string configPathFor(const std::string& programDirectory) {
  constexpr std::string_view kFileName = "data.ini";
  if (platform::directoryIsWritable(programDirectory))
    return programDirectory + platform::kPathSeparator + std::string(kFileName);
  return platform::userConfigDirectory() + std::string(kFileName);
}

std::string configPath() {
  // The place depends only on the folder, and the probe of a folder costs a
  // file creation on Windows: remember the last answer.
  static std::string lastDirectory, lastPath;
  const std::string directory = rt::svc::runDirectory();
  if (lastPath.empty() || directory != lastDirectory) {
    lastPath = configPathFor(directory);
    lastDirectory = directory;
  }
  return lastPath;
}

std::string defaultConfig() {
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
      {section::configuration, {{"top", "0"}, {"end", "1"}, {"var", "0"}, {"update", "1"}}},
  };
  std::string text;
  for (const auto& s : sections) {
    text += "[";
    text += s.name;
    text += "]\r\n";
    for (const auto& e : s.entries) {
      text += e.key;
      text += "=";
      text += e.value;
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

std::string readConfig(std::string_view section, std::string_view key) {
  return rt::svc::readConfigItem(configPath(), section, key);
}

void writeConfig(std::string_view section, std::string_view key, std::string_view value) {
  if (!rt::svc::writeConfigItem(configPath(), section, key, value)) reportConfigWriteFailure();
}

ConfigWrites::ConfigWrites() : path_(configPath()) { rt::svc::beginConfigBatch(path_); }

ConfigWrites::~ConfigWrites() {
  if (!rt::svc::endConfigBatch(path_)) reportConfigWriteFailure();
}

void reportConfigWriteFailure() {
  auto& g = globals();
  if (g.configWriteFailureShown) return;
  g.configWriteFailureShown = true;
  rt::svc::messageBox("无法写入配置文件：\r\n" + configPath() + "\r\n本次运行中的选择将不会被保存。",
                      platform::mb::IconWarning, kConfigCaption);
}

void offerDefaultConfig() {
  const std::string path = configPath();
  const int32_t answer = rt::svc::messageBox(
      "配置文件中没有项目列表：\r\n" + path + "\r\n\r\n是否恢复默认配置？原文件将保留为 data.ini.bak。",
      platform::mb::YesNo | platform::mb::IconQuestion, kConfigCaption);
  if (answer != kAnswerYes) return;
  // The old file is copied aside before the defaults replace it, so that it
  // survives whatever fails.
  const std::optional<std::string> old = platform::readFile(path);
  if (!old || !platform::replaceFileAtomically(path + ".bak", *old) ||
      !platform::replaceFileAtomically(path, defaultConfig())) {
    reportConfigWriteFailure();
  }
}

bool optionSet(std::string_view key) { return readConfig(section::configuration, key) == "1"; }

}  // namespace app
