// The task editor: the openings for a new and an edited task and the record written on accept,
// the checks of OK, the keep-count questions, the sub-panels, the password, and the folder and
// file-type section with its scan.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "core/source_folders.h"
#include "support/native_path.h"
#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One notice covers two refusals: a name that is blank after trimming and an empty folder list.
// The tests compare the full text, so new wording in the editor has to be copied here.
const char kNameOrFolders[] =
    "Необходимо обязательно заполнить поле 'Наименование' и выберите каталоги архивации.";
// Expected when the daily count is low while monthly or yearly copies are on: the tests get it at
// 5 and not at 7.
const char kDailyQuestion[] =
    "При указанном периоде хранения ежедневной копии, механизм автоматического создания неделной, "
    "месячной и годовой копии БУДЕТ отключен! Вы уверены, что хотите продолжить?";
// The weekly counterpart: 3 brings it up, 4 does not. A ticked yearly box is enough, even with
// monthly copies off.
const char kWeeklyQuestion[] =
    "При указанном периоде хранения еженедельной копии, механизм автоматического создания "
    "месячной и годовой копии БУДЕТ отключен! Вы уверены, что хотите продолжить?";

// A complete task record as the editor writes it.
std::vector<std::string> Record(const std::string& name, const std::string& directory) {
  // The directory argument must already be in stored form, each path in quotes, because it goes
  // into the cell as given. Callers either quote a single path themselves or use ComposeDirectory
  // for several.
  return testing::TaskBuilder(name).EditorDefaults().Directory(directory).Cells();
}

// Drives the real dialog from inside its modal run. A test hands over a lambda, the main window's
// button opens the editor, the lambda works the widgets and closes the dialog, and the test then
// reads state.TaskGrid and the log. The same form object serves each opening within a test, so
// values left over from an earlier opening would show up in the next one.
class TaskFormTest : public UiTest {
 protected:
  TaskFormTest() {
    // The key of the stored passwords, when a test makes one, goes below the test's folder.
    system.SetVariable(kConfigFolderVariable, dir / "config");
    // The two spellings of one extension show whether types are told apart by case. Makefile and
    // .profile must add no type at all, and archive.tar.gz, one level down, must add just "gz".
    WriteFile(dir / "docs/a.DOC", "");
    WriteFile(dir / "docs/b.doc", "");
    WriteFile(dir / "docs/c.txt", "");
    WriteFile(dir / "docs/Makefile", "");
    WriteFile(dir / "docs/.profile", "");
    WriteFile(dir / "docs/old/archive.tar.gz", "");
    // The nested plan.doc shares its type with docs, while mbox occurs here alone. Removing this
    // folder from a task must therefore drop mbox and keep doc.
    WriteFile(dir / "mail/inbox.mbox", "");
    WriteFile(dir / "mail/attachments/plan.doc", "");
    // The txt here also occurs in docs, which lets a test check that a type already unticked stays
    // unticked when another folder brings it in again.
    WriteFile(dir / "misc/notes.txt", "");
    WriteFile(dir / "misc/copy.bak", "");
  }

  TTaskForm& Form() { return forms.task; }
  template <class T = QWidget>
  T& In(const char* name) {
    // Widgets are looked up by name and cast to T, so renaming one in the form breaks the tests at
    // run time and not at compile time.
    return Control<T>(forms.task, name);
  }
  QLineEdit& Edit(const char* name) { return In<QLineEdit>(name); }
  bool Checked(const char* name) { return In<QAbstractButton>(name).isChecked(); }
  // A programmatic click does nothing on a disabled button and does not move the focus. Tests that
  // depend on focus have to call setFocus themselves.
  void Click(const char* name) { In<QAbstractButton>(name).click(); }
  void Type(const char* edit, const std::string& text) {
    // setText bypasses validators and key handling, which is how tests get values such as "x" or
    // "-1" into the count fields. Use QTest::keyClicks where the filtering of typed characters is
    // what is being tested.
    Edit(edit).setText(QString::fromStdString(text));
  }

  // Opens the editor from the main window's button; act runs while it is open, after the
  // dialog's own start-up (the load of an edited task) has been handled.
  void Open(const char* button, const std::function<void()>& act) {
    // The action is stored now and runs inside the click below. The window must be active first,
    // or the hasFocus and focusWidget checks would fail whatever the editor does. Capturing act by
    // reference works because Open is still on the stack while the dialog runs.
    modal.SetAction([&](QDialog& form) {
      form.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
      QApplication::processEvents();
      act();
    });
    if (!forms.main.isVisible()) forms.main.show();
    QTest::mouseClick(&Control<QAbstractButton>(forms.main, button), Qt::LeftButton);
  }
  void OpenNew(const std::function<void()>& act) { Open("AddTask", act); }
  void OpenEdit(int row, const std::function<void()>& act) {
    forms.main.show();
    // The window has to be shown before this click, which picks the row that EditTask then opens.
    ClickRow(Control<QTableWidget>(forms.main, "StringGrid1"), row);
    Open("EditTask", act);
  }

  // Adds a folder through the network path panel, answering the question with Yes.
  // A folder of the test's own as the editor stores a typed path (lower-cased where file names
  // ignore case).
  std::string Typed(const std::string& name) const { return LowerCasePath(dir / name); }

