// The common dialog kind: invisible at run time, it holds the settings of
// the system's open and save dialogs.
//
// Its property data lists fifteen 32-bit values, then seven texts:
//   32-bit: [8] dialog type, [12] filter index, [15] to [27] the flag
//           options and the font and colour dialog settings;
//   texts:  [9] title, [10] file name, [11] filter, [13] initial directory,
//           [14] default extension, [28] and [29].
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;
using namespace dialog;

constexpr PropertySpec kProperties[] = {
    {DialogType, Pick, "DialogType", 0},
    {Title, Text, "Title"},
    {FileName, Text, "FileName"},
    {Filter, Text, "Filter"},
    {FilterIndex, Integer, "FilterIndex", 0},
    {InitialDir, Text, "InitialDir"},
    {DefaultExt, Text, "DefaultExt"},
    {CreatePrompt, Boolean, "CreatePrompt", 0},
    {FileMustExist, Boolean, "FileMustExist", 1},
    {OverwritePrompt, Boolean, "OverwritePrompt", 1},
    {PathMustExist, Boolean, "PathMustExist", 1},
    {NoChangeDir, Boolean, "NoChangeDir", 0},
    {20, Integer, "Stored20", 0},
    {21, Integer, "Stored21", 0},
    {22, Integer, "Stored22", 0},
    {23, Integer, "Stored23", 0},
    {24, Integer, "Stored24", 0},
    {25, Integer, "Stored25", 0},
    {26, Integer, "Stored26", 0},
    {27, Integer, "Stored27", 0},
    {28, Text, "Stored28"},
    {29, Text, "Stored29"},
};

constexpr DataField kFields[] = {
    {DialogType},      {FilterIndex},        {CreatePrompt},      {FileMustExist},
    {OverwritePrompt}, {PathMustExist},      {NoChangeDir},       {20},
    {21},              {22},                 {23},                {24},
    {25},              {26},                 {27},                {Title, Counted},
    {FileName, Counted}, {Filter, Counted},  {InitialDir, Counted}, {DefaultExt, Counted},
    {28, Counted},     {29, Counted},
};

}  // namespace

const KindDef& commonDlgKind() {
  static constexpr KindDef def{{Kind::CommonDlg, "CommonDlg", 30, 1, false, kProperties},
                               kFields};
  return def;
}

}  // namespace rt::kinds
