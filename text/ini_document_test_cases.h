#pragma once
// INI cases and what the profile functions make of them, as seen under Wine
// (code page 936): the values read, and the files written. ini_document_test.cc runs them through IniDocument;
// ini_profile_win32_test.cc runs them through the system's own functions too.
#include <optional>
#include <string_view>

namespace text::ini_cases {

using std::nullopt;

// A hand-edited file with every oddity the reading rules meet.
constexpr std::string_view kMessy =
    "; top\r\n"
    "[sec]\r\n"
    "k1=v1\r\n"
    "  k2  =  v2  \r\n"
    "k3\r\n"
    ";k4=c\r\n"
    "k5=\"q\"\r\n"
    "k6='q'\r\n"
    "k7=\"q'\r\n"
    "k8=\" q \"\r\n"
    "k9=\"\"\r\n"
    "k10=\"\r\n"
    "k11=a\"b\"\r\n"
    "k12= \"a\" \r\n"
    "k13=a=b\r\n"
    "k1=dup\r\n"
    "t1\t=\ta\t\r\n"
    "t2=\x0B" "b\x0C\r\n"
    "t3=\x01" "c\x1F\r\n"
    "t4=\xA1\xA1" "d\xA1\xA1\r\n"
    "\x01t5=e\r\n"
    "=noname\r\n"
    "\r\n"
    "[ sec2 ]\r\n"
    "x=1\r\n"
    "[sec]\r\n"
    "k14=second\r\n"
    "[SEC3] tail\r\n"
    "y = 2\r\n"
    "[sec4\r\n"
    "z=3\r\n"
    "[a]b]\r\n"
    "w=4\r\n"
    "[\xB0\xA1\x81]\r\n"  // 0x815D: "]" as a trail byte, no heading
    "u=5\r\n"
    "[\x81\x5D]\r\n"      // the heading of a one-character name
    "\x81\x61=lower\r\n"
    "K\xB0\xA1=mixed\r\n"
    "lf=1\nlone=2\rlast=nonl";

// Reads from kMessy.
struct IniReadCase {
  std::string_view section, key;
  std::optional<std::string_view> defaultValue;
  std::string_view expected;
};

inline const IniReadCase kIniReadCases[] = {
    {"sec", "k1", "D", "v1"},                   // the first of two equal keys
    {"SEC", "K1", "D", "v1"},                   // ASCII letters without case
    {" sec ", " k1\t", "D", "v1"},              // the names' white space does not count
    {"sec", "k2", "D", "v2"},
    {"sec", "k3", "D", "D"},                    // a key without "=" gives the default
    {"sec", "k3", nullopt, ""},
    {"sec", ";k4", "D", "c"},                   // ";" starts no comment
    {"sec", "k4", "D", "D"},
    {"sec", "k5", "D", "q"},
    {"sec", "k6", "D", "q"},
    {"sec", "k7", "D", "\"q'"},                 // unequal quotes stay
    {"sec", "k8", "D", " q "},
    {"sec", "k9", "D", ""},
    {"sec", "k10", "D", "\""},
    {"sec", "k11", "D", "a\"b\""},
    {"sec", "k12", "D", "a"},
    {"sec", "k13", "D", "a=b"},
    {"sec", "k14", "D", "D"},                   // only the first "sec" counts
    {"sec", "t1", "D", "a"},
    {"sec", "t2", "D", "b"},                    // VT and FF are white space
    {"sec", "t3", "D", "\x01" "c\x1F"},         // other control bytes are not
    {"sec", "t4", "D", "\xA1\xA1" "d\xA1\xA1"},  // nor is the ideographic space
    {"sec", "t5", "D", "D"},
    {"sec", "\x01t5", "D", "e"},
    {"sec", "", "D", "noname"},
    {"sec2", "x", "D", "1"},
    {"sec3", "y", "D", "2"},
    {"sec3", "z", "D", "3"},                    // "[sec4" is an ordinary line
    {"sec4", "z", "D", "D"},
    {"a]b", "w", "D", "4"},                     // the name runs to the last "]"
    {"a", "w", "D", "D"},
    {"a]b", "u", "D", "5"},
    {"\xB0\xA1\x81", "u", "D", "D"},
    {"\x81\x5D", "\x81\x61", "D", "lower"},
    {"\x81\x5D", "\x81\x41", "D", "D"},         // a trail byte never folds
    {"\x81\x5D", "k\xB0\xA1", "D", "mixed"},
    {"\x81\x5D", "lf", "D", "1"},
    {"\x81\x5D", "lone", "D", "2"},
    {"\x81\x5D", "last", "D", "nonl"},
    {"", "; top", "D", "D"},                    // the part before the first heading
    {"nosec", "k1", "D", "D"},
    {"sec", "missing", "  D  ", "  D"},         // a default loses trailing blanks...
    {"sec", "missing", "   ", " "},             // ...but not its first byte
    {"sec", "missing", "D\t", "D\t"},
    {"sec", "missing", "\"D\"", "D"},           // and one pair of quotes
    {"sec", "missing", "'D'", "D"},
    {"sec", "missing", " \"D\" ", " \"D\""},
    {"sec", "missing", "\"", "\""},
    {"sec", "missing", "\"\"", ""},
};

enum IniWriteKind { Set, RemoveKey, RemoveSection };

// One write to a file holding `before`; `after` is the file then, nullopt
// when the write leaves the file untouched. The bytes are this program's own
// (a write changes only its line, as Windows does; Wine rewrites the whole
// file): the profile functions are held only to the values and results.
struct IniWriteCase {
  std::string_view name;
  std::string_view before;
  IniWriteKind kind;
  std::string_view section, key, value;
  std::optional<std::string_view> after;
  // False where Wine's rewrite of the whole file changes what it means (it
  // drops a "[]" heading, so that heading's keys join the section above).
  bool wineReadsTheSame = true;
};

inline const IniWriteCase kIniWriteCases[] = {
    {"new file", "", Set, "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"new key after the section's last key", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", Set, "a", "z", "3",
     "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
    {"new lines end as the file's lines", "[a]\nx=1\n\n[b]\ny=2\n", Set, "a", "z", "3",
     "[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
    {"new section at the end of the file", "[a]\r\nx=1\r\n\r\n", Set, "b", "k", "v",
     "[a]\r\nx=1\r\n\r\n[b]\r\nk=v\r\n"},
    {"a last line without line end gets one", "[a]\r\n[b]", Set, "b", "k", "v", "[a]\r\n[b]\r\nk=v\r\n"},
    {"a value on a last line without line end", "[s]\r\nk=1", Set, "s", "k", "2", "[s]\r\nk=2"},
    {"existing names keep their spelling", "[Sec]\r\nKey=1\r\n", Set, "SEC", "KEY", "2",
     "[Sec]\r\nKey=2\r\n"},
    {"the same value changes nothing", "[s]\n  k = v \n\n", Set, "s", "k", "v", nullopt},
    {"a value differing in case is new", "[s]\r\nk=v\r\n", Set, "s", "k", "V", "[s]\r\nk=V\r\n"},
    {"quotes are part of the stored value", "[s]\r\nk=\"v\"\r\n", Set, "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"leading white space of a value goes", "", Set, "s", "k", " \tv  ", "[s]\r\nk=v  \r\n"},
    {"new names lose leading white space only", "", Set, " s ", "\x0Bk ", "v", "[s ]\r\nk =v\r\n"},
    {"a key without value gets one", "[s]\r\n k3 \r\nx=1\r\n", Set, "s", "k3", "", "[s]\r\n k3=\r\nx=1\r\n"},
    {"a name with = is written as it is", "[s]\r\n", Set, "s", "k=x", "y", "[s]\r\nk=x=y\r\n"},
    {"the unnamed section gets no heading", "[s]\r\nk=1\r\n", Set, "", "top", "1",
     "top=1\r\n[s]\r\nk=1\r\n"},
    {"GBK names and values", "", Set, "\xB5\xB1\xC7\xB0", "\x81\x5B", "\x81\x5D",
     "[\xB5\xB1\xC7\xB0]\r\n\x81\x5B=\x81\x5D\r\n"},
    {"every other byte stays: comments, blank lines, spacing",
     "; c\r\n\r\n[ s ]  x\r\n  a  =  1  \r\nflag\r\n\r\n[s]\r\nb=2\r\n[t\r\nlast=x", Set, "s", "a", "9",
     "; c\r\n\r\n[ s ]  x\r\n  a  =  9\r\nflag\r\n\r\n[s]\r\nb=2\r\n[t\r\nlast=x"},
    {"a [] heading keeps its keys apart", "[a]\r\nx=1\r\n[]\r\ny=2\r\n", Set, "a", "z", "3",
     "[a]\r\nx=1\r\nz=3\r\n[]\r\ny=2\r\n", false},
    {"delete the first of two keys", "[s]\r\nk=1\r\nk=2\r\n", RemoveKey, "s", "k", "",
     "[s]\r\nk=2\r\n"},
    {"a deleted key takes only its line", "[s]\r\n  a = 1 \r\n\r\nb=2\r\n", RemoveKey, "s", "a", "",
     "[s]\r\n\r\nb=2\r\n"},
    {"a section keeps its heading when empty", "[s]\r\nk=1\r\n", RemoveKey, "s", "K", "", "[s]\r\n"},
    {"delete a missing key", "[s]\n k = 1 \n", RemoveKey, "s", "x", "", nullopt},
    {"delete in a missing section", "[s]\n", RemoveKey, "t", "x", "", nullopt},
    {"delete a section", "[s]\r\nk=1\r\n[t]\r\nx=2\r\n[s]\r\nk=3\r\n", RemoveSection, "S", "", "",
     "[t]\r\nx=2\r\n[s]\r\nk=3\r\n"},
    {"a deleted section takes its lines up to the next heading",
     "[a]\r\nx=1\r\n\r\n[b]\r\n;c\r\ny=2\r\n\r\n[c]\r\n", RemoveSection, "b", "", "",
     "[a]\r\nx=1\r\n\r\n[c]\r\n"},
    {"delete the last section", "[s]\r\nk=1\r\n", RemoveSection, "s", "", "", ""},
    {"delete a missing section", "[s]\n", RemoveSection, "t", "", "", nullopt},
    {"delete the unnamed section", "a=1\r\n\r\n[s]\r\n", RemoveSection, "", "", "", "[s]\r\n"},
    {"an unnamed part of blank lines is no section to delete", "\r\n[s]\r\n", RemoveSection, "", "", "",
     nullopt},
};

}  // namespace text::ini_cases
