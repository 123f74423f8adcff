#pragma once
// The temporary files that an interrupted run leaves behind: a save killed between writing and
// renaming leaves "Backup.cfg.tmp-<mark>-<digits>" beside the file, a move killed in its copy
// leaves a partial "<archive>.rar.tmp-<mark>-<digits>" in a copy folder (platform/paths.h). The
// mark names the program folder whose process made the file: several program folders may share
// one backup root, and one must never take another's copy in flight for a leftover.

#include "core/program_state.h"

namespace rezerv {

// Removes this program folder's temporary files from ProgramDir and from the copy folders of
// both roots (each copy folder and the task folders in it). A relative root counts from
// ProgramDir, the working directory of every run. Only regular files are removed, and no
// symbolic link is followed: a link named like a temporary file stays, and so does everything
// behind a link that stands for a task folder. A file with another program folder's mark stays.
// A file of the earlier form without a mark is removed from ProgramDir, which is this program
// folder's alone; in a copy folder it stays with a warning, for its maker cannot be told. Each
// file removed is logged at level 1 as a warning; one that cannot be removed as an error. Must
// run under the program folder's lock, after the configuration and the log have been loaded.
void RemoveLeftovers(ProgramState& state);

}  // namespace rezerv