  void AddFolder(const std::string& path) {
    Click("AddNode");
    Type("Edit3", path);
    // The answer must be set before the accepting click, since the question is asked and answered
    // within that click. For a refused path no question comes up, so callers Reset before counting
    // dialogs again.
    TestDialogs().Answer(true);
    Click("BitBtn6");
  }

  std::vector<std::string> ListedFolders() {
    std::vector<std::string> folders;
    auto& grid = In<QTableWidget>("TaskDirs");
    // Rows come back in display order. An empty folder list still shows one blank row, so the
    // result for "no folders" is {""} and not an empty vector.
    for (int row = 0; row < grid.rowCount(); ++row) folders.push_back(CellText(grid, row, 0));
    return folders;
  }
  // The extension list: "+ext" ticked, "-ext" unticked.
  std::vector<std::string> Extensions() {
    std::vector<std::string> entries;
    auto& list = In<QListWidget>("ExtCheckListBox");
    for (int row = 0; row < list.count(); ++row) {
      const QListWidgetItem* item = list.item(row);
      // Order matters to the callers: the list is sorted without regard to case, with "DOC" before
      // "doc" where both exist.
      entries.push_back((item->checkState() == Qt::Checked ? "+" : "-") +
                        item->text().toStdString());
    }
    return entries;
  }
  void Tick(const std::string& extension, bool ticked) {
    auto& list = In<QListWidget>("ExtCheckListBox");
    const auto items = list.findItems(QString::fromStdString(extension), Qt::MatchExactly);
    // Exactly one match is required, so "doc" must not also pick up "DOC". A failed ASSERT leaves
    // this helper alone; the calling test carries on.
    ASSERT_EQ(items.size(), 1) << extension;
    items.front()->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }

  std::vector<std::string> Notices() {
    std::vector<std::string> texts;
    for (const Call& call : DialogCalls()) {
      // Questions and errors are filtered out, so an empty result does not mean that no dialog
      // appeared. Calls pile up until TestDialogs().Reset(), which also puts the answer back to
      // No.
      if (call.kind == Kind::kNotice) texts.push_back(call.text);
    }
    return texts;
  }
  std::vector<std::string> Questions() {
    std::vector<std::string> texts;
    for (const Call& call : DialogCalls()) {
      if (call.kind == Kind::kQuestion) texts.push_back(call.text);
    }
    return texts;
  }
};

// Follows the shortest path to a valid task and pins all 19 stored cells, so a changed default or
// a shifted column shows up here first.
TEST_F(TaskFormTest, ANewTaskWithANameAndOneFolderGetsTheDefaults) {
  OpenNew([&] {
    EXPECT_EQ(Form().windowTitle().toStdString(), "Добавление новой задачи");
    EXPECT_TRUE(Checked("RadioButtonDaily"));
    EXPECT_EQ(In<QComboBox>("ComboBoxMonth").currentText().toStdString(), "январь");
    EXPECT_THAT(ListedFolders(), ElementsAre(""));
    EXPECT_TRUE(Edit("Edit2").hasFocus());
    Type("Edit2", "  Документы ");
    AddFolder(dir / "docs");
    Click("BitBtn1");
    EXPECT_FALSE(Form().isVisible());
  });
  ASSERT_EQ(state.settings.NumberOfTasks, 1);
  // After name, folder and an empty list of excluded types come 31 daily and 16 weekly copies,
  // seven ticked weekdays, 12 monthly copies made in the first week ("0"), 70 yearly ones in
  // January ("0"), and the task switched on ("1"). The name is stored trimmed, whereas the log
  // line below keeps the blanks as typed.
  EXPECT_EQ(
      state.TaskGrid.Row(0),
      (std::vector<std::string>{"Документы", "\"" + Typed("docs") + "\"", "", "31", "16", "1", "1",
                                "1", "1", "1", "1", "1", "12", "0", "70", "0", "1", "", ""}));
  EXPECT_THAT(state.log.MemoLog, ElementsAre(LogLine("Добавлена новая задача:   Документы ")));
  EXPECT_EQ(CellText(Control<QTableWidget>(forms.main, "StringGrid1"), 0, 1), "Документы");
}

TEST_F(TaskFormTest, ASecondNewTaskIsAppendedAndCancelChangesAndLogsNothing) {
  state.TaskGrid.AddRow(Record("Почта", "\"" + dir / "mail" + "\""));
  // auto makes a copy here, so the comparison further down still holds the old cells after the
  // second row has been added.
  const auto before = state.TaskGrid.Row(0);
  OpenNew([&] {
    Type("Edit2", "Отчёты");
    AddFolder(dir / "misc");
    Click("BitBtn2");
  });
  // The form object outlives its closing, and its title reads "Cancel" once Отмена has been used.
  // The same mark is checked for a cancel during a scan.
  EXPECT_EQ(Form().windowTitle().toStdString(), "Cancel");
  EXPECT_EQ(state.TaskGrid.RowCount(), 1);
  EXPECT_THAT(state.log.MemoLog, IsEmpty());

  OpenNew([&] {
    Type("Edit2", "Отчёты");
    AddFolder(dir / "misc");
    Click("BitBtn1");
  });
  ASSERT_EQ(state.TaskGrid.RowCount(), 2);
  EXPECT_EQ(state.TaskGrid.Row(0), before);
  EXPECT_EQ(state.TaskGrid.Cell(kTaskName, 1), "Отчёты");
  EXPECT_EQ(state.settings.NumberOfTasks, 2);
}

