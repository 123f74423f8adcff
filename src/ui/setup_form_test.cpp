// The settings dialog: filling, the apply (all or nothing, with its folders and messages), the
// report type that takes effect at once, the digit-only fields, the checks on leaving the root
// fields, the picker buttons, and the pages.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <tuple>

#include "support/native_path.h"
#include "support/ui/ui_test_fixture.h"
#include "ui/qt_text.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture that reaches the dialog the way a user does, through the main window's Settings button,
// and finds controls by object name. What happens inside the dialog goes into the function given
// to Open; what must hold afterwards, such as the settings, the folders and the recorded messages,
// is checked once Open has returned.
class SetupFormTest : public UiTest {
 protected:
  // Open clicks a button of the main window, so that window has to be on screen before a test body
  // starts.
  SetupFormTest() { forms.main.show(); }

  // Opens the dialog from the main window and acts inside it while it is shown (the dialog is
  // the active window, so the focus moves as the user would move it).
  void Open(const std::function<void()>& act) {
    // The action is registered before the click because the click is what brings the dialog up.
    // The function is captured by value, so the stored action does not depend on the parameter of
    // this call.
    modal.SetActionFor("TSetupForm", [act](QDialog& form) {
      form.activateWindow();
      QApplication::processEvents();
      act();
    });
    QTest::mouseClick(&UiTest::Control<QPushButton>(forms.main, "Settings"), Qt::LeftButton);
    // Guards front() on the next line against an empty list. A failed ASSERT leaves this helper
    // and not the calling test, so the expectations after Open still run.
    ASSERT_FALSE(modal.shown().empty());
    EXPECT_EQ(modal.shown().front(), "TSetupForm");
  }
  // The default type lets the many line edits be named without a template argument; other controls
  // state their type.
  template <class T = QLineEdit>
  T& Field(const char* name) {
    return UiTest::Control<T>(forms.setup, name);
  }
  std::string TextOf(const char* name) { return Field(name).text().toStdString(); }
  // setText replaces the whole text at once and does not go through key input, so values that a
  // user could not type, such as a quota of 99999999999, still reach the apply.
  void Type(const char* name, const std::string& text) { Field(name).setText(Text(text)); }
  // Looking the control up as QAbstractButton makes one helper serve push buttons, tool buttons
  // and radio buttons.
  void Click(const char* name) { QTest::mouseClick(&Field<QAbstractButton>(name), Qt::LeftButton); }
  // Page numbers follow the tab order: 0 for the locations, 1 for notification, 2 for sorting, 3
  // for "Разное".
  void ShowPage(int page) { Field<QTabWidget>("PageControl1").setCurrentIndex(page); }
  // Null when no widget of the application has the focus, so comparing it with a field's address
  // then fails instead of crashing.
  static QWidget* Focused() { return QApplication::focusWidget(); }
  std::string ConfigBytes() { return ReadFile(state.context.ConfigFilePath()); }
};

