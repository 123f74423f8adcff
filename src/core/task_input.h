#pragma once
// A task as the task editor's fields hold it, read from a record, checked on OK and written
// back. The editor keeps its layout, its questions and its busy state; the rules of the record
// live here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/string_table.h"
#include "core/task_view.h"

namespace rezerv {

// The labels of the keep-count fields, which the refusals name.
inline constexpr char kDailyCountLabel[] = "Хранить (дней):";
inline constexpr char kWeeklyCountLabel[] = "Хранить (недель):";
inline constexpr char kMonthlyCountLabel[] = "Хранить (месяцев):";
inline constexpr char kYearlyCountLabel[] = "Хранить (лет):";

// Which of the two radio buttons of the periodicity is selected; none may be.
enum class TaskMode {
  kDaily,     // every day
  kPeriodic,  // on the ticked weekdays
  kNeither,
};

// The fields of the editor, as typed (texts are UTF-8). A default-made input is a new task's.
struct TaskInput {
  std::string name;                  // as typed; the record gets it trimmed
  std::vector<std::string> folders;  // the folder list, in order
  std::string exceptions;            // the Exceptions value of the extension list
  TaskMode mode = TaskMode::kDaily;
  std::string daily_count = "31";
  std::string weekly_count = "16";
  std::array<bool, 7> weekdays = {true, true, true, true, true, true, true};  // Monday first
  bool monthly = true;
  std::string monthly_count = "12";
  bool last_week = false;  // the monthly copy in the last week of the month, else the first
  bool yearly = true;
  std::string yearly_count = "70";
  int month = 0;  // the yearly copy's month, 0 = January ... 11 = December; -1 none chosen
  // Never in a message or a log line.
  std::string password;
  std::string password_repeat;
  // The record holds a stored password that could not be decrypted: an empty password keeps
  // it.
  bool keep_sealed_password = false;
};

// The editor's fields for a stored record:
// - the folders of its Directory value, each once, and its Exceptions value as stored;
// - a count of "0" switches its mode or copy off: the daily and weekly edits still show "0",
//   the monthly and yearly edits show their defaults "12" and "70";
// - the mode: daily when no weekday flag is "0", else periodic when Weekly is not "0", else
//   daily when Daily is not "0", else neither; a weekday box is ticked when its flag is "1";
// - a sealed password shows as empty and is kept (keep_sealed_password).
// Throws Error, naming the task, when YearlyMounth is not a whole number from 0 to 11: the
// record cannot be shown.
TaskInput TaskInputOf(const TaskView& task);

// The refusals of OK that come before the keep-count questions, in order: the name and the
// folders are required; the name must pass the task name rules. Each is one message.
std::vector<std::string> NameAndFolderProblems(const TaskInput& input, const StringTable& tasks,
                                               int own_row);

// The refusals of OK that come after the keep-count questions, in order: each keep count (an
// empty monthly or yearly count is allowed), the length of the Directory and the Exceptions
// values, the password and its repetition (which must match and must not look sealed).
std::vector<std::string> ValueProblems(const TaskInput& input);

// Writes every field of the record at row except TaskLastRun from an accepted input: the name
// trimmed; a daily or weekly count only when it is not empty, trimmed; every weekday "1" in
// daily mode; a monthly or yearly count "0" when the copy is off and "1" when its edit is
// empty; the month "0" when none is chosen; TaskOnOFF "1"; the password as typed, unless it is
// empty and a sealed password is kept.
void WriteTaskRecord(const TaskInput& input, StringTable& tasks, int row);

}  // namespace rezerv
