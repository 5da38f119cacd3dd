#pragma once
// The jobs of the data.ini beside the program, the very file the window
// reads. Texts are GBK, as in the file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Job {
  int number = 0;
  std::string name;
  std::string scheme;  // letters A to F: the input groups the job takes
  std::string note;
  std::string commandTemplate;
};

// The window's data.ini: beside the program when its folder can be written,
// else in the user's configuration folder. When it does not exist it is
// written with the default contents first, as the window's first start
// writes it. When the configuration folder cannot be made, a readable
// data.ini beside the program is used. nullopt, with `error` (UTF-8) giving
// the file or folder and the reason, when no data.ini can be read.
std::optional<std::string> configFile(std::string& error);

// Every job of the list, in order; nullopt as configFile.
std::optional<std::vector<Job>> readJobs(std::string& error);

// The job named on the command line (UTF-8): its number, its whole name, its
// name without the number it starts with, or the start of the one name that
// starts so (ASCII letters in any case).
std::optional<Job> findJob(const std::vector<Job>& jobs, std::string_view utf8);

// Whether the scheme holds the letter (the window's rule: an upper-case
// letter anywhere, two-byte characters stepped over).
bool takes(const Job& job, char letter);

// The input groups the scheme opens, in words: "video, subtitle 1".
std::string schemeInWords(const Job& job);

}  // namespace cli
