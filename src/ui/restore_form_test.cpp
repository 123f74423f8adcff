// The restore window: the copies, the date chooser, a copy's contents with ticks, the search
// across copies and the restore of one version, the archiver's runs and their outcome. Where a
// test reads listings or extracts, the real archiver is in the program folder (the test is
// skipped without it); the stand-in serves the rest and the runs held until they are ended.

#include "ui/restore_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <functional>

#include "backup/disk_identity.h"
#include "core/task_record.h"
#include "hold.h"
#include "platform/child_locale.h"
#include "platform/paths.h"
#include "support/native_path.h"
#include "support/ui/ui_test_fixture.h"
#include "support/wide_path.h"
#include "ui/content_model.h"
#include "ui/version_model.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kWaitMs = 60000;  // only an upper bound for a hung run; nothing is timed
constexpr char kRealRar[] = "/usr/bin/rar";

#define REQUIRE_REAL_RAR() \
  if (!UseRealRar()) GTEST_SKIP() << "the real archiver is not here"

// Noon UTC of a day: the same day in the local time of any time zone the tests run in.
std::filesystem::file_time_type Noon(int year, unsigned month, unsigned day) {
  const std::chrono::sys_seconds noon =
      std::chrono::sys_days(std::chrono::year(year) / month / day) + std::chrono::hours(12);
  return std::chrono::file_clock::from_sys(noon);
}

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

  // Puts the real archiver in the program folder in place of the stand-in.
  bool UseRealRar() {
    if (!std::filesystem::exists(kRealRar)) return false;
    std::filesystem::remove(dir / "rar");
    std::filesystem::create_symlink(kRealRar, dir / "rar");
    real_rar_ = true;
    return true;
  }

  // An archive of the source folder, made by the archiver in the program folder, under root +
  // folder.
  std::string MakeCopy(const std::string& root_and_folder, const std::string& date,
                       const std::string& password = "") {
    const std::string archive = root_and_folder + "Docs/" + date + "_Docs.rar";
    MakeDirs(root_and_folder + "Docs");
    std::vector<std::string> args = {"a", archive, "-inul", "-r"};
    if (!password.empty()) args.push_back("-p" + password);
    args.push_back(source_.path());
    const auto made = RealSystem().RunProcess(real_rar_ ? kRealRar : STAND_IN_RAR, args,
                                              platform::Utf8LocaleForChild(RealSystem()));
    EXPECT_EQ(made.end, platform::ProcessEnd::Exited(0));
    return archive;
  }

  // Opens the window from the main window's button and acts in it once the copies are listed.
  void Open(const std::function<void(TRestoreForm&)>& act) {
    modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
      auto& restore = static_cast<TRestoreForm&>(form);
      QSignalSpy listed(&restore, &TRestoreForm::CopiesListed);
      contents_ = std::make_unique<QSignalSpy>(&restore, &TRestoreForm::ContentShown);
      contents_seen_ = 0;
      ASSERT_TRUE(listed.wait(kWaitMs));
      act(restore);
    });
    QTest::mouseClick(&Control<QPushButton>(forms.main, "RestoreCopies"), Qt::LeftButton);
  }

  // Waits until the chosen copy's contents are shown (or why they are not).
  void WaitForContent() {
    if (contents_->count() == contents_seen_) {
      ASSERT_TRUE(contents_->wait(kWaitMs));
    }
    contents_seen_ = static_cast<int>(contents_->count());
  }

  // The folder picker answers with this folder; its heading is kept in picker_heading_.
  void PickFolder(const std::string& folder) {
    modal.SetActionFor("TSelDir", [this, folder](QDialog& form) {
      picker_heading_.clear();
      for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->font().bold() && label->isVisibleTo(&form)) {
          picker_heading_ = label->text().toStdString();
        }
      }
      static_cast<TSelDir&>(form).SetDirectory(folder);
      QTest::mouseClick(&Control<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
    });
  }

  static void ClickAndWait(TRestoreForm& form, const char* button) {
    QSignalSpy ended(&form, &TRestoreForm::JobEnded);
    QTest::mouseClick(&Control<QPushButton>(form, button), Qt::LeftButton);
    if (ended.count() == 0) {
      ASSERT_TRUE(ended.wait(kWaitMs));
    }
  }

  static std::string Outcome(TRestoreForm& form) {
    return Control<QPlainTextEdit>(form, "OutcomeMemo").toPlainText().toStdString();
  }

  static std::string LabelText(TRestoreForm& form, const char* name) {
    return Control<QLabel>(form, name).text().toStdString();
  }

  // The archivers store the source folder's path without its leading separator.
  std::string Stored(const std::string& file) const { return source_.path().substr(1) + file; }
  std::string Restored(const std::string& to, const std::string& file) const {
    return to + Stored(file);
  }

  // The texts of a row of a tree view's model below parent.
  static std::vector<std::string> Row(const QAbstractItemModel& model, int row,
                                      const QModelIndex& parent = {}) {
    std::vector<std::string> texts;
    for (int column = 0; column < model.columnCount(parent); ++column) {
      texts.push_back(model.index(row, column, parent).data().toString().toStdString());
    }
    return texts;
  }

  // The index of a stored path in the content tree.
  static QModelIndex ContentIndex(TRestoreForm& form, const std::string& path) {
    auto& model = static_cast<ContentModel&>(*Control<QTreeView>(form, "ContentView").model());
    for (int node = 0; node < model.tree()->size(); ++node) {
      if (model.tree()->node(node).path == path) return model.IndexOf(node);
    }
    ADD_FAILURE() << "no entry " << path;
    return {};
  }

  static void Tick(TRestoreForm& form, const std::string& path) {
    const QModelIndex index = ContentIndex(form, path);
    QAbstractItemModel* model = Control<QTreeView>(form, "ContentView").model();
    ASSERT_TRUE(model->flags(index) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model->setData(index, Qt::Checked, Qt::CheckStateRole));
  }

  static Qt::CheckState TickOf(TRestoreForm& form, const std::string& path) {
    return ContentIndex(form, path).data(Qt::CheckStateRole).value<Qt::CheckState>();
  }

  TempDir source_;
  bool real_rar_ = false;
  std::unique_ptr<QSignalSpy> contents_;
  int contents_seen_ = 0;
  std::string picker_heading_;
};

