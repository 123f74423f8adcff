#include "ui/dialogs.h"

#include <QMessageBox>

#include "ui/application.h"

namespace rezerv {

namespace {

// The text with a zero-width space after every 40 characters that hold no blank: a long task
// name or path is then wrapped like words are, and the box stays within the screen. Texts of
// ordinary words come back unchanged.
QString Wrappable(const QString& text) {
  constexpr int kLongestRun = 40;
  QString wrappable;
  wrappable.reserve(text.size());
  int run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    wrappable += c;
    run = c.isSpace() ? 0 : run + 1;
    if (run >= kLongestRun && !c.isHighSurrogate() && i + 1 < text.size() &&
        !text[i + 1].isSpace()) {
      wrappable += QChar(0x200B);
      run = 0;
    }
  }
  return wrappable;
}

int ShowBox(QMessageBox::Icon icon, const std::string& title, const std::string& text,
            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QString::fromStdString(title), Wrappable(QString::fromStdString(text)),
                  buttons);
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
