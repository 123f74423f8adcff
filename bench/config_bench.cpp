// Load plus save of the configuration file: 1,000 tasks with 100,000 schedule records, and ten
// times as much. The target is at most 0.5 s for the first, and at most twelve times that for
// the second (no step may grow faster than the data).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "config/config_file.h"
#include "support/task_builder.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

// Tasks as the editor writes them (every tenth with a password) and distinct schedule records.
void Fill(ProgramState& state, int tasks, int schedules) {
  for (int t = 0; t < tasks; ++t) {
    const std::string name = "Задача " + std::to_string(t);
    testing::TaskBuilder(name)
        .EditorDefaults()
        .Directory("\"/srv/данные/" + name + "\" \"/home/общие/" + name + "\"")
        .Exceptions("tmp; bak; log; ")
        .Days("1111100")
        .YearlyMounth("11")
        .LastRun("04.03.2024")
        .Password(t % 10 == 0 ? "Пароль-" + name : "")
        .AddTo(state.TaskGrid);
  }
  state.settings.NumberOfTasks = state.CountTasks();
  std::vector<ScheduleRecord> records;
  records.reserve(static_cast<size_t>(schedules));
  for (int s = 0; s < schedules; ++s) {
    records.push_back(
        {"1", s % 2 == 0 ? "3" : "0",
         "2024" + std::to_string(1000 + s % 1000) + "_Задача " + std::to_string(s / 1000) + ".rar",
         std::to_string(20240101 + s % 28)});
  }
  state.RenameGrid.Assign(std::move(records));
}

class ConfigFixture {
 public:
  ConfigFixture(int tasks, int schedules) {
    // The password key is kept in the benchmark's own folder.
    system_.SetVariable("XDG_CONFIG_HOME", dir_ / "xdg");
    ProgramState seed(system_);
    seed.context.ProgramDir = dir_.path();
    Fill(seed, tasks, schedules);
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