TEST_F(RestoreFormTest, ListsEveryCopyNewestFirstWithDateFolderRootAndSize) {
  MakeCopy(dir / "backup/Weekly/", "20240226");
  MakeCopy(dir / "reserve/Daily/", "20240304");
  MakeCopy(dir / "backup/Yearly/", "20230306");
  Open([&](TRestoreForm& form) {
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    EXPECT_EQ(HeaderTexts(grid),
              (std::vector<std::string>{"Дата", "Каталог копий", "Корень", "Размер"}));
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(RowTexts(grid, 0),
              (std::vector<std::string>{"04.03.2024", Native("Daily/"),
                                        "резервный: " + (dir / "reserve/"), "0 кбайт"}));
    EXPECT_EQ(RowTexts(grid, 1)[0], "26.02.2024");
    EXPECT_EQ(RowTexts(grid, 1)[1], Native("Weekly/"));
    EXPECT_EQ(RowTexts(grid, 1)[2], "основной: " + (dir / "backup/"));
    EXPECT_EQ(RowTexts(grid, 2)[0], "06.03.2023");
    EXPECT_EQ(LabelText(form, "TaskLabel"), "Задача: Docs");
    EXPECT_EQ(LabelText(form, "StatusLabel"), "Найдено копий: 3");
    EXPECT_TRUE(Control<QPushButton>(form, "RestoreButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "AbortButton").isEnabled());
    // Nothing is ticked yet, and no version found.
    EXPECT_FALSE(Control<QPushButton>(form, "RestoreCheckedButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "VersionToButton").isEnabled());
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
              "Копий этой задачи в каталогах копий не найдено.");
    EXPECT_FALSE(Control<QPushButton>(form, "RestoreButton").isEnabled());
  });
}

// The disk in the root is named; the copies that the schedule records know on a disk that is
// not connected follow those found, greyed, with their disk, and cannot be restored or tested;
// the date chooser never picks one.
TEST_F(RestoreFormTest, CopiesOfADiskAwayAreListedGreyedWithTheirDiskAndCannotBeRestored) {
  constexpr uint64_t kHere = 0x1111222233334444;
  constexpr uint64_t kAway = 0xabcd000000000001;
  MakeCopy(dir / "backup/Daily/", "20240304");
  WriteFile(dir / "backup/.rezerv-disk", DiskIdentityText({kHere, "Понедельник"}));
  state.RenameGrid.Add({"1", "3", "20240226_Docs.rar", "20240304", kAway});
  state.RenameGrid.Add({"1", "0", "20240304_Docs.rar", "20240404", kHere});  // found on disk
  state.RenameGrid.Add({"1", "0", "20240227_Mail.rar", "20240404", kAway});  // another task
  Open([&](TRestoreForm& form) {
    EXPECT_EQ(LabelText(form, "DiskLabel"),
              "Подключен диск: Понедельник (1111222233334444); Резервный корень " +
                  (dir / "reserve/") + " не найден: диск не подключен?");
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(RowTexts(grid, 0)[0], "04.03.2024");
    EXPECT_EQ(RowTexts(grid, 1),
              (std::vector<std::string>{"26.02.2024 (нет на диске)", Native("Daily/"),
                                        "не подключен: Диск ABCD (abcd000000000001)", "-"}));
    EXPECT_EQ(grid.item(1, 0)->foreground().color(),
              form.palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_NE(grid.item(0, 0)->foreground().color(), grid.item(1, 0)->foreground().color());
    EXPECT_EQ(LabelText(form, "StatusLabel"),
              "Найдено копий: 1; на дисках, которые сейчас не подключены: 1");
    WaitForContent();

    grid.setCurrentCell(1, 0);
    WaitForContent();
    const std::string away =
        "Копия от 26.02.2024 лежит на диске Диск ABCD (abcd000000000001), который сейчас не "
        "подключен: восстановить или проверить ее нельзя. Подключите этот диск и откройте окно "
        "снова.";
    EXPECT_EQ(LabelText(form, "ContentLabel"), away);
    EXPECT_EQ(LabelText(form, "StatusLabel"), away);
    for (const char* button : {"RestoreButton", "TestButton", "RepairButton"}) {
      EXPECT_FALSE(Control<QPushButton>(form, button).isEnabled()) << button;
    }
    // A day before the copy found: the copy away is not chosen in its place.
    Control<QDateEdit>(form, "CopyDateEdit").setDate(QDate(2024, 2, 27));
    EXPECT_TRUE(grid.selectedItems().isEmpty());
    EXPECT_EQ(LabelText(form, "StatusLabel"), "Копий не новее 27.02.2024 нет.");
  });
}

// A damaged archive whose archive holds a recovery record is repaired with the real archiver:
// the repaired copy passes its test, takes the copy's name and restores byte for byte. One
// without a recovery record is not offered the repair, and the tool tip says why.
TEST_F(RestoreFormTest, ADamagedCopyWithARecoveryRecordIsRepairedAndOneWithoutIsNotOffered) {
  REQUIRE_REAL_RAR();
  std::string noise;
  for (int i = 0; i < 300000; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
  WriteFile(source_ / "noise.bin", noise);
  // Made as the run makes them (with and without -rr5%), then damaged in the middle and set
  // aside as the run sets a damaged archive aside.
  auto damaged_copy = [&](const std::string& date, bool recovery_record) {
    const std::string archive = dir / ("backup/Daily/Docs/" + date + "_Docs.rar");
    MakeDirs(dir / "backup/Daily/Docs");
    std::vector<std::string> args = {"a", archive, "-inul", "-r", "-m0"};
    if (recovery_record) args.push_back("-rr5%");
    args.push_back(source_.path());
    ASSERT_EQ(
        RealSystem().RunProcess(kRealRar, args, platform::Utf8LocaleForChild(RealSystem())).end,
        platform::ProcessEnd::Exited(0));
    std::string bytes = ReadFile(archive);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i) bytes[i] = 'X';
    std::filesystem::remove(archive);
    WriteFile(dir / ("backup/Daily/Docs/" + date + "_Docs.damaged.rar"), bytes);
  };
  damaged_copy("20240304", true);
  damaged_copy("20240301", false);
  TempDir to;
  PickFolder(to.path());
  Open([&](TRestoreForm& form) {
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    ASSERT_EQ(grid.rowCount(), 2);
    ASSERT_EQ(RowTexts(grid, 0)[0], "04.03.2024 (повреждена)");
    auto& repair = Control<QPushButton>(form, "RepairButton");
    EXPECT_EQ(repair.text().toStdString(), "Восстановить архив");
    EXPECT_FALSE(repair.isEnabled());  // nothing chosen

    grid.setCurrentCell(1, 0);
    WaitForContent();
    EXPECT_FALSE(repair.isEnabled());
    EXPECT_THAT(repair.toolTip().toStdString(),
                HasSubstr("В этом архиве нет информации для восстановления"));

    grid.setCurrentCell(0, 0);
    WaitForContent();
    ASSERT_TRUE(repair.isEnabled());
    EXPECT_THAT(repair.toolTip().toStdString(), HasSubstr("rar r"));
    QSignalSpy listed(&form, &TRestoreForm::CopiesListed);
    ClickAndWait(form, "RepairButton");
    const std::string damaged = dir / "backup/Daily/Docs/20240304_Docs.damaged.rar";
    const std::string copy = dir / "backup/Daily/Docs/20240304_Docs.rar";
    EXPECT_THAT(
        Outcome(form),
        HasSubstr("Архив " + damaged + " восстановлен и проверен: ошибок нет!\n  Копия: " + copy));
    EXPECT_FALSE(std::filesystem::exists(damaged));
    // The list is read anew: the repaired copy under its own name, chosen.
    ASSERT_TRUE(listed.wait(kWaitMs));
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(RowTexts(grid, 0)[0], "04.03.2024");
    EXPECT_EQ(RowTexts(grid, 1)[0], "01.03.2024 (повреждена)");
    EXPECT_EQ(grid.currentRow(), 0);
    ClickAndWait(form, "RestoreButton");
    EXPECT_THAT(Outcome(form), HasSubstr("завершено успешно!"));
    EXPECT_EQ(ReadFile(Restored(to.path(), "noise.bin")), noise);
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "first");
  });
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("Восстановление архива " +
                               (dir / "backup/Daily/Docs/20240304_Docs.damaged.rar"))));
}

TEST_F(RestoreFormTest, TheListsContextMenuOpensItForTheSelectedTaskAndNoCopyDisablesTheButtons) {
  AddTask("Mail");
  forms.main.RefreshTaskList();
  Control<QTableWidget>(forms.main, "StringGrid1").setCurrentCell(1, 1);
  modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
    QSignalSpy listed(&form, SIGNAL(CopiesListed()));
    ASSERT_TRUE(listed.wait(kWaitMs));
    auto& restore = static_cast<TRestoreForm&>(form);
    EXPECT_EQ(LabelText(restore, "TaskLabel"), "Задача: Mail");
    EXPECT_EQ(Control<QTableWidget>(form, "CopyGrid").rowCount(), 0);
    EXPECT_EQ(LabelText(restore, "StatusLabel"), "Копий этой задачи в каталогах копий не найдено.");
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

TEST_F(RestoreFormTest, TheDateChooserSelectsTheNewestCopyNotNewerThanTheDay) {
  MakeCopy(dir / "backup/Daily/", "20240304");
  MakeCopy(dir / "reserve/Weekly/", "20240226");
  MakeCopy(dir / "backup/Yearly/", "20240101");
  const struct {
    QDate day;
    int row;  // -1: none
  } cases[] = {
      {QDate(2024, 3, 5), 0},  {QDate(2024, 3, 4), 0},  {QDate(2024, 3, 3), 1},
      {QDate(2024, 2, 26), 1}, {QDate(2024, 1, 15), 2}, {QDate(2023, 12, 31), -1},
  };
  Open([&](TRestoreForm& form) {
    auto& chooser = Control<QDateEdit>(form, "CopyDateEdit");
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    // The newest copy is chosen first, and the chooser shows its day.
    EXPECT_EQ(chooser.date(), QDate(2024, 3, 4));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.day.toString().toStdString());
      grid.setCurrentCell(c.row < 0 ? 0 : (c.row + 1) % 3, 0);  // another row before
      chooser.setDate(c.day);
      EXPECT_EQ(chooser.date(), c.day);  // the chooser keeps the day chosen
      const bool selected = !grid.selectedItems().isEmpty();
      EXPECT_EQ(selected ? grid.currentRow() : -1, c.row);
      EXPECT_EQ(Control<QPushButton>(form, "RestoreButton").isEnabled(), c.row >= 0);
    }
    EXPECT_EQ(LabelText(form, "StatusLabel"), "Копий не новее 31.12.2023 нет.");
    chooser.setDate(QDate(2024, 3, 3));
    EXPECT_EQ(LabelText(form, "StatusLabel"), "Копия на 03.03.2024: от 26.02.2024");
    // A copy chosen in the list moves the chooser to its day.
    ClickRow(grid, 2);
    EXPECT_EQ(chooser.date(), QDate(2024, 1, 1));
  });
}