// Each case starts from a dialog that has a valid folder, so the name alone can cause the refusal.
// The row already in the grid is what makes the last case a duplicate.
TEST_F(TaskFormTest, BlankAndRefusedNamesKeepTheDialogOpen) {
  state.TaskGrid.AddRow(Record("Почта", "\"" + dir / "mail" + "\""));
  struct Case {
    std::string name;
    std::string notice;
  };
  // The quoted name appears with doubled quotes because the notice puts its own around it. "
  // Почта" is compared after trimming, so a leading blank does not get round the duplicate check.
  const Case cases[] = {
      {"   ", kNameOrFolders},
      {"a/b",
       "Наименование задачи 'a/b' не может содержать символы / \\ : * ? \" < > | и "
       "управляющие символы."},
      {"..", "Наименование задачи не может быть \".\" или \"..\"."},
      {"'Почта'", "Наименование задачи ''Почта'' не может начинаться и заканчиваться кавычкой."},
      {" Почта", "Задача с наименованием 'Почта' уже есть."},
  };
  OpenNew([&] {
    AddFolder(dir / "docs");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TestDialogs().Reset();
      Type("Edit2", c.name);
      Click("BitBtn1");
      EXPECT_THAT(Notices(), ElementsAre(c.notice));
      EXPECT_TRUE(Form().isVisible());
    }
    // A name but no folder.
    Type("Edit2", "Новая");
    Click("DelDir");  // not confirmed: nothing happens
    TestDialogs().Reset();
    // The test needs a Yes here to empty the list; with the name now valid, the shared notice can
    // come from the missing folder alone.
    TestDialogs().Answer(true);
    Click("DelDir");
    Click("BitBtn1");
    EXPECT_THAT(Notices(), ElementsAre(kNameOrFolders));
    EXPECT_TRUE(Form().isVisible());
    Click("BitBtn2");
  });
  EXPECT_EQ(state.TaskGrid.RowCount(), 1);
}

// One OK must report all the bad fields, in field order, and not stop at the first.
TEST_F(TaskFormTest, EveryKeepCountIsCheckedOnOkAndEachRefusalNamesItsField) {
  OpenNew([&] {
    Type("Edit2", "Счета");
    AddFolder(dir / "docs");
    Click("SpeedButton3");  // periodic mode
    // With all seven days ticked, BitBtn3 would switch back to daily mode. One unticked day keeps
    // the editor in weekly mode.
    In<QCheckBox>("CheckBoxSunday").setChecked(false);
    Click("BitBtn3");
    // Four kinds of bad input: empty, not a number, one above the limit of 100000, and below zero.
    // The daily count has a lower limit of 1, the other three accept 0.
    Type("EditDaily", "");
    Type("EditWeekly", "x");
    Type("EditMonthly", "100001");
    Type("EditYearly", "-1");
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_THAT(
        Notices(),
        ElementsAre("Поле 'Хранить (дней):' должно содержать целое число от 1 до 100000.",
                    "Поле 'Хранить (недель):' должно содержать целое число от 0 до 100000.",
                    "Поле 'Хранить (месяцев):' должно содержать целое число от 0 до 100000.",
                    "Поле 'Хранить (лет):' должно содержать целое число от 0 до 100000."));
    EXPECT_TRUE(Form().isVisible());
    // An empty monthly or yearly count with the copies on is stored as "1".
    Type("EditDaily", "10");
    // 10 and 8 are high enough that neither keep-count question comes up, so the next OK can close
    // the dialog.
    Type("EditWeekly", "8");
    Type("EditMonthly", "");
    Type("EditYearly", "");
    Click("BitBtn1");
    EXPECT_FALSE(Form().isVisible());
  });
  EXPECT_EQ(state.TaskGrid.Cell(kDaily, 0), "10");
  EXPECT_EQ(state.TaskGrid.Cell(kWeekly, 0), "8");
  EXPECT_EQ(state.TaskGrid.Cell(kMonthly, 0), "1");
  EXPECT_EQ(state.TaskGrid.Cell(kYearly, 0), "1");
}

