#include "cli/output_place.h"

#include <filesystem>
#include <optional>

#include "platform/encoding.h"
#include "platform/file_claim.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"

namespace cli {

namespace {

constexpr std::string_view kRecordExtension = ".muxbrisk";

// The record's text: which job, which command, and the output's size, in
// GBK as the program holds them.
std::string recordText(std::string_view jobName, std::string_view command, uintmax_t size) {
  return "muxbrisk-cli output\njob=" + std::string(jobName) + "\ncommand=" + std::string(command) +
         "\nsize=" + std::to_string(size) + "\n";
}

// The record as it is written: UTF-8, as a person reads it on any system.
std::string recordFile(std::string_view jobName, std::string_view command, uintmax_t size) {
  return platform::gbkToUtf8(recordText(jobName, command, size));
}

std::optional<uintmax_t> sizeOf(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(platform::fsPath(path), error);
  if (error) return std::nullopt;
  return size;
}

}  // namespace

std::vector<std::string> removeLeftovers(const std::string& folder) {
  std::vector<std::string> removed;
  std::error_code error;
  for (std::filesystem::directory_iterator it(platform::fsPath(folder.empty() ? "." : folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = platform::gbkPath(it->path().filename());
    if (!media::isPartialName(name)) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    if (platform::deleteUnclaimed(platform::gbkPath(it->path()))) removed.push_back(name);
  }
  return removed;
}

std::string recordPathFor(const std::string& output) {
  const size_t separator = output.find_last_of(platform::kPathSeparator);
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  // Room too for the name replaceFileAtomically writes the record under
  // first (".tmp-PID-N").
  return output.substr(0, nameStart) + media::fitName(output.substr(nameStart), kRecordExtension.size() + 32) +
         std::string(kRecordExtension);
}

MadeBy madeBy(const std::string& output, std::string_view jobName, std::string_view command) {
  const auto record = platform::readFile(recordPathFor(output));
  const auto size = sizeOf(output);
  if (!record || !size) return MadeBy::other;
  // Records written in GBK before they were UTF-8 count too.
  return *record == recordFile(jobName, command, *size) || *record == recordText(jobName, command, *size)
             ? MadeBy::thisJob
             : MadeBy::other;
}

bool placeOutput(const std::string& partial, const std::string& output, bool overwrite, std::string_view jobName,
                 std::string_view command, std::string& error) {
  std::string reason;
  if (!platform::moveFile(partial, output, overwrite, reason)) {
    platform::deleteFile(partial);
    error = "cannot give the finished file the output's name '" + platform::gbkToUtf8(output) + "': " + reason;
    return false;
  }
  const auto size = sizeOf(output);
  if (!size || !platform::replaceFileAtomically(recordPathFor(output), recordFile(jobName, command, *size))) {
    error = "made '" + platform::gbkToUtf8(output) + "' but cannot write its record '" +
            platform::gbkToUtf8(recordPathFor(output)) + "'";
    return false;
  }
  return true;
}

}  // namespace cli
