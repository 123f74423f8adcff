#include "ui/application.h"

#include <QIcon>
#include <exception>

#include "platform/display.h"
#include "platform/process_setup.h"
#include "ui/dialogs.h"
#include "ui/forms.h"
#include "ui/pictures.h"

// The pictures and Qt's Russian texts are compiled into the static library; this pulls them into
// the program.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
  Q_INIT_RESOURCE(qt_texts);
}

namespace rezerv {

Application::Application(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs) {
  InitResources();
  setApplicationName(QString::fromUtf8(kApplicationTitle));
  setWindowIcon(QIcon(pictures::kBackup));
  if (qt_texts_.load(QStringLiteral(":/translations/qtbase_ru.qm"))) {
    installTranslator(&qt_texts_);
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  std::string message;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    // Any other thrown object is an error without a message.
  }
  dialogs_.ShowError(kApplicationTitle, message);
  return true;  // the event is dealt with: its error has been shown
}

namespace {

// The command line Qt sees: the program's name and nothing else. QApplication keeps
// references to both, so they live as long as the application object.
struct QtCommandLine {
  explicit QtCommandLine(const std::string& program_name) : name(program_name) {}
  std::string name;
  int argc = 1;
  char* argv[2] = {name.data(), nullptr};
};

class QtFrontend final : public Frontend {
 public:
  QtFrontend(ProgramState& state, const std::string& program_name)
      : command_line_(program_name),
        app_(command_line_.argc, command_line_.argv, dialogs_),
        ui_{state, dialogs_, modal_},
        forms_(ui_) {}

  void Run(WindowSession& session) override {
    forms_.main.SetSession(&session);
    forms_.main.show();
    app_.exec();
  }

  void ShowFatalError(const std::string& message) override {
    dialogs_.ShowError(kApplicationTitle, message);
  }

 private:
  QtCommandLine command_line_;
  QtDialogs dialogs_;
  ExecModalRunner modal_;
  Application app_;
  UiContext ui_;
  Forms forms_;
};

}  // namespace

std::unique_ptr<Frontend> CreateQtFrontend(ProgramState& state, const std::string& program_name) {
  if (!platform::DisplayCanBeOpened(state.system)) {
#ifdef _WIN32
    state.system.WriteStandardError(
        "rezerv: программа запущена вне рабочего стола пользователя (как служба); окно не "
        "открыто, конфигурация будет сохранена.\n");
#else
    state.system.WriteStandardError(
        "rezerv: нет дисплея для окна программы (DISPLAY, WAYLAND_DISPLAY и QT_QPA_PLATFORM не "
        "называют доступного дисплея); окно не открыто, конфигурация будет сохранена. Без "
        "окна работают команды терминала: rezerv --help\n");
#endif
    return nullptr;
  }
#ifdef _WIN32
  platform::LeaveOwnConsole();
#endif
  return std::make_unique<QtFrontend>(state, program_name);
}

}  // namespace rezerv
