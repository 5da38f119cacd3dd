/*
 * Names the temporary file a run writes into and judges the finished file before it takes the
 * output's name. partialNameFor keeps the folder and extension, inserts kPartMarker plus a random
 * tag, and trims the stem with fitName. isPartialName spots the marker. verifyPartial probes the
 * file and deletes it unless its streams match the plan.
 */
#include "media/partial_output.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "media/findings.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"

namespace media {

namespace {

constexpr std::string_view kPartMarker = ".muxbrisk-part-";

}  // namespace

std::string fitName(const std::string& name, size_t added) {
  const std::string utf8 = platform::gbkToUtf8(name);
  if (utf8.size() + added <= kNameLimit) return name;
  size_t keep = kNameLimit > added ? kNameLimit - added : 0;
  while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) --keep;
  return platform::utf8ToGbk(utf8.substr(0, keep));
}

std::string partialNameFor(const std::string& output) {
  const size_t separator = output.find_last_of(platform::kPathSeparator);
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  size_t dot = output.rfind('.');
  // A dot at or before the name start belongs to a folder or begins the name, so the extension is
  // empty. For example, "DIR/.cfg" gets the tag appended after ".cfg".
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

Verified verifyPartial(const std::string& partial, const Plan& plan, Container container, Prober& prober) {
  Verified v;
  if (!platform::fileExists(partial)) return v;
  const Probe found = prober.probe(partial);
  if (!found.readable) {
    v.result = Verified::Result::unreadable;
    v.detail = found.error;
  } else if (plan.streams.empty() && plan.unmatched.empty()) {
    v.result = found.streams.empty() ? Verified::Result::differs : Verified::Result::matches;
  } else {
    v.rows = verifyOutput(plan, found, container);
    v.result = allMatch(v.rows) ? Verified::Result::matches : Verified::Result::differs;
  }
  if (v.result != Verified::Result::matches) platform::deleteFile(partial);
  return v;
}

}  // namespace media