// Opens the dialog twice around a cancel with the same expectations. The first pass proves that
// the settings reach the fields; the second proves that a cancelled edit survives neither in the
// settings nor in the fields of the reused dialog.
TEST_F(SetupFormTest, FillingShowsEverySettingAndCancelKeepsThem) {
  ProgramSettings& s = state.settings;
  s.BackupPath = Native("/srv/backup/");
  s.ReservedPath = "";
  // The largest 32-bit unsigned value: a detour through a signed 32-bit number would show
  // something other than 4294967295.
  s.DiskQuota = 4294967295u;
  s.ReportType = 1;
  s.LogFileRowCount = 300;
  s.RAR_CompressMetod = 5;
  s.RAR_ShowMessage = false;
  s.RAR_UseNTFSstream = true;
  s.ActivateSort = true;
  s.ShowFreeSpaceOnStartup = true;
  s.ShowArchErrorOnLog = false;
  s.VerifyArchives = false;
  s.SMTPServer = "mail.office.local";
  s.SMTPPort = 2525;
  s.MailTo = "a@office.local;b@office.local";
  s.MailFrom = "backup@office.local";
  s.MailPager = "pager@office.local";
  s.MailReportDetails = 7;  // any value but 0 selects the second button
  // A copy by value, since s refers to the live settings and would follow a change made by the
  // dialog.
  const ProgramSettings before = s;

  const auto expect_filled = [&] {
    EXPECT_EQ(TextOf("Edit1"), Native("/srv/backup/"));
    EXPECT_EQ(TextOf("Edit2"), Native("Daily/"));
    EXPECT_EQ(TextOf("Edit3"), Native("Weekly/"));
    EXPECT_EQ(TextOf("Edit4"), Native("Monthly/"));
    EXPECT_EQ(TextOf("Edit5"), Native("Yearly/"));
    EXPECT_EQ(TextOf("Edit6"), Native("Periodicaly/"));
    EXPECT_EQ(TextOf("EditQuota"), "4294967295");
    // An empty ReservedPath is shown as the box off, with both the path field and its picker
    // button disabled.
    EXPECT_EQ(TextOf("Edit8"), "");
    EXPECT_FALSE(Field<QCheckBox>("CheckBoxReserv").isChecked());
    EXPECT_FALSE(Field("Edit8").isEnabled());
    EXPECT_FALSE(Field<QToolButton>("SpeedButton2").isEnabled());
    EXPECT_TRUE(Field<QRadioButton>("ReportType1").isChecked());
    EXPECT_EQ(TextOf("MaskEdit1"), "300");
    // The compression level appears twice, as the slider position and as text in Edit7, and the
    // two have to agree.
    EXPECT_EQ(Field<QSlider>("TrackBar1").value(), 5);
    EXPECT_EQ(TextOf("Edit7"), "5");
    EXPECT_FALSE(Field<QCheckBox>("CheckBoxShowMessage").isChecked());
    EXPECT_TRUE(Field<QCheckBox>("CheckBoxUseNTFS").isChecked());
    EXPECT_EQ(TextOf("EditSMTPServer"), "mail.office.local");
    EXPECT_EQ(TextOf("EditSMTPPort"), "2525");
    EXPECT_EQ(TextOf("EditMailTo"), "a@office.local;b@office.local");
    EXPECT_EQ(TextOf("EditMailFrom"), "backup@office.local");
    EXPECT_EQ(TextOf("EditMailPager"), "pager@office.local");
    EXPECT_TRUE(Field<QRadioButton>("MailReportDetails1").isChecked());
    EXPECT_TRUE(Field<QCheckBox>("ActivateSort").isChecked());
    EXPECT_TRUE(Field<QCheckBox>("ShowFreeSpaceOnStartup").isChecked());
    EXPECT_FALSE(Field<QCheckBox>("ShowArchErrorOnLog").isChecked());
    EXPECT_FALSE(Field<QCheckBox>("CheckBoxVerifyArchives").isChecked());
  };
  Open([&] {
    expect_filled();
    Type("Edit1", Native("/elsewhere/"));
    Type("Edit2", "");
    Type("EditQuota", "1");
    // click() toggles the box, which is off at this point, so it goes on and has to enable the
    // path field and its button straight away.
    Field<QCheckBox>("CheckBoxReserv").click();
    EXPECT_TRUE(Field("Edit8").isEnabled());
    EXPECT_TRUE(Field<QToolButton>("SpeedButton2").isEnabled());
    Type("Edit8", Native("/mnt/reserve"));
    Field<QCheckBox>("ActivateSort").setChecked(false);
    // Moving the slider has to update the text beside it without an apply.
    Field<QSlider>("TrackBar1").setValue(1);
    EXPECT_EQ(TextOf("Edit7"), "1");
    // BitBtn3 is the cancel button of this dialog; BitBtn2 applies and closes, and SaveSettings
    // applies and stays open.
    Click("BitBtn3");
  });
  EXPECT_EQ(forms.setup.result(), QDialog::Rejected);
  EXPECT_EQ(s.BackupPath, before.BackupPath);
  EXPECT_EQ(s.ReservedPath, "");
  EXPECT_EQ(s.DiskQuota, before.DiskQuota);
  EXPECT_TRUE(s.ActivateSort);
  // The fields were left with "/elsewhere/", an empty daily folder and a quota of 1, so this
  // passes only if opening fills them from the settings again.
  Open(expect_filled);
  EXPECT_THAT(DialogCalls(), IsEmpty());
}

