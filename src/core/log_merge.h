#pragma once
// The log a window saves when the log file changed on disk since the window read (or last
// saved) it: the file's lines as they are now, then the window's own lines.

#include <string>
#include <vector>

namespace rezerv {

// read: the file's lines when the window read or last saved it; held: the lines the window's
// log held of them then (read, perhaps trimmed); memo: the window's log now; disk: the file's
// lines now. When memo still begins with held, the window's own lines are the rest of memo and
// follow all of disk. When the window emptied its log since, memo is all its own, and only the
// lines the file gained after the last line of read (all of disk when that line is not found)
// come before it.
std::vector<std::string> MergeLogLines(const std::vector<std::string>& read,
                                       const std::vector<std::string>& held,
                                       const std::vector<std::string>& memo,
                                       const std::vector<std::string>& disk);

}  // namespace rezerv
