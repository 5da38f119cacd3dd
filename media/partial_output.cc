#include "media/partial_output.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "platform/files.h"
#include "platform/path.h"

namespace media {

namespace {

constexpr std::string_view kPartMarker = ".muxbrisk-part-";

}  // namespace

std::string partialNameFor(const std::string& output) {
  const size_t separator = output.find_last_of(platform::kPathSeparator);
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  size_t dot = output.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = output.size();
  static std::mutex lock;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard<std::mutex> hold(lock);
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
  return output.substr(0, dot) + std::string(kPartMarker) + tag + output.substr(dot);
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
