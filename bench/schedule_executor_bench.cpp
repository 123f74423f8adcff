// The schedule executor and the planner's duplicate test on large schedule tables.
//
// File operations go to the in-memory system of the tests, so the figures measure the executor's
// own work (sorting, bookkeeping, paths, log lines) and not the disk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "backup/rotation_planner.h"
#include "backup/schedule_executor.h"
#include "support/mem_system.h"
#include "support/reference_schedule_executor.h"

namespace rezerv {
namespace {

// n records of n / 10 tasks in shuffled order; `due` of them fall due today (half daily
// deletions, half weekly moves, their files in place), the rest later this year.
struct Workload {
  std::vector<ScheduleRecord> rows;
  testing::MemSystem system;  // the files and folders; the clock at Monday 4 March 2024
};

Workload MakeWorkload(int n, int due) {
  Workload w;
  std::mt19937 random(42);
  std::uniform_int_distribution<int> day(0, 299);
  int tasks = std::max(1, n / 10);
  for (int i = 0; i < n; ++i) {
    std::string task = "Task" + std::to_string(i % tasks);
    std::string name =
        platform::FormatYmd(platform::AddDays({2024, 1, 1}, i / tasks)) + "_" + task + ".rar";
    if (i < due) {
      bool move = i % 2 == 0;
      w.rows.push_back({"1", move ? "3" : "0", name, "20240304"});
      w.system.AddFile("/b/Daily/" + task + "/" + name);
    } else {
      std::string date = platform::FormatYmd(platform::AddDays({2024, 3, 5}, day(random)));
      w.rows.push_back({std::string(1, static_cast<char>('1' + i % 5)),
                        std::string(1, static_cast<char>('0' + i % 6)), name, date});
    }
  }
  std::shuffle(w.rows.begin(), w.rows.end(), random);
  for (const char* folder : {"/b/Daily/", "/b/Weekly/"}) w.system.AddFolder(folder);
  return w;
}

struct Bench {
  testing::MemSystem system;
  ProgramState state{system};
  Bench() {
    state.settings.BackupPath = "/b/";
    state.settings.ReservedPath = "";
  }
  void Reset(const Workload& w) {
    system = w.system;
    state.RenameGrid.Assign(w.rows);
    state.log.MemoLog.clear();
  }
};

// One call over an unsorted table of range(0) records of which 1% are due.
template <void (*Execute)(ProgramState&)>
void BM_Execute(benchmark::State& s) {
  int n = static_cast<int>(s.range(0));
  Workload w = MakeWorkload(n, n / 100);
  Bench b;
  for (auto _ : s) {
    s.PauseTiming();
    b.Reset(w);
    s.ResumeTiming();
    Execute(b.state);
  }
  if (b.state.RenameGrid.RowCount() != n - n / 100)
    s.SkipWithError("the due records were not all handled");
}

void Ours(ProgramState& state) {
  ScheduleRunMemory run;
  ExecuteSchedules(state, run);
}
void Reference(ProgramState& state) { testing::ReferenceExecuteSchedules(state); }

BENCHMARK(BM_Execute<Ours>)
    ->Name("ExecuteSchedules")
    ->Arg(2'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Execute<Reference>)
    ->Name("ReferenceExecuteSchedules")
    ->Arg(2'000)
    ->Unit(benchmark::kMillisecond);

// The floor under ExecuteSchedules: it leaves the table with one ScheduleTable::Assign, which
// re-indexes every row.
void BM_Assign(benchmark::State& s) {
  Workload w = MakeWorkload(static_cast<int>(s.range(0)), 0);
  Bench b;
  for (auto _ : s) {
    s.PauseTiming();
    std::vector<ScheduleRecord> rows = w.rows;
    s.ResumeTiming();
    b.state.RenameGrid.Assign(std::move(rows));
  }
}
BENCHMARK(BM_Assign)->Name("ScheduleTableAssign")->Arg(100'000)->Unit(benchmark::kMillisecond);

// The call a run makes after every further task row once today's records are done: nothing
// due, the table as the previous call left it.
void BM_ExecuteNothingDue(benchmark::State& s) {
  Workload w = MakeWorkload(static_cast<int>(s.range(0)), 0);
  Bench b;
  b.Reset(w);
  ScheduleRunMemory run;
  ExecuteSchedules(b.state, run);  // sorts
  for (auto _ : s) ExecuteSchedules(b.state, run);
}
BENCHMARK(BM_ExecuteNothingDue)->Name("ExecuteSchedulesNothingDue")->Arg(100'000);

// The calls a run makes after every further task row when the table holds records due today
// that can never be carried out: one refused (its DirFrom is no copy folder's code) and a move
// into the yearly folder, which the workload lacks. The first call of the run tries them; the
// calls measured are the later ones. With FreshRun each call is a run of its own, as every call
// was before the run remembered its stuck records.
template <bool kFreshRun>
void BM_ExecuteStuck(benchmark::State& s) {
  Workload w = MakeWorkload(static_cast<int>(s.range(0)), 0);
  w.rows.push_back({"7", "0", "20240101_Task0.rar", "20240304"});
  w.rows.push_back({"1", "5", "20240102_Task0.rar", "20240304"});
  Bench b;
  b.Reset(w);
  ScheduleRunMemory run;
  ExecuteSchedules(b.state, run);
  for (auto _ : s) {
    if (kFreshRun) run = ScheduleRunMemory();
    ExecuteSchedules(b.state, run);
  }
  if (b.state.RenameGrid.RowCount() != s.range(0) + 2) s.SkipWithError("a stuck record went");
}
BENCHMARK(BM_ExecuteStuck<false>)->Name("ExecuteSchedulesStuckRecords")->Arg(100'000);
BENCHMARK(BM_ExecuteStuck<true>)
    ->Name("ExecuteSchedulesStuckRecordsFreshRun")
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// The first call of a run on a table loaded unsorted with nothing due: one sort.
void BM_ExecuteNothingDueUnsorted(benchmark::State& s) {
  Workload w = MakeWorkload(static_cast<int>(s.range(0)), 0);
  Bench b;
  for (auto _ : s) {
    s.PauseTiming();
    b.Reset(w);
    ScheduleRunMemory run;
    s.ResumeTiming();
    ExecuteSchedules(b.state, run);
  }
}
BENCHMARK(BM_ExecuteNothingDueUnsorted)
    ->Name("ExecuteSchedulesNothingDueUnsorted")
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// AddScheduleRecord into a table of range(0) records: a new record (added, then removed again
// so that the table keeps its size), and a duplicate (refused). Level-0 lines are filtered out
// (ReportType 1) so the log does not grow.
void BM_AddNew(benchmark::State& s) {
  Bench b;
  b.Reset(MakeWorkload(static_cast<int>(s.range(0)), 0));
  b.state.settings.ReportType = 1;
  std::vector<std::string> names;
  for (int i = 0; i < 1024; ++i) names.push_back("20240304_New" + std::to_string(i) + ".rar");
  size_t i = 0;
  for (auto _ : s) {
    AddScheduleRecord(b.state, CopyFolder::kDaily, CopyFolder::kDelete, names[i++ % names.size()],
                      "20240404");
    b.state.RenameGrid.RemoveByLast(b.state.RenameGrid.RowCount() - 1);
  }
}
BENCHMARK(BM_AddNew)->Name("AddScheduleRecordNew")->Arg(1'000)->Arg(10'000)->Arg(100'000);

void BM_AddDuplicate(benchmark::State& s) {
  Bench b;
  Workload w = MakeWorkload(static_cast<int>(s.range(0)), 0);
  b.Reset(w);
  b.state.settings.ReportType = 1;
  const ScheduleRecord& r = w.rows[w.rows.size() / 2];
  const CopyFolder from = *ParseCopyFolder(r.DirFrom), to = *ParseCopyFolder(r.DirTo);
  for (auto _ : s) AddScheduleRecord(b.state, from, to, r.FileName, r.Date);
  if (b.state.RenameGrid.RowCount() != s.range(0)) s.SkipWithError("a duplicate was added");
}
BENCHMARK(BM_AddDuplicate)
    ->Name("AddScheduleRecordDuplicate")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000);

}  // namespace
}  // namespace rezerv