// The steps build on each other: the No on OK puts the focus into EditDaily, and the next step
// needs it there in order to leave the field.
TEST_F(TaskFormTest, TheDailyQuestionOnOkAndOnLeavingTheField) {
  OpenNew([&] {
    Type("Edit2", "Д");
    AddFolder(dir / "docs");
    // On OK, answered No: the dialog stays, the copies stay on, the field gets the focus.
    Type("EditDaily", "5");
    // Besides clearing the recorded calls, this takes back the Yes set by AddFolder, so the
    // question below is answered No.
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_THAT(Questions(), ElementsAre(kDailyQuestion));
    EXPECT_EQ(DialogCalls().front().title, "Внимание!");
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Checked("CheckBoxMonthly"));
    EXPECT_TRUE(Edit("EditDaily").hasFocus());

    // Leaving the field for another control of the dialog asks too; Yes unticks both.
    TestDialogs().Reset();
    TestDialogs().Answer(true);
    Edit("Edit2").setFocus();
    EXPECT_THAT(Questions(), ElementsAre(kDailyQuestion));
    EXPECT_FALSE(Checked("CheckBoxMonthly"));
    EXPECT_FALSE(Checked("CheckBoxYearly"));

    // Leaving it for Отмена asks nothing; neither does "7" or more.
    In<QCheckBox>("CheckBoxMonthly").setChecked(true);
    Edit("EditDaily").setFocus();
    TestDialogs().Reset();
    In<QPushButton>("BitBtn2").setFocus();
    EXPECT_THAT(Questions(), IsEmpty());
    Type("EditDaily", "7");
    Edit("EditDaily").setFocus();
    Edit("Edit2").setFocus();
    EXPECT_THAT(Questions(), IsEmpty());

    Type("EditDaily", "5");
    // Yearly is still off from the earlier Yes, so this leaves no copy for the question to
    // concern, and 5 is accepted as it stands. Copies that are switched off are stored as "0".
    Click("CheckBoxMonthly");  // off again
    Click("BitBtn1");
    EXPECT_FALSE(Form().isVisible());
  });
  EXPECT_EQ(state.TaskGrid.Cell(kDaily, 0), "5");
  EXPECT_EQ(state.TaskGrid.Cell(kMonthly, 0), "0");
  EXPECT_EQ(state.TaskGrid.Cell(kYearly, 0), "0");
}

// A No here differs from the daily case: the field is changed from 3 to 4, the lowest count that
// raises no question, yet the dialog stays open so the user sees the new value before pressing OK
// again.
TEST_F(TaskFormTest, TheWeeklyQuestionAnsweredNoSetsFourAndTheNextOkCloses) {
  OpenNew([&] {
    Type("Edit2", "Н");
    AddFolder(dir / "docs");
    Click("SpeedButton3");
    In<QCheckBox>("CheckBoxSunday").setChecked(false);
    Click("BitBtn3");
    EXPECT_TRUE(Checked("RadioButtonWeekly"));
    Click("CheckBoxMonthly");  // yearly stays ticked
    Type("EditWeekly", "3");
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_THAT(Questions(), ElementsAre(kWeeklyQuestion));
    EXPECT_EQ(Edit("EditWeekly").text().toStdString(), "4");
    EXPECT_TRUE(Form().isVisible());
    Click("BitBtn1");
    EXPECT_FALSE(Form().isVisible());
  });
  const StringTable& t = state.TaskGrid;
  EXPECT_EQ(t.Cell(kWeekly, 0), "4");
  EXPECT_EQ(t.Cell(kYearly, 0), "70");
  EXPECT_EQ(t.Cell(kMonthly, 0), "0");
  EXPECT_EQ(t.Cell(kWeeklyDaySunday, 0), "0");
  EXPECT_EQ(t.Cell(kWeeklyDayMonday, 0), "1");
}

// Opening a sub-panel also switches on the setting it belongs to: SpeedButton3 selects weekly
// mode, SpeedButton4 ticks monthly copies and SpeedButton5 yearly ones.
TEST_F(TaskFormTest, TheSubPanelsSwitchModesAndOnlyOneIsOpenAtATime) {
  OpenNew([&] {
    Type("Edit2", "П");
    AddFolder(dir / "docs");
    Click("SpeedButton3");
    EXPECT_TRUE(In("Panel5").isVisible());
    EXPECT_FALSE(In("GroupBox1").isEnabled());
    EXPECT_TRUE(Checked("RadioButtonWeekly"));
    Click("BitBtn3");  // all seven ticked: back to daily
    EXPECT_TRUE(Checked("RadioButtonDaily"));
    EXPECT_TRUE(In("GroupBox1").isEnabled());
    EXPECT_FALSE(In("Panel5").isVisible());

    Click("SpeedButton3");
    In<QCheckBox>("CheckBoxWednesday").setChecked(false);
    Click("BitBtn3");
    EXPECT_TRUE(Checked("RadioButtonWeekly"));
    // Choosing daily mode ticks every day again.
    Click("RadioButtonDaily");
    EXPECT_TRUE(Checked("CheckBoxWednesday"));
    In<QCheckBox>("CheckBoxWednesday").setChecked(false);  // shown, but daily mode writes "1"

    // Monthly is ticked by default, so this click turns it off; opening its panel must then tick
    // it again. The yearly box is treated the same way below.
    Click("CheckBoxMonthly");
    Click("SpeedButton4");
    EXPECT_TRUE(Checked("CheckBoxMonthly"));
    EXPECT_TRUE(In("Panel6").isVisible());
    Click("RadioButtonLastWeek");
    Click("BitBtn4");
    Click("CheckBoxYearly");
    Click("SpeedButton5");
    EXPECT_TRUE(Checked("CheckBoxYearly"));
    auto& months = In<QComboBox>("ComboBoxMonth");
    EXPECT_FALSE(months.isEditable());
    EXPECT_EQ(months.count(), 12);
    // The list index is stored as it is, counted from 0, so December is written as "11".
    months.setCurrentIndex(11);
    Click("BitBtn5");
    Click("BitBtn1");
  });
  const std::vector<std::string>& row = state.TaskGrid.Row(0);
  // The slice ends before kMonthly and thus holds the seven weekday cells. All must be "1"
  // although Wednesday was left unticked, because the task is in daily mode.
  EXPECT_EQ(std::vector<std::string>(row.begin() + kWeeklyDayMonday, row.begin() + kMonthly),
            std::vector<std::string>(7, "1"));
  EXPECT_EQ(row[kMonthlyFirstOrLastWeek], "1");
  EXPECT_EQ(row[kYearlyMounth], "11");
}

