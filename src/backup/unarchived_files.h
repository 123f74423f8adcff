#pragma once
// The files that the archiver could not pack, as its error log names them.

#include <string>
#include <string_view>
#include <vector>

namespace rezerv {

// The files named by the archiver's messages about a file it could not open or read ("Cannot
// open <file>", "Cannot read <file>"), in the log's order, each once. The message may follow a
// time of day or the archive's name and ": " on its line, as the archiver writes it; the reason
// the archiver gives on the next line ("Permission denied") names no file.
std::vector<std::string> UnarchivedFiles(std::string_view archiver_log);

}  // namespace rezerv