// A stored row count that the four digit positions cannot hold is not cut: the field stays
// empty, a notice says why, and an apply is refused until a count is typed.
TEST_F(SetupFormTest, AStoredRowCountOutsideTheFieldIsRefusedNotCut) {
  // One value is too long, with six digits for four positions, and the other carries a sign. Cut
  // to fit, 123456 would turn into the plausible but wrong 1234.
  for (const int32_t stored : {123456, -1}) {
    SCOPED_TRACE(stored);
    // Forgets the messages of the previous pass, so that the count of two below belongs to this
    // value alone.
    TestDialogs().Reset();
    state.settings.LogFileRowCount = stored;
    Open([&] {
      EXPECT_EQ(TextOf("MaskEdit1"), "");
      Click("SaveSettings");
    });
    // Neither the opening nor the refused apply may replace the stored number, even though the
    // field shows nothing.
    EXPECT_EQ(state.settings.LogFileRowCount, stored);
    // The order matters: the first message comes from filling the field, the second from the
    // refused apply. The ASSERT protects the indexing that follows.
    ASSERT_EQ(DialogCalls().size(), 2u);
    EXPECT_EQ(DialogCalls()[0].text,
              "ВНИМАНИЕ! В файле конфигурации число строк в LOG файле равно " +
                  std::to_string(stored) +
                  ", а допустимо от 0 до 9999. Поле \"Число строк в LOG файле\" оставлено "
                  "пустым: укажите число.");
    EXPECT_EQ(DialogCalls()[1].text,
              "ОШИБКА! Поле \"Число строк в LOG файле\" должно содержать целое число от 0 до "
              "9999!");
  }
}

// Uses SaveSettings, which leaves the dialog open, so the fields can be read after the apply and
// must show the corrected paths that also go into the settings.
TEST_F(SetupFormTest, ApplyEndsPathsWithTheSeparatorCreatesTheRootsAndLeavesTheFile) {
  const std::string config = "[Settings]\r\nBackupPath=./\r\n";
  // Known bytes with CRLF line ends are put in place first, so that a rewrite of the configuration
  // during the apply would show in the comparison at the end.
  WriteFile(state.context.ConfigFilePath(), config);
  const std::string root = dir / "copies";
  const std::string reserve = dir / "reserve";
  Open([&] {
    Type("Edit1", root);
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    // Blanks around the path are dropped before the separator is added: two blanks, the path and
    // one blank become the path with one separator.
    Type("Edit8", "  " + reserve + " ");
    Type("Edit2", "Day");
    // Already ends with the separator and must come back unchanged, while "Day" gains one.
    Type("Edit3", Native("Week/"));
    // Zero is a valid quota, and 9999 on the next line is the highest row count the field can
    // hold.
    Type("EditQuota", "0");
    Type("MaskEdit1", "9999");
    Field<QRadioButton>("MailReportDetails1").setChecked(true);
    // The recipient list is stored as typed, empty entries included; the apply has no objection to
    // its form.
    Type("EditMailTo", "not checked;;");
    Click("SaveSettings");
    EXPECT_TRUE(forms.setup.isVisible());
    EXPECT_EQ(TextOf("Edit1"), root + Native("/"));
    EXPECT_EQ(TextOf("Edit8"), reserve + Native("/"));
    EXPECT_EQ(TextOf("Edit2"), Native("Day/"));
    EXPECT_EQ(TextOf("Edit3"), Native("Week/"));
  });
  EXPECT_THAT(DialogCalls(), IsEmpty());  // the main root is created without a question
  EXPECT_TRUE(system.DirectoryExists(root));
  EXPECT_TRUE(system.DirectoryExists(reserve));
  const ProgramSettings& s = state.settings;
  EXPECT_EQ(s.BackupPath, root + Native("/"));
  EXPECT_EQ(s.ReservedPath, reserve + Native("/"));
  EXPECT_EQ(s.DailyPath, Native("Day/"));
  EXPECT_EQ(s.WeeklyPath, Native("Week/"));
  EXPECT_EQ(s.DiskQuota, 0u);
  EXPECT_EQ(s.LogFileRowCount, 9999);
  EXPECT_EQ(s.MailReportDetails, 1);
  EXPECT_EQ(s.MailTo, "not checked;;");
  EXPECT_EQ(ConfigBytes(), config);
  EXPECT_THAT(state.log.MemoLog, IsEmpty());
}

// The settings keep the relative text, while the folders are created below the program folder. For
// "copies" that means a folder at dir/copies and a stored path of "copies/".
TEST_F(SetupFormTest, RelativeRootsAreMadeBelowTheProgramFolder) {
  Open([&] {
    Type("Edit1", "copies");
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    Type("Edit8", Native("reserve/"));
    // BitBtn2 applies and closes, hence the Accepted result below.
    Click("BitBtn2");
  });
  EXPECT_EQ(forms.setup.result(), QDialog::Accepted);
  EXPECT_TRUE(system.DirectoryExists(dir / "copies"));
  EXPECT_TRUE(system.DirectoryExists(dir / "reserve"));
  EXPECT_EQ(state.settings.BackupPath, Native("copies/"));
  EXPECT_EQ(state.settings.ReservedPath, Native("reserve/"));
}

