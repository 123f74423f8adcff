#pragma once
// The configuration of the load benchmarks: tasks as the editor writes them (every tenth with a
// password) and distinct schedule records.

#include <string>
#include <vector>

#include "core/program_state.h"
#include "support/task_builder.h"

namespace rezerv {

inline void FillConfigSample(ProgramState& state, int tasks, int schedules) {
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

}  // namespace rezerv
