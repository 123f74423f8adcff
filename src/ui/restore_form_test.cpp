// The restore window, with the stand-in archiver in the program folder.

#include "ui/restore_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <filesystem>
#include <functional>

#include "core/task_record.h"
#include "platform/paths.h"
#include "support/ui/ui_test_fixture.h"
#include "support/wide_path.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr int kWaitMs = 60000;  // only an upper bound for a hung run; nothing is timed

class RestoreFormTest : public UiTest {
 protected:
  RestoreFormTest() {
    // A copy: a symbolic link needs a right on Windows that a user does not have.
    std::filesystem::copy_file(STAND_IN_RAR, PathOf(dir / std::string(platform::kArchiverName)));
    state.settings.BackupPath = dir / "backup/";
    state.settings.ReservedPath = dir / "reserve/";
    WriteFile(source_ / "a.txt", "first");
    WriteFile(source_ / "Отчёты/год.txt", "второй");
    AddTask("Docs", "1", "\"" + source_.path() + "\"");
    forms.main.RefreshTaskList();
  }

  // An archive of the source folder made by the stand-in, under root + folder.
  std::string MakeCopy(const std::string& root_and_folder, const std::string& date,
                       const std::string& password = "") {
    const std::string archive = root_and_folder + "Docs/" + date + "_Docs.rar";
    MakeDirs(root_and_folder + "Docs");
    std::vector<std::string> args = {"a", archive, "-inul", "-r"};
    if (!password.empty()) args.push_back("-p" + password);
    args.push_back(source_.path());
    EXPECT_EQ(RealSystem().RunProcess(STAND_IN_RAR, args, {}).end, platform::ProcessEnd::Exited(0));
    return archive;
  }

  // Opens the window from the main window's button and acts in it once the copies are listed.
  void Open(const std::function<void(TRestoreForm&)>& act) {
    modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
      auto& restore = static_cast<TRestoreForm&>(form);
      QSignalSpy listed(&restore, &TRestoreForm::CopiesListed);
      ASSERT_TRUE(listed.wait(kWaitMs));
      act(restore);
    });
    QTest::mouseClick(&Control<QPushButton>(forms.main, "RestoreCopies"), Qt::LeftButton);
  }

  // The folder picker answers with this folder.
  void PickFolder(const std::string& folder) {
    modal.SetActionFor("TSelDir", [folder](QDialog& form) {
      static_cast<TSelDir&>(form).SetDirectory(folder);
      QTest::mouseClick(&Control<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
    });
  }

  static void ClickAndWait(TRestoreForm& form, const char* button) {
    QSignalSpy ended(&form, &TRestoreForm::JobEnded);
    QTest::mouseClick(&Control<QPushButton>(form, button), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(kWaitMs));
  }

  static std::string Outcome(TRestoreForm& form) {
    return Control<QPlainTextEdit>(form, "OutcomeMemo").toPlainText().toStdString();
  }

  // The stand-in stores the source folder's path without its leading separator.
  std::string Restored(const std::string& to, const std::string& file) const {
    return to + source_.path().substr(1) + file;
  }

  TempDir source_;
};

