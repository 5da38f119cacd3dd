/*
 * Wraps the runtime's core commands as typed C++ functions. Each function copies its string_view
 * arguments into local std::strings that stay alive until the call returns, builds ValueRecord
 * arguments, and runs the command through api().core. The result record is then converted: its low
 * word compared against zero for a bool, asInt or asDouble for numbers, or takeText for text. An
 * optional argument that is not given becomes kAbsent, so the arguments after it keep their
 * positions.
 */
#include "runtime/services/calls.h"

#include <cstring>
#include <vector>

#include "ui/ui.h"
#include "runtime/services/commands.h"
#include "runtime/services/records.h"

namespace rt::services::calls {

namespace {

using services::textArg;

// A function-local static: built once, on first use, and shared by every wrapper in this file.
const Api& api() {
  static const Api a;
  return a;
}

ValueRecord call(commands::Command* command, std::initializer_list<ValueRecord> args) {
  return api().core(command, args);
}

// Takes a text result: copies it and releases the runtime's block.
std::string takeText(const ValueRecord& v) {
  // The text is copied before the block is freed; in the other order the copy would read released
  // memory.
  std::string s = textOf(v.asPointer());
  api().table().Free(v.asPointer());
  return s;
}

ValueRecord intArg(int32_t v) { return ValueRecord::ofInt(v); }
ValueRecord boolArg(bool v) { return ValueRecord::ofBool(v); }
ValueRecord windowArg(Id window) { return services::refArg(static_cast<uint32_t>(Kind::Window), {window, 0}); }
ValueRecord unitArg(Ref r) { return services::refArg(static_cast<uint32_t>(Kind::Window), r); }
// A default-constructed record standing in for an omitted optional argument. For example, findText
// without `start` still passes four records, with this one third.
constexpr ValueRecord kAbsent{};

}  // namespace

std::string readConfigItem(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue) {
  std::string f(file), s(section), k(key), d(defaultValue);
  return takeText(call(commands::readConfigItem, {textArg(f), textArg(s), textArg(k), textArg(d)}));
}

bool writeConfigItem(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value) {
  std::string f(file), s(section), k(key), v(value);
  return call(commands::writeConfigItem, {textArg(f), textArg(s), textArg(k), textArg(v)}).low != 0;
}

void beginConfigBatch(std::string_view file) {
  std::string f(file);
  call(commands::beginConfigBatch, {textArg(f)});
}

bool endConfigBatch(std::string_view file) {
  std::string f(file);
  return call(commands::endConfigBatch, {textArg(f)}).low != 0;
}

std::string runDirectory() { return takeText(call(commands::runDirectory, {})); }
std::string exeFileName() { return takeText(call(commands::exeFileName, {})); }
std::string currentDirectory() { return takeText(call(commands::currentDirectory, {})); }

bool fileExists(std::string_view path) {
  std::string p(path);
  return call(commands::fileExists, {textArg(p)}).low != 0;
}

bool writeFile(std::string_view path, std::initializer_list<std::string_view> pieces) {
  std::string p(path);
  // The argument count depends on how many pieces there are, so the table is called directly with
  // a count and an array instead of through `call`. A path and two pieces give three records.
  std::vector<ValueRecord> args{textArg(p)};
  std::vector<void*> blocks;
  for (auto piece : pieces) {
    // Each piece is copied into its own byte-set block; these blocks belong to this function until
    // the loop below frees them.
    blocks.push_back(newByteSet(piece));
    args.push_back(ValueRecord::ofPointer(blocks.back(), type::ByteSet));
  }
  ValueRecord result =
      api().table().CallCoreCommand(commands::writeFile, static_cast<int32_t>(args.size()), args.data());
  // The blocks are freed only after the command returns, because the argument records point into
  // them during the call.
  for (void* b : blocks) api().table().Free(b);
  return result.low != 0;
}

bool runProgram(std::string_view commandLine, bool wait, std::optional<int32_t> showMode) {
  std::string c(commandLine);
  return call(commands::runProgram, {textArg(c), boolArg(wait), showMode ? intArg(*showMode) : kAbsent}).low != 0;
}

int32_t messageBox(std::string_view text, int32_t flags, std::optional<std::string_view> caption) {
  // With no caption, `c` is built but unused: kAbsent is passed in its place.
  std::string t(text), c(caption.value_or(""));
  return call(commands::messageBox, {textArg(t), intArg(flags), caption ? textArg(c) : kAbsent}).asInt();
}

std::string specialFolder(int32_t kind) { return takeText(call(commands::specialFolder, {intArg(kind)})); }

int32_t textLength(std::string_view text) {
  std::string t(text);
  return call(commands::textLength, {textArg(t)}).asInt();
}

std::string textLeft(std::string_view text, int32_t count) {
  std::string t(text);
  return takeText(call(commands::textLeft, {textArg(t), intArg(count)}));
}

std::string textRight(std::string_view text, int32_t count) {
  std::string t(text);
  return takeText(call(commands::textRight, {textArg(t), intArg(count)}));
}

int32_t findText(std::string_view text, std::string_view sought, std::optional<int32_t> start) {
  std::string t(text), s(sought);
  return call(commands::findText, {textArg(t), textArg(s), start ? intArg(*start) : kAbsent, boolArg(false)}).asInt();
}

int32_t findTextReverse(std::string_view text, std::string_view sought, std::optional<int32_t> start) {
  std::string t(text), s(sought);
  return call(commands::findTextReverse, {textArg(t), textArg(s), start ? intArg(*start) : kAbsent, boolArg(false)})
      .asInt();
}

std::string replaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
  std::string t(text), o(oldText), n(newText);
  return takeText(
      call(commands::replaceSubtext, {textArg(t), textArg(o), textArg(n), intArg(1), kAbsent, boolArg(true)}));
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
  std::string t(text), s(separator);
  ValueRecord v = call(commands::splitText, {textArg(t), textArg(s)});
  // The result block starts with two int32 values, the second being the piece count; after them,
  // from byte 8, come that many text pointers. With three pieces and 8-byte pointers, the pointers
  // sit at bytes 8, 16 and 24.
  auto* block = static_cast<char*>(v.asPointer());
  int32_t header[2];
  std::memcpy(header, block, 8);
  std::vector<std::string> pieces;
  for (int32_t i = 0; i < header[1]; ++i) {
    char* piece;
    std::memcpy(&piece, block + 8 + i * sizeof(char*), sizeof piece);
    pieces.push_back(textOf(piece));
    // Each piece is a block of its own, so it is freed right after its copy is taken; the outer
    // block is freed last, after every pointer has been read from it.
    api().table().Free(piece);
  }
  api().table().Free(block);
  return pieces;
}

