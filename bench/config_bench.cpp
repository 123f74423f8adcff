// Load plus save of the configuration file: 1,000 tasks with 100,000 schedule records, and ten
// times as much. The target is at most 0.5 s for the first, and at most twelve times that for
// the second (no step may grow faster than the data).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "config/config_file.h"
#include "config_sample.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

class ConfigFixture {
 public:
  ConfigFixture(int tasks, int schedules) {
    // The password key is kept in the benchmark's own folder.
    system_.SetVariable("XDG_CONFIG_HOME", dir_ / "xdg");
    ProgramState seed(system_);
    seed.context.ProgramDir = dir_.path();
    FillConfigSample(seed, tasks, schedules);
    SaveConfiguration(seed);
  }
  testing::TestSystem& system() { return system_; }
  const std::string& dir() const { return dir_.path(); }
  size_t FileSize() { return system_.FileSize(dir_ / "Backup.cfg").value_or(0); }

 private:
  testing::TempDir dir_;
  testing::TestSystem system_;
};

// A fresh state per iteration, made and freed outside the timed part: the timing covers
// ReadConfiguration and SaveConfiguration only.
template <typename Step>
void TimeSteps(benchmark::State& st, ConfigFixture& fixture, Step step) {
  for (auto _ : st) {
    st.PauseTiming();
    auto state = std::make_unique<ProgramState>(fixture.system());
    state->context.ProgramDir = fixture.dir();
    st.ResumeTiming();
    step(*state);
    st.PauseTiming();
    state.reset();
    st.ResumeTiming();
  }
}

void BM_ConfigLoadAndSave(benchmark::State& st) {
  ConfigFixture fixture(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  TimeSteps(st, fixture, [](ProgramState& state) {
    ReadConfiguration(state);
    SaveConfiguration(state);
  });
  st.counters["file_MB"] = static_cast<double>(fixture.FileSize()) / 1e6;
}

void BM_ConfigLoad(benchmark::State& st) {
  ConfigFixture fixture(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  TimeSteps(st, fixture, [](ProgramState& state) { ReadConfiguration(state); });
}

BENCHMARK(BM_ConfigLoadAndSave)
    ->ArgNames({"tasks", "schedules"})
    ->Args({1000, 100000})
    ->Args({10000, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ConfigLoad)
    ->ArgNames({"tasks", "schedules"})
    ->Args({1000, 100000})
    ->Args({10000, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace rezerv
