#pragma once
// The table of the terminal face's commands: each with its word, how it is called and what it
// does (for --help), what it needs loaded before it runs, and the function that runs it.

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"
#include "platform/system.h"

namespace rezerv {

// What a command needs before it runs.
enum class CommandNeeds {
  kNothing,        // --help, --version
  kConfiguration,  // the program's files, read under the run lock (TerminalSession)
  // The configuration file alone, read without waiting for a run and nothing written back
  // (ReadProgramState); when it cannot be read the command does not run.
  kReadOnly,
};

// What a command runs with.
struct CommandCall {
  platform::System& system;
  ProgramState* state;  // loaded when the command needs the configuration (either need), else
                        // nullptr
  std::ostream& out;
  std::vector<std::string> args;  // the arguments after the command's word
};

struct Command {
  std::string_view word;
  std::string_view usage;    // the arguments after the word, as --help shows them
  std::string_view summary;  // one line for --help
  CommandNeeds needs;
  int (*run)(CommandCall& call);
};

// Every command, in the order --help lists them.
std::span<const Command> Commands();

// The command of that word; nullptr when there is none.
const Command* FindCommand(std::string_view word);

// Of words, the one nearest to word by the number of letters to add, remove or change (at most
// max_distance); empty when none is that near. Letters are compared as bytes.
std::string_view NearestWord(std::string_view word, std::span<const std::string_view> words,
                             size_t max_distance);

}  // namespace rezerv