// In days, the first character is Monday and the last Sunday, with '1' for ticked. Both selected
// flags may be false, but no case has both true.
struct ModeCase {
  const char* name;
  std::string daily, weekly, days;
  bool daily_selected, weekly_selected;
};

// All seven days give daily mode. With fewer days, a weekly count above 0 gives weekly mode; if it
// is 0, a daily count above 0 still gives daily mode, and with both at 0 neither button is
// selected. So "1111100" with 31 and 16 opens as weekly, and with 31 and 0 as daily.
TEST_F(TaskFormTest, AnEditedRecordOpensInTheModeItsFieldsGive) {
  const ModeCase cases[] = {
      {"every day", "31", "16", "1111111", true, false},
      {"weekdays", "31", "16", "1111100", false, true},
      {"weekdays, no weekly copies", "31", "0", "1111100", true, false},
      {"weekdays, neither", "0", "0", "1111100", false, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> record = Record("Почта", "\"" + dir / "mail" + "\"");
    record[kDaily] = c.daily;
    record[kWeekly] = c.weekly;
    for (int day = 0; day < 7; ++day) record[kWeeklyDayMonday + day] = std::string(1, c.days[day]);
    state.TaskGrid.Clear();
    state.TaskGrid.AddRow(record);
    OpenEdit(0, [&] {
      EXPECT_EQ(Form().windowTitle().toStdString(), "Редактирование задачи");
      EXPECT_EQ(Checked("RadioButtonDaily"), c.daily_selected);
      EXPECT_EQ(Checked("RadioButtonWeekly"), c.weekly_selected);
      // Each edit shows its own record's count, never the previous opening's.
      EXPECT_EQ(Edit("EditDaily").text().toStdString(), c.daily);
      EXPECT_EQ(Edit("EditWeekly").text().toStdString(), c.weekly);
      EXPECT_EQ(Checked("CheckBoxSaturday"), c.days[5] == '1');
      // The cancelled 99s stay in the reused form. If the next opening failed to reload a count,
      // that case would show 99 instead of its own value.
      Type("EditDaily", "99");
      Type("EditWeekly", "99");
      Click("BitBtn2");
    });
  }
}

// Guards against loss on a round trip: row A differs from the defaults in many cells, so a field
// that is not loaded, or is written back from a default, changes the row. The on/off cell goes
// from "0" to "1" because accepting a task switches it on.
TEST_F(TaskFormTest, OpeningAndAcceptingUnchangedKeepsEveryFieldButTaskOnOff) {
  std::vector<std::string> a = Record("Почта", ComposeDirectory({dir / "mail", dir / "misc"}));
  a[kExceptions] = "bak; tmp; ";  // tmp has no file: kept from a hand-typed row
  a[kDaily] = "14";
  a[kWeekly] = "8";
  a[WeekdayColumn(6)] = "0";
  a[kWeeklyDaySunday] = "0";
  a[kMonthly] = "6";
  a[kMonthlyFirstOrLastWeek] = "1";
  // Yearly copies are off, yet the month stored in the next cell must still be shown as декабрь
  // and written back as "11".
  a[kYearly] = "0";
  a[kYearlyMounth] = "11";
  a[kTaskOnOFF] = "0";
  a[kTaskLastRun] = "01.03.2024";
  a[kTaskPassword] = "секрет";
  std::vector<std::string> b = Record("Отчёты", ComposeDirectory({dir / "docs"}));
  // A stored password starting with the mark is not shown: the field stays empty, a note appears
  // instead, and an OK with the field untouched must keep the stored text as it is.
  b[kTaskPassword] = std::string(kSealedPasswordMark) + "AAAAsealed==";
  state.TaskGrid.AddRow(a);
  state.TaskGrid.AddRow(b);

  OpenEdit(0, [&] {
    EXPECT_EQ(In<QComboBox>("ComboBoxMonth").currentText().toStdString(), "декабрь");
    EXPECT_THAT(ListedFolders(), ElementsAre(dir / "mail", dir / "misc"));
    // The scan of mail gives doc and mbox, that of misc gives bak and txt, and tmp comes from the
    // record alone. The two types named in kExceptions are the unticked ones.
    EXPECT_THAT(Extensions(), ElementsAre("-bak", "+doc", "+mbox", "-tmp", "+txt"));
    EXPECT_EQ(Edit("PasswordEdit1").text().toStdString(), "секрет");
    EXPECT_EQ(Edit("PasswordEdit1").echoMode(), QLineEdit::Password);
    Click("BitBtn1");
  });
  std::vector<std::string> expected = a;
  expected[kTaskOnOFF] = "1";
  EXPECT_EQ(state.TaskGrid.Row(0), expected);
  EXPECT_THAT(state.log.MemoLog, ElementsAre(LogLine("Изменены данные задачи: Почта")));

  // B after A: nothing of A's folders, types or password is carried over.
  OpenEdit(1, [&] {
    EXPECT_THAT(ListedFolders(), ElementsAre(dir / "docs"));
#ifdef _WIN32
    EXPECT_THAT(Extensions(), ElementsAre("+doc", "+gz", "+txt"));
#else
    EXPECT_THAT(Extensions(), ElementsAre("+DOC", "+doc", "+gz", "+txt"));
#endif
    EXPECT_TRUE(Edit("PasswordEdit1").text().isEmpty());
    // isVisibleTo asks whether the note itself is hidden within the form, whatever the state of
    // the window around it.
    EXPECT_TRUE(In("SealedPasswordNote").isVisibleTo(&Form()));
    EXPECT_TRUE(Checked("RadioButtonDaily"));
    Click("BitBtn1");
  });
  EXPECT_EQ(state.TaskGrid.Row(1)[kTaskPassword], b[kTaskPassword]);
  b[kTaskOnOFF] = "1";
  EXPECT_EQ(state.TaskGrid.Row(1), b);
}

// Valid months run from 0 to 11, so 12 is the first value past December. The editor must report
// one error, never open, and leave both the record and the log alone.
TEST_F(TaskFormTest, AStoredMonthOutsideTheYearRefusesToOpen) {
  std::vector<std::string> record = Record("Почта", "\"" + dir / "mail" + "\"");
  for (const char* month : {"", "12", "-1", "x"}) {
    SCOPED_TRACE(month);
    record[kYearlyMounth] = month;
    state.TaskGrid.Clear();
    state.TaskGrid.AddRow(record);
    TestDialogs().Reset();
    bool opened = false;
    // The lambda runs only if the dialog opens, so the flag shows whether it did.
    OpenEdit(0, [&] { opened = true; });
    EXPECT_FALSE(opened);
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].kind, Kind::kError);
    EXPECT_EQ(state.TaskGrid.Row(0), record);
  }
  EXPECT_THAT(state.log.MemoLog, IsEmpty());
}