double toNumber(std::string_view text) {
  std::string t(text);
  return call(commands::toNumber, {textArg(t)}).asDouble();
}

int32_t toInteger(std::string_view text) {
  std::string t(text);
  return call(commands::toInteger, {textArg(t)}).asInt();
}

void setRandomSeed() { call(commands::setRandomSeed, {}); }

int32_t randomNumber(int32_t minimum, int32_t maximum) {
  return call(commands::randomNumber, {intArg(minimum), intArg(maximum)}).asInt();
}

int32_t windowHandle(Ref r) { return call(commands::windowHandle, {unitArg(r)}).asInt(); }

bool loadWindow(Id window, std::optional<Id> parent, bool modal) {
  return call(commands::loadWindow,
              {windowArg(window), parent ? windowArg(*parent) : kAbsent, boolArg(modal)}).low != 0;
}

void destroyUnit(Id window) { call(commands::destroyUnit, {windowArg(window)}); }

bool openDialog(Ref commonDialog) { return call(commands::openDialog, {unitArg(commonDialog)}).low != 0; }

int32_t comboAddItem(Ref combo, std::string_view text) {
  std::string t(text);
  return call(commands::comboAddItem, {unitArg(combo), textArg(t)}).asInt();
}

void comboClear(Ref combo) { call(commands::comboClear, {unitArg(combo)}); }

// Queues the work on the UI backend and returns without waiting for it to run.
void postToUiThread(std::function<void()> work) { ui::uiBackend().post(std::move(work)); }

}  // namespace rt::services::calls
