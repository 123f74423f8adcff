#pragma once
// Bringing a copy back, and checking one, with the console archiver: the argument vector of
// "rar t" (a restore's "rar x" is staged_restore.h's), and what their run leaves (the console
// output and the error log) read into an outcome the window shows and logs.

#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace rezerv {

// The arguments that test archive: t, -y, the password switch (PasswordSwitch, archiver.h: a bare
// -p where the password goes on standard input, PasswordInput), -idp, -ilog<error_log>, archive.
// The error log and the archive are given behind "./" when they would begin with "-" or "@", so
// that no path stands where the archiver reads a switch or a list file.
std::vector<std::string> TestArguments(const std::string& archive, const std::string& password,
                                       const std::string& error_log);

// What a run of the archiver came to.
struct ArchiverOutcome {
  std::optional<platform::ProcessEnd> end;  // std::nullopt: it could not be started
  bool terminated = false;                  // ended by the user ("Прервать")
  int files = 0;                            // files the archiver reported extracted (x)
  std::vector<std::string> errors;          // the lines of its error log, trimmed, none blank
  bool not_an_archive = false;              // it said that the file is no RAR archive
  // It started and ended by itself with code 0, and had an archive to work on (listing a file
  // that is no archive ends with code 0 too).
  bool Succeeded() const {
    return end && !end->signaled && end->code == 0 && !terminated && !not_an_archive;
  }
  // It ended by itself with its code for a wrong password (11): a copy made under another
  // password, or none given for a copy that has one.
  bool WrongPassword() const { return end && !end->signaled && end->code == 11 && !terminated; }
};

// The number of files that the console output of "rar x" reports extracted: the lines
// "Extracting", two blanks, the name, blanks, "OK". Neither the header line "Extracting from
// <archive>" nor a folder ("Creating ...") nor a file that failed counts.
int CountExtractedFiles(const std::string& output);

// Whether the console output of a run says that the file given is no archive ("<file> is not
// RAR archive"); the archiver then ends with code 1 and leaves its error log empty.
bool SaysNotAnArchive(const std::string& output);

// The lines of the archiver's error log, read in the encoding its byte order mark names (UTF-16
// LE or BE, UTF-8), else in the system's own; each trimmed, blank ones and the header line of a
// run ("-------- <date>, archive <path>") left out, and the clock time the archiver puts before
// each message ("04:58:43  Incorrect password ...") dropped.
std::vector<std::string> ErrorLogLines(const std::string& bytes);

// The outcome of a run whose child ended as end: reads output_file and error_log, then removes
// both (a failure to remove is not reported).
ArchiverOutcome ReadArchiverOutcome(platform::System& system,
                                    std::optional<platform::ProcessEnd> end, bool terminated,
                                    const std::string& output_file, const std::string& error_log);

enum class ArchiverAction { kExtract, kTest };

// The outcome in words, one line each: the verdict naming the copy (an error begins with
// "ОШИБКА!", an abort with "ВНИМАНИЕ!"); for an extraction the destination and the number of
// files; how the archiver ended, and what that means when it is a file that is no archive or a
// wrong password; then each error line.
std::vector<std::string> OutcomeLines(const ArchiverOutcome& outcome, ArchiverAction action,
                                      const std::string& copy, const std::string& destination);

}  // namespace rezerv
