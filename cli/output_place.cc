#include "cli/output_place.h"

#include <filesystem>
#include <optional>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"

namespace cli {

namespace {

constexpr std::string_view kRecordExtension = ".muxbrisk";

// The record's text: which job, which command, and the output's size.
std::string recordText(std::string_view jobName, std::string_view command, uintmax_t size) {
  return "muxbrisk-cli output\njob=" + std::string(jobName) + "\ncommand=" + std::string(command) +
         "\nsize=" + std::to_string(size) + "\n";
}

std::optional<uintmax_t> sizeOf(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(platform::fsPath(path), error);
  if (error) return std::nullopt;
  return size;
}

}  // namespace

std::string recordPathFor(const std::string& output) { return output + std::string(kRecordExtension); }

MadeBy madeBy(const std::string& output, std::string_view jobName, std::string_view command) {
  const auto record = platform::readFile(recordPathFor(output));
  const auto size = sizeOf(output);
  if (!record || !size) return MadeBy::other;
  return *record == recordText(jobName, command, *size) ? MadeBy::thisJob : MadeBy::other;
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
  if (!size || !platform::replaceFileAtomically(recordPathFor(output), recordText(jobName, command, *size))) {
    error = "made '" + platform::gbkToUtf8(output) + "' but cannot write its record '" +
            platform::gbkToUtf8(recordPathFor(output)) + "'";
    return false;
  }
  return true;
}

}  // namespace cli