TEST_F(RestoreFormTest, RestoresTheWholeCopyAndReplacesExistingFilesOnlyWhenTicked) {
  REQUIRE_REAL_RAR();
  const std::string copy = MakeCopy(dir / "backup/Daily/", "20240304");
  TempDir to;
  WriteFile(Restored(to.path(), "a.txt"), "mine");
  PickFolder(to.path().substr(0, to.path().size() - 1));
  Open([&](TRestoreForm& form) {
    ClickAndWait(form, "RestoreButton");
    EXPECT_EQ(picker_heading_, "Выберите каталог для восстановления копии");
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "mine");  // kept
    EXPECT_EQ(ReadFile(Restored(to.path(), "Отчёты/год.txt")), "второй");
    EXPECT_THAT(Outcome(form), HasSubstr("Восстановление копии " + copy +
                                         " завершено успешно!\n  Каталог: " + to.path() + "\n"));
    EXPECT_THAT(Outcome(form), HasSubstr("  Оставлены как были (1): " + Stored("a.txt")));

    Control<QCheckBox>(form, "ReplaceCheck").setChecked(true);
    ClickAndWait(form, "RestoreButton");
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "first");
    EXPECT_THAT(Outcome(form), HasSubstr("  Заменены ("));
  });
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("Восстановление копии " + copy + " завершено успешно!")));
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("Восстановление копии " + copy + " в каталог " + to.path())));
  // Neither the archiver's scratch files nor a staging folder are left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string extension = entry.path().extension().string();
    EXPECT_TRUE(extension != ".out" && extension != ".err") << entry.path();
  }
  for (const auto& entry : std::filesystem::directory_iterator(to.path())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("rezerv"))) << entry.path();
  }
}

