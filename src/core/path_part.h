#pragma once
// Names from the configuration file that the program makes part of a path: a task name (its
// copy folder, archive, exclusion list and archiver log) and a schedule record's file name (the
// archive it moves or deletes, and the task folder taken from it). Such a name must stay one
// part of a path below the folder it is joined to, so it is refused when it holds a separator
// ("/" or "\"), a NUL or another control character (U+0001 to U+001F, U+007F), or is "." or
// "..". A refused name is never joined to a path.

#include <optional>
#include <string>
#include <string_view>

#include "core/schedule_table.h"

namespace rezerv {

// Why the name cannot be one part of a path, in words for the log ("содержит \"/\""), or
// std::nullopt when it can.
std::optional<std::string> PathPartFault(std::string_view name);

// A name as the log shows it: in double quotes, each control character written as "\xNN".
std::string ShownName(std::string_view name);

// The task folder of a schedule record's FileName: the characters from the 10th, without the
// last four ("20240304_Docs.rar" -> "Docs"); empty for a name of 13 characters or fewer.
std::string ScheduleTaskFolder(std::string_view file_name);

// Why the schedule executor refuses a record, in words for the log, or std::nullopt when it
// carries it out: its FileName or the task folder taken from it is no single part of a path,
// its DirFrom is no copy-folder code "1".."5", or its DirTo is neither "0" nor such a code. A
// refused record names a file outside the copy folders; it is never carried out and stays in
// the table.
std::optional<std::string> ScheduleRecordFault(const ScheduleRecord& record);

}  // namespace rezerv