// The two fields are compared with case. Text starting with the sealed mark is refused even when
// both fields agree, since a record holding it would later be opened as an already sealed
// password.
TEST_F(TaskFormTest, PasswordsMustMatchAndCannotLookSealed) {
  OpenNew([&] {
    Type("Edit2", "С паролем");
    AddFolder(dir / "docs");
    Type("PasswordEdit1", "Секрет");
    Type("PasswordEdit2", "секрет");
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_THAT(Notices(), ElementsAre("Пароль не совпадает! Повторите ввод пароля."));
    EXPECT_EQ(Edit("PasswordEdit2").text().toStdString(), "секрет");
    const std::string sealed = std::string(kSealedPasswordMark) + "x";
    Type("PasswordEdit1", sealed);
    Type("PasswordEdit2", sealed);
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_TRUE(Form().isVisible());
    Type("PasswordEdit1", "Секрет");
    Type("PasswordEdit2", "Секрет");
    Click("BitBtn1");
  });
  EXPECT_EQ(state.TaskGrid.Cell(kTaskPassword, 0), "Секрет");
  // The grid holds the password as typed, but it must not reach the log in any line.
  for (const std::string& line : state.log.MemoLog)
    EXPECT_EQ(line.find("Секрет"), std::string::npos);
}

// When no key for the stored passwords can be made (here a file stands where the key's folder
// would go), a new password is refused with the folder named and stays in the fields; a task
// whose password is not changed is accepted.
TEST_F(TaskFormTest, ANewPasswordIsRefusedWhileNoKeyCanBeMade) {
  WriteFile(dir / "config", "not a folder");
  std::vector<std::string> record = Record("Старая", ComposeDirectory({dir / "docs"}));
  record[kTaskPassword] = "в открытую";
  state.TaskGrid.AddRow(record);
  // Accepting a task with its password unchanged needs no key, so the blocked folder must not get
  // in the way.
  OpenEdit(0, [&] {
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_THAT(Notices(), IsEmpty());
  });
  EXPECT_EQ(state.TaskGrid.Cell(kTaskPassword, 0), "в открытую");

  OpenNew([&] {
    Type("Edit2", "Новая");
    AddFolder(dir / "docs");
    Type("PasswordEdit1", "Секрет");
    Type("PasswordEdit2", "Секрет");
    TestDialogs().Reset();
    Click("BitBtn1");
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_THAT(Notices()[0],
                ::testing::StartsWith("Пароль не может быть сохранён: ключ для защиты паролей не "
                                      "удалось создать в папке " +
                                      dir / Native("config/rezerv/")));
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Edit("PasswordEdit1").text().toStdString(), "Секрет");
    EXPECT_EQ(Edit("PasswordEdit2").text().toStdString(), "Секрет");
    // Once the folder can be made, the same OK stores the password.
    std::filesystem::remove(dir / "config");
    TestDialogs().Reset();
    Click("BitBtn1");
    EXPECT_THAT(Notices(), IsEmpty());
  });
  EXPECT_EQ(state.TaskGrid.Cell(kTaskPassword, 1), "Секрет");
  EXPECT_TRUE(std::filesystem::exists(dir / "config/rezerv/password.key"));
}

