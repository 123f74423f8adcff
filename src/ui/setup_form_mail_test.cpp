// The mail server's security and login on the settings dialog's page "Оповещение": filling and
// apply, the password that is never shown, the checks, the certificate file pick, and the test
// message of "Проверить" against a real SMTP server.

#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

#include "support/native_path.h"
#include "support/smtp/smtp_test_server.h"
#include "support/ui/ui_test_fixture.h"
#include "ui/application.h"
#include "ui/qt_text.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Drives the settings dialog through clicks and field changes, then checks the settings in memory,
// the recorded message boxes and the mail a test server received. Each test hands a lambda to
// Open, which runs it inside the modal dialog; the lambda ends with a click on BitBtn2 or BitBtn3,
// or simply returns. What was applied is checked after Open, while the state of the fields has to
// be checked inside the lambda.
constexpr int kNotificationPage = 1;

// Opens the dialog from the main window's button and reaches its widgets by object name, so a
// renamed widget shows up when the tests run, not when they compile.
class SetupFormMailTest : public UiTest {
 protected:
  SetupFormMailTest() {
    // The key of the stored passwords, when a test makes one, goes below the test's folder.
    system.SetVariable(kConfigFolderVariable, dir / "config");
    forms.main.show();
  }

  // Opens the dialog on the page "Оповещение" and acts inside it while it is shown.
  void Open(const std::function<void()>& act) {
    // The action is registered before the click, because the click shows the dialog and runs the
    // action before it returns. Pending events are handled ahead of act, so the activation and the
    // page change are done when a test looks at the focus.
    modal.SetActionFor("TSetupForm", [this, act](QDialog& form) {
      form.activateWindow();
      Field<QTabWidget>("PageControl1").setCurrentIndex(kNotificationPage);
      QApplication::processEvents();
      act();
    });
    QTest::mouseClick(&UiTest::Control<QPushButton>(forms.main, "Settings"), Qt::LeftButton);
  }
  template <class T = QLineEdit>
  T& Field(const char* name) {
    return UiTest::Control<T>(forms.setup, name);
  }
  std::string TextOf(const char* name) { return Field(name).text().toStdString(); }
  void Type(const char* name, const std::string& text) { Field(name).setText(Text(text)); }
  void Click(const char* name) { QTest::mouseClick(&Field<QAbstractButton>(name), Qt::LeftButton); }
  void Security(int index) { Field<QComboBox>("ComboBoxSMTPSecurity").setCurrentIndex(index); }

  // No text of the dialog, typed or shown, holds the password.
  void ExpectNowhere(const std::string& password) {
    // In password mode text() still returns the real characters while displayText() gives the
    // masked ones, so both are searched, along with the placeholder. The trace names the field
    // that failed.
    for (const QLineEdit* edit : forms.setup.findChildren<QLineEdit*>()) {
      SCOPED_TRACE(edit->objectName().toStdString());
      EXPECT_THAT(edit->text().toStdString(), Not(HasSubstr(password)));
      EXPECT_THAT(edit->displayText().toStdString(), Not(HasSubstr(password)));
      EXPECT_THAT(edit->placeholderText().toStdString(), Not(HasSubstr(password)));
    }
  }
  // The mail fields of the page aimed at a test server on 127.0.0.1.
  void AimAt(const SmtpTestServer& server) {
    // Security, login and certificate file stay as the caller left them; a test that needs TLS
    // sets them itself.
    Type("EditSMTPServer", "127.0.0.1");
    Type("EditSMTPPort", std::to_string(server.port()));
    Type("EditMailFrom", "backup@example.ru");
    Type("EditMailTo", "admin@example.ru");
  }
};

