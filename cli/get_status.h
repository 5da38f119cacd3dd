#pragma once
// `muxbrisk-cli get`'s exit statuses: the one table of them, close to
// curl's numbers, which the usage text and the program's help print.
#include <string>

namespace cli {

// What ended a download that did not complete, as an exit status: a
// failure's cause (downlib/log_text.h) mapped by the table.
int getExitStatusOf(int cause);

// The table as the usage text shows it, a line each.
std::string getExitStatusHelp();

}  // namespace cli