TEST_F(SetupFormTest, ReserveBoxOnWithoutAPathMeansTheProgramFolderAndOffMeansNone) {
  Open([&] {
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    // Blanks alone count as no path, so this takes the same route as an empty field.
    Type("Edit8", "   ");
    Click("SaveSettings");
    EXPECT_EQ(TextOf("Edit8"), "");
  });
  // The program folder is stored as the relative "./", while the notice names its full path.
  EXPECT_EQ(state.settings.ReservedPath, Native("./"));
  EXPECT_THAT(DialogCalls(),
              ElementsAre(Call{Kind::kNotice, "",
                               "ВНИМАНИЕ! Вы включили резервный каталог, но не указали путь к "
                               "нему. Поэтому в качестве резервного будет использоваться каталог "
                               "программы: " +
                                   dir.path()}));
  TestDialogs().Reset();
  Open([&] {
    // The box decides and not the text: with it off, the path typed next is ignored, its folder is
    // not created and the setting becomes empty.
    Field<QCheckBox>("CheckBoxReserv").setChecked(false);
    Type("Edit8", dir / "reserve");
    Click("SaveSettings");
  });
  EXPECT_EQ(state.settings.ReservedPath, "");
  EXPECT_FALSE(system.DirectoryExists(dir / "reserve"));
  EXPECT_THAT(DialogCalls(), IsEmpty());
}

// Runs each bad value through a dialog that also holds valid changes, so a partly done apply would
// show up as a changed setting, a new folder or a separator added to a field.
TEST_F(SetupFormTest, RefusedFieldChangesNothingCreatesNothingAndGetsTheFocus) {
  struct Case {
    const char* field;
    // The page that has to be in front after the refusal, because the focus can only go to a field
    // that is visible.
    int page;
    std::string value;
    // Left empty where the wording is not compared; such a case still requires exactly one notice.
    std::string message;
  };
  // Several values lie one step outside their range: 1441 where 1440 is the limit, 11 where 10 is,
  // and port 0 where 1 is the lowest. "Daily" in Edit3 is refused because the loop types the same
  // name into Edit2.
  const Case cases[] = {
      {"Edit4", 0, "", "ОШИБКА! Поле \"Ежемесячно\" не заполнено: укажите каталог!"},
      {"Edit3", 0, "Daily",
       "ОШИБКА! Поле \"Еженедельно\" называет тот же каталог, что и поле "
       "\"Ежедневно\"!"},
      {"Edit5", 0, "../Yearly", ""},
      {"EditQuota", 3, "99999999999",
       "ОШИБКА! Поле \"Лимит свободного пространства на диске (Мб)\" должно содержать целое "
       "число от 0 до 4294967295!"},
      {"MaskEdit1", 3, "", ""},
      {"EditRecheckMinutes", 3, "1441",
       "ОШИБКА! Поле \"Повторная проверка старых копий, минут за запуск (0 - нет)\" должно "
       "содержать целое число от 0 до 1440!"},
      {"EditRecoveryPercent", 3, "11",
       "ОШИБКА! Поле \"Информация для восстановления в архиве, % (0 - нет)\" должно содержать "
       "целое число от 0 до 10!"},
      {"EditRecoveryPercent", 3, "", ""},
      {"EditStoredTypes", 3, "*.rar;-df",
       "ОШИБКА! Поле \"Хранить без сжатия\" не может содержать \"-\" и \"@\": архиватор "
       "прочтет их как ключ или файл списка!"},
      {"EditSMTPPort", 1, "0", "ОШИБКА! Поле \"Порт\" должно содержать целое число от 1 до 65535!"},
      {"EditMailFrom", 1, "a@b\r\nRCPT TO:<x@y>", ""},
  };
  const ProgramSettings before = state.settings;
  const std::string root = dir / "copies";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TestDialogs().Reset();
    Open([&] {
      // No case belongs to page 2, so the page seen after the refusal must have been switched to
      // by the dialog.
      ShowPage(2);
      Type("Edit1", root);
      Field<QCheckBox>("CheckBoxReserv").setChecked(true);
      Type("Edit8", dir / "reserve");
      Type("Edit2", "Daily");
      Type("EditQuota", "1");
      // Typed after the valid values, so that the case for EditQuota replaces the "1" set just
      // above.
      Type(c.field, c.value);
      Click("BitBtn2");
      EXPECT_TRUE(forms.setup.isVisible());  // "Далее" keeps the dialog open
      EXPECT_EQ(Focused(), &Field<QWidget>(c.field));
      EXPECT_EQ(Field<QTabWidget>("PageControl1").currentIndex(), c.page);
      EXPECT_EQ(TextOf("Edit1"), root);  // no separator appended either
      EXPECT_EQ(TextOf("Edit2"), "Daily");
      Click("BitBtn3");
    });
    // Counted after the cancel as well: one notice from the refusal and nothing more from closing
    // the dialog.
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].kind, Kind::kNotice);
    if (!c.message.empty()) {
      EXPECT_EQ(DialogCalls()[0].text, c.message);
    }
    EXPECT_EQ(state.settings.BackupPath, before.BackupPath);
    EXPECT_EQ(state.settings.ReservedPath, before.ReservedPath);
    EXPECT_EQ(state.settings.DiskQuota, before.DiskQuota);
    EXPECT_EQ(state.settings.MailFrom, before.MailFrom);
    // The roots typed here were valid, so their absence shows that all fields are checked before
    // the first folder is created.
    EXPECT_FALSE(system.DirectoryExists(root));
    EXPECT_FALSE(system.DirectoryExists(dir / "reserve"));
  }
}

