#pragma once
// What the UI tests share: the scripted dialogs of the test application, a program folder with
// a configuration file, a system with a fixed clock whose working directory is only recorded,
// and the windows built on a fresh program state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "support/task_builder.h"
#include "support/test_system.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "ui/forms.h"

namespace rezerv {

inline void PrintTo(const ScriptedDialogs::Call& call, std::ostream* out) {
  static constexpr const char* kKinds[] = {"question", "notice", "error"};
  *out << kKinds[static_cast<int>(call.kind)] << " [" << call.title << "] \"" << call.text << '"';
}

}  // namespace rezerv

namespace rezerv::testing {

// The dialogs of the test application (ui_test_main.cpp).
ScriptedDialogs& TestDialogs();

// Lets the window's events run until its run by hand has ended and the window has taken its
// results; false when it still works after a minute.
inline bool WaitForRunEnd(const TMainForm& main) {
  return QTest::qWaitFor([&main] { return !main.RunWorking(); }, 60'000);
}

using Call = ScriptedDialogs::Call;
using Kind = ScriptedDialogs::Kind;

class UiTestSystem : public TestSystem {
 public:
  platform::Status SetCurrentDirectory(const std::string& path) override {
    current_ = path;
    return set_succeeds ? platform::Status::OK() : platform::Status::Error("Permission denied");
  }
  std::string CurrentDirectory() override { return current_; }
  std::vector<std::string> MountedDrives() override { return drives; }

  bool set_succeeds = true;
  std::vector<std::string> drives = {"/"};

 private:
  std::string current_ = "/";
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    TestDialogs().Reset();
    state.context.ProgramDir = dir.path();
    state.context.InteractiveMode = true;
    WriteFile(state.context.ConfigFilePath(), "");
  }
  ~UiTest() override { TestDialogs().Reset(); }

  // Appends a task record (also after a first one without a name); the cells not named stay
  // empty.
  void AddTask(const std::string& name, const std::string& on_off = "1",
               const std::string& directory = "\"/data\"", const std::string& last_run = "") {
    const testing::TaskBuilder task =
        testing::TaskBuilder(name).Directory(directory).OnOff(on_off).LastRun(last_run);
    state.TaskGrid.SetRowCount(tasks_added_ + 1);
    state.TaskGrid.SetRow(tasks_added_++, task.Cells());
  }

  // The control of a window by its designer name.
  template <class T = QWidget>
  static T& Control(QWidget& form, const char* name) {
    T* control = form.findChild<T*>(QString::fromUtf8(name));
    if (!control) throw std::logic_error(std::string("no control ") + name);
    return *control;
  }

  static std::string CellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* cell = grid.item(row, column);
    return cell ? cell->text().toStdString() : std::string();
  }

  static std::vector<std::string> RowTexts(const QTableWidget& grid, int row) {
    std::vector<std::string> texts;
    for (int column = 0; column < grid.columnCount(); ++column) {
      texts.push_back(CellText(grid, row, column));
    }
    return texts;
  }

  static std::vector<std::string> HeaderTexts(const QTableWidget& grid) {
    std::vector<std::string> texts;
    for (int column = 0; column < grid.columnCount(); ++column) {
      const QTableWidgetItem* header = grid.horizontalHeaderItem(column);
      texts.push_back(header ? header->text().toStdString() : std::string());
    }
    return texts;
  }

  static std::vector<int> ColumnWidths(const QTableWidget& grid) {
    std::vector<int> widths;
    for (int column = 0; column < grid.columnCount(); ++column) {
      widths.push_back(grid.columnWidth(column));
    }
    return widths;
  }

  // A mouse click on a row of a list that is shown.
  static void ClickRow(QTableWidget& grid, int row) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(row, 1)).center());
  }

  // Lets the posted layout work run, also what it posts in turn (a scroll bar that comes or goes
  // moves the columns in a second round).
  static void SettleLayouts() {
    QApplication::processEvents();
    QApplication::processEvents();
  }

  // The log line that WriteLog makes now (the clock of the test system is fixed).
  std::string LogLine(const std::string& text) { return FormatLogLine(system.Now(), text); }

  static const std::vector<Call>& DialogCalls() { return TestDialogs().calls(); }

  int tasks_added_ = 0;
  TempDir dir;
  UiTestSystem system;
  ProgramState state{system};
  ScriptedModalRunner modal;
  UiContext ui{state, TestDialogs(), modal};
  Forms forms{ui};
};

}  // namespace rezerv::testing
