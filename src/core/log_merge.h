#pragma once
// The log a window saves when the log file changed on disk since the window read (or last
// saved) it: the file's lines as they are now, then the window's own lines.

#include <cstddef>
#include <string>
#include <vector>

namespace rezerv {

struct MergedLog {
  std::vector<std::string> lines;
  // How many of lines, at their front, are the file's: what the window holds of the file now.
  size_t file_lines = 0;
};

// read: the file's lines when the window read it or last brought its log up to date with it;
// held: the lines of them at the front of the window's log then (all of read, or the end of it
// that the window kept); memo: the window's log now; disk: the file's lines now.
// The file gained the lines of disk after the last line of read (all of disk when that line is
// not found). When memo still begins with held, the window's own lines are the rest of memo, and
// what the file still holds of held (as many of the lines before the gained ones) comes first;
// when the window emptied its log since, memo is all its own and only the gained lines come
// before it. So blocks keep their order however many runs came and however often the window
// brought its log up to date.
MergedLog MergeLogLines(const std::vector<std::string>& read, const std::vector<std::string>& held,
                        const std::vector<std::string>& memo, const std::vector<std::string>& disk);

}  // namespace rezerv