TEST_F(RestoreFormTest, AbortEndsTheArchiverWhileTheWindowStaysUsable) {
  const std::string copy = MakeCopy(dir / "backup/Daily/", "20240304");
  TempDir to;
  PickFolder(to.path());
  Open([&](TRestoreForm& form) {
    WaitForContent();  // no archiver but the restore's is held
    QSignalSpy ended(&form, &TRestoreForm::JobEnded);
    ArchiverHold hold(dir.path());
    qputenv(kStartHoldVariable, QByteArray::fromStdString(hold.name()));
    QTest::mouseClick(&Control<QPushButton>(form, "RestoreButton"), Qt::LeftButton);
    qunsetenv(kStartHoldVariable);
    ASSERT_TRUE(form.Busy());
    hold.WaitUntilStarted();
    QApplication::processEvents();  // the window's thread is free while the archiver works
    EXPECT_TRUE(Control<QProgressBar>(form, "ProgressBar1").isVisibleTo(&form));
    EXPECT_TRUE(Control<QPushButton>(form, "AbortButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "CloseButton").isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "RestoreButton").isEnabled());
    EXPECT_EQ(LabelText(form, "StatusLabel"),
              "Выполняется восстановление копии " + copy + " в каталог " + to.path() + "...");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());  // Esc does not leave a running archiver behind
    QTest::mouseClick(&Control<QPushButton>(form, "AbortButton"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(kWaitMs));
    EXPECT_FALSE(form.Busy());
    EXPECT_FALSE(Control<QProgressBar>(form, "ProgressBar1").isVisibleTo(&form));
    EXPECT_THAT(Outcome(form), HasSubstr("ВНИМАНИЕ! Восстановление копии " + copy +
                                         " прервано!\n  Каталог: " + to.path() + "\n"));
    EXPECT_THAT(Outcome(form), HasSubstr("  Архиватор прерван сигналом 15"));
    EXPECT_TRUE(std::filesystem::is_empty(to.path()));  // the staging folder is gone
  });
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("ВНИМАНИЕ! Восстановление копии " + copy + " прервано!")));
}

