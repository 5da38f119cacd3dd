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

// data.ini beside the program. When it does not exist it is written with the
// default contents first, as the window's first start writes it.
std::string configFile();

// Every job of the list, in order.
std::vector<Job> readJobs();

// The job named on the command line (UTF-8): its number, or its whole name.
std::optional<Job> findJob(std::string_view utf8);

// Whether the scheme holds the letter (the window's rule: an upper-case
// letter anywhere, two-byte characters stepped over).
bool takes(const Job& job, char letter);

// The input groups the scheme opens, in words: "video, subtitle 1".
std::string schemeInWords(const Job& job);

}  // namespace cli
