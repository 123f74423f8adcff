#pragma once
// The temporary files that an interrupted run leaves behind: a save killed between writing and
// renaming leaves "Backup.cfg.tmp-..." beside the file, a move killed in its copy leaves a
// partial "<archive>.rar.tmp-..." in a copy folder.

#include "core/program_state.h"

namespace rezerv {

// Removes the program's own temporary files (platform::IsTemporaryFileName) from ProgramDir and
// from the copy folders of both roots (each copy folder and the task folders in it). A relative
// root counts from ProgramDir, the working directory of every run. Each file removed is logged
// at level 1 as a warning; one that cannot be removed as an error. Must run under the program
// folder's lock, after the configuration and the log have been loaded.
void RemoveLeftovers(ProgramState& state);

}  // namespace rezerv