TEST_F(TaskFormTest, FoldersAndTypesFollowTheScans) {
  OpenNew([&] {
    Type("Edit2", "Всё");
    AddFolder(dir / "docs");
#ifdef _WIN32
    EXPECT_THAT(Extensions(), ElementsAre("+doc", "+gz", "+txt"));
#else
    EXPECT_THAT(Extensions(), ElementsAre("+DOC", "+doc", "+gz", "+txt"));
#endif
    // Unticked before misc is added, so that the txt found there meets a type the user has already
    // turned off.
    Tick("txt", false);
    AddFolder(dir / "mail");
    AddFolder(dir / "misc");  // its txt inherits the unticked state
    AddFolder(dir / "mail");  // already listed: nothing happens after the question
    EXPECT_THAT(ListedFolders(), ElementsAre(Typed("docs"), Typed("mail"), Typed("misc")));
    // By the time AddFolder returns, the scan is over: its panel is hidden and the middle panel is
    // enabled again.
    EXPECT_EQ(In<QWidget>("ScanDirPanel").isVisible(), false);
    EXPECT_TRUE(In("Panel2").isEnabled());

    // Removing the middle folder keeps the rows of the others.
    In<QTableWidget>("TaskDirs").setCurrentCell(1, 0);
    TestDialogs().Reset();
    TestDialogs().Answer(true);
    Click("DelDir");
    EXPECT_THAT(Questions(), ElementsAre("Убрать каталог '" + Typed("mail") + "' из списка?"));
    EXPECT_THAT(ListedFolders(), ElementsAre(Typed("docs"), Typed("misc")));
#ifndef _WIN32
    // mbox is gone because mail alone had it, doc stays because docs has it too, and txt keeps its
    // unticked state through the removal.
    EXPECT_THAT(Extensions(), ElementsAre("+bak", "+DOC", "+doc", "+gz", "-txt"));
#endif
    Click("UnCheckAllExt");
    Tick("doc", true);
    Click("BitBtn1");
  });
  EXPECT_EQ(state.TaskGrid.Cell(kDirectory, 0), ComposeDirectory({Typed("docs"), Typed("misc")}));
#ifndef _WIN32
  // The cell lists the types left unticked, each followed by "; ". Since "doc" alone is ticked,
  // "DOC" is listed as a type of its own.
  EXPECT_EQ(state.TaskGrid.Cell(kExceptions, 0), "bak; DOC; gz; txt; ");
#endif
}

TEST_F(TaskFormTest, TypedPathsAndMasks) {
  OpenNew([&] {
    // A typed path loses its trailing separators ("/" among them on Windows, which reads it as
    // "\"); one that does not exist, or is relative, or a root, or holds a quote, is refused.
    AddFolder(dir / Native("misc/") + "/");
    EXPECT_THAT(Questions(),
                ElementsAre("Вы хотите добавить каталог " + Typed("misc") + " в список?"));
    EXPECT_EQ(DialogCalls().front().title, "Подтверждение");
    for (const std::string& bad :
         {Native("//"), RootOf(dir.path()), dir / "missing", std::string("misc")}) {
      TestDialogs().Reset();
      AddFolder(bad);
      EXPECT_THAT(Notices(), ElementsAre("Ошибка! Введенный путь не доступен!")) << bad;
    }
    // The folder really exists, so the refusal is due to the quote in its name. Stored paths are
    // themselves enclosed in quotes.
    MakeDirs(dir / "say \"hi\"");
    TestDialogs().Reset();
    AddFolder(dir / "say \"hi\"");
    EXPECT_THAT(Questions(), IsEmpty());
    EXPECT_EQ(Notices().size(), 1u);
    TestDialogs().Reset();
    Click("AddNode");
    Type("Edit3", dir / "docs");
    Click("BitBtn7");
    EXPECT_FALSE(In("AddNewNodePanel").isVisible());
    EXPECT_THAT(ListedFolders(), ElementsAre(Typed("misc")));

    // A hand-typed type: the swallowed characters cannot be typed, the rest is left out.
    Click("AddExt");
    EXPECT_TRUE(In("AddExtPanel").isVisible());
    // Real key events are needed, as setText would skip the filtering. "#", ".", "*" and the blank
    // are dropped, which leaves "old~".
    QTest::keyClicks(&Edit("EditExt"), "#.o*l d~");
    EXPECT_EQ(Edit("EditExt").text().toStdString(), "old~");
    Click("BitBtn8");
    Click("AddExt");
    // Blanks set this way do reach the field, but accepting them must add no entry. The hand-typed
    // type before it enters the list unticked.
    Type("EditExt", "  ");
    Click("BitBtn8");
    EXPECT_THAT(Extensions(), ElementsAre("+bak", "-old~", "+txt"));
    Click("CheckAllExt");
    EXPECT_THAT(Extensions(), ElementsAre("+bak", "+old~", "+txt"));

    // Removing the only folder empties the list, hand-typed types included.
    TestDialogs().Answer(true);
    Click("DelDir");
    EXPECT_THAT(ListedFolders(), ElementsAre(""));
    EXPECT_THAT(Extensions(), IsEmpty());
    Click("BitBtn2");
  });
}

