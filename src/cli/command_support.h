#pragma once
// What the commands share: finding the task, the copy for a day, the copies shown one a line,
// the archiver of the program folder.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backup/archive_listing.h"
#include "backup/copy_finder.h"
#include "cli/command_table.h"

namespace rezerv {

// The row of the task named name (letter case as stored); std::nullopt, with the error told on
// standard error (naming the tasks there are), when there is none.
std::optional<int> TaskRow(CommandCall& call, const std::string& name);

// With no name, the rows of all the tasks; else the row of the task named name alone (TaskRow:
// std::nullopt, with the error told, when there is none).
std::optional<std::vector<int>> TaskRows(CommandCall& call, const std::optional<std::string>& name);

// The password of the task for the archiver; std::nullopt, with the error told, when the stored
// one cannot be read here.
std::optional<std::string> TaskPassword(CommandCall& call, int row);

// The copies of the task of that row, newest first.
std::vector<FoundCopy> CopiesOfTask(CommandCall& call, int row);

// With a day given ("DD.MM.YYYY"), only the copies not newer than it; with newest_only, the
// first of those alone. std::nullopt, with the error told, for a day not in that form.
std::optional<std::vector<FoundCopy>> CopiesUpTo(CommandCall& call, std::vector<FoundCopy> copies,
                                                 const std::optional<std::string>& day,
                                                 bool newest_only);

// What a command that reads the copies of one task works with.
struct TaskCopies {
  std::vector<FoundCopy> copies;  // as CopiesUpTo gives them, never empty
  std::string password;           // the task's, for the archiver
  std::string archiver;           // the archiver of the program folder
};

// The copies of the task named task_name up to day (CopiesUpTo), its password and the archiver.
// std::nullopt, with the error told and *exit_code set, when one is missing (*exit_code is left
// alone otherwise): the terminal's
// usage code for an unknown task or a day not in its form, its cannot-start code for no copy, a
// password that cannot be read here or no archiver.
std::optional<TaskCopies> ReadTaskCopies(CommandCall& call, const std::string& task_name,
                                         const std::optional<std::string>& day, bool newest_only,
                                         int* exit_code);

// One copy in one line: date, copy folder, root, size.
std::string CopyLine(const ProgramSettings& settings, const FoundCopy& copy);

// The archiver of the program folder; std::nullopt, with the error told, when it is not there.
std::optional<std::string> Archiver(CommandCall& call);

// Tells "rezerv: <text>" on standard error.
void TellError(CommandCall& call, const std::string& text);

// Tells a call that does not fit the command: args_error (from ReadCommandArgs) when there is one,
// then the command's usage line. Returns the terminal's usage code.
int TellUsage(CommandCall& call, const std::string& args_error, const std::string& usage);

// Writes each line to out and to the log at level 1, as the window's restore logs its outcome.
void ShowAndLog(CommandCall& call, const std::vector<std::string>& lines);

}  // namespace rezerv
