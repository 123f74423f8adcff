#pragma once
// The three-way merge of a configuration: what the window read from the file, what the file holds
// now (a batch run, or another window, saved it meanwhile) and what the window holds.
//
// - Settings, field by field: the window's value where the window changed it, the file's
//   otherwise. NumberOfTasks and NumberOfSchedules follow the merged tables.
// - Tasks: the window's list, in the window's order, with the tasks it added and without those
//   it deleted; then the tasks the file gained that the window never read, in the file's order.
//   Each task field as a setting, except TaskLastRun, which is the later of the window's and the
//   file's date ("dd.mm.yyyy"; a date beats an empty or unreadable text).
//   A task of the window is the task it read by the identity of its row (StringTable::RowId),
//   so a renamed or moved task stays itself. A task read is the task of the file now with the
//   same TaskName and Directory; else, so that a task renamed in the file (by a hand edit or
//   another window) stays one task, the one with the same Directory (not empty); else the one
//   with the same TaskName (the n-th of a repeated key the n-th in each step). A renamed task
//   takes the file's name unless the window renamed it too: then the window's name wins. A task
//   read that the file has no more keeps the window's values.
// - Schedule records: the file's, minus those the window removed or changed, plus those the
//   window added or changed (a changed record counts as removed and added); none twice.

#include <vector>

#include "core/program_state.h"

namespace rezerv {

// The settings and both tables of one version of the configuration.
struct ConfigurationContent {
  ProgramSettings settings;
  StringTable tasks{kTaskColumnCount};
  std::vector<ScheduleRecord> schedules;  // no record: empty
};

// The content a program state holds.
ConfigurationContent ContentOf(const ProgramState& state);
// Puts content into a program state (settings, task and schedule table).
void AssignContent(ProgramState& state, ConfigurationContent content);

// The same settings (the two counts aside), the same tasks in the same order (the rows'
// identities aside) and the same schedule records in any order.
bool SameContent(const ConfigurationContent& a, const ConfigurationContent& b);

ConfigurationContent MergeConfiguration(const ConfigurationContent& read,
                                        const ConfigurationContent& disk,
                                        const ConfigurationContent& window);

}  // namespace rezerv