TEST_F(RestoreFormTest, ListsEveryCopyNewestFirstWithDateFolderRootAndSize) {
  MakeCopy(dir / "backup/Weekly/", "20240226");
  MakeCopy(dir / "reserve/Daily/", "20240304");
  MakeCopy(dir / "backup/Yearly/", "20230306");
  Open([&](TRestoreForm& form) {
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    EXPECT_EQ(HeaderTexts(grid),
              (std::vector<std::string>{"Дата", "Папка копий", "Корень", "Размер"}));
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(RowTexts(grid, 0),
              (std::vector<std::string>{"04.03.2024", "Daily/", "резервный: " + (dir / "reserve/"),
                                        "0 кбайт"}));
    EXPECT_EQ(RowTexts(grid, 1)[0], "26.02.2024");
    EXPECT_EQ(RowTexts(grid, 1)[1], "Weekly/");
    EXPECT_EQ(RowTexts(grid, 1)[2], "основной: " + (dir / "backup/"));
    EXPECT_EQ(RowTexts(grid, 2)[0], "06.03.2023");
    EXPECT_EQ(Control<QLabel>(form, "TaskLabel").text().toStdString(), "Задача: Docs");
    EXPECT_EQ(Control<QLabel>(form, "StatusLabel").text().toStdString(), "Найдено копий: 3");
    EXPECT_TRUE(Control<QPushButton>(form, "RestoreButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "AbortButton").isEnabled());
  });
  EXPECT_EQ(modal.shown(), (std::vector<std::string>{"TRestoreForm"}));
}

// A damaged archive set aside, newer than every copy, follows them marked and is not counted;
// the newest copy is chosen. With no copy left it is listed alone and nothing is chosen.
TEST_F(RestoreFormTest, ADamagedArchiveComesLastMarkedAndIsNeverChosenFirst) {
  MakeCopy(dir / "backup/Daily/", "20240301");
  MakeDirs(dir / "backup/Daily/Docs");
  std::filesystem::rename(MakeCopy(dir / "backup/Daily/", "20240304"),
                          dir / "backup/Daily/Docs/20240304_Docs.damaged.rar");
  Open([&](TRestoreForm& form) {
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(RowTexts(grid, 0)[0], "01.03.2024");
    EXPECT_EQ(RowTexts(grid, 1)[0], "04.03.2024 (повреждена)");
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(Control<QLabel>(form, "StatusLabel").text().toStdString(), "Найдено копий: 1");
  });
  std::filesystem::remove(dir / "backup/Daily/Docs/20240301_Docs.rar");
  Open([&](TRestoreForm& form) {
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(RowTexts(grid, 0)[0], "04.03.2024 (повреждена)");
    EXPECT_TRUE(grid.selectedItems().isEmpty());
    EXPECT_EQ(Control<QLabel>(form, "StatusLabel").text().toStdString(),
              "Копий этой задачи в папках копий не найдено.");
    EXPECT_FALSE(Control<QPushButton>(form, "RestoreButton").isEnabled());
  });
}

TEST_F(RestoreFormTest, TheListsContextMenuOpensItForTheSelectedTaskAndNoCopyDisablesTheButtons) {
  AddTask("Mail");
  forms.main.RefreshTaskList();
  Control<QTableWidget>(forms.main, "StringGrid1").setCurrentCell(1, 1);
  modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
    QSignalSpy listed(&form, SIGNAL(CopiesListed()));
    ASSERT_TRUE(listed.wait(kWaitMs));
    EXPECT_EQ(Control<QLabel>(form, "TaskLabel").text().toStdString(), "Задача: Mail");
    EXPECT_EQ(Control<QTableWidget>(form, "CopyGrid").rowCount(), 0);
    EXPECT_EQ(Control<QLabel>(form, "StatusLabel").text().toStdString(),
              "Копий этой задачи в папках копий не найдено.");
    EXPECT_FALSE(Control<QPushButton>(form, "RestoreButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "TestButton").isEnabled());
  });
  auto& list = Control<QTableWidget>(forms.main, "StringGrid1");
  QAction* item = list.findChild<QAction*>(QStringLiteral("RestoreCopiesItem"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "Восстановление копий...");
  item->trigger();
  EXPECT_EQ(modal.shown(), (std::vector<std::string>{"TRestoreForm"}));
}

TEST_F(RestoreFormTest, RestoresIntoTheChosenFolderAndReplacesExistingFilesOnlyWhenTicked) {
  const std::string copy = MakeCopy(dir / "backup/Daily/", "20240304");
  TempDir to;
  WriteFile(Restored(to.path(), "a.txt"), "mine");
  PickFolder(to.path().substr(0, to.path().size() - 1));
  Open([&](TRestoreForm& form) {
    ClickAndWait(form, "RestoreButton");
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "mine");  // kept
    EXPECT_EQ(ReadFile(Restored(to.path(), "Отчёты/год.txt")), "второй");
    EXPECT_EQ(Outcome(form), "Восстановление копии " + copy +
                                 " завершено успешно!\n  Папка: " + to.path() +
                                 "\n  Восстановлено файлов: 1\n  Код завершения архиватора: 0");

    Control<QCheckBox>(form, "ReplaceCheck").setChecked(true);
    ClickAndWait(form, "RestoreButton");
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "first");
    EXPECT_THAT(Outcome(form), HasSubstr("Восстановлено файлов: 2"));
  });
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("Восстановление копии " + copy + " завершено успешно!")));
  EXPECT_THAT(state.log.MemoLog, Contains(LogLine("  Восстановлено файлов: 1")));
  EXPECT_FALSE(std::filesystem::exists(dir / "restore.out"));
  EXPECT_FALSE(std::filesystem::exists(dir / "restore.err"));
}

