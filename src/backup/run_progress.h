#pragma once
// What a backup run tells as it goes, for a window that shows it (the batch run tells nobody).
// The calls come on the run's thread, which waits while a call works: an observer only hands
// them on (to its own thread) and never touches the ProgramState of the run.

#include <string>
#include <vector>

namespace rezerv {

// A task that the run begins to archive.
struct TaskStart {
  int number = 0;  // its place among the tasks this run archives, from 1
  int count = 0;   // how many tasks this run archives
  std::string name;
  std::vector<std::string> folders;  // its source folders
  std::string archive;               // the path of the archive being written
};

class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // A task is handed to the archiver now.
  virtual void TaskStarted(const TaskStart& task) = 0;
  // A line that the run's log recorded, as it stands in the log.
  virtual void LogLine(const std::string& line) = 0;
};

}  // namespace rezerv
