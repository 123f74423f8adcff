#pragma once
// The functions of the command table, each in the file named after its command.

#include "cli/command_table.h"

namespace rezerv {

int RunHelpCommand(CommandCall& call);     // --help
int RunVersionCommand(CommandCall& call);  // --version
// copies [TASK]: the copies of one task or of all, newest first.
int RunCopiesCommand(CommandCall& call);
// files TASK [--date DD.MM.YYYY] [MASK]: a copy's contents, or every version of the matching
// files across the task's copies.
int RunFilesCommand(CommandCall& call);
// restore TASK [--date DD.MM.YYYY] [NAME...] --to FOLDER [--replace]: the staged restore of the
// whole copy or of the named stored paths.
int RunRestoreCommand(CommandCall& call);
// test TASK|--all [--date DD.MM.YYYY]: the archiver's test of copies, the result per copy.
int RunTestCommand(CommandCall& call);
// status [--json]: the status of the switched-on tasks as a table or as JSON; the exit code says
// whether one is overdue, as monitoring plugins read it.
int RunStatusCommand(CommandCall& call);

}  // namespace rezerv
