// Our INI implementation side by side with the system's profile functions
// (GetPrivateProfileStringA, WritePrivateProfileStringA) on the same files,
// under code page 936. Both must give the same values and the same results.
// The bytes of a written file are not compared: the system (Wine) rewrites
// the whole file in a normal form, while ours changes only the line a write
// concerns, as Windows does; our bytes are held against the table of cases.
//
// Left out on purpose: bytes that are not valid GBK (the system converts a
// file to UTF-16 and back, so it does not keep them; we do), characters
// outside GBK in UTF-8 or UTF-16 files (the system's code page 936 turns them
// into "?"; we keep them with GB18030's four-byte forms), relative file
// names (the system puts them in the Windows directory) and an empty file
// name (the system then writes win.ini; we refuse).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "text/ini_document_test_cases.h"

namespace platform {
namespace {

using namespace text::ini_cases;
using text::IniDocument;
using OptText = std::optional<std::string_view>;
using namespace std::string_view_literals;

std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string printableFile(const std::optional<std::string>& bytes) {
  return bytes ? "\"" + printable(*bytes) + "\"" : "(no file)";
}

const char* orNull(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

std::optional<std::string> copy(OptText s) {
  return s ? std::optional<std::string>(*s) : std::nullopt;
}

// The profile function as it is, with a buffer no value here fills.
std::string systemValue(const std::string& file, std::string_view section, std::string_view key,
                        OptText defaultValue) {
  std::vector<char> buffer(1 << 16, '\0');
  GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(), orNull(copy(defaultValue)),
                           buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  return buffer.data();
}

// readConfigItem's steps around the profile function: names without their
// leading bytes 1 to 32, empty names read as empty, no default when it is
// empty, a 10240-byte buffer.
std::string_view skipControlBytes(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) >= 1 && static_cast<unsigned char>(s.front()) <= 32)
    s.remove_prefix(1);
  return s;
}

std::string systemReadConfigItem(std::string_view file, std::string_view section, std::string_view key,
                                 std::string_view defaultValue) {
  file = skipControlBytes(file);
  section = skipControlBytes(section);
  key = skipControlBytes(key);
  if (file.empty() || section.empty() || key.empty()) return {};
  std::vector<char> buffer(10240, '\0');
  GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                           defaultValue.empty() ? nullptr : std::string(defaultValue).c_str(), buffer.data(),
                           static_cast<DWORD>(buffer.size()), std::string(file).c_str());
  return buffer.data();
}

bool systemWrite(const std::string& file, std::string_view section, OptText key, OptText value) {
  return WritePrivateProfileStringA(std::string(section).c_str(), orNull(copy(key)), orNull(copy(value)),
                                    file.c_str()) != FALSE;
}

// Everything the system's reader sees in a file: each section it names, with
// the key lines it gives for that section. Two files that agree here hold
// the same values for every key.
std::string systemView(const std::string& file) {
  std::vector<char> names(1 << 16, '\0');
  const DWORD length = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file.c_str());
  std::string view;
  for (size_t at = 0; at < length && names[at] != '\0';) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    std::vector<char> keys(1 << 16, '\0');
    const DWORD got =
        GetPrivateProfileSectionA(name.c_str(), keys.data(), static_cast<DWORD>(keys.size()), file.c_str());
    view += "[" + printable(name) + "] " + printable(std::string_view(keys.data(), got)) + "\n";
  }
  return view;
}

class ProfileFunctionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(GetACP(), 936u) << "the Wine prefix must use code page 936 (made under LANG=zh_CN.UTF-8)";
  }
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = platform::wideToGbk(temp) + "muxbrisk-profile-" + std::to_string(GetCurrentProcessId()) + "-" +
           test->name();
    ASSERT_TRUE(CreateDirectoryW(platform::gbkToWide(dir_).c_str(), nullptr));
  }
  void TearDown() override {
    for (const auto& f : created_) DeleteFileW(platform::gbkToWide(f).c_str());
    RemoveDirectoryW(platform::gbkToWide(dir_).c_str());
  }

  // A pair of fresh files, ours and the system's, holding `content` (none
  // when nullopt). Every case gets new names, so the system's cache of
  // profile files never answers from an older file.
  std::pair<std::string, std::string> files(std::optional<std::string_view> content) {
    ++count_;
    const std::string ours = dir_ + "\\" + std::to_string(count_) + "-ours.ini";
    const std::string system = dir_ + "\\" + std::to_string(count_) + "-\xCF\xB5\xCD\xB3.ini";  // 系统
    created_.push_back(ours);
    created_.push_back(system);
    if (content) {
      const std::string_view pieces[] = {*content};
      EXPECT_TRUE(platform::writeFile(ours, pieces));
      EXPECT_TRUE(platform::writeFile(system, pieces));
    }
    return {ours, system};
  }

  std::string dir_;
  std::vector<std::string> created_;
  int count_ = 0;
};

TEST_F(ProfileFunctionsTest, ReadsAgree) {
  const auto [ours, system] = files(kMessy);
  const IniDocument doc = IniDocument::parse(*platform::readFile(ours));
  for (const auto& c : kIniReadCases) {
    SCOPED_TRACE(testing::Message() << "[" << printable(c.section) << "] " << printable(c.key));
    const std::string theirs = systemValue(system, c.section, c.key, c.defaultValue);
    EXPECT_EQ(printable(theirs), printable(c.expected));
    EXPECT_EQ(printable(doc.value(c.section, c.key, c.defaultValue)), printable(theirs));
  }
}

TEST_F(ProfileFunctionsTest, WritesAgree) {
  for (const auto& c : kIniWriteCases) {
    SCOPED_TRACE(c.name);
    const auto [ours, system] = files(c.before);
    const OptText key = c.kind == RemoveSection ? std::nullopt : OptText(c.key);
    const OptText value = c.kind == Set ? OptText(c.value) : std::nullopt;
    EXPECT_TRUE(systemWrite(system, c.section, key, value));
    EXPECT_TRUE(writeConfigItem(ours, c.section, key, value));
    EXPECT_EQ(printableFile(platform::readFile(ours)), printableFile(std::string(c.after.value_or(c.before))));
    if (c.wineReadsTheSame) {
      EXPECT_EQ(systemView(ours), systemView(system));
    }
  }
}

// Steps on one file: a read (`value` is the default) or a write.
struct Step {
  bool write;
  std::string_view section;
  OptText key, value;
};

struct Sequence {
  std::string_view name;
  std::optional<std::string_view> initial;  // nullopt: no file at first
  std::vector<Step> steps;
};