TEST_F(RestoreFormTest, AWrongPasswordIsAskedForOnceMoreAndASecondWrongOneIsSaid) {
  REQUIRE_REAL_RAR();
  const std::string sealed = std::string(kSealedPasswordMark) + "AAAA";
  state.TaskGrid.SetCell(kTaskPassword, 0, sealed);
  MakeCopy(dir / "backup/Daily/", "20240304", "секрет");
  TempDir to;
  PickFolder(to.path());
  std::vector<std::string> answers;  // one per question, in order; empty: Отмена
  std::vector<std::string> questions;
  modal.SetActionFor("RestorePasswordForm", [&](QDialog& form) {
    questions.push_back(Control<QLabel>(form, "PasswordQuestion").text().toStdString());
    auto& edit = Control<QLineEdit>(form, "PasswordEdit");
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit.text().isEmpty());
    ASSERT_FALSE(answers.empty());
    const std::string typed = answers.front();
    answers.erase(answers.begin());
    if (typed.empty()) {
      QTest::mouseClick(&Control<QPushButton>(form, "PasswordCancel"), Qt::LeftButton);
      return;
    }
    edit.setText(QString::fromStdString(typed));
    QTest::mouseClick(&Control<QPushButton>(form, "PasswordOk"), Qt::LeftButton);
  });
  const auto asked_again = HasSubstr("Пароль не подошел к архиву этой копии");
  Open([&](TRestoreForm& form) {
    answers = {""};
    QTest::mouseClick(&Control<QPushButton>(form, "RestoreButton"), Qt::LeftButton);
    EXPECT_FALSE(form.Busy());  // cancelled: no archiver
    EXPECT_EQ(Outcome(form), "");

    answers = {"неверный", "и этот неверный"};
    ClickAndWait(form, "TestButton");
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_THAT(questions[1], HasSubstr("Сохраненный пароль задачи прочитать не удалось"));
    EXPECT_THAT(questions[2], asked_again);
    EXPECT_THAT(Outcome(form), HasSubstr("нашла ошибки!"));
    EXPECT_THAT(Outcome(form),
                HasSubstr("  Код завершения архиватора: 11\n  Неверный пароль архива"));
    // The archiver's message without the clock time it puts before it.
    EXPECT_THAT(Outcome(form), HasSubstr("  Сообщение архиватора: [Incorrect password for "));
    EXPECT_TRUE(answers.empty());  // not asked a third time

    answers = {"неверный", "секрет"};
    ClickAndWait(form, "RestoreButton");
    EXPECT_THAT(questions.back(), asked_again);
    EXPECT_EQ(ReadFile(Restored(to.path(), "a.txt")), "first");
    EXPECT_THAT(Outcome(form), HasSubstr("завершено успешно!"));
  });
  EXPECT_EQ(modal.shown(),
            (std::vector<std::string>{"TRestoreForm", "TSelDir", "RestorePasswordForm",
                                      "RestorePasswordForm", "RestorePasswordForm", "TSelDir",
                                      "RestorePasswordForm", "RestorePasswordForm"}));
  EXPECT_EQ(state.TaskGrid.Cell(kTaskPassword, 0), sealed);
  // The refused attempt is logged as such before the one that succeeded.
  EXPECT_THAT(state.log.MemoLog, Contains(LogLine("  Неверный пароль архива")));
  for (const std::string& line : state.log.MemoLog) {
    EXPECT_THAT(line, Not(HasSubstr("секрет"))) << line;
  }
}

