#pragma once
// The stand-in archiver's "x", "l" and "lt": extracting an archive of its own format with the
// stored paths below a destination folder, and listing it, briefly or technically.
//
// x prints "Creating    <folder>    OK" for each folder it makes and "Extracting  <file>    OK "
// for each file it writes, as rar does; an existing file is kept with -o- and replaced
// otherwise. An entry packed under another password than the one given (or under one when
// none is) is not written: "Incorrect password for <path>" goes to the -ilog file and the exit
// code is 11. Exit codes: 0 done, 2 a damaged archive or a file that cannot be written, 10 no
// archive, 11 a wrong password.
//
// lt prints what rar's technical listing prints of each member (Name, Type, Target of a link,
// Size, Packed size, Ratio, mtime in local time with its nanoseconds, Host OS, Compression),
// after the archive's own "Archive:" and "Details:" lines; it needs no password, as rar's does
// not for an archive whose names are not encrypted. Exit codes of l and lt: 0 listed, 2 a
// damaged archive, 10 no archive.
//
// When the variable REZERV_STAND_IN_RAR_HOLD is set, x, l and lt wait for a signal before they do
// anything, so that a test can see the program while the archiver works and end it.

#include "rar_command.h"

namespace rezerv::testing {

inline constexpr const char* kHoldVariable = "REZERV_STAND_IN_RAR_HOLD";

int ExtractArchive(const RarCommand& command);
int ListArchive(const RarCommand& command);
int ListArchiveTechnically(const RarCommand& command);

}  // namespace rezerv::testing