// Walks one settings object through four openings, each starting from what the one before left, so
// their order matters. SMTPPassword stays "Тайна-1" through an apply with an empty field and
// through a cancel, becomes "Новый-2" when that is typed and applied, and ends as "" after the
// clear.
TEST_F(SetupFormMailTest, FieldsRoundTripAndTheStoredPasswordIsNeverShown) {
  ProgramSettings& s = state.settings;
  s.SMTPSecurity = 1;
  s.SMTPUser = "backup";
  s.SMTPPassword = "Тайна-1";
  s.SMTPCAFile = "/etc/company-ca.pem";
  s.ReportURL = "https://watch.example/ping/1";
  // Spelled out again because the dialog's own constant is local to its source file; the two texts
  // must match.
  const QString stored_note = QStringLiteral("пароль сохранен; введите новый, чтобы заменить");

  Open([&] {
    EXPECT_EQ(Field<QComboBox>("ComboBoxSMTPSecurity").currentText().toStdString(), "STARTTLS");
    EXPECT_EQ(TextOf("EditSMTPUser"), "backup");
    EXPECT_EQ(TextOf("EditSMTPCAFile"), "/etc/company-ca.pem");
    EXPECT_EQ(TextOf("EditReportURL"), "https://watch.example/ping/1");
    EXPECT_EQ(TextOf("EditSMTPPassword"), "");
    EXPECT_EQ(Field("EditSMTPPassword").placeholderText(), stored_note);
    EXPECT_EQ(Field("EditSMTPPassword").echoMode(), QLineEdit::Password);
    ExpectNowhere("Тайна-1");
    Security(2);
    Type("EditSMTPUser", "other");
    Type("EditSMTPCAFile", "/etc/other-ca.pem");
    Type("EditReportURL", "http://127.0.0.1:8080/ping?key=2");
    Click("BitBtn2");  // nothing typed: the stored password stays
  });
  EXPECT_EQ(s.SMTPSecurity, 2);
  EXPECT_EQ(s.SMTPUser, "other");
  EXPECT_EQ(s.SMTPPassword, "Тайна-1");
  EXPECT_EQ(s.SMTPCAFile, "/etc/other-ca.pem");
  EXPECT_EQ(s.ReportURL, "http://127.0.0.1:8080/ping?key=2");

  Open([&] {
    Type("EditSMTPPassword", "typed and cancelled");
    Click("BitBtn3");
  });
  EXPECT_EQ(s.SMTPPassword, "Тайна-1");

  Open([&] {
    EXPECT_EQ(Field<QComboBox>("ComboBoxSMTPSecurity").currentText().toStdString(), "TLS");
    EXPECT_EQ(TextOf("EditSMTPPassword"), "");  // not what was typed before Отмена
    Type("EditSMTPPassword", "Новый-2");
    // SaveSettings applies and leaves the dialog open, so the field can be examined after the
    // apply; BitBtn2 would close it.
    Click("SaveSettings");
    EXPECT_EQ(TextOf("EditSMTPPassword"), "");  // the typed one is not kept in the field
    EXPECT_EQ(Field("EditSMTPPassword").placeholderText(), stored_note);
    ExpectNowhere("Новый-2");
  });
  EXPECT_EQ(s.SMTPPassword, "Новый-2");

  Open([&] {
    Click("ButtonClearSMTPPassword");
    // The note disappears at once, while the stored password itself goes only with the apply that
    // follows.
    EXPECT_EQ(Field("EditSMTPPassword").placeholderText(), QString());
    Click("SaveSettings");
  });
  EXPECT_EQ(s.SMTPPassword, "");
  EXPECT_THAT(DialogCalls(), IsEmpty());
}

// While no key for the stored passwords can be made (a file stands where its folder would go), a
// new mail password is refused with the key's folder named, and the field keeps it.
TEST_F(SetupFormMailTest, ANewPasswordIsRefusedWhileNoKeyCanBeMade) {
  WriteFile(dir / "config", "not a folder");
  state.settings.SMTPPassword = "Старый";
  Open([&] {
    Type("EditSMTPPassword", "Новый-3");
    Click("SaveSettings");
    ASSERT_THAT(DialogCalls(), SizeIs(1));
    EXPECT_THAT(DialogCalls()[0].text,
                StartsWith("Пароль не может быть сохранён: ключ для защиты паролей не удалось "
                           "создать в папке " +
                           dir / Native("config/rezerv/")));
    EXPECT_EQ(TextOf("EditSMTPPassword"), "Новый-3");
    // The refused apply kept the typed text in the field; this cancel drops it, and the old
    // password is still the stored one.
    Click("BitBtn3");
  });
  EXPECT_EQ(state.settings.SMTPPassword, "Старый");
}