TEST_F(SetupFormTest, RootThatCannotBeCreatedIsLoggedAndShownAndTheApplyGoesOn) {
  state.settings.ReportType = 1;  // the messages are important ones
  // The parent folder "missing" does not exist, and that is what makes the creation of "copies"
  // fail.
  const std::string root = dir / Native("missing/copies");
  Open([&] {
    Type("Edit1", root);
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    Type("Edit8", dir / Native("missing/reserve"));
    Click("SaveSettings");
  });
  // The main root is named as it was typed, without the closing separator, whereas the reserve
  // path below carries one. Both are stored with it.
  const std::string main_message = "ОШИБКА! Невозможно создать первичный каталог: " + root;
  // The / operator binds tighter than +, so the path is joined first and then appended to the
  // message.
  const std::string reserve_message =
      "ОШИБКА! Невозможно создать резервный каталог: " + dir / Native("missing/reserve/");
  EXPECT_THAT(DialogCalls(), ElementsAre(Call{Kind::kNotice, "", main_message},
                                         Call{Kind::kNotice, "", reserve_message}));
  // Both failures go to the log as well as to the screen, the main root before the reserve.
  EXPECT_THAT(state.log.MemoLog, ElementsAre(LogLine(main_message), LogLine(reserve_message)));
  EXPECT_EQ(state.settings.BackupPath, root + Native("/"));
  EXPECT_EQ(state.settings.ReservedPath, dir / Native("missing/reserve/"));
}

TEST_F(SetupFormTest, MovingTheCopiesWhileOperationsArePlannedAsksFirst) {
  // One planned row in RenameGrid is enough to make a change of the copy folders ask first.
  state.RenameGrid.Assign({{"1", "3", "20240304_Документы.rar", "20240311"}});
  const std::string root = dir / "copies";
  // No comes first because it leaves the settings alone, so the Yes pass starts from the same
  // state. After Yes the root and "Day/" are stored and a further pass would find nothing to
  // change.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    TestDialogs().Reset();
    TestDialogs().Answer(yes);
    Open([&] {
      Type("Edit1", root);
      Type("Edit2", "Day");
      Click("SaveSettings");
    });
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].kind, Kind::kQuestion);
    EXPECT_EQ(DialogCalls()[0].title, "Внимание!");
    // The answer decides about everything together: with No neither the folder, the root nor the
    // daily path changes.
    EXPECT_EQ(system.DirectoryExists(root), yes);
    EXPECT_EQ(state.settings.BackupPath, Native(yes ? root + "/" : "./"));
    EXPECT_EQ(state.settings.DailyPath, Native(yes ? "Day/" : "Daily/"));
  }
  // The planned row is still there, but only the quota differs now, so the question depends on
  // what changed and not merely on the grid.
  TestDialogs().Reset();
  Open([&] {  // nothing about the copies changes: no question
    Type("EditQuota", "10");
    Click("SaveSettings");
  });
  EXPECT_THAT(DialogCalls(), IsEmpty());
  EXPECT_EQ(state.settings.DiskQuota, 10u);
}

TEST_F(SetupFormTest, ReportTypeTakesEffectAtOnceAndStaysAfterCancel) {
  Open([&] {
    // The radio buttons are on page 3, which must be in front for a real mouse click on them.
    ShowPage(3);
    Click("ReportType1");
    EXPECT_EQ(state.settings.ReportType, 1);
    // Cancel does not take the report type back, in contrast to the other settings.
    Click("BitBtn3");
  });
  EXPECT_EQ(state.settings.ReportType, 1);
  // The second round switches from 1 back to 0, which also proves that the dialog showed the value
  // kept after the cancel.
  Open([&] {
    EXPECT_TRUE(Field<QRadioButton>("ReportType1").isChecked());
    ShowPage(3);
    Click("ReportType0");
    Click("BitBtn3");
  });
  EXPECT_EQ(state.settings.ReportType, 0);
}

