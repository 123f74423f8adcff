// Load, trim and save of a 1,000,000-line log file through EventLog, as one start and exit do
// it. The target is at most 1 s.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/event_log.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

constexpr int kLines = 1000000;
constexpr int kBlockLines = 1000;

// Complete blocks of kBlockLines lines with the messages of archived tasks, on disk as the
// program keeps them.
std::string LogFileBytes() {
  std::vector<std::string> lines;
  lines.reserve(kLines);
  const platform::DateTime time{2024, 3, 4, 10, 0, 0};
  for (int block = 0; block < kLines / kBlockLines; ++block) {
    lines.push_back(FormatLogLine(time, kBlockOpening));
    for (int i = 0; i < kBlockLines - 3; ++i) {
      const std::string task = "Бухгалтерия" + std::to_string(i / 3);
      switch (i % 3) {
        case 0:
          lines.push_back(FormatLogLine(time, "Задача: " + task + " завершена успешно!"));
          break;
        case 1:
          lines.push_back(FormatLogLine(
              time, "  Файл: /srv/backup/Daily/" + task + "/20240304_" + task + ".rar"));
          break;
        default:
          lines.push_back(
              FormatLogLine(time, "  Размер: " + std::to_string(block * 7919 + i) + " байт"));
      }
    }
    lines.push_back(FormatLogLine(time, kBlockClosing));
    lines.push_back(FormatLogLine(time, " "));
  }
  return platform::EncodeTextFile(platform::JoinLinesCrlf(lines),
                                  platform::TextEncoding::kWindows1251);
}

class LogFixture {
 public:
  LogFixture() : bytes_(LogFileBytes()) { testing::WriteFile(Source(), bytes_); }
  std::string Source() const { return dir_ / "Backup.log"; }
  std::string Target() const { return dir_ / "Saved.log"; }
  testing::TestSystem& system() { return system_; }
  double FileMegabytes() const { return static_cast<double>(bytes_.size()) / 1e6; }

 private:
  testing::TempDir dir_;
  testing::TestSystem system_;
  std::string bytes_;
};

// One start and exit: the block opened, the file loaded and trimmed, the closing lines, the save
// (to another file, so every iteration reads the same log).
void BM_LogLoadTrimSave(benchmark::State& st) {
  LogFixture fixture;
  for (auto _ : st) {
    EventLog log(fixture.system());
    log.StartBlock();
    log.Load(fixture.Source(), 20);
    log.WriteClosingLines(0);
    log.Save(fixture.Target());
  }
  st.counters["file_MB"] = fixture.FileMegabytes();
}

// The load and trim alone, to show how the time divides.
void BM_LogLoadTrim(benchmark::State& st) {
  LogFixture fixture;
  for (auto _ : st) {
    EventLog log(fixture.system());
    log.StartBlock();
    log.Load(fixture.Source(), 20);
    benchmark::DoNotOptimize(log.MemoLog.size());
  }
}

BENCHMARK(BM_LogLoadTrimSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogLoadTrim)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace rezerv
