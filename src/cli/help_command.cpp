// --help and --version.

#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "cli/terminal.h"

namespace rezerv {

// Prints the full text even when there are surplus arguments and reports the wrong call through
// the exit code alone. It does not read call.state, which is null for this command.
int RunHelpCommand(CommandCall& call) {
  std::ostream& out = call.out;
  out << "Использование:\n"
         "  rezerv                 выполнить задания (так программу запускает расписание)\n"
         "  rezerv КОМАНДА ...     команда терминала (работает без дисплея)\n"
         "  rezerv <другое>        открыть окно программы\n"
         "\nКоманды терминала:\n";
  for (const Command& command : Commands()) {
    out << "  rezerv " << command.word;
    // The usage is empty for the commands that take no arguments; the check avoids a trailing
    // space after their word.
    if (!command.usage.empty()) out << " " << command.usage;
    out << "\n      " << command.summary << "\n";
  }
  // The numbers come from the constants, but the status codes 0, 1 and 2 are written into the text
  // and must be changed by hand if StatusExitCode changes.
  out << "\nКоды завершения: " << kTerminalDone << " - выполнено, " << kTerminalCannotStart
      << " - не удалось начать (блокировка, файлы программы), " << kTerminalFailures
      << " - выполнено с ошибками, " << kTerminalUsage
      << " - неверный вызов.\nКоды status (как у модулей мониторинга): 0 - просрочек нет, 1 - "
         "пропущен один назначенный день, 2 - больше или копий нет, "
      << kTerminalCannotRead << " - состояние не прочитано.\n";
  return call.args.empty() ? kTerminalDone : kTerminalUsage;
}

// As with the help, a surplus argument still prints the version but gives the usage code.
int RunVersionCommand(CommandCall& call) {
  call.out << "rezerv " << REZERV_VERSION << "\n";
  return call.args.empty() ? kTerminalDone : kTerminalUsage;
}

}  // namespace rezerv
