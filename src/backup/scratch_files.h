#pragma once
// Names for the files one run of the archiver leaves for the program (its console output and
// its error log), fresh for every run, so that two restores or checks at once (two windows, a
// window and the terminal) never read or remove each other's.

#include <string>
#include <string_view>

#include "platform/system.h"

namespace rezerv {

struct ScratchFiles {
  std::string output;     // "<dir><stem>-<unique>.out"
  std::string error_log;  // "<dir><stem>-<unique>.err"
  std::string unique;     // <unique>, for other names of the same run
};

// Two names in dir (ending with the separator) that no file holds now; <unique> is made of the
// clock, a number counted up in this process and a random number.
ScratchFiles NewScratchFiles(platform::System& system, const std::string& dir,
                             std::string_view stem);

}  // namespace rezerv