TEST_F(SetupFormTest, DigitFieldsRefuseLettersTypedOrPasted) {
  Open([&] {
    for (const char* name : {"EditQuota", "EditSMTPPort"}) {
      SCOPED_TRACE(name);
      Field(name).clear();
      // Key by key the letters and the minus are dropped, so 1, 2 and 3 remain.
      QTest::keyClicks(&Field(name), "12ab-3");
      EXPECT_EQ(TextOf(name), "123");
      QApplication::clipboard()->setText(QStringLiteral("4x"));
      // A paste is taken whole or not at all: "4x" adds nothing, not even its digit, while "45"
      // goes in behind "123" and gives "12345".
      Field(name).paste();
      EXPECT_EQ(TextOf(name), "123");
      QApplication::clipboard()->setText(QStringLiteral("45"));
      Field(name).paste();
      EXPECT_EQ(TextOf(name), "12345");
    }
    ShowPage(3);
    // The field itself cuts text that is too long, which is why a stored count has to be checked
    // before it is put there.
    Type("MaskEdit1", "123456");
    EXPECT_EQ(TextOf("MaskEdit1"), "1234");  // four digit positions
    Field("MaskEdit1").clear();
    QTest::keyClicks(&Field("MaskEdit1"), "7a");
    EXPECT_EQ(TextOf("MaskEdit1"), "7");
  });
}

TEST_F(SetupFormTest, LeavingARootFieldAsksToCreateAMissingFolder) {
  const std::string root = dir / "copies";
  Open([&] {
    ShowPage(0);
    // The check is tied to leaving the field, so Edit1 needs the focus before it can lose it to
    // Edit2.
    Field("Edit1").setFocus();
    Type("Edit1", root);
    Field("Edit2").setFocus();  // No: the folder stays missing and the focus comes back
    EXPECT_EQ(Focused(), &Field("Edit1"));
    EXPECT_FALSE(system.DirectoryExists(root));
    // From here on the question is answered with Yes; before this the answer was No.
    TestDialogs().Answer(true);
    Field("Edit2").setFocus();
    EXPECT_EQ(Focused(), &Field("Edit2"));
    EXPECT_TRUE(system.DirectoryExists(root));
    Field("Edit1").setFocus();
    Field("Edit3").setFocus();  // the folder exists now: nothing to ask
  });
  // The same question is expected twice, once for each answer. The third departure from Edit1 adds
  // none.
  const Call question{Kind::kQuestion, "Внимание!",
                      "Каталог " + root + " не доступен! Попытаться его создать?"};
  EXPECT_THAT(DialogCalls(), ElementsAre(question, question));
  EXPECT_EQ(state.settings.BackupPath, Native("./"));  // only the folder was made
}

TEST_F(SetupFormTest, LeavingForCancelOrAnotherWindowAsksNothing) {
  Open([&] {
    ShowPage(0);
    // Edit8 is disabled while the box is off and could not take the focus.
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    Field("Edit8").setFocus();
    Type("Edit8", dir / "reserve");
    // Going to the cancel button is exempt from the check, although the reserve folder does not
    // exist.
    Field<QPushButton>("BitBtn3").setFocus();
    Field("Edit1").setFocus();
    Type("Edit1", dir / "copies");
    // The focus leaves Edit1 for another window here, and that does not count as leaving the field
    // either.
    forms.main.activateWindow();
    QApplication::processEvents();
  });
  EXPECT_THAT(DialogCalls(), IsEmpty());
}

TEST_F(SetupFormTest, FolderCreationFailureOnLeavingIsShownAndTheFieldKeepsItsText) {
  // The parent is absent, so the creation fails even though the question is answered with Yes.
  const std::string root = dir / "missing/copies";
  TestDialogs().Answer(true);
  Open([&] {
    ShowPage(0);
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    Field("Edit8").setFocus();
    Type("Edit8", root);
    Field("Edit2").setFocus();
    // The refused path stays in the field, where it can be corrected instead of typed again.
    EXPECT_EQ(TextOf("Edit8"), root);
  });
  EXPECT_THAT(
      DialogCalls(),
      ElementsAre(Call{Kind::kQuestion, "Внимание!",
                       "Каталог " + root + " не доступен! Попытаться его создать?"},
                  Call{Kind::kNotice, "",
                       "ОШИБКА! Не могу создать директорию " + root + " укажите другой путь!"}));
}

