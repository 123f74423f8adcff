#pragma once
// The command line of a child process on Windows, where a program receives one text and splits
// it itself. The archiver splits it by this rule: blanks and tabs separate arguments outside
// double quotes; a double quote switches quoting on or off; two double quotes in a row stand for
// one double quote character; every other character, the backslash included, is itself (so
// "C:\Docs\" is the folder C:\Docs\, not C:\Docs followed by a quote).

#include <string>
#include <string_view>
#include <vector>

namespace rezerv::platform {

// The command line that gives the program (always quoted, so blanks in its folder cannot split
// it) and then exactly args under that rule. Each quote of an argument is written doubled; an
// argument with blanks or tabs is quoted from its start (from its first blank when it begins
// with a quote, since a quote followed by a doubled one would read as a quote character) to its
// end. An empty argument cannot be written under this rule; it goes as "" (one quote character).
std::string QuotedCommandLine(std::string_view program, const std::vector<std::string>& args);

// The arguments of a command line under that rule, the program's own name first.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

}  // namespace rezerv::platform