TEST_F(RestoreFormTest, CheckTestsTheChosenCopyAndSaysWhenAFileIsNoArchive) {
  REQUIRE_REAL_RAR();
  MakeCopy(dir / "backup/Daily/", "20240304");
  const std::string damaged = dir / "backup/Weekly/Docs/20240226_Docs.rar";
  WriteFile(damaged, "not an archive");
  Open([&](TRestoreForm& form) {
    WaitForContent();  // the newest copy's
    ClickAndWait(form, "TestButton");
    EXPECT_THAT(Outcome(form), HasSubstr(": ошибок нет!"));
    Control<QTableWidget>(form, "CopyGrid").setCurrentCell(1, 0);
    ClickAndWait(form, "TestButton");
    EXPECT_EQ(Outcome(form), "ОШИБКА! Проверка копии " + damaged +
                                 " нашла ошибки!\n  Код завершения архиватора: 1\n"
                                 "  Файл копии не является архивом RAR");
    // Its contents cannot be shown either, and the window says why.
    WaitForContent();
    EXPECT_THAT(LabelText(form, "ContentLabel"),
                HasSubstr("Содержимое копии " + damaged + " прочитать не удалось."));
    EXPECT_THAT(LabelText(form, "ContentLabel"), HasSubstr("не является архивом RAR"));
  });
}

