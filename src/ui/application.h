#pragma once
// The interactive mode's frontend: the Qt application and its windows.

#include <QApplication>
#include <QTranslator>
#include <memory>

#include "program/program.h"

namespace rezerv {

class Dialogs;

inline constexpr char kApplicationTitle[] = "Резервное копирование";

// The application object of interactive mode, titled kApplicationTitle, with the program's
// pictures and Qt's own texts in Russian. An exception that leaves an event handler (a
// rezerv::Error or any other) is shown in an error box titled with the application title, and
// the program goes on with the next event.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv, Dialogs& dialogs);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Dialogs& dialogs_;
  QTranslator qt_texts_;
};

// Creates the application object and the windows. When there is no display to show them on,
// prints a message to standard error and returns nullptr: the program then runs its closing
// steps without a window.
std::unique_ptr<Frontend> CreateQtFrontend(ProgramState& state, int& argc, char** argv);

}  // namespace rezerv