TEST_F(SetupFormTest, PickerButtonsStartAtTheMainRootAndTakeTheChoice) {
  // A file system root already ends with a separator, so it must come back from the picker without
  // a second one.
  const std::string root = RootOf(dir.path());
  MakeDirs(dir / Native("copies/sub"));
  state.settings.BackupPath = dir / Native("copies/");
  // Both variables are captured by reference by the picker's action, so changing choose between
  // two clicks changes what the next picker does.
  std::vector<std::string> started_at;
  std::string choose;  // the folder the picker is moved to; empty: Отмена
  // Registered before Open because the picker comes up from inside the settings dialog, while that
  // dialog's own action is still running.
  modal.SetActionFor("TSelDir", [&](QDialog& form) {
    auto& picker = static_cast<TSelDir&>(form);
    EXPECT_EQ(picker.windowTitle().toStdString(), "Выберите директорию");
    started_at.push_back(picker.Directory());
    if (choose.empty()) {
      // In the picker BitBtn1 cancels and BitBtn2 takes the folder.
      QTest::mouseClick(&UiTest::Control<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    } else {
      picker.SetDirectory(choose);
      QTest::mouseClick(&UiTest::Control<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
    }
  });
  Open([&] {
    ShowPage(0);
    Field<QCheckBox>("CheckBoxReserv").setChecked(true);
    // The picker for the reserve still starts at the main root; the path typed here must not
    // influence it.
    Type("Edit8", Native("/elsewhere/"));
    Click("SpeedButton2");
    EXPECT_EQ(TextOf("Edit8"), Native("/elsewhere/"));  // Отмена
    choose = dir / Native("copies/sub");
    Click("SpeedButton2");
    EXPECT_EQ(TextOf("Edit8"), dir / Native("copies/sub/"));
    Click("SpeedButton1");
    EXPECT_EQ(TextOf("Edit1"), dir / Native("copies/sub/"));
    // The main root no longer names an existing folder, so the fourth picker opens at copies/sub,
    // chosen the time before.
    Type("Edit1", dir / "missing");
    choose = root;
    Click("SpeedButton1");  // the picker starts where it was last
    EXPECT_EQ(TextOf("Edit1"), root);
  });
  // Four starts: a cancel and a choice for the reserve, both at the main root; a choice for the
  // main root, also there; and the last one at the remembered folder.
  EXPECT_THAT(started_at, ElementsAre(dir / "copies", dir / "copies", dir / "copies",
                                      dir / Native("copies/sub")));
  EXPECT_THAT(modal.shown(), ElementsAre("TSetupForm", "TSelDir", "TSelDir", "TSelDir", "TSelDir"));
  EXPECT_THAT(DialogCalls(), IsEmpty());  // the picker's choice is not checked on leaving
}

TEST_F(SetupFormTest, FirstOpeningShowsSortingAndThePageStays) {
  // Page 2 is expected on the first opening without any action of the test.
  Open([&] {
    QTabWidget& pages = Field<QTabWidget>("PageControl1");
    std::vector<std::string> names;
    for (int page = 0; page < pages.count(); ++page)
      names.push_back(pages.tabText(page).toStdString());
    EXPECT_THAT(names, ElementsAre("Расположение копий", "Оповещение", "Сортировка", "Разное"));
    EXPECT_EQ(Field<QTabWidget>("PageControl1").currentIndex(), 2);
    ShowPage(1);
  });
  // The dialog object outlives its closing, so the page chosen in the first round is still in
  // front.
  Open([&] { EXPECT_EQ(Field<QTabWidget>("PageControl1").currentIndex(), 1); });
}

// The archive test after packing is on by default and switched on the page "Разное".
TEST_F(SetupFormTest, TheArchiveTestIsSwitchedOnThePageMisc) {
  // States the starting value, since the test would prove nothing if the box were off from the
  // beginning.
  ASSERT_TRUE(state.settings.VerifyArchives);
  Open([&] {
    QTabWidget& pages = Field<QTabWidget>("PageControl1");
    QCheckBox& box = Field<QCheckBox>("CheckBoxVerifyArchives");
    // The page is found through the parent of the box. If the box sat elsewhere, indexOf would
    // return -1, tabText would give an empty text and the comparison would fail.
    EXPECT_EQ(pages.tabText(pages.indexOf(box.parentWidget())), "Разное");
    EXPECT_TRUE(box.isChecked());
    box.setChecked(false);
    Click("BitBtn2");
  });
  EXPECT_FALSE(state.settings.VerifyArchives);
  Open([&] {
    EXPECT_FALSE(Field<QCheckBox>("CheckBoxVerifyArchives").isChecked());
    // Switching it on again shows that the apply carries both directions.
    Field<QCheckBox>("CheckBoxVerifyArchives").setChecked(true);
    Click("BitBtn2");
  });
  EXPECT_TRUE(state.settings.VerifyArchives);
}

// The re-test budget of older copies and the recovery record of new archives are shown on the
// page "Разное" after their captions and applied as typed.
TEST_F(SetupFormTest, TheRecheckBudgetAndTheRecoveryRecordAreSetOnThePageMisc) {
  // The defaults are asserted first because the texts expected in the fields below are these same
  // numbers.
  ASSERT_EQ(state.settings.RecheckMinutes, 10);
  ASSERT_EQ(state.settings.RecoveryPercent, 0);
  Open([&] {
    QTabWidget& pages = Field<QTabWidget>("PageControl1");
    // Both tuples deduce to three const char pointers, which is what allows them in one list. The
    // comparisons below have a std::string on the other side, so they compare contents and not
    // addresses.
    for (const auto& [name, shown, caption] :
         {std::tuple{"EditRecheckMinutes", "10",
                     "Повторная проверка старых копий, минут за запуск (0 - нет):"},
          std::tuple{"EditRecoveryPercent", "0",
                     "Информация для восстановления в архиве, % (0 - нет):"}}) {
      SCOPED_TRACE(name);
      QLineEdit& edit = Field<QLineEdit>(name);
      EXPECT_EQ(pages.tabText(pages.indexOf(edit.parentWidget())), "Разное");
      EXPECT_EQ(edit.text().toStdString(), shown);
      std::vector<std::string> captions;
      // Gathers the labels of the whole page, so the check asks that the caption is present and
      // does not depend on its place in the layout.
      for (const QLabel* label : edit.parentWidget()->findChildren<QLabel*>()) {
        captions.push_back(label->text().toStdString());
      }
      EXPECT_THAT(captions, Contains(caption));
    }
    // Zero is the lowest allowed value for both fields and has to pass without a message.
    Type("EditRecheckMinutes", "0");
    Type("EditRecoveryPercent", "5");
    Click("BitBtn2");
  });
  EXPECT_THAT(DialogCalls(), IsEmpty());
  EXPECT_EQ(state.settings.RecheckMinutes, 0);
  EXPECT_EQ(state.settings.RecoveryPercent, 5);
  Open([&] {
    EXPECT_EQ(TextOf("EditRecheckMinutes"), "0");
    EXPECT_EQ(TextOf("EditRecoveryPercent"), "5");
    Click("BitBtn3");
  });
}

// The stored file types are edited on the page "Разное"; "Современные форматы" adds today's
// compressed formats to the field, keeping the administrator's own masks, and only the apply
// takes the list over.
TEST_F(SetupFormTest, TheModernFormatsButtonAddsToTheStoredTypesField) {
  state.settings.StoredTypes = "*.vhd;*.rar";
  // The administrator's *.vhd stays in front, followed by the constant as a whole. The *.rar of
  // the starting list gets no extra place of its own.
  const std::string with_modern = "*.vhd;" + std::string(kModernStoredTypes);
  Open([&] {
    QTabWidget& pages = Field<QTabWidget>("PageControl1");
    EXPECT_EQ(pages.tabText(pages.indexOf(Field("EditStoredTypes").parentWidget())), "Разное");
    EXPECT_EQ(TextOf("EditStoredTypes"), "*.vhd;*.rar");
    Click("ButtonModernStoredTypes");
    EXPECT_EQ(TextOf("EditStoredTypes"), with_modern);
    // The button changes the field alone; the setting is still the old list at this point.
    EXPECT_EQ(state.settings.StoredTypes, "*.vhd;*.rar");
    Click("BitBtn3");
  });
  EXPECT_EQ(state.settings.StoredTypes, "*.vhd;*.rar");
  Open([&] {
    EXPECT_EQ(TextOf("EditStoredTypes"), "*.vhd;*.rar");
    Click("ButtonModernStoredTypes");
    // The second press must leave the list as the first one made it, with no mask doubled.
    Click("ButtonModernStoredTypes");  // nothing left to add
    Click("BitBtn2");
  });
  EXPECT_EQ(state.settings.StoredTypes, with_modern);
  EXPECT_THAT(DialogCalls(), IsEmpty());
}

}  // namespace
}  // namespace rezerv::testing