TEST_F(RestoreFormTest, AbortEndsTheArchiverWhileTheWindowStaysUsable) {
  const std::string copy = MakeCopy(dir / "backup/Daily/", "20240304");
  TempDir to;
  PickFolder(to.path());
  qputenv("REZERV_STAND_IN_RAR_HOLD", "1");
  Open([&](TRestoreForm& form) {
    QSignalSpy ended(&form, &TRestoreForm::JobEnded);
    QTest::mouseClick(&Control<QPushButton>(form, "RestoreButton"), Qt::LeftButton);
    qunsetenv("REZERV_STAND_IN_RAR_HOLD");
    ASSERT_TRUE(form.Busy());
    QApplication::processEvents();  // the window's thread is free while the archiver works
    EXPECT_TRUE(Control<QProgressBar>(form, "ProgressBar1").isVisibleTo(&form));
    EXPECT_TRUE(Control<QPushButton>(form, "AbortButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "CloseButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "RestoreButton").isEnabled());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());  // Esc does not leave a running archiver behind
    QTest::mouseClick(&Control<QPushButton>(form, "AbortButton"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(kWaitMs));
    EXPECT_FALSE(form.Busy());
    EXPECT_FALSE(Control<QProgressBar>(form, "ProgressBar1").isVisibleTo(&form));
    EXPECT_EQ(Outcome(form), "ВНИМАНИЕ! Восстановление копии " + copy +
                                 " прервано!\n  Папка: " + to.path() +
                                 "\n  Восстановлено файлов: 0\n  Архиватор прерван сигналом 15");
  });
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("ВНИМАНИЕ! Восстановление копии " + copy + " прервано!")));
}

TEST_F(RestoreFormTest, AnUnreadablePasswordIsAskedForAndUsedOnceNeverStored) {
  const std::string sealed = std::string(kSealedPasswordMark) + "AAAA";
  state.TaskGrid.SetCell(kTaskPassword, 0, sealed);
  MakeCopy(dir / "backup/Daily/", "20240304", "секрет");
  TempDir to;
  PickFolder(to.path());
  std::string typed;  // empty: Отмена
  modal.SetActionFor("RestorePasswordForm", [&](QDialog& form) {
    auto& edit = Control<QLineEdit>(form, "PasswordEdit");
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit.text().isEmpty());
    if (typed.empty()) {
      QTest::mouseClick(&Control<QPushButton>(form, "PasswordCancel"), Qt::LeftButton);
      return;
    }
    edit.setText(QString::fromStdString(typed));
    QTest::mouseClick(&Control<QPushButton>(form, "PasswordOk"), Qt::LeftButton);
  });
  Open([&](TRestoreForm& form) {
    QTest::mouseClick(&Control<QPushButton>(form, "RestoreButton"), Qt::LeftButton);
    EXPECT_FALSE(form.Busy());  // cancelled: no archiver
    EXPECT_EQ(Outcome(form), "");

    typed = "неверный";
    ClickAndWait(form, "TestButton");
    EXPECT_THAT(Outcome(form), HasSubstr("нашла ошибки!"));
    EXPECT_THAT(Outcome(form), HasSubstr("Код завершения архиватора: 11"));

    typed = "секрет";
    ClickAndWait(form, "RestoreButton");
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "first");
    EXPECT_THAT(Outcome(form), HasSubstr("завершено успешно!"));
  });
  EXPECT_EQ(modal.shown(),
            (std::vector<std::string>{"TRestoreForm", "TSelDir", "RestorePasswordForm",
                                      "RestorePasswordForm", "TSelDir", "RestorePasswordForm"}));
  EXPECT_EQ(state.TaskGrid.Cell(kTaskPassword, 0), sealed);
  for (const std::string& line : state.log.MemoLog) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("секрет"))) << line;
  }
}

TEST_F(RestoreFormTest, CheckTestsTheChosenCopyAndTellsADamagedOne) {
  MakeCopy(dir / "backup/Daily/", "20240304");
  const std::string damaged = dir / "backup/Weekly/Docs/20240226_Docs.rar";
  WriteFile(damaged, "not an archive");
  Open([&](TRestoreForm& form) {
    ClickAndWait(form, "TestButton");
    EXPECT_THAT(Outcome(form), HasSubstr(": ошибок нет!"));
    Control<QTableWidget>(form, "CopyGrid").setCurrentCell(1, 0);
    ClickAndWait(form, "TestButton");
    EXPECT_EQ(Outcome(form), "ОШИБКА! Проверка копии " + damaged +
                                 " нашла ошибки!\n  Код завершения архиватора: 3");
  });
}

}  // namespace
}  // namespace rezerv::testing