TEST_F(RestoreFormTest, TheTreeShowsTheCopyAndRestoresExactlyTheTickedEntries) {
  REQUIRE_REAL_RAR();
  // Names the archiver would take for masks or switches, and an empty folder.
  WriteFile(source_ / "маски/-x*?.txt", "mask");
  WriteFile(source_ / "маски/-xAB.txt", "ab");
  WriteFile(source_ / "маски/@list", "at");
  MakeDirs(source_ / "пустой");
  std::filesystem::last_write_time(source_ / "a.txt", Noon(2024, 3, 4));
  MakeCopy(dir / "backup/Daily/", "20240304");
  TempDir to;
  PickFolder(to.path());
  Open([&](TRestoreForm& form) {
    WaitForContent();
    auto& view = Control<QTreeView>(form, "ContentView");
    const QAbstractItemModel& model = *view.model();
    EXPECT_THAT(LabelText(form, "ContentLabel"), HasSubstr("Файлов и каталогов в копии: "));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Имя");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString().toStdString(), "Размер");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString().toStdString(), "Изменен");
    // The source folder's own level: folders first, then files, with size and time.
    const QModelIndex source = ContentIndex(form, Stored("").substr(0, Stored("").size() - 1));
    ASSERT_EQ(model.rowCount(source), 4);
    EXPECT_EQ(Row(model, 0, source)[0], "маски");
    EXPECT_EQ(Row(model, 1, source)[0], "Отчёты");
    EXPECT_EQ(Row(model, 2, source)[0], "пустой");
    const std::vector<std::string> file = Row(model, 3, source);
    EXPECT_EQ(file[0], "a.txt");
    EXPECT_EQ(file[1], "5");
    // The day as written, then the time of day ("hh:mm:ss") of the machine's time zone.
    EXPECT_TRUE(file[2].starts_with("04.03.2024 ") && file[2].size() == 19 && file[2][13] == ':' &&
                file[2][16] == ':')
        << file[2];
    EXPECT_EQ(Row(model, 0, source)[1], "");  // a folder has no size

    Tick(form, Stored("маски/-x*?.txt"));
    Tick(form, Stored("Отчёты"));
    EXPECT_EQ(TickOf(form, Stored("маски")), Qt::PartiallyChecked);
    EXPECT_EQ(TickOf(form, Stored("Отчёты/год.txt")), Qt::Checked);
    EXPECT_EQ(LabelText(form, "ContentLabel"), "Отмечено файлов: 2");
    ASSERT_TRUE(Control<QPushButton>(form, "RestoreCheckedButton").isEnabled());
    ClickAndWait(form, "RestoreCheckedButton");
    EXPECT_THAT(Outcome(form), HasSubstr("завершено успешно!"));
  });
  EXPECT_EQ(ReadFile(Restored(to.path(), "маски/-x*?.txt")), "mask");
  EXPECT_EQ(ReadFile(Restored(to.path(), "Отчёты/год.txt")), "второй");
  for (const char* not_ticked : {"маски/-xAB.txt", "маски/@list", "a.txt", "пустой"}) {
    EXPECT_FALSE(std::filesystem::exists(Restored(to.path(), not_ticked))) << not_ticked;
  }
}

TEST_F(RestoreFormTest, ListingsReadStayForTheWindowsLife) {
  REQUIRE_REAL_RAR();
  MakeCopy(dir / "backup/Daily/", "20240304");
  MakeCopy(dir / "backup/Weekly/", "20240226");
  Open([&](TRestoreForm& form) {
    WaitForContent();
    auto& grid = Control<QTableWidget>(form, "CopyGrid");
    ClickRow(grid, 1);
    WaitForContent();
    // From now on no archiver can list anything: what was read is shown from memory.
    std::filesystem::remove(dir / "rar");
    std::filesystem::create_symlink(STAND_IN_RAR, dir / "rar");
    ClickRow(grid, 0);
    WaitForContent();
    EXPECT_THAT(LabelText(form, "ContentLabel"), HasSubstr("Файлов и каталогов в копии: "));
    Control<QLineEdit>(form, "SearchEdit").setText(QStringLiteral("год"));
    QSignalSpy searched(&form, &TRestoreForm::SearchEnded);
    QTest::mouseClick(&Control<QPushButton>(form, "SearchButton"), Qt::LeftButton);
    ASSERT_TRUE(searched.wait(kWaitMs));
    EXPECT_EQ(LabelText(form, "SearchLabel"), "Найдено версий: 1");
  });
}

