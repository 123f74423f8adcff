#pragma once
// Packing one due task with the external console archiver: the exclusion list file beside the
// program, the archiver's command line, the run and its outcome (log lines, TaskLastRun, the
// pager line on failure), the archiver's error log, and the text form of archive sizes.
//
// File names of one archiving step, T being the task start time and the date stamp T as
// "yyyymmdd":
//   archive             target folder + date stamp + "_" + TaskName + ".rar"
//   exclusion list      ProgramDir + TaskName + ".tmp"
//   archiver error log  TaskName + ".rarlog" in ProgramDir: named by its full path on POSIX, where
//                       rar puts a bare name into $HOME, by the bare name on Windows (the
//                       working directory is ProgramDir during a run); kept as
//                       "yyyymmdd_" + TaskName + ".rarlog" beside it

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"
#include "platform/date_time.h"

namespace rezerv {

// Date stamp + "_" + task name + ".rar": the archive's file name, which the rotation plans with.
std::string ArchiveFileName(const std::string& date_stamp, const std::string& task_name);

// ProgramDir + task name + ".tmp".
std::string ExclusionListPath(const ProgramState& state, const std::string& task_name);

// "*." + each entry of ReadExceptionEntries: "bak; tmp; " gives *.bak and *.tmp. Never a bare
// "*.", which would leave out every file without an extension.
std::vector<std::string> LoadExclusionMasks(std::string_view exceptions);

// Writes the exclusion list file of a task, replacing an older one: the masks sorted with
// letter case ignored (ties keep their order), each followed by CR LF; no masks give an empty
// file. UTF-8, the locale's encoding on POSIX. Written in place and not flushed
// (System::WriteFile): the file only lives while its task runs. Throws Error when the file cannot
// be written (the run then reports the task as failed and goes on).
void WriteExclusionList(ProgramState& state, const std::string& task_name,
                        std::string_view exceptions);

// Removes the exclusion list file of a task; a failure is not reported.
void DeleteExclusionList(ProgramState& state, const std::string& task_name);

// A path given to the archiver as an argument of its own: one that would begin with "-" would be
// read as a switch ("-df" deletes the archived files) and one that begins with "@" as a file
// listing names, so it comes back behind "./", which names the same file relative to the
// working directory; any other path comes back as it is.
std::string NotASwitch(std::string path);

// The password switch of the archiver: "-p" alone where the password goes to its standard
// input (POSIX, where every local user can read a command line), else "-p" + password.
std::string PasswordArgument(const std::string& password);
// The password switch of a run that reads an archive: "-p-" without a password (the archiver
// never asks for one), else PasswordArgument.
std::string PasswordSwitch(const std::string& password);
// What the archiver reads on its standard input for that password: the password and a line end
// where PasswordArgument leaves it out, else nothing (as for no password).
std::string PasswordInput(const std::string& password);

// Why the run stops, for its lines: "программа получила сигнал SIGTERM" for a signal, "нажата
// кнопка «Прервать»" for the window's stop (System::kStopByHand).
std::string StopCause(const std::string& stop);

// Throws Error ("Выполнение задач прервано: " + StopCause) once the process has been asked to
// stop (System::StopRequest), so that the run ends and its closing steps follow.
void StopIfRequested(ProgramState& state);

// The archiver's arguments for the task of that row, one per piece of its command line:
//   a, archive path, -y, [PasswordArgument], -r, -dh, -idp, -ri15, -ms<stored types>, -ol, [-ow],
//   -cfg-, -x@<exclusion list>, -m<RAR_CompressMetod>, [-rr<RecoveryPercent>%], [-inul], [-os],
//   -ilog<error log>, then one argument per source folder of the Directory value, out of its double
//   quotes.
// -p only for a non-empty password, -inul only when RAR_ShowMessage is off, -os only when
// RAR_UseNTFSstream is on, -rr (a recovery record of that share of the archive) only for a
// RecoveryPercent above 0. -ol stores a symbolic link as a link and never reads what it points
// to (a run as root must not pack another user's private file, nor wait for ever on a link to
// /proc/kmsg); -ow (POSIX) stores each file's owner and group, so that a restore by root can give
// them back; -cfg- makes the archiver ignore its configuration file and the RAR variable, which
// could add switches ("-df" deletes the sources). The archive path, the list file and a source
// folder that would begin with "-" or "@" are given behind "./" (the same file: the working
// directory is ProgramDir), so that no value of the configuration stands where the archiver reads a
// switch or a list of names. The password must be usable (not sealed; ArchiveTask checks). This is
// the one place that decides the pieces: POSIX passes them as the argument vector, and the Windows
// port joins them into its command line, quoting the archive path, the list file, the error log and
// each source folder, and any piece holding a blank or a quote.
std::vector<std::string> ArchiverArguments(const ProgramState& state, int row,
                                           const std::string& target_folder,
                                           const std::string& date_stamp);

// Archives the task of that row into target_folder: runs ProgramDir + the archiver and waits
// for it, in this process's environment with a UTF-8 locale (platform::Utf8LocaleForChild), the
// password on its standard input (PasswordInput), scans its error log, tests the new archive when
// VerifyArchives is on (rar t, the task's password given the same way, -cfg-, -inul when
// RAR_ShowMessage is off, the same environment), then logs the outcome. An archiver ended by a
// stop request (System::StopRequest) has a line of its own first ("ОШИБКА! Задача: <name>
// прервана: " + StopCause + ", архиватор остановлен!"); its outcome follows. The
// task succeeds only when the archiver was started, ended with 0, 1 or 6 (done; a warning; a file
// it could not open), wrote the archive (a new file, or one of the same day whose size or
// modification time changed) and the archive passed the test, if any. Then: the result line,
// success only for exit code 0, an empty error log and every source folder found (each missing one
// has an error line first), else "С ОШИБКАМИ", with a line naming a code other than 0; the path,
// the size, a level-0 line for a passed test; TaskLastRun = T as "dd.mm.yyyy". Failures, each with
// an error line and the failure line of the pager: no archive (the lines of a missing archive);
// an archive this run did not write (the line names the archiver's code, or that it was not
// started, whose system reason is logged first; the file, an earlier copy, stays as it is); an
// archiver ended by a signal or with another code, or a failed test (the line names the
// archiver's code): the archive is damaged and set aside at once under its damaged name
// (SetDamagedArchiveAside, damaged_archive.h), which the line names. A success deletes the task's
// damaged archives (RemoveDamagedArchives). A task whose stored password could not be decrypted,
// or whose Directory names no folder, is not handed to the archiver and fails that way. The
// password never reaches the log or any file.
// A task that ended "С ОШИБКАМИ" (files left out: a missing source folder, a file the archiver
// could not open or read, UnarchivedFiles) also has a line "  Не заархивировано файлов: N, первый:
// <file>" and a pager line that names the task, the first such file and their count; with no file
// known, the archiver's code. Returns kDone, kIncomplete for "С ОШИБКАМИ", or kFailed.
enum class ArchiveOutcome {
  kFailed,      // no usable archive was made
  kIncomplete,  // a usable archive, "С ОШИБКАМИ": some files may not be in it
  kDone,        // a usable archive of every file
};
ArchiveOutcome ArchiveTask(ProgramState& state, int row, const std::string& target_folder,
                           const std::string& date_stamp, const platform::DateTime& t);

// Reports a due task that is refused before anything is built from it: the reason (which names
// the task or its key), the failure line of the log and the failure line of the pager. A name
// that cannot be part of a path is shown quoted, its control characters escaped.
void ReportRefusedTask(ProgramState& state, int row, const std::string& reason);

// Handles the archiver error log TaskName + ".rarlog" (see above). Returns false when there is
// none. Otherwise, with ShowArchErrorOnLog, reads it in the encoding its byte order mark names
// (platform::DecodeArchiverLog) and logs each non-blank line (trimmed) as an error, except the
// line with which the archiver opens each run ("--------  19 Dec 2026, archive ..."), and
// deletes the file (a log that cannot be read is logged as an error naming it and the reason,
// and kept); without it, renames the file to the kept name dated today
// (System::Now) and, when a file of that name already exists, deletes it instead. Returns true.
bool ScanArchiverLog(ProgramState& state, const std::string& task_name);

// The size of an archive as the log shows it: scaled by 1024 until below 10,000, whole part
// truncated, "кбайт", "Мбайт", "Гбайт" or "Тбайт"; beyond that the bytes and "байт".
// 0..1023 -> "0 кбайт", 10,240,000 -> "9 Мбайт", 5,368,709,120 -> "5120 Мбайт".
std::string SizeText(uint64_t bytes);

}  // namespace rezerv
