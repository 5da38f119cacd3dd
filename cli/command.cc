#include "cli/command.h"

#include <charconv>

#include "downlib/version.h"
#include "platform/console.h"

namespace cli {

std::string versionText() { return "Muxbrisk " + std::string(dl::kProductVersion) + "\n"; }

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

const Option* findShort(std::span<const Option> options, char name) {
  for (const Option& o : options)
    if (o.shortName != '\0' && o.shortName == name) return &o;
  return nullptr;
}

}  // namespace

std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    std::span<const Option> options, std::string& error) {
  ParsedArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    const Option* option = nullptr;
    std::optional<std::string> inlineValue;
    if (arg[1] == '-') {
      std::string_view name = std::string_view(arg).substr(2);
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
    } else if (i + 1 < args.size()) {
      slot.push_back(args[++i]);
    } else {
      error = "option '" + arg + "' needs a value";
      return std::nullopt;
    }
  }
  return parsed;
}

std::optional<long long> parseNumber(std::string_view text, long long min, long long max) {
  long long value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

void out(std::string_view utf8) { platform::writeConsole(platform::Stream::out, utf8); }
void err(std::string_view utf8) { platform::writeConsole(platform::Stream::err, utf8); }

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
