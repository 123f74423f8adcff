/*
 * Gives a terminal command the program folder's files in two ways: a plain read that hands back a
 * bare state, and a session that is opened, worked on and then written back. Both take the folder
 * from the executable's path and turn exceptions into the caller's error text. In a session the
 * loaded state and the WindowSession built over it belong together: loading comes first, and
 * closing asks that WindowSession for the lock.
 */
#include "cli/terminal_session.h"

#include <exception>

#include "config/config_file.h"
#include "platform/paths.h"
#include "program/program.h"

namespace rezerv {

std::unique_ptr<ProgramState> ReadProgramState(platform::System& system, std::string* error) {
  auto state = std::make_unique<ProgramState>(system);
  state->context.ProgramDir = platform::FolderOf(system.ExecutablePath());
  state->context.InteractiveMode = true;  // no batch run, no mail
  if (!system.FileExists(state->context.ConfigFilePath())) {
    *error = "нет файла конфигурации " + state->context.ConfigFilePath();
    return nullptr;
  }
  // Held for the read alone; a run that holds it meanwhile is not waited for.
  const platform::LockAttempt attempt = system.LockFile(state->context.ProgramDir + kLockFileName);
  try {
    ReadConfiguration(*state);
  } catch (const std::exception& failure) {
    *error = failure.what();
    return nullptr;
  }
  return state;
}

TerminalSession::TerminalSession(platform::System& system)
    : state_(std::make_unique<ProgramState>(system)) {}

std::unique_ptr<TerminalSession> TerminalSession::Open(platform::System& system,
                                                       std::string* error) {
  // The constructor is private, so make_unique could not reach it.
  std::unique_ptr<TerminalSession> session(new TerminalSession(system));
  ProgramState& state = *session->state_;
  state.context.ProgramDir = platform::FolderOf(system.ExecutablePath());
  state.context.InteractiveMode = true;  // no batch run, no mail
  if (!system.FileExists(state.context.ConfigFilePath())) {
    *error = "нет файла конфигурации " + state.context.ConfigFilePath();
    return nullptr;
  }
  platform::LockAttempt attempt = system.LockFile(state.context.ProgramDir + kLockFileName);
  // Unlike the plain read, a session needs the lock: without it nothing is loaded, and busy only
  // selects which message is given.
  if (!attempt.lock) {
    *error = attempt.busy ? "Программа резервного копирования уже работает с каталогом " +
                                state.context.ProgramDir
                          : "ОШИБКА! Не удалось заблокировать каталог программы " +
                                state.context.ProgramDir + ": " + attempt.status.reason();
    return nullptr;
  }
  try {
    LoadConfiguration(state);
    session->session_ = std::make_unique<WindowSession>(state);
  } catch (const std::exception& failure) {
    *error = failure.what();
    return nullptr;
  }
  return session;  // the lock goes with attempt
}

// False does not mean that nothing changed: when the log is what fails, the configuration has
// already been written.
bool TerminalSession::Close(std::string* error) {
  try {
    std::unique_ptr<platform::FileLock> lock = session_->LockForSave();
    // Comes before the log, because saving the configuration adds the closing lines to it. A
    // password that cannot be sealed throws here, and the log is then not saved either.
    SaveConfiguration(*state_);
    state_->log.Save(state_->context.LogFilePath());
    return true;
  } catch (const std::exception& failure) {
    *error = failure.what();
    return false;
  }
}

}  // namespace rezerv
