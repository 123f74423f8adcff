/*
 * Start-up lines wait in MemoTmp until Load puts them behind the file's lines; later ones go
 * straight to MemoLog, which Save writes out whole. StartBlock has to come before Load, since it
 * clears both lists, and Write after Load, since a file that is read replaces MemoLog.
 */
#include "core/event_log.h"

#include <utility>

#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

std::string FormatLogLine(const platform::DateTime& time, std::string_view text) {
  std::string line = platform::FormatLogStamp(time);
  line += "     ";
  line += text;
  return line;
}

void TrimLogLines(std::vector<std::string>& lines, int32_t row_count) {
  if (static_cast<int64_t>(lines.size()) <= static_cast<int64_t>(row_count)) return;
  int markers = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("---") == std::string::npos) continue;
    if (++markers == 2) {
      // With markers at indexes 0 and 3, cut is 5, so the line after the closing marker goes too;
      // min covers a marker on the last line. One block goes per call, so more than row_count
      // lines may remain.
      size_t cut = std::min(k + 2, lines.size());
      lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut));
      return;
    }
  }
}

void EventLog::Record(std::vector<std::string>& lines, std::string line) {
  if (mirror_) system_.WriteStandardError(line + "\n");
  lines.push_back(std::move(line));
}

void EventLog::Write(int32_t report_type, int level, std::string_view text) {
  if (report_type != 0 && level != report_type) return;
  Record(MemoLog, FormatLogLine(system_.Now(), text));
  // The reference points into MemoLog and holds only until that vector changes.
  if (listener_) listener_(MemoLog.back());
}

void EventLog::WriteStartup(std::string_view text) {
  Record(MemoTmp, FormatLogLine(system_.Now(), text));
}

void EventLog::StartBlock() {
  MemoLog.clear();
  MemoTmp.clear();
  WriteStartup(kBlockOpening);
}

void EventLog::Load(const std::string& path, int32_t row_count) {
  if (auto bytes = system_.ReadFile(path)) {
    encoding_ = platform::DetectTextEncoding(*bytes);
    MemoLog = platform::SplitLines(platform::DecodeTextFile(*bytes, encoding_));
  }
  MemoLog.insert(MemoLog.end(), std::make_move_iterator(MemoTmp.begin()),
                 std::make_move_iterator(MemoTmp.end()));
  MemoTmp.clear();
  TrimLogLines(MemoLog, row_count);
}

void EventLog::WriteClosingLines(int32_t report_type) {
  // Level 1 passes under report_type 0 and 1 alike, so TrimLogLines can later find the closing
  // marker.
  Write(report_type, 1, kBlockClosing);
  Write(report_type, 1, " ");
}

void EventLog::Save(const std::string& path) {
  system_.WriteFileAtomic(path, platform::EncodeTextFileLines(MemoLog, encoding_), 0600);
}

}  // namespace rezerv