// A folder picked in the tree is stored as the tree gives it, so the expected path is plain dir /
// "mail" and not the Typed form used for the path panel.
TEST_F(TaskFormTest, TheTreesCurrentFolderIsAddedAfterTheQuestion) {
  OpenNew([&] {
    auto& tree = In<FolderTree>("DirectoryListBox1");
    tree.ShowFolder(dir / "mail");
    EXPECT_EQ(tree.CurrentFolder(), dir / "mail");
    Click("AddDir");  // answered No
    EXPECT_THAT(ListedFolders(), ElementsAre(""));
    TestDialogs().Answer(true);
    Click("AddDir");
    EXPECT_THAT(ListedFolders(), ElementsAre(dir / "mail"));
    EXPECT_THAT(Extensions(), ElementsAre("+doc", "+mbox"));
    auto& drives = In<QComboBox>("DriveComboBox1");
    // Stops the lambda before itemText(0) would be read from an empty list.
    ASSERT_GT(drives.count(), 0);
    EXPECT_EQ(drives.itemText(0).toStdString(), "/");
    Click("BitBtn2");
  });
}

TEST_F(TaskFormTest, TheTreeOpensAtTheTasksFirstFolderAndShowsDotFolders) {
  MakeDirs(dir / "mail/.thunderbird");
  // mail comes first and docs second, so the tree must open at mail.
  state.TaskGrid.AddRow(Record("Почта", ComposeDirectory({dir / "mail", dir / "docs"})));
  OpenEdit(0, [&] {
    auto& tree = In<FolderTree>("DirectoryListBox1");
    EXPECT_EQ(tree.CurrentFolder(), dir / "mail");
    std::vector<std::string> children;
    // Direct children of the current folder. Files are not among them: inbox.mbox lies in mail too
    // but must not appear.
    for (int i = 0; i < tree.currentItem()->childCount(); ++i) {
      children.push_back(tree.currentItem()->child(i)->text(0).toStdString());
    }
    EXPECT_THAT(children, ElementsAre(".thunderbird", "attachments"));
    Click("BitBtn2");
  });
}

// The load of an edited task and a folder's scan disable the middle panel, which moves the focus
// away; when they end it is back where it was, not on "ОК" (where Space would accept the dialog
// and switch the task on).
TEST_F(TaskFormTest, TheFocusGoesBackWhereItWasAfterALoadOrAScan) {
  state.TaskGrid.AddRow(Record("Почта", ComposeDirectory({dir / "mail", dir / "docs"})));
  OpenEdit(0, [&] {
    EXPECT_EQ(QApplication::focusWidget(), &Edit("Edit2"));
    auto& tree = In<FolderTree>("DirectoryListBox1");
    tree.ShowFolder(dir / "misc");
    // Click does not move the focus, so it is put on the button by hand to give the scan something
    // to restore.
    In("AddDir").setFocus();
    TestDialogs().Answer(true);
    Click("AddDir");
    EXPECT_THAT(ListedFolders(), ElementsAre(dir / "mail", dir / "docs", dir / "misc"));
    EXPECT_EQ(QApplication::focusWidget(), &In("AddDir"));
    Click("BitBtn2");
  });
}

TEST_F(TaskFormTest, OkAndCancelDuringTheLoadAreActedOnWhenItEnds) {
  state.TaskGrid.AddRow(Record("Почта", ComposeDirectory({dir / "mail", dir / "docs"})));
  // OK pressed before the load has run: the load runs first, then OK.
  modal.SetAction([&](QDialog&) { Click("BitBtn1"); });
  forms.main.show();
  Control<QAbstractButton>(forms.main, "EditTask").click();
  EXPECT_EQ(state.TaskGrid.Cell(kDirectory, 0), ComposeDirectory({dir / "mail", dir / "docs"}));
  EXPECT_THAT(state.log.MemoLog, ElementsAre(LogLine("Изменены данные задачи: Почта")));

  // Отмена pressed while a folder is being scanned: the dialog closes when the scan is over.
  state.log.MemoLog.clear();
  bool clicked_while_busy = false;
  modal.SetAction([&](QDialog& form) {
    // The inner timer is started from the outer one and so fires on a later pass of the event
    // loop, when the load is under way. busy() is recorded at that moment to prove that the click
    // fell inside the scan.
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] {
        clicked_while_busy = Form().busy();
        Click("BitBtn2");
        EXPECT_TRUE(form.isVisible());
      });
    });
    // Runs the load and the timers while the dialog's action is still active, since the lambdas
    // refer to its form parameter.
    QApplication::processEvents();
  });
  Control<QAbstractButton>(forms.main, "EditTask").click();
  // Fails as well if the inner timer never fired, in which case the checks inside it would have
  // been skipped unnoticed.
  EXPECT_TRUE(clicked_while_busy);
  EXPECT_EQ(Form().windowTitle().toStdString(), "Cancel");
  EXPECT_THAT(state.log.MemoLog, IsEmpty());
}

}  // namespace
}  // namespace rezerv::testing
