#pragma once
// The entries and usage texts of the subcommands, one file each; the table
// in commands.cc lists them.
#include <string>
#include <string_view>
#include <vector>

namespace cli {

extern const std::string_view kJobsUsage;
int runJobs(const std::vector<std::string>& args);

extern const std::string kComposeUsage;
int runCompose(const std::vector<std::string>& args);

extern const std::string kCheckUsage;
int runCheck(const std::vector<std::string>& args);

extern const std::string kRunUsage;
int runRun(const std::vector<std::string>& args);

extern const std::string kBatchUsage;
int runBatch(const std::vector<std::string>& args);

}  // namespace cli
