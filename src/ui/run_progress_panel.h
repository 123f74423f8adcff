#pragma once
// RunProgressPanel: the main window's view of a run started by hand while it works on its own
// thread: the task i of n with its source folders, the time taken, the size of the archive being
// written as it grows (looked at every second), the log lines as they come, and "Прервать".

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

namespace rezerv {

class RunProgress;  // backup/run_progress.h
struct TaskStart;
namespace platform {
class System;
}

class RunProgressPanel : public QFrame {
  Q_OBJECT

 public:
  // system: where the size of the archive being written is looked up (from the window's thread,
  // while the run works on its own).
  RunProgressPanel(platform::System& system, QWidget* parent);

  // A run begins: the panel is emptied and shown, its clock starts and "Прервать" is on.
  void Begin();
  // The run has ended, its closing steps done: the clock stops, "Прервать" is off, the last
  // task and its archive's size stay in view until "Скрыть" hides the panel.
  void Finish();
  // "Прервать" was pressed (or the window asks the run to stop): the panel says that the run is
  // being stopped, and "Прервать" is off.
  void ShowStopping();

  // The observer for the run's thread: it hands every report to this panel's thread (queued
  // calls). The panel must outlive the run.
  std::unique_ptr<RunProgress> Observer();

  // What the observer hands on.
  void ShowTask(const TaskStart& task);
  void AddLogLine(const QString& line);

  // Brings the time taken and the size of the archive being written up to date; the panel's
  // timer calls it every second while a run works.
  void Tick();

 signals:
  // "Прервать" was clicked.
  void StopClicked();

 private:
  QLabel* RunState = nullptr;
  QLabel* TaskCounter = nullptr;
  QLabel* SourceFolders = nullptr;
  QLabel* Elapsed = nullptr;
  QLabel* ArchiveSize = nullptr;
  QPlainTextEdit* RunLog = nullptr;
  QPushButton* StopRun = nullptr;
  QPushButton* HidePanel = nullptr;

  platform::System& system_;
  QTimer tick_;
  QElapsedTimer clock_;
  qint64 elapsed_ms_ = 0;  // the time taken when the run ended
  std::string archive_;    // the path of the archive being written; empty before the first task
};

}  // namespace rezerv
