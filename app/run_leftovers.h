#pragma once
// The temporary files of the window's verified runs (the file ffmpeg writes,
// its log and progress file) while the runs go. The program's end stops
// every run still going and removes its files; a record beside data.ini
// names them meanwhile, so that the next start removes what a program that
// crashed or was killed left behind. Only names the program itself makes
// (media::isPartialName) are ever removed, and never those of a copy of the
// program that still runs (each copy claims a file of its own for as long
// as it runs). Paths are GBK.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_run.h"

namespace app {

// Run `run` (its handle `handle`) writes `files`: they go into the record.
void recordRunFiles(uint64_t run, std::shared_ptr<platform::ConsoleRun> handle, std::vector<std::string> files);

// Run `run` has ended and its files are dealt with: they leave the record.
void forgetRunFiles(uint64_t run);

// The program's end: every recorded run of this program still going is
// stopped and its files are removed.
void endRunsLeftGoing();

// The program's start: the files recorded by copies of the program that no
// longer run are removed, and their lines leave the record.
void removeRunLeftovers();

// The record's place: beside data.ini.
std::string runRecordPath();

}  // namespace app
