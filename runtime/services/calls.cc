#include "runtime/services/calls.h"

#include <cstring>
#include <vector>

#include "ui/ui.h"
#include "runtime/services/commands.h"
#include "runtime/services/records.h"

namespace rt::svc {

namespace {

using services::textArg;

const Api& api() {
  static const Api a;
  return a;
}

ValueRecord call(cmd::Command* command, std::initializer_list<ValueRecord> args) { return api().core(command, args); }

// Takes a text result: copies it and releases the runtime's block.
std::string takeText(const ValueRecord& v) {
  std::string s = textOf(v.asPointer());
  api().table().Free(v.asPointer());
  return s;
}

ValueRecord intArg(int32_t v) { return ValueRecord::ofInt(v); }
ValueRecord boolArg(bool v) { return ValueRecord::ofBool(v); }
ValueRecord windowArg(Id window) { return services::refArg(static_cast<uint32_t>(Kind::Window), {window, 0}); }
ValueRecord unitArg(Ref r) { return services::refArg(static_cast<uint32_t>(Kind::Window), r); }
constexpr ValueRecord kAbsent{};

}  // namespace

std::string readConfigItem(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue) {
  std::string f(file), s(section), k(key), d(defaultValue);
  return takeText(call(cmd::readConfigItem, {textArg(f), textArg(s), textArg(k), textArg(d)}));
}

bool writeConfigItem(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value) {
  std::string f(file), s(section), k(key), v(value);
  return call(cmd::writeConfigItem, {textArg(f), textArg(s), textArg(k), textArg(v)}).low != 0;
}

void beginConfigBatch(std::string_view file) {
  std::string f(file);
  call(cmd::beginConfigBatch, {textArg(f)});
}

bool endConfigBatch(std::string_view file) {
  std::string f(file);
  return call(cmd::endConfigBatch, {textArg(f)}).low != 0;
}

std::string runDirectory() { return takeText(call(cmd::runDirectory, {})); }
std::string exeFileName() { return takeText(call(cmd::exeFileName, {})); }
std::string currentDirectory() { return takeText(call(cmd::currentDirectory, {})); }

bool fileExists(std::string_view path) {
  std::string p(path);
  return call(cmd::fileExists, {textArg(p)}).low != 0;
}

bool writeFile(std::string_view path, std::initializer_list<std::string_view> pieces) {
  std::string p(path);
  std::vector<ValueRecord> args{textArg(p)};
  std::vector<void*> blocks;
  for (auto piece : pieces) {
    blocks.push_back(newByteSet(piece));
    args.push_back(ValueRecord::ofPointer(blocks.back(), type::ByteSet));
  }
  ValueRecord result = api().table().CallCoreCommand(cmd::writeFile, static_cast<int32_t>(args.size()), args.data());
  for (void* b : blocks) api().table().Free(b);
  return result.low != 0;
}

bool runProgram(std::string_view commandLine, bool wait, std::optional<int32_t> showMode) {
  std::string c(commandLine);
  return call(cmd::runProgram, {textArg(c), boolArg(wait), showMode ? intArg(*showMode) : kAbsent}).low != 0;
}

int32_t messageBox(std::string_view text, int32_t flags, std::optional<std::string_view> caption) {
  std::string t(text), c(caption.value_or(""));
  return call(cmd::messageBox, {textArg(t), intArg(flags), caption ? textArg(c) : kAbsent}).asInt();
}

std::string specialFolder(int32_t kind) { return takeText(call(cmd::specialFolder, {intArg(kind)})); }

int32_t textLength(std::string_view text) {
  std::string t(text);
  return call(cmd::textLength, {textArg(t)}).asInt();
}

std::string textLeft(std::string_view text, int32_t count) {
  std::string t(text);
  return takeText(call(cmd::textLeft, {textArg(t), intArg(count)}));
}

std::string textRight(std::string_view text, int32_t count) {
  std::string t(text);
  return takeText(call(cmd::textRight, {textArg(t), intArg(count)}));
}

int32_t findText(std::string_view text, std::string_view sought, std::optional<int32_t> start) {
  std::string t(text), s(sought);
  return call(cmd::findText, {textArg(t), textArg(s), start ? intArg(*start) : kAbsent, boolArg(false)}).asInt();
}

int32_t findTextReverse(std::string_view text, std::string_view sought, std::optional<int32_t> start) {
  std::string t(text), s(sought);
  return call(cmd::findTextReverse, {textArg(t), textArg(s), start ? intArg(*start) : kAbsent, boolArg(false)})
      .asInt();
}

std::string replaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
  std::string t(text), o(oldText), n(newText);
  return takeText(
      call(cmd::replaceSubtext, {textArg(t), textArg(o), textArg(n), intArg(1), kAbsent, boolArg(true)}));
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
  std::string t(text), s(separator);
  ValueRecord v = call(cmd::splitText, {textArg(t), textArg(s)});
  auto* block = static_cast<char*>(v.asPointer());
  int32_t header[2];
  std::memcpy(header, block, 8);
  std::vector<std::string> pieces;
  for (int32_t i = 0; i < header[1]; ++i) {
    char* piece;
    std::memcpy(&piece, block + 8 + i * sizeof(char*), sizeof piece);
    pieces.push_back(textOf(piece));
    api().table().Free(piece);
  }
  api().table().Free(block);
  return pieces;
}

double toNumber(std::string_view text) {
  std::string t(text);
  return call(cmd::toNumber, {textArg(t)}).asDouble();
}

int32_t toInteger(std::string_view text) {
  std::string t(text);
  return call(cmd::toInteger, {textArg(t)}).asInt();
}

void setRandomSeed() { call(cmd::setRandomSeed, {}); }

int32_t randomNumber(int32_t minimum, int32_t maximum) {
  return call(cmd::randomNumber, {intArg(minimum), intArg(maximum)}).asInt();
}

int32_t windowHandle(Ref r) { return call(cmd::windowHandle, {unitArg(r)}).asInt(); }

bool loadWindow(Id window, std::optional<Id> parent, bool modal) {
  return call(cmd::loadWindow, {windowArg(window), parent ? windowArg(*parent) : kAbsent, boolArg(modal)}).low != 0;
}

void destroyUnit(Id window) { call(cmd::destroyUnit, {windowArg(window)}); }

bool openDialog(Ref commonDialog) { return call(cmd::openDialog, {unitArg(commonDialog)}).low != 0; }

int32_t comboAddItem(Ref combo, std::string_view text) {
  std::string t(text);
  return call(cmd::comboAddItem, {unitArg(combo), textArg(t)}).asInt();
}

void comboClear(Ref combo) { call(cmd::comboClear, {unitArg(combo)}); }

void postToUiThread(std::function<void()> work) { platform::uiBackend().post(std::move(work)); }

}  // namespace rt::svc