TEST_F(RestoreFormTest, TheSearchShowsEachVersionOnceWithItsCopiesAndRestoresOne) {
  REQUIRE_REAL_RAR();
  const std::string report = source_ / "Отчёты/год.txt";
  std::filesystem::last_write_time(report, Noon(2024, 2, 20));
  MakeCopy(dir / "backup/Weekly/", "20240226");
  WriteFile(report, "третий, длиннее");
  std::filesystem::last_write_time(report, Noon(2024, 3, 1));
  MakeCopy(dir / "backup/Daily/", "20240304");
  MakeCopy(dir / "reserve/Daily/", "20240301");
  WriteFile(report, "сейчас");
  TempDir to;
  PickFolder(to.path());
  Open([&](TRestoreForm& form) {
    auto& view = Control<QTreeView>(form, "VersionView");
    const QAbstractItemModel& model = *view.model();
    const auto search = [&](const char* text) {
      Control<QLineEdit>(form, "SearchEdit").setText(QString::fromUtf8(text));
      QSignalSpy searched(&form, &TRestoreForm::SearchEnded);
      QTest::keyClick(&Control<QLineEdit>(form, "SearchEdit"), Qt::Key_Return);
      if (searched.count() == 0) {
        EXPECT_TRUE(searched.wait(kWaitMs));
      }
      return LabelText(form, "SearchLabel");
    };
    const struct {
      const char* text;
      std::string said;
    } cases[] = {
        {"нет такого", "Ничего не найдено."}, {"", "Введите часть имени файла или маску."},
        {"*.TXT", "Найдено версий: 3"},  // a.txt once, the report twice
        {"?.txt", "Найдено версий: 1"},       {"ГОД", "Найдено версий: 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(search(c.text), c.said) << c.text;

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Файл / копия");
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex newer = model.index(0, 0);
    const QModelIndex older = model.index(1, 0);
    EXPECT_EQ(Row(model, 0), (std::vector<std::string>{Stored("Отчёты/год.txt"), "28",
                                                       Row(model, 0)[2], "копий: 2", ""}));
    EXPECT_THAT(Row(model, 0)[2], HasSubstr("01.03.2024 "));
    EXPECT_THAT(Row(model, 1)[2], HasSubstr("20.02.2024 "));
    EXPECT_EQ(Row(model, 1)[3], "копий: 1");
    ASSERT_EQ(model.rowCount(newer), 2);
    EXPECT_EQ(Row(model, 0, newer), (std::vector<std::string>{"04.03.2024", "", "", "Daily/",
                                                              "основной: " + (dir / "backup/")}));
    EXPECT_EQ(Row(model, 1, newer), (std::vector<std::string>{"01.03.2024", "", "", "Daily/",
                                                              "резервный: " + (dir / "reserve/")}));
    EXPECT_EQ(Row(model, 0, older)[0], "26.02.2024");
    EXPECT_EQ(Row(model, 0, older)[3], "Weekly/");

    // The older version beside the original, with the copy's date in its name.
    view.setCurrentIndex(older);
    ClickAndWait(form, "VersionBesideButton");
    const std::string beside = source_ / "Отчёты/год (копия от 26.02.2024).txt";
    EXPECT_EQ(ReadFile(beside), "второй");
    EXPECT_EQ(ReadFile(report), "сейчас");
    EXPECT_THAT(Outcome(form), HasSubstr("  Файл восстановлен как: " + beside));
    // Once more: the name is taken, and nothing there is touched.
    WriteFile(beside, "правка");
    ClickAndWait(form, "VersionBesideButton");
    EXPECT_THAT(Outcome(form), HasSubstr("ОШИБКА!"));
    EXPECT_THAT(Outcome(form), HasSubstr("уже существует"));
    EXPECT_EQ(ReadFile(beside), "правка");

    // The newer one from the reserve copy into a chosen folder, under its own name.
    view.setCurrentIndex(model.index(1, 0, newer));
    ClickAndWait(form, "VersionToButton");
    EXPECT_EQ(ReadFile(to / "год.txt"), "третий, длиннее");
  });
  EXPECT_THAT(state.log.MemoLog,
              Contains(LogLine("Восстановление файла " + Stored("Отчёты/год.txt") + " из копии " +
                               (dir / "reserve/Daily/Docs/20240301_Docs.rar") + " в каталог " +
                               to.path())));
  // No holding folder is left beside the original or in the chosen folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to.path()), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(source_ / "Отчёты"), {}), 2);
}

}  // namespace
}  // namespace rezerv::testing
