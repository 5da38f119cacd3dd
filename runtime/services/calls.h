#pragma once
// The typed face of the runtime services for application code: each call
// marshals its arguments into value records and goes through the core
// command interface, and releases the texts the runtime hands back. The
// calls carry the names of the services they reach (rt::services), so they
// sit in a namespace of their own inside it.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frame/app_interface.h"
#include "vocabulary/ids.h"

namespace rt::services::calls {

std::string readConfigItem(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue = {});
bool writeConfigItem(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value);
// The writes to `file` between these two go to disk in one atomic replace at
// the end; false from the end when they could not be stored.
void beginConfigBatch(std::string_view file);
bool endConfigBatch(std::string_view file);
std::string runDirectory();
std::string exeFileName();
std::string currentDirectory();
bool fileExists(std::string_view path);
bool writeFile(std::string_view path, std::initializer_list<std::string_view> pieces);
bool runProgram(std::string_view commandLine, bool wait = false, std::optional<int32_t> showMode = std::nullopt);
// Returns 0 OK, 1 Cancel, 2 Abort, 3 Retry, 4 Ignore, 5 Yes, 6 No.
int32_t messageBox(std::string_view text, int32_t flags, std::optional<std::string_view> caption = std::nullopt);
std::string specialFolder(int32_t kind);

int32_t textLength(std::string_view text);
std::string textLeft(std::string_view text, int32_t count);
std::string textRight(std::string_view text, int32_t count);
int32_t findText(std::string_view text, std::string_view sought, std::optional<int32_t> start = std::nullopt);
int32_t findTextReverse(std::string_view text, std::string_view sought,
                        std::optional<int32_t> start = std::nullopt);
// Byte-exact: every match from the start, case-sensitive.
std::string replaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
std::vector<std::string> splitText(std::string_view text, std::string_view separator);
double toNumber(std::string_view text);
int32_t toInteger(std::string_view text);
void setRandomSeed();
int32_t randomNumber(int32_t minimum, int32_t maximum);

int32_t windowHandle(Ref r);
bool loadWindow(Id window, std::optional<Id> parent = std::nullopt, bool modal = false);
void destroyUnit(Id window);
bool openDialog(Ref commonDialog);
int32_t comboAddItem(Ref combo, std::string_view text);
void comboClear(Ref combo);

// Hands work from another thread (a download's callbacks) to the
// user-interface thread, which runs it from its message loop; never on the
// caller's thread. Work posted after the program's loop has ended never runs.
void postToUiThread(std::function<void()> work);

}  // namespace rt::services::calls
