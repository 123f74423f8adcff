#pragma once
// The stand-in archiver's "x" and "l": extracting an archive of its own format with the stored
// paths below a destination folder, and listing it.
//
// x prints "Creating    <folder>    OK" for each folder it makes and "Extracting  <file>    OK "
// for each file it writes, as rar does; an existing file is kept with -o- and replaced
// otherwise. An entry packed under another password than the one given (or under one when
// none is) is not written: "Incorrect password for <path>" goes to the -ilog file and the exit
// code is 11. Exit codes: 0 done, 2 a damaged archive or a file that cannot be written, 10 no
// archive, 11 a wrong password.
//
// When the variable REZERV_STAND_IN_RAR_HOLD is set, x and l wait for a signal before they do
// anything, so that a test can see the program while the archiver works and end it.

#include "rar_command.h"

namespace rezerv::testing {

inline constexpr const char* kHoldVariable = "REZERV_STAND_IN_RAR_HOLD";

int ExtractArchive(const RarCommand& command);
int ListArchive(const RarCommand& command);

}  // namespace rezerv::testing
