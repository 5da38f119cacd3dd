// The window tables, one row per component in template order.
#include "app/layouts/layout_tables.h"

namespace rt::layout_tables {
namespace {

using K = Kind;
using F = Font;

// clang-format off
constexpr Unit kMainUnits[] = {
    {"updateReminderCheck", K::CheckBox, 0x16010a53, "更新提醒", kSettingsGroup, {585, 18, 110, 30}, "VT", "更新提醒", F::Px14, "onUpdateReminderClicked"},
    {"helpCloseButton", K::Button, 0x16010a24, "帮助确定", kHelpPage, {650, 500, 80, 32}, "VT", "我已了解", F::None, "onHelpClose"},
    {"helpButton", K::PicBtn, 0x16010a1f, "帮助按钮", kSettingsGroup, {720, 28, 40, 40}, "VT", nullptr, F::None, "onHelpToggle"},
    {"videoVarLabel", K::Label, 0x1601095e, "视频来源提示", kMainPage, {325, 22, 56, 22}, "-", "{v}", F::Verdana16Bold, nullptr},
    {"outputVarLabel", K::Label, 0x16010a10, "视频输出提示", kMainPage, {290, 22, 56, 22}, "-", "{o}", F::Verdana16Bold, nullptr},
    {"varHintCheck", K::CheckBox, 0x16010984, "变量提示", kSettingsGroup, {190, 33, 80, 30}, "VT", "变量提示", F::Px14, "onVarHintClicked"},
    {"progressInWindowCheck", K::CheckBox, 0x16010b10, "本窗口显示进度", kSettingsGroup, {300, 33, 150, 30}, "VT", "在本窗口显示进度", F::Px14, "onProgressInWindowClicked"},
    {"subtitle1LangVarLabel", K::Label, 0x1601096e, "字幕1语言选项提示", kTracksGroup, {485, 23, 56, 22}, "-", "{sl1}", F::Verdana16Bold, nullptr},
    {"audio1LangVarLabel", K::Label, 0x1601096d, "音轨1语言选项提示", kTracksGroup, {140, 23, 56, 22}, "-", "{al1}", F::Verdana16Bold, nullptr},
    {"subtitle2TitleVarLabel", K::Label, 0x1601096c, "字幕2标题提示", kTracksGroup, {680, 60, 56, 22}, "-", "{st2}", F::Verdana16Bold, nullptr},
    {"subtitle1TitleVarLabel", K::Label, 0x1601096b, "字幕1标题提示", kTracksGroup, {680, 23, 56, 22}, "-", "{st1}", F::Verdana16Bold, nullptr},
    {"subtitle2LangVarLabel", K::Label, 0x1601096a, "字幕2语言选项提示", kTracksGroup, {485, 60, 56, 22}, "-", "{sl2}", F::Verdana16Bold, nullptr},
    {"audio2TitleVarLabel", K::Label, 0x16010968, "音轨2标题提示", kTracksGroup, {335, 60, 56, 22}, "-", "{at2}", F::Verdana16Bold, nullptr},
    {"audio2LangVarLabel", K::Label, 0x16010967, "音轨2语言选项提示", kTracksGroup, {140, 60, 56, 22}, "-", "{al2}", F::Verdana16Bold, nullptr},
    {"audio1TitleVarLabel", K::Label, 0x16010966, "音轨1标题提示", kTracksGroup, {335, 23, 56, 22}, "-", "{at1}", F::Verdana16Bold, nullptr},
    {"subtitle2VarLabel", K::Label, 0x16010963, "字幕2提示", kMainPage, {720, 102, 56, 22}, "-", "{s2}", F::Verdana16Bold, nullptr},
    {"subtitle1VarLabel", K::Label, 0x16010962, "字幕1提示", kMainPage, {325, 102, 56, 22}, "-", "{s1}", F::Verdana16Bold, nullptr},
    {"audio2VarLabel", K::Label, 0x16010961, "音轨2提示", kMainPage, {720, 62, 56, 22}, "-", "{a2}", F::Verdana16Bold, nullptr},
    {"audio1VarLabel", K::Label, 0x16010960, "音轨1提示", kMainPage, {325, 62, 56, 22}, "-", "{a1}", F::Verdana16Bold, nullptr},
    {"coverVarLabel", K::Label, 0x1601095f, "封面数据提示", kMainPage, {720, 22, 56, 22}, "-", "{c}", F::Verdana16Bold, nullptr},
    {"autoCloseCheck", K::CheckBox, 0x1601092c, "查错模式", kSettingsGroup, {45, 33, 110, 30}, "VT", "自动关闭窗口", F::Px14, "onAutoCloseClicked"},
    {"settingsToggleButton", K::PicBtn, 0x16010921, "设置开关", kMainPage, {22, 527, 60, 30}, "VT", nullptr, F::None, "onSettingsToggle"},
    {"topMostCheck", K::CheckBox, 0x16010912, "置顶选项", kSettingsGroup, {585, 48, 100, 30}, "VT", "总是在前面", F::Px14, "onTopMostClicked"},
    {"audio1LangLabel", K::Label, 0x16010902, "音轨1语言标签", kTracksGroup, {87, 18, 45, 26}, "V", "音轨1", F::Px14, nullptr},
    {"audio1LangCombo", K::ComboBox, 0x16010903, "音轨语言1选项", kTracksGroup, {137, 21, 80, 22}, "VT", nullptr, F::Px19, "onAudio1LangSelected"},
    {"audio1TitleLabel", K::Label, 0x16010904, "音轨1标题标签", kTracksGroup, {222, 18, 32, 26}, "V", "语言", F::Px14, nullptr},
    {"audio1TitleEdit", K::EditBox, 0x16010905, "音轨1标题框", kTracksGroup, {259, 21, 140, 26}, "VT", "\"英语\"", F::Px14, nullptr},
    {"subtitle1LangLabel", K::Label, 0x16010906, "字幕1语言标签", kTracksGroup, {432, 18, 45, 26}, "V", "字幕1", F::Px14, nullptr},
    {"subtitle1LangCombo", K::ComboBox, 0x16010907, "字幕语言1选项", kTracksGroup, {482, 21, 80, 22}, "VT", nullptr, F::Px19, "onSubtitle1LangSelected"},
    {"subtitle1TitleLabel", K::Label, 0x16010908, "字幕1标题标签", kTracksGroup, {567, 18, 32, 26}, "V", "语言", F::Px14, nullptr},
    {"subtitle1TitleEdit", K::EditBox, 0x16010909, "字幕1标题框", kTracksGroup, {604, 21, 140, 26}, "VT", "\"英语\"", F::Px14, nullptr},
    {"audio2LangLabel", K::Label, 0x1601090a, "音轨2语言标签", kTracksGroup, {87, 55, 45, 26}, "V", "音轨2", F::Px14, nullptr},
    {"audio2LangCombo", K::ComboBox, 0x1601090b, "音轨语言2选项", kTracksGroup, {137, 58, 80, 26}, "VT", nullptr, F::Px19, "onAudio2LangSelected"},
    {"audio2TitleLabel", K::Label, 0x1601090c, "音轨2标题标签", kTracksGroup, {222, 55, 32, 26}, "V", "语言", F::Px14, nullptr},
    {"audio2TitleEdit", K::EditBox, 0x1601090d, "音轨2标题框", kTracksGroup, {259, 58, 140, 26}, "VT", "\"国语\"", F::Px14, nullptr},
    {"subtitle2LangLabel", K::Label, 0x1601090e, "字幕2语言标签", kTracksGroup, {432, 55, 45, 26}, "V", "字幕2", F::Px14, nullptr},
    {"subtitle2LangCombo", K::ComboBox, 0x1601090f, "字幕语言2选项", kTracksGroup, {482, 58, 80, 26}, "VT", nullptr, F::Px19, "onSubtitle2LangSelected"},
    {"subtitle2TitleLabel", K::Label, 0x16010910, "字幕2标题标签", kTracksGroup, {567, 55, 32, 26}, "V", "语言", F::Px14, nullptr},
    {"subtitle2TitleEdit", K::EditBox, 0x16010911, "字幕2标题框", kTracksGroup, {604, 58, 140, 26}, "VT", "\"国语\"", F::Px14, nullptr},
    {"settingsGroup", K::GroupBox, 0x16010901, "配置设置", kMainPage, {8, 288, 782, 96}, "V", nullptr, F::None, nullptr},
    {"subtitle1Drop", K::DropTarget, 0x160108b9, "字幕1对象", kMainPage, {16, 288, 20, 20}, "-", nullptr, F::None, "onDropSubtitle1"},
    {"subtitle2Drop", K::DropTarget, 0x160108ba, "字幕2对象", kMainPage, {40, 288, 20, 20}, "-", nullptr, F::None, "onDropSubtitle2"},
    {"subtitle2DirEdit", K::EditBox, 0x1601008f, "字幕2框_", kMainPage, {469, 248, 50, 28}, "-T", nullptr, F::None, nullptr},
    {"subtitle1DirEdit", K::EditBox, 0x1601008d, "字幕1框_", kMainPage, {408, 248, 50, 28}, "-T", nullptr, F::None, nullptr},
    {"fileDialog", K::CommonDlg, 0x16010064, "通用对话框1", kMainPage, {80, 240, 40, 32}, "-", nullptr, F::None, nullptr},
    {"templateView", K::EditBox, 0x1601003e, "代码展示标签", kMainPage, {9, 392, 780, 120}, "VT", nullptr, F::Px21, nullptr},
    {"subtitle1PickButton", K::Button, 0x16010034, "字幕1按钮", kMainPage, {20, 100, 65, 26}, "VT", "字幕1", F::Px14, "onPickSubtitle1"},
    {"subtitle1PathEdit", K::EditBox, 0x16010035, "字幕1编辑框", kMainPage, {92, 100, 300, 26}, "VT", nullptr, F::None, nullptr},
    {"subtitle2PickButton", K::Button, 0x16010036, "字幕2按钮", kMainPage, {415, 100, 65, 26}, "VT", "字幕2", F::Px14, "onPickSubtitle2"},
    {"subtitle2PathEdit", K::EditBox, 0x16010037, "字幕2编辑框", kMainPage, {487, 100, 300, 26}, "VT", nullptr, F::None, nullptr},
    {"audio1Drop", K::DropTarget, 0x16010017, "音轨1对象", kMainPage, {16, 264, 20, 20}, "-", nullptr, F::None, "onDropAudio1"},
    {"audio2Drop", K::DropTarget, 0x16010018, "音轨2对象", kMainPage, {40, 264, 20, 20}, "-", nullptr, F::None, "onDropAudio2"},
    {"coverDrop", K::DropTarget, 0x16010019, "封面对象", kMainPage, {40, 240, 20, 20}, "-", nullptr, F::None, "onDropCover"},
    {"videoDrop", K::DropTarget, 0x1601001a, "视频对象", kMainPage, {16, 240, 20, 20}, "-", nullptr, F::None, "onDropVideo"},
    {"runButton", K::Button, 0x1601001b, "代码运行", kMainPage, {680, 525, 80, 30}, "VT", "运行", F::Px19, "onRun"},
    {"coverDirEdit", K::EditBox, 0x16010024, "封面框_", kMainPage, {704, 248, 50, 28}, "-T", nullptr, F::None, nullptr},
    {"audio2DirEdit", K::EditBox, 0x16010025, "音轨2框_", kMainPage, {648, 248, 50, 28}, "-T", nullptr, F::None, nullptr},
    {"videoDirEdit", K::EditBox, 0x16010026, "视频框_", kMainPage, {528, 248, 50, 28}, "-T", nullptr, F::None, nullptr},
    {"audio1DirEdit", K::EditBox, 0x16010027, "音轨1框_", kMainPage, {587, 248, 50, 28}, "-T", nullptr, F::None, nullptr},
    {"audio1PickButton", K::Button, 0x16010029, "音轨1按钮", kMainPage, {20, 60, 65, 26}, "VT", "音轨1", F::Px14, "onPickAudio1"},
    {"coverPickButton", K::Button, 0x1601002a, "封面数据按钮", kMainPage, {415, 20, 65, 26}, "VT", "封面", F::Px14, "onPickCover"},
    {"coverPathEdit", K::EditBox, 0x1601002b, "封面数据编辑框", kMainPage, {487, 20, 300, 26}, "VT", nullptr, F::None, nullptr},
    {"audio2PathEdit", K::EditBox, 0x1601002c, "音轨2编辑框", kMainPage, {487, 60, 300, 26}, "VT", nullptr, F::None, nullptr},
    {"audio2PickButton", K::Button, 0x1601002d, "音轨2按钮", kMainPage, {415, 60, 65, 26}, "VT", "音轨2", F::Px14, "onPickAudio2"},
    {"audio1PathEdit", K::EditBox, 0x1601002e, "音轨1编辑框", kMainPage, {92, 60, 300, 26}, "VT", nullptr, F::None, nullptr},
    {"videoPickButton", K::Button, 0x1601002f, "视频来源按钮", kMainPage, {20, 20, 65, 26}, "VT", "视频", F::Px14, "onPickVideo"},
    {"videoPathEdit", K::EditBox, 0x16010030, "视频来源编辑框", kMainPage, {92, 20, 300, 26}, "VT", nullptr, F::None, nullptr},
    {"generateButton", K::Button, 0x16010031, "代码生成", kMainPage, {430, 525, 60, 30}, "VT", "生成", F::Px19, "onGenerate"},
    {"jobCombo", K::ComboBox, 0x16010032, "代码选择", kMainPage, {107, 527, 300, 29}, "VT", nullptr, F::Px21, "onJobSelected"},
    {"commandEdit", K::EditBox, 0x16010033, "代码输出框", kMainPage, {9, 230, 780, 150}, "VT", nullptr, F::Px21, nullptr},
    {"tracksGroup", K::GroupBox, 0x16010900, "音轨字幕", kMainPage, {8, 128, 782, 96}, "V", nullptr, F::None, nullptr},
    {"helpTextEdit", K::EditBox, 0x16010a1b, "帮助文本", kHelpPage, {-8, 40, 491, 250}, "VT", kHelpTextMarker, F::Px21, nullptr},
    {"mainPage", K::GroupBox, 0x16010016, "FF代码", 0, {2, -3, 798, 570}, "V", nullptr, F::None, nullptr},
    {"helpPage", K::GroupBox, 0x16010a1a, "帮助信息", 0, {48, 40, 400, 192}, "V", nullptr, F::None, nullptr},
    {"currentVersionEdit", K::EditBox, 0x16010a52, "当前版本号", 0, {24, 16, 32, 32}, "-T", "1.0", F::None, nullptr},
};

// All of the update reminder's rows have 0 as their parent, unlike the main window's rows, which
// sit in kMainPage, kHelpPage, kSettingsGroup or kTracksGroup. Its two buttons name onUpdateYes
// and onUpdateNo, and versionLabel starts with an empty text.
constexpr Unit kReminderUnits[] = {
    {"downloadNowLabel", K::Label, 0x16010a51, "标签3", 0, {70, 50, 120, 40}, "V", "是否现在下载？", F::Px14, nullptr},
    {"versionLabel", K::Label, 0x16010a4d, "标签2", 0, {170, 20, 50, 40}, "V", "", F::None, nullptr},
    {"noButton", K::Button, 0x16010a37, "否定按钮", 0, {160, 100, 48, 32}, "VT", "否", F::None, "onUpdateNo"},
    {"newVersionLabel", K::Label, 0x16010a38, "标签1", 0, {50, 20, 120, 40}, "V", "检测到新的版本：", F::Px14, nullptr},
    {"yesButton", K::Button, 0x16010a39, "确定按钮", 0, {48, 100, 48, 32}, "VT", "是", F::None, "onUpdateYes"},
};

// The download window's rows are a timer naming onProgressTick, a progress bar, four labels with
// no initial text and a button naming onUpdateButton. Its window row names neither a created
// handler nor a close handler.
constexpr Unit kDownloadUnits[] = {
    {"progressTimer", K::Timer, 0x16010a72, "时钟1", 0, {0, 0, 40, 40}, "-", nullptr, F::None, "onProgressTick"},
    {"progressBar", K::ProcessBar, 0x16010a73, "进度条1", 0, {20, 20, 260, 24}, "V", nullptr, F::None, nullptr},
    {"sizeLabel", K::Label, 0x16010a74, "文件大小标签", 0, {160, 60, 100, 24}, "V", nullptr, F::None, nullptr},
    {"percentLabel", K::Label, 0x16010a75, "下载进度标签", 0, {160, 104, 100, 24}, "V", nullptr, F::None, nullptr},
    {"receivedLabel", K::Label, 0x16010a76, "已下载标签", 0, {30, 104, 100, 24}, "V", nullptr, F::None, nullptr},
    {"speedLabel", K::Label, 0x16010a77, "下载速度标签", 0, {30, 60, 100, 24}, "V", nullptr, F::None, nullptr},
    {"updateButton", K::Button, 0x16010a78, "更新按钮", 0, {90, 150, 120, 40}, "VT", "更新", F::None, "onUpdateButton"},
};

// The run progress window pairs a timer naming onRunProgressTick with a bar, two labels and a stop
// button naming onRunStop. Of its window's handlers, only the close one, onRunProgressClose, is
// named.
constexpr Unit kRunProgressUnits[] = {
    {"runTimer", K::Timer, 0x16010b02, "时钟1", 0, {0, 0, 40, 40}, "-", nullptr, F::None, "onRunProgressTick"},
    {"runOutputLabel", K::Label, 0x16010b03, "输出文件标签", 0, {20, 16, 320, 24}, "V", nullptr, F::None, nullptr},
    {"runProgressBar", K::ProcessBar, 0x16010b04, "进度条1", 0, {20, 48, 320, 24}, "V", nullptr, F::None, nullptr},
    {"runTimeLabel", K::Label, 0x16010b05, "时间标签", 0, {20, 84, 320, 24}, "V", nullptr, F::None, nullptr},
    {"runStopButton", K::Button, 0x16010b06, "停止按钮", 0, {130, 124, 100, 36}, "VT", "停止", F::None, "onRunStop"},
};
// clang-format on

constexpr Window kWindows[] = {
    {"mainWindow", 0x52010001, "Muxbrisk v1.0", 814, 602, 6, 1, "onMainWindowCreated", "onMainWindowClose", kMainUnits},
    {"updateReminderWindow", 0x52010a35, "更新", 260, 180, 2, 0, "onUpdateReminderCreated", nullptr,
     kReminderUnits},
    {"updateDownloadWindow", 0x52010a70, "更新下载器", 300, 241, 2, 0, nullptr, nullptr, kDownloadUnits},
    {"runProgressWindow", 0x52010b00, "运行进度", 360, 190, 2, 0, nullptr, "onRunProgressClose", kRunProgressUnits},
};

}  // namespace

// Returns a span over the four window rows, main window first; the array has static storage, so
// the span stays valid for the whole run. Handler names such as onPickVideo, onDropAudio1,
// onSubtitle2LangSelected and onJobSelected name functions of app/inputs.cc and app/jobs.cc as
// plain strings, so the compiler does not check them against those functions. helpTextEdit carries
// kHelpTextMarker in place of the help lines that help_text_test.cc reads back.
std::span<const Window> windows() { return kWindows; }

}  // namespace rt::layout_tables
