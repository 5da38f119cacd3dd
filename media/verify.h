#pragma once
// After a run: the streams the command meant against those ffprobe finds in
// the output, as a table.
#include <string>
#include <vector>

#include "media/ffmpeg_plan.h"
#include "media/probe.h"

namespace media {

struct VerifyRow {
  std::string intended, actual;  // "audio ac3 eng \"title\" default", UTF-8
  bool matches = false;
};

// Row by row, in the order the output holds its streams (MP4 puts a cover
// picture after the tracks), then a row for each stream that the command's
// track options name but no map brings (Plan::unmatched).
std::vector<VerifyRow> verifyOutput(const Plan& plan, const Probe& output, Container container);

bool allMatch(const std::vector<VerifyRow>& rows);

// The rows as a table with a head line.
std::string verifyTable(const std::vector<VerifyRow>& rows);

}  // namespace media
