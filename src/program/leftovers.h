#pragma once
// The temporary files that an interrupted run leaves behind: a save killed between writing and
// renaming leaves "Backup.cfg.tmp-<mark>-<digits>" beside the file, a move killed in its copy
// leaves a partial "<archive>.rar.tmp-<mark>-<digits>" in a copy folder (platform/paths.h). The
// mark names the program folder whose process made the file: several program folders may share
// one backup root, on one machine or on several, and one must never take another's copy in
// flight for a leftover.

#include <string>
#include <string_view>

#include "core/program_state.h"

namespace rezerv {

// The file in ProgramDir that keeps the program folder's mark.
inline constexpr char kMarkFileName[] = "Backup.mark";

// The mark of this program folder: made once at random and kept in ProgramDir + kMarkFileName
// (kOwnerDigits hexadecimal digits, mode 0600), so that two program folders never share one,
// even at the same path on two machines. Read from that file at every start; one missing or
// damaged is made anew (a damaged one is logged as a warning, one that cannot be kept too, and
// the process then uses its new mark all the same). Gives the mark to
// platform::UseProgramFolderMark, so that every temporary name of this process carries it. Must
// run under the program folder's lock, before the process writes any file.
std::string TakeProgramFolderMark(ProgramState& state);

// Removes this program folder's temporary files from ProgramDir and from the copy folders of
// both roots (each copy folder and the task folders in it). A relative root counts from
// ProgramDir, the working directory of every run. Only regular files are removed, and no
// symbolic link is followed: a link named like a temporary file stays, and so does everything
// behind a link that stands for a task folder. This folder's files are those with its mark; a
// file with another mark stays. In ProgramDir, which is this program folder's alone, the files
// of the earlier forms are this folder's too: without a mark, or with the mark of the folder's
// path that earlier versions used (platform::PathProgramFolderMark); in a copy folder a file
// without a mark stays with a warning, for its maker cannot be told, and one with the path's mark
// stays, for every folder of that path on any machine made it. Each
// file removed is logged at level 1 as a warning; one that cannot be removed as an error. Must
// run under the program folder's lock, after the configuration and the log have been loaded.
void RemoveLeftovers(ProgramState& state, std::string_view mark);

}  // namespace rezerv