TEST_F(ProfileFunctionsTest, SequencesAgree) {
  const std::string longAscii(12000, 'a');
  std::string longChinese;
  for (int i = 0; i < 6000; ++i) longChinese += "\xB0\xA1";
  const std::string straddling = std::string(10238, 'b') + "\xB0\xA1" "cc";
  const std::string longValues =
      "[s]\r\na=" + longAscii + "\r\nc=" + longChinese + "\r\nd=" + straddling + "\r\n";
  // 当前选择, 当前状态, 配置, 项目
  const std::string_view now = "\xB5\xB1\xC7\xB0\xD1\xA1\xD4\xF1", state = "\xB5\xB1\xC7\xB0\xD7\xB4\xCC\xAC",
                         config = "\xC5\xE4\xD6\xC3", jobs = "\xCF\xEE\xC4\xBF";
  const std::string dataIni = "[" + std::string(now) + "]\r\nnow=1\r\n\r\n[" + std::string(state) +
                              "]\r\nA+=1\r\nB+=0\r\nA=1\r\n\r\n[" + std::string(jobs) +
                              "]\r\nname=0 \xCC\xED\xBC\xD3|1 \xB5\xA5\r\n\r\n[" + std::string(config) +
                              "]\r\ntop=0\r\nend=1\r\n\r\n";
  const Sequence sequences[] = {
      {"no file: reads give defaults, deletes create nothing, a write creates it",
       std::nullopt,
       {{false, "s", "k", "D"},
        {true, "s", "k", std::nullopt},
        {true, "s", std::nullopt, std::nullopt},
        {true, "s", "k", "v"},
        {true, "t", "k2", "v2"},
        {false, "S", "K", "D"}}},
      {"the configuration file as the program uses it",
       dataIni,
       {{false, config, "top", std::nullopt},
        {true, config, "top", "1"},
        {true, now, "now", "3"},
        {true, state, "B+", "1"},
        {true, state, "Y1", "0"},
        {false, jobs, "name", std::nullopt},
        {false, state, "b+", std::nullopt}}},
      {"trailing blanks of a written value are read back trimmed",
       "",
       {{true, "s", "a", "  lead and trail  "},
        {false, "s", "a", std::nullopt},
        {true, "s", "b", "x"},
        {false, "s", "a", std::nullopt}}},
      {"long values", longValues,
       {{false, "s", "a", std::nullopt},
        {false, "s", "c", std::nullopt},
        {false, "s", "d", std::nullopt},
        {false, "s", "missing", longAscii}}},
      {"names with leading control bytes",
       "[s]\r\nk=v\r\n\x01k=w\r\n",
       {{false, "\x01 s", "\x1F\tk", "D"},
        {false, " ", "k", "D"},
        {false, "s", "\x01", "D"}}},
      {"LF and lone CR lines, no final line end",
       "[a]\nx=1\ry=2\r\n[b]\nz=3",
       {{false, "a", "y", std::nullopt}, {true, "b", "z", "4"}, {false, "b", "z", std::nullopt}}},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF[\xE9\x85\x8D\xE7\xBD\xAE]\r\ntop=\xE4\xB8\xAD\r\n\r\n",
       {{false, config, "top", std::nullopt},
        {true, config, "end", "\xD6\xD0"},
        {true, "s", "k", "v"},
        {false, config, "end", std::nullopt}}},
      {"UTF-16 with a byte-order mark, either order",
       "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x2D\x4E\r\0\n\0"sv,
       {{false, "s", "k", std::nullopt}, {true, "s", "k2", "\xD6\xD0"}, {false, "s", "k2", std::nullopt}}},
      {"UTF-16 big-endian",
       "\xFE\xFF\0[\0s\0]\0\r\0\n\0k\0=\x4E\x2D\0\r\0\n"sv,
       {{false, "s", "k", std::nullopt}, {true, "s", "k", "x"}, {true, "t", "k", "\xD6\xD0"}}},
      {"sections and keys that are written and deleted in turn",
       "[a]\r\nx=1\r\n[b]\r\ny=2\r\n",
       {{true, "a", "x", std::nullopt},
        {true, "a", "x", "again"},
        {true, "b", std::nullopt, std::nullopt},
        {true, "b", "y", "3"},
        {true, "A", std::nullopt, std::nullopt},
        {true, "b", std::nullopt, std::nullopt}}},
  };
  for (const auto& s : sequences) {
    SCOPED_TRACE(s.name);
    const auto [ours, system] = files(s.initial);
    int index = 0;
    for (const auto& step : s.steps) {
      SCOPED_TRACE(testing::Message() << "step " << ++index);
      if (step.write) {
        EXPECT_EQ(writeConfigItem(ours, step.section, step.key, step.value),
                  systemWrite(system, step.section, step.key, step.value));
        EXPECT_EQ(systemView(ours), systemView(system));
      } else {
        const std::string_view def = step.value.value_or("");
        EXPECT_EQ(printable(readConfigItem(ours, step.section, *step.key, def)),
                  printable(systemReadConfigItem(system, step.section, *step.key, def)));
      }
    }
  }
}

}  // namespace
}  // namespace platform