// Each case spoils one field, then tries both the apply and the mail check. Both must refuse with
// the same message, so two equal notices are expected per case. The settings keep their defaults
// throughout, and reopening refills the fields, so no case sees the changes of the one before.
TEST_F(SetupFormMailTest, RefusedLoginSettingsChangeNothingAndNameTheField) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* field;
    std::string message;
  };
  const std::string secret = "secret\nRSET";
  const Case cases[] = {
      {"login without TLS", [&] { Type("EditSMTPUser", "backup"); }, "ComboBoxSMTPSecurity",
       "ОШИБКА! Поле \"Шифрование\" не может быть \"нет\", когда указан пользователь: без "
       "шифрования пароль на SMTP сервер не передается. Выберите STARTTLS или TLS, или оставьте "
       "поле \"Пользователь\" пустым!"},
      {"control in the password",
       [&] {
         // Encryption is switched on along with the user, so that the rule of the first case
         // doesn't refuse before the line break in the password is reached.
         Security(1);
         Type("EditSMTPUser", "backup");
         Type("EditSMTPPassword", secret);
       },
       "EditSMTPPassword", "ОШИБКА! Поле \"Пароль\" содержит управляющий символ!"},
      {"control in the CA file", [&] { Type("EditSMTPCAFile", "/etc/ca\t.pem"); }, "EditSMTPCAFile",
       "ОШИБКА! Поле \"Файл сертификатов\" содержит управляющий символ!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded calls are emptied for each case, since the expectation below counts exactly
    // two.
    TestDialogs().Reset();
    Open([&] {
      // Starts from a different page, so the later check of the current page proves that the
      // refusal switched to the field's page.
      Field<QTabWidget>("PageControl1").setCurrentIndex(0);
      c.change();
      Click("BitBtn2");
      EXPECT_TRUE(forms.setup.isVisible());
      EXPECT_EQ(QApplication::focusWidget(), &Field<QWidget>(c.field));
      EXPECT_EQ(Field<QTabWidget>("PageControl1").currentIndex(), kNotificationPage);
      Click("ButtonCheckMail");  // the check refuses the same field and sends nothing
      Click("BitBtn3");
    });
    EXPECT_THAT(DialogCalls(), ElementsAre(Call{Kind::kNotice, "", c.message},
                                           Call{Kind::kNotice, "", c.message}));
    EXPECT_EQ(state.settings.SMTPSecurity, 0);
    EXPECT_EQ(state.settings.SMTPUser, "");
    EXPECT_EQ(state.settings.SMTPPassword, "");
    EXPECT_EQ(state.settings.SMTPCAFile, "");
  }
}

TEST_F(SetupFormMailTest, CheckSendsWithTheFieldsNotTheAppliedSettings) {
  SmtpTestServer server(dir.path());
  // The .invalid domain is reserved and never resolves, so a message that arrives must have used
  // the server typed in the field.
  state.settings.SMTPServer = "applied.invalid";
  Open([&] {
    AimAt(server);
    Field<QTabWidget>("PageControl1").setCurrentIndex(0);
    Type("Edit2", "");  // a field of another page is not the check's concern
    Click("ButtonCheckMail");
    // The click returns only after the send has finished, so these lines see the dialog after its
    // wait: still open and enabled again.
    EXPECT_TRUE(forms.setup.isVisible());
    EXPECT_TRUE(forms.setup.isEnabled());
    Click("BitBtn3");
  });
  ASSERT_THAT(DialogCalls(), SizeIs(1));
  EXPECT_EQ(DialogCalls()[0].kind, Kind::kNotice);
  EXPECT_THAT(DialogCalls()[0].text,
              StartsWith("Проверочное сообщение отправлено. Ответ SMTP сервера: 250"));
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(1));
  EXPECT_EQ(messages[0].mail_from, "backup@example.ru");
  EXPECT_THAT(messages[0].rcpt_to, ElementsAre("admin@example.ru"));
  EXPECT_EQ(state.settings.SMTPServer, "applied.invalid");
  EXPECT_EQ(state.settings.MailTo, "");
}

