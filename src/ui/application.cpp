#include "ui/application.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <cstdio>

namespace rezerv {

namespace {

bool HasDisplay(platform::System& system) {
  return system.Environment("DISPLAY") || system.Environment("WAYLAND_DISPLAY") ||
         system.Environment("QT_QPA_PLATFORM");
}

class QtFrontend final : public Frontend {
 public:
  QtFrontend(ProgramState& state, int& argc, char** argv) : app_(argc, argv) {
    (void)state;
    QApplication::setApplicationName(QStringLiteral("Резервное копирование"));
    main_.setWindowTitle(QStringLiteral("Программа резервного копирования"));
    main_.setObjectName(QStringLiteral("TMainForm"));
  }
  void Run() override {
    main_.show();
    app_.exec();
  }
  void ShowFatalError(const std::string& message) override {
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(message));
  }

 private:
  QApplication app_;
  QMainWindow main_;
};

}  // namespace

std::unique_ptr<Frontend> CreateQtFrontend(ProgramState& state, int& argc, char** argv) {
  if (!HasDisplay(state.system)) {
    std::fprintf(stderr,
                 "rezerv: нет дисплея для окна программы (не заданы DISPLAY, WAYLAND_DISPLAY, "
                 "QT_QPA_PLATFORM); окно не открыто, конфигурация будет сохранена.\n");
    return nullptr;
  }
  return std::make_unique<QtFrontend>(state, argc, argv);
}

}  // namespace rezerv
