#include "cli/output_place.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>

#include "platform/encoding.h"
#include "platform/file_claim.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"

namespace cli {

namespace {

constexpr std::string_view kPartMarker = ".muxbrisk-part-";
constexpr std::string_view kRecordExtension = ".muxbrisk";
constexpr size_t kNameLimit = 255;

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

// File systems take names of at most 255 bytes (UTF-8, on Linux) or 255
// UTF-16 units (Windows; never more than the UTF-8 bytes): `name` (GBK), cut
// between whole characters so that `added` more bytes fit beside it.
std::string fitName(const std::string& name, size_t added) {
  const std::string utf8 = platform::gbkToUtf8(name);
  if (utf8.size() + added <= kNameLimit) return name;
  size_t keep = kNameLimit > added ? kNameLimit - added : 0;
  while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) --keep;
  return platform::utf8ToGbk(utf8.substr(0, keep));
}

}  // namespace

std::string partialNameFor(const std::string& output) {
  const size_t separator = output.find_last_of(platform::kPathSeparator);
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  size_t dot = output.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = output.size();
  static std::mutex lock;
  static std::mt19937 random{std::random_device{}()};
  char tag[9];
  {
    std::lock_guard<std::mutex> hold(lock);
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
  }
  const std::string added = std::string(kPartMarker) + tag;
  const size_t extension = platform::gbkToUtf8(std::string_view(output).substr(dot)).size();
  return output.substr(0, nameStart) + fitName(output.substr(nameStart, dot - nameStart), added.size() + extension) +
         added + output.substr(dot);
}

bool isPartialName(std::string_view name) { return name.find(kPartMarker) != std::string_view::npos; }

std::vector<std::string> removeLeftovers(const std::string& folder) {
  std::vector<std::string> removed;
  std::error_code error;
  for (std::filesystem::directory_iterator it(platform::fsPath(folder.empty() ? "." : folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = platform::gbkPath(it->path().filename());
    if (!isPartialName(name)) continue;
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
  return output.substr(0, nameStart) + fitName(output.substr(nameStart), kRecordExtension.size() + 32) +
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
