/*
 * Shared command-line plumbing for the subcommands. parseArgs turns the raw arguments into
 * operands and per-option value lists, driven by a table of Option entries. parseNumber reads
 * integers within bounds. printable escapes every byte that is not part of valid UTF-8 as "\xNN",
 * and out, err and isUtf8 all rely on it. usageError and failure print the standard error lines
 * and return the exit codes kBadUsage and kFailure.
 */
#include "cli/command.h"

#include <charconv>

#include "downlib/version.h"
#include "platform/console.h"

namespace cli {

std::string versionText() { return "Muxbrisk " + std::string(dl::kProductVersion) + "\n"; }

// Returns the last occurrence, so a repeated option overrides the earlier ones. A flag stores an
// empty string for each occurrence, so for a flag this returns "" rather than nullopt.
std::optional<std::string> ParsedArgs::value(std::string_view name) const {
  auto it = values.find(name);
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

namespace {

const Option* findLong(std::span<const Option> options, std::string_view name) {
  for (const Option& o : options)
    if (o.longName == name) return &o;
  return nullptr;
}

// Options with no short name ('\0') never match.
const Option* findShort(std::span<const Option> options, char name) {
  for (const Option& o : options)
    if (o.shortName != '\0' && o.shortName == name) return &o;
  return nullptr;
}

}  // namespace

// Options and operands may interleave in any order. Short and long spellings fill the same slot,
// keyed by the long name. Any error stops the parse and returns nullopt, with the reason in error.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    std::span<const Option> options, std::string& error) {
  ParsedArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Everything after "--" becomes an operand, even text that starts with '-'.
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      continue;
    }
    // A lone "-" counts as an operand.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    const Option* option = nullptr;
    std::optional<std::string> inlineValue;
    if (arg[1] == '-') {
      std::string_view name = std::string_view(arg).substr(2);
      // The name is split at the first '=', so "--fix=" gives an empty inline value.
      if (auto eq = name.find('='); eq != std::string_view::npos) {
        inlineValue = std::string(name.substr(eq + 1));
        name = name.substr(0, eq);
      }
      option = findLong(options, name);
    } else {
      option = findShort(options, arg[1]);
      // "-n3": the value attached to a short option that takes one.
      if (option && arg.size() > 2) {
        if (option->takesValue)
          inlineValue = arg.substr(2);
        else
          option = nullptr;
      }
    }
    if (!option) {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
    auto& slot = parsed.values[std::string(option->longName)];
    if (!option->takesValue) {
      if (inlineValue) {
        error = "option '--" + std::string(option->longName) + "' takes no value";
        return std::nullopt;
      }
      slot.emplace_back();
      continue;
    }
    if (inlineValue) {
      slot.push_back(*inlineValue);
    } else if (option->valueOptional) {
      slot.emplace_back();
    } else if (i + 1 < args.size()) {
      slot.push_back(args[++i]);
    } else {
      error = "option '" + arg + "' needs a value";
      return std::nullopt;
    }
  }
  return parsed;
}

// Rejects empty text, a leading '+', trailing characters and anything out of range. With min 0,
// "3x" fails on ptr != end, and "-1" fails on value < min.
std::optional<long long> parseNumber(std::string_view text, long long min, long long max) {
  long long value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Stray continuation bytes 80-BF, C0, C1 and F5-FF as lead bytes give n = 0, so they are
    // escaped.
    size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    char32_t code = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; n > 0 && k < n; ++k) {
      const unsigned char t = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
      // Past the end, the byte reads as 0, so a truncated sequence fails this test.
      if ((t & 0xC0) != 0x80) n = 0;
      else code = code << 6 | (t & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, code points above U+10FFFF and surrogates. E0 80 80 decodes to 0,
    // which is below 0x800, so it is escaped.
    if (n > 1 && (code < kMin[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) n = 0;
    // Only the lead byte is escaped, and the following bytes are judged afresh. For GBK "\xB5\xDA"
    // "1", B5 is a continuation byte and DA is followed by '1', so the result is "\xB5\xDA1".
    if (n == 0) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// Valid exactly when escaping changes nothing.
bool isUtf8(std::string_view text) { return printable(text) == text; }

void out(std::string_view utf8) { platform::writeConsole(platform::Stream::out, printable(utf8)); }
void err(std::string_view utf8) { platform::writeConsole(platform::Stream::err, printable(utf8)); }

// Prints "muxbrisk-cli CMD: MESSAGE" followed by a "Try 'muxbrisk-cli CMD --help'." line. An empty
// command drops CMD from both lines.
int usageError(std::string_view command, std::string_view message) {
  std::string text = "muxbrisk-cli";
  if (!command.empty()) text += " " + std::string(command);
  text += ": " + std::string(message) + "\nTry 'muxbrisk-cli";
  if (!command.empty()) text += " " + std::string(command);
  text += " --help'.\n";
  err(text);
  return kBadUsage;
}

int failure(std::string_view command, std::string_view message) {
  err("muxbrisk-cli " + std::string(command) + ": " + std::string(message) + "\n");
  return kFailure;
}

}  // namespace cli