TEST_F(SetupFormMailTest, CheckShowsARefusedLoginWithoutThePasswordAndUsesTheStoredOne) {
  SmtpServerOptions options;
  options.tls = SmtpServerOptions::Tls::kImplicit;
  options.login = "backup:Верный-1";
  // Has the server's refusal repeat the password, which gives the check for its absence from the
  // shown message something to catch.
  options.refusal_echoes_password = true;
  SmtpTestServer server(dir.path(), options);
  state.settings.SMTPSecurity = 2;
  state.settings.SMTPUser = "backup";
  state.settings.SMTPPassword = "Верный-1";
  Open([&] {
    AimAt(server);
    // The server's certificate is vouched for only by this typed path; the applied SMTPCAFile is
    // empty and stays so.
    Type("EditSMTPCAFile", server.ca_file());
    Type("EditSMTPPassword", "wrong-secret-2");
    Click("ButtonCheckMail");
    Type("EditSMTPPassword", "");
    Click("ButtonCheckMail");  // nothing typed: the stored password
    Click("BitBtn3");
  });
  ASSERT_THAT(DialogCalls(), SizeIs(2));
  EXPECT_EQ(DialogCalls()[0].kind, Kind::kError);
  EXPECT_EQ(DialogCalls()[0].title, kApplicationTitle);
  EXPECT_THAT(DialogCalls()[0].text, StartsWith("ОШИБКА! Проверочное сообщение не отправлено: "));
  // 535 is SMTP's reply code for failed authentication, so the failure comes from the login and
  // not from the connection or TLS.
  EXPECT_THAT(DialogCalls()[0].text, HasSubstr("535"));
  EXPECT_THAT(DialogCalls()[0].text, Not(HasSubstr("wrong-secret-2")));
  EXPECT_EQ(DialogCalls()[1].kind, Kind::kNotice);
  const std::vector<ReceivedMessage> messages = server.Messages();
  // One message for two checks: the wrong password delivered nothing, the stored one did.
  ASSERT_THAT(messages, SizeIs(1));
  EXPECT_EQ(messages[0].login, "backup");
  EXPECT_EQ(state.settings.SMTPCAFile, "");  // Отмена: nothing applied
}

// Opens the file dialog twice from one settings dialog: the first time it closes without a choice
// and the field must keep its text, the second time the chosen path replaces it.
TEST_F(SetupFormMailTest, CertificateFileIsPickedInAFileDialog) {
  const std::string ca_file = dir / "company-ca.pem";
  WriteFile(ca_file, "-----BEGIN CERTIFICATE-----\n");
  bool choose = false;
  modal.SetActionFor("OpenDialogSMTPCAFile", [&](QDialog& form) {
    if (!choose) return;  // closed without a choice
    auto& picker = static_cast<QFileDialog&>(form);
    picker.selectFile(Text(ca_file));
    // The picker accepts existing files only, which is why the file is written at the start of the
    // test; its content is not a complete certificate and doesn't matter for the pick.
    form.accept();  // QFileDialog's own accept: the typed file must exist
  });
  Open([&] {
    Type("EditSMTPCAFile", "/etc/old-ca.pem");
    Click("SpeedButtonSMTPCAFile");
    EXPECT_EQ(TextOf("EditSMTPCAFile"), "/etc/old-ca.pem");
    choose = true;
    Click("SpeedButtonSMTPCAFile");
    EXPECT_EQ(TextOf("EditSMTPCAFile"), ca_file);
  });
  EXPECT_THAT(modal.shown(),
              ElementsAre("TSetupForm", "OpenDialogSMTPCAFile", "OpenDialogSMTPCAFile"));
}

}  // namespace
}  // namespace rezerv::testing
