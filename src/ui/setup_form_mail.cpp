// The settings dialog's mail server login: the password field that never shows the stored
// password, the pick of the certificate file, and the test message of "Проверить".

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>
#include <exception>
#include <thread>

#include "config/settings_input.h"
#include "report/mail_check.h"
#include "ui/application.h"
#include "ui/qt_text.h"
#include "ui/setup_form.h"

namespace rezerv {

namespace {

// Works out which SMTP password is in force from two pieces of state, the text typed in the field
// and password_cleared_, so the stored password never has to be put into a widget. ReadInput gets
// the result through the password binding. The test message goes out on a worker thread while a
// nested event loop keeps running; checking_mail_ and the disabled dialog hold off closing and
// input until the worker has been joined.
constexpr char kPasswordStored[] = "пароль сохранен; введите новый, чтобы заменить";

// Runs work on a thread of its own and returns its result; meanwhile the event loop goes on,
// so that the windows keep painting. An exception of work is thrown here.
template <class Work>
auto WaitAside(Work work) -> decltype(work()) {
  decltype(work()) result{};
  std::exception_ptr failure;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      result = work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued, so the quit is posted to the thread that owns loop and takes effect only once exec
    // runs. Work that ends before exec is entered therefore still ends the wait; a direct call at
    // that point would be lost.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The worker writes result and failure by reference, so neither is read before the join, and
  // both outlive the thread.
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace

std::string TSetupForm::PasswordInField() const {
  const QString typed = EditSMTPPassword->text();
  // Typed text wins even after a clear: with "old" stored and cleared, typing "new" gives "new",
  // and an empty field gives "".
  if (!typed.isEmpty()) return typed.toStdString();
  return password_cleared_ ? std::string() : ui_.state.settings.SMTPPassword;
}

void TSetupForm::ShowStoredPassword() {
  EditSMTPPassword->clear();
  const bool stored = !password_cleared_ && !ui_.state.settings.SMTPPassword.empty();
  EditSMTPPassword->setPlaceholderText(stored ? QString::fromUtf8(kPasswordStored) : QString());
}

void TSetupForm::ResetPasswordField() {
  // Reset first, because ShowStoredPassword reads the flag to choose the note.
  password_cleared_ = false;
  ShowStoredPassword();
}

SettingBinding TSetupForm::PasswordBinding() {
  return {"SMTPPassword", EditSMTPPassword, [this](const QString&) { ResetPasswordField(); },
          [this] { return Text(PasswordInField()); }};
}

void TSetupForm::ButtonClearSMTPPasswordClick() {
  password_cleared_ = true;
  ShowStoredPassword();
  EditSMTPPassword->setFocus();
}

void TSetupForm::SpeedButtonSMTPCAFileClick() {
  if (OpenDialogSMTPCAFile == nullptr) {
    OpenDialogSMTPCAFile = new QFileDialog(this, QStringLiteral("Выберите файл сертификатов"));
    OpenDialogSMTPCAFile->setObjectName(QStringLiteral("OpenDialogSMTPCAFile"));
    OpenDialogSMTPCAFile->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialogSMTPCAFile->setFileMode(QFileDialog::ExistingFile);
    OpenDialogSMTPCAFile->setNameFilters(
        {QStringLiteral("Сертификаты PEM (*.pem *.crt)"), QStringLiteral("Все файлы (*)")});
  }
  const QString current = EditSMTPCAFile->text();
  if (!current.isEmpty()) OpenDialogSMTPCAFile->selectFile(current);
  if (ui_.modal.ShowModal(*OpenDialogSMTPCAFile) != QDialog::Accepted) return;
  const QStringList chosen = OpenDialogSMTPCAFile->selectedFiles();
  // Qt names files with "/"; the field shows the system's own form ("\" on Windows).
  if (!chosen.isEmpty()) EditSMTPCAFile->setText(QDir::toNativeSeparators(chosen.front()));
}

void TSetupForm::ButtonCheckMailClick() {
  const SettingsInput input = ReadInput();
  if (const std::optional<SettingsRefusal> refusal = CheckMailInput(input)) {
    ShowRefusal(*refusal);
    return;
  }
  const ProgramSettings values = MailSettings(ui_.state.settings, input);
  const platform::DateTime now = ui_.state.system.Now();

  MailCheckResult result;
  {
    checking_mail_ = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on an exception from the send too, so the dialog can't stay disabled with the wait
    // cursor on.
    const auto done = qScopeGuard([this] {
      QApplication::restoreOverrideCursor();
      setEnabled(true);
      checking_mail_ = false;
    });
    result = WaitAside([&] { return SendTestMail(values, now); });
  }
  // Comes after the guard has enabled the dialog again, since a disabled widget can't take the
  // focus.
  ButtonCheckMail->setFocus();

  if (result.Sent) {
    ui_.dialogs.ShowNotice("Проверочное сообщение отправлено. Ответ SMTP сервера: " + result.Text);
  } else {
    ui_.dialogs.ShowError(kApplicationTitle,
                          "ОШИБКА! Проверочное сообщение не отправлено: " + result.Text);
  }
}

void TSetupForm::closeEvent(QCloseEvent* event) {
  if (checking_mail_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace rezerv
