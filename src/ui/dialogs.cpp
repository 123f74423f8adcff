#include "ui/dialogs.h"

#include <QMessageBox>

#include "ui/application.h"

namespace rezerv {

namespace {

int ShowBox(QMessageBox::Icon icon, const std::string& title, const std::string& text,
            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), buttons);
  return box.exec();
}

}  // namespace

bool QtDialogs::AskYesNo(const std::string& title, const std::string& text) {
  return ShowBox(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtDialogs::ShowNotice(const std::string& text) {
  ShowBox(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok);
}

void QtDialogs::ShowError(const std::string& title, const std::string& text) {
  ShowBox(QMessageBox::Critical, title, text, QMessageBox::Ok);
}

}  // namespace rezerv
