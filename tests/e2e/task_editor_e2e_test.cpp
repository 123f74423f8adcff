// A task made in the editor reaches an unattended run: the window's accepted task is saved with
// the configuration at exit, and the built program archives it in batch mode with the file
// types unticked in the editor left out by the stand-in archiver.

#include <gmock/gmock.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "config/config_file.h"
#include "core/source_folders.h"
#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "ui/application.h"
#include "ui/forms.h"

namespace rezerv::testing {
namespace {

// The windows' application object, offscreen, made once for the process.
void StartOffscreenApplication() {
  static int argc = 1;
  static char name[] = "e2e_tests";
  static char* argv[] = {name, nullptr};
  static ScriptedDialogs error_boxes;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static Application app(argc, argv, error_boxes);
}

template <class T>
T& Find(QWidget& form, const char* name) {
  T* control = form.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) throw std::logic_error(name);
  return *control;
}

class TaskEditorE2eTest : public ProgramFolder {};

TEST_F(TaskEditorE2eTest, ATaskMadeInTheEditorIsArchivedWithItsExclusions) {
  InstallArchiver();
  WriteFile(path("data/Отчёты/год.txt"), "a");
  WriteFile(path("data/Отчёты/old.bak"), "b");
  WriteFile(path("data/Отчёты/sub/draft.tmp"), "c");
  WriteFile(path("data/Отчёты/sub/plan.doc"), "d");
  StartOffscreenApplication();

  {
    // The interactive session: the editor's task, then the closing save.
    TestSystem system;
    ProgramState state(system);
    state.context.ProgramDir = program_dir();
    ScriptedDialogs dialogs;
    ScriptedModalRunner modal;
    UiContext ui{state, dialogs, modal};
    Forms forms(ui);
    modal.SetAction([&](QDialog& form) {
      Find<QLineEdit>(form, "Edit2").setText(QStringLiteral("Отчёты"));
      Find<QAbstractButton>(form, "AddNode").click();
      Find<QLineEdit>(form, "Edit3").setText(QString::fromStdString(path("data/Отчёты")));
      dialogs.Answer(true);
      Find<QPushButton>(form, "BitBtn6").click();
      auto& list = Find<QListWidget>(form, "ExtCheckListBox");
      ASSERT_EQ(list.count(), 4);
      for (const char* type : {"bak", "tmp"}) {
        list.findItems(QString::fromUtf8(type), Qt::MatchExactly)
            .front()
            ->setCheckState(Qt::Unchecked);
      }
      Find<QPushButton>(form, "BitBtn1").click();
    });
    forms.main.show();
    Find<QPushButton>(forms.main, "AddTask").click();
    ASSERT_EQ(state.settings.NumberOfTasks, 1);
    SaveConfiguration(state);
  }
  EXPECT_EQ(IniValue(ConfigLines(), "Task1", "Exceptions"), "bak; tmp; ");

  const ProgramRun run = Run();
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string stamp = platform::FormatYmd(RealSystem().Now());
  const auto archive = ReadStandInArchive(program_dir() + "Daily/Отчёты/" + stamp + "_Отчёты.rar");
  ASSERT_TRUE(archive.has_value());
  // The folder as the editor stores a typed path (lower-cased where file names ignore case); the
  // names found below it keep their letter case.
  const std::string folder = LowerCasePath(path("data/Отчёты"));
  const auto stored = [&](const char* below) { return StandInStoredPath(folder + Native(below)); };
  EXPECT_NE(archive->Find(stored("/год.txt")), nullptr);
  EXPECT_NE(archive->Find(stored("/sub/plan.doc")), nullptr);
  EXPECT_EQ(archive->Find(stored("/old.bak")), nullptr);
  EXPECT_EQ(archive->Find(stored("/sub/draft.tmp")), nullptr);
  EXPECT_EQ(archive->Entries().size(), 2u);
}

}  // namespace
}  // namespace rezerv::testing
