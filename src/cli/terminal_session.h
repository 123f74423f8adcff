#pragma once
// The program's files for a terminal command, as the window has them: read under the run lock
// (which is let go at once, so that batch runs go on meanwhile), and the log written back at the
// end under the lock again, merged with what a batch run wrote meanwhile.

#include <memory>
#include <string>

#include "core/program_state.h"
#include "platform/system.h"
#include "program/window_session.h"

namespace rezerv {

// The configuration of the program folder (the executable's) for a command that only reads:
// the run lock is taken for the read when it is free, and when a run holds it the file is read
// all the same (it is only ever replaced whole), without waiting. No log is read and nothing is
// written. nullptr with error set (one line) when there is no configuration file or it cannot
// be read.
std::unique_ptr<ProgramState> ReadProgramState(platform::System& system, std::string* error);

class TerminalSession {
 public:
  // Reads the configuration and the log of the program folder (the executable's); nullptr with
  // error set (one line) when there is no configuration file, another process holds the lock,
  // or the files cannot be read. Nothing is written then.
  static std::unique_ptr<TerminalSession> Open(platform::System& system, std::string* error);

  ProgramState& state() { return *state_; }

  // Writes the configuration and the log under the lock, waiting while a run holds it; false
  // with error set when that fails.
  bool Close(std::string* error);

 private:
  explicit TerminalSession(platform::System& system);

  std::unique_ptr<ProgramState> state_;
  std::unique_ptr<WindowSession> session_;
};

}  // namespace rezerv
