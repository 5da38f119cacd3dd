/*
 * Compares the streams a plan meant to write with those ffprobe reports in the output, position by
 * position, and lays the comparison out as a text table. verifyOutput makes one VerifyRow per
 * position up to the longer of the two lists, then one per unmatched track option. allMatch folds
 * the rows' flags, and verifyTable aligns columns by display width. Planned language and title are
 * GBK and are converted to UTF-8 before they are shown or compared, while probed values come from
 * flat keys such as "tags.language".
 */
#include "media/verify.h"

#include <algorithm>

#include "platform/encoding.h"

namespace media {

namespace {

// A missing key yields an empty string, so an absent tag counts the same as an empty one.
std::string field(const std::map<std::string, std::string>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

// Display width of UTF-8 text: CJK and full-width characters take two cells.
size_t width(std::string_view s) {
  size_t w = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The sequence length is judged from the lead byte alone, and sequences of three or four bytes
    // count as two cells: "a你" gives 1 + 2 = 3.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w += n >= 3 ? 2 : 1;
    i += n;
  }
  return w;
}

// Text already as wide as `to` or wider gets no spaces.
std::string pad(const std::string& s, size_t to) { return s + std::string(to > width(s) ? to - width(s) : 0, ' '); }

}  // namespace

std::vector<VerifyRow> verifyOutput(const media::Plan& plan, const media::Probe& output, media::Container container) {
  std::vector<media::PlannedStream> intended = plan.streams;
  // The stable partition moves cover pictures to the end and keeps every other stream in its
  // order, as MP4 output holds them.
  if (container == media::Container::mp4)
    std::stable_partition(intended.begin(), intended.end(), [](const media::PlannedStream& s) { return !s.attachedPic; });
  std::vector<VerifyRow> rows;
  // An extra planned stream gets "(missing)" and an extra output stream gets "(none)"; both rows
  // fail, because ok starts false without both sides.
  const size_t n = std::max(intended.size(), output.streams.size());
  for (size_t i = 0; i < n; ++i) {
    VerifyRow row;
    const media::PlannedStream* want = i < intended.size() ? &intended[i] : nullptr;
    const auto* got = i < output.streams.size() ? &output.streams[i] : nullptr;
    bool ok = want && got;
    if (want) {
      row.intended = probedType(*want) + " " + (want->codec.empty() ? "?" : want->codec);
      if (!want->language.empty() && want->language != "und") row.intended += " " + platform::gbkToUtf8(want->language);
      if (!want->title.empty()) row.intended += " \"" + platform::gbkToUtf8(want->title) + "\"";
      if (want->isDefault == 1) row.intended += " default";
      if (want->attachedPic) row.intended += " cover";
      if (!want->mimetype.empty()) row.intended += " " + want->mimetype;
    }
    if (got) {
      const std::string type = field(*got, "codec_type"), codec = field(*got, "codec_name");
      const std::string language = field(*got, "tags.language"), title = field(*got, "tags.title");
      const bool isDefault = field(*got, "disposition.default") == "1";
      const bool cover = field(*got, "disposition.attached_pic") == "1";
      const std::string mimetype = field(*got, "tags.mimetype");
      row.actual = type + " " + codec;
      if (!language.empty() && language != "und") row.actual += " " + language;
      if (!title.empty()) row.actual += " \"" + title + "\"";
      if (isDefault) row.actual += " default";
      if (cover) row.actual += " cover";
      if (!mimetype.empty()) row.actual += " " + mimetype;
      if (want) {
        ok = ok && type == probedType(*want);
        if (!want->mimetype.empty()) ok = ok && mimetype == want->mimetype;
        if (!want->codec.empty()) ok = ok && codec == want->codec;
        // "und" (undetermined) is what no language tag means; containers
        // that store no tag for it read back without one.
        const auto tag = [](const std::string& l) { return l == "und" ? std::string() : l; };
        if (!want->language.empty()) ok = ok && tag(language) == tag(platform::gbkToUtf8(want->language));
        // ffprobe does not read MP4 track titles back.
        if (!want->title.empty() && container != media::Container::mp4) ok = ok && title == platform::gbkToUtf8(want->title);
        // A negative isDefault sets no expectation.
        if (want->isDefault >= 0) ok = ok && isDefault == (want->isDefault == 1);
        // The cover is also checked when the output shows one, so a cover the plan never asked for
        // fails the row.
        if (want->dispositionSet || cover) ok = ok && cover == want->attachedPic;
      }
    }
    if (!want) row.intended = "(none)";
    if (!got) row.actual = "(missing)";
    row.matches = ok;
    rows.push_back(row);
  }
  for (const Plan::Unmatched& u : plan.unmatched)
    rows.push_back({.intended = u.type + " (" + u.option + ")", .actual = "(missing)", .matches = false});
  return rows;
}

bool allMatch(const std::vector<VerifyRow>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const VerifyRow& r) { return r.matches; });
}

std::string verifyTable(const std::vector<VerifyRow>& rows) {
  // The head words set the minimum width of each column.
  size_t w1 = width("intended"), w2 = width("actual");
  for (const auto& r : rows) {
    w1 = std::max(w1, width(r.intended));
    w2 = std::max(w2, width(r.actual));
  }
  std::string text = pad("#", 3) + "  " + pad("intended", w1) + "  " + pad("actual", w2) + "\n";
  for (size_t i = 0; i < rows.size(); ++i)
    text += pad(std::to_string(i), 3) + "  " + pad(rows[i].intended, w1) + "  " + pad(rows[i].actual, w2) + "  " +
            (rows[i].matches ? "ok" : "DIFFERS") + "\n";
  return text;
}

}  // namespace media
