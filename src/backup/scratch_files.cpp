/*
 * Builds candidate names from the clock, a process counter and a random number, and loops until
 * neither the output nor the error log name exists.
 */
#include "backup/scratch_files.h"

#include <atomic>
#include <random>

#include "platform/date_time.h"

namespace rezerv {

ScratchFiles NewScratchFiles(platform::System& system, const std::string& dir,
                             std::string_view stem) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  while (true) {
    const platform::DateTime now = system.Now();
    // The time goes in without padding, so 09:05:07 gives 90507; the counter keeps names made
    // within one second apart.
    const std::string unique = platform::FormatYmd(now) +
                               std::to_string(now.hour * 10000 + now.minute * 100 + now.second) +
                               "-" + std::to_string(++counter) + "-" +
                               std::to_string(random() % 1000000);
    const std::string base = dir + std::string(stem) + "-" + unique;
    ScratchFiles files{base + ".out", base + ".err", unique};
    if (!system.FileExists(files.output) && !system.FileExists(files.error_log)) return files;
  }
}

}  // namespace rezerv
