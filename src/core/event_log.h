#pragma once
// The event log: MemoLog (the lines of the log file followed by those of this start) and
// MemoTmp (start-up lines gathered before the file is loaded). A line is the local time
// "yyyy-mm-dd hh:mm:ss", five blanks and the message; the lines of one start form a block
// that opens with kBlockOpening and closes with kBlockClosing and a single blank.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "platform/text_codec.h"

namespace rezerv {

inline constexpr std::string_view kBlockOpening = "--- Начало работы программы";
inline constexpr std::string_view kBlockClosing = "Завершение работы программы ---";

// "yyyy-mm-dd hh:mm:ss     " + text.
std::string FormatLogLine(const platform::DateTime& time, std::string_view text);

// The trim of a loaded log: when it has more lines than row_count, everything up to and
// including the line after the second line that holds "---" goes; nothing when fewer than two
// lines hold it.
void TrimLogLines(std::vector<std::string>& lines, int32_t row_count);

class EventLog {
 public:
  explicit EventLog(platform::System& system) : system_(system) {}

  std::vector<std::string> MemoLog;
  std::vector<std::string> MemoTmp;

  // WriteLog: appends a line to MemoLog when report_type is 0 or equals level.
  void Write(int32_t report_type, int level, std::string_view text);
  // WriteStartupLog: appends a line to MemoTmp, unfiltered.
  void WriteStartup(std::string_view text);

  // From now on every line that Write or WriteStartup records is also written to standard
  // error as it is recorded (System::WriteStandardError, UTF-8, a line end after it), so that the
  // journal of a service shows a batch run as it goes and a run that hangs is seen.
  void MirrorToStandardError() { mirror_ = true; }
  // From now on every line that Write records is also handed to listener as it is recorded, on
  // the thread that writes it; an empty listener ends that.
  void ListenToLines(std::function<void(const std::string&)> listener) {
    listener_ = std::move(listener);
  }

  // Empties both lists and records the opening line.
  void StartBlock();
  // MemoLog takes the lines of the file (when it exists, in the encoding it is found in), then
  // MemoTmp's; the result is trimmed against row_count and MemoTmp emptied. Throws Error when
  // the file cannot be read.
  void Load(const std::string& path, int32_t row_count);
  // The two closing lines, both level 1.
  void WriteClosingLines(int32_t report_type);
  // Replaces the file with MemoLog, CR LF after each line, atomically, in the encoding the
  // loaded file was in (Windows-1251 for a new one), mode 0600. Throws Error.
  void Save(const std::string& path);

 private:
  platform::System& system_;
  // Records a line in lines, and on standard error when mirrored.
  void Record(std::vector<std::string>& lines, std::string line);

  platform::TextEncoding encoding_ = platform::TextEncoding::kWindows1251;
  bool mirror_ = false;
  std::function<void(const std::string&)> listener_;
};

}  // namespace rezerv
