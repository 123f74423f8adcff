/*
 * Writes and reads a Windows command line under one quoting rule, so that splitting a written line
 * gives back its arguments, an empty one excepted.
 */
#include "platform/command_line.h"

namespace rezerv::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void AppendArgument(std::string& line, std::string_view arg) {
  if (arg.empty()) {
    line += "\"\"";
    return;
  }
  bool quoted = arg.front() != '"' && arg.find_first_of(" \t") != std::string_view::npos;
  if (quoted) line += '"';
  for (char c : arg) {
    if (c == '"') {
      line += "\"\"";
      continue;
    }
    if (IsBlank(c) && !quoted) {
      // Reached only when the argument begins with a quote: "a b becomes ""a" b", which splits
      // back into the same text.
      line += '"';
      quoted = true;
    }
    line += c;
  }
  if (quoted) line += '"';
}

}  // namespace

std::string QuotedCommandLine(std::string_view program, const std::vector<std::string>& args) {
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& arg : args) {
    line += ' ';
    AppendArgument(line, arg);
  }
  return line;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t pos = 0;
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) return args;
    std::string arg;
    bool quoted = false;
    // A quote left open lets the argument run on to the end of the line, blanks included.
    while (pos < line.size() && (quoted || !IsBlank(line[pos]))) {
      if (line[pos] == '"') {
        // The pair is tested before the switch, inside and outside quotes, so "" alone gives a
        // quote character, not an empty argument.
        if (pos + 1 < line.size() && line[pos + 1] == '"') {
          arg += '"';
          ++pos;
        } else {
          quoted = !quoted;
        }
      } else {
        arg += line[pos];
      }
      ++pos;
    }
    args.push_back(std::move(arg));
  }
}

}  // namespace rezerv::platform
