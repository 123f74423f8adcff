/*
 * Turns a test's options into server arguments and reads back what the server left in its folder.
 * Messages() finds the message directories and has ReadMessage fill a ReceivedMessage from the
 * files in each; Header() later searches the raw bytes kept there. ConnectionCount() and Stalls()
 * count or list the lines of one file. Nothing is cached, so a call shows the state on disk at
 * that moment.
 */
#include "support/smtp/smtp_test_server.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/wide_path.h"

namespace rezerv::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so
// ConnectionCount() is then 0 and Stalls() is empty. Binary mode keeps the CR LF pairs that
// Header() looks for.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Options left at their defaults add nothing, so the list may be empty. List options repeat their
// flag: two refused recipients give two "--refuse" pairs.
std::vector<std::string> ServerArguments(const SmtpServerOptions& options) {
  std::vector<std::string> args;
  for (const std::string& address : options.refused_recipients) {
    args.insert(args.end(), {"--refuse", address});
  }
  if (options.stall == SmtpServerOptions::Stall::kOnConnect) {
    args.insert(args.end(), {"--stall", "connect"});
  } else if (options.stall == SmtpServerOptions::Stall::kOnData) {
    args.insert(args.end(), {"--stall", "data"});
  }
  if (options.stall_seconds > 0) {
    args.insert(args.end(), {"--stall-seconds", std::to_string(options.stall_seconds)});
  }
  if (options.tls == SmtpServerOptions::Tls::kStartTls) {
    args.insert(args.end(), {"--tls", "starttls"});
  } else if (options.tls == SmtpServerOptions::Tls::kImplicit) {
    args.insert(args.end(), {"--tls", "implicit"});
  }
  for (const std::string& name : options.certificate_names) {
    args.insert(args.end(), {"--cert-name", name});
  }
  if (!options.login.empty()) args.insert(args.end(), {"--login", options.login});
  if (options.refusal_echoes_password) args.push_back("--refusal-echo");
  return args;
}

namespace {

// The size check comes first because std::equal would otherwise read past the end of a shorter b.
// The casts are needed as tolower is undefined for negative char values.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

ReceivedMessage ReadMessage(const fs::path& dir) {
  ReceivedMessage message;
  std::istringstream envelope(Slurp(dir / "envelope"));
  for (std::string line; std::getline(envelope, line);) {
    // Each value starts after its keyword and one blank, so "connection 2" is cut at 11. Repeated
    // "to" lines add recipients in order.
    if (line.starts_with("connection ")) message.connection = std::stoi(line.substr(11));
    if (line.starts_with("from ")) message.mail_from = line.substr(5);
    if (line.starts_with("to ")) message.rcpt_to.push_back(line.substr(3));
    if (line.starts_with("login ")) message.login = line.substr(6);
  }
  message.raw = Slurp(dir / "raw");
  message.body = Slurp(dir / "body");
  message.subject = Slurp(dir / "subject");
  message.from_name = Slurp(dir / "from_name");
  message.legacy_subject = Slurp(dir / "legacy_subject");
  message.legacy_from_name = Slurp(dir / "legacy_from_name");
  return message;
}

}  // namespace

// Searches only up to the first empty line, so text in the body cannot match, and takes the first
// header of that name. "Subject: a" followed by the line " b" collects " a", then " a b", and
// returns "a b".
std::string ReceivedMessage::Header(std::string_view name) const {
  const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
  std::string value;
  bool in_header = false;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string_view line(head.data() + start, end - start);
    start = end + 2;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (in_header) value += line;  // a folded continuation
      continue;
    }
    if (in_header) break;
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && SameNameIgnoringCase(line.substr(0, colon), name)) {
      in_header = true;
      value = line.substr(colon + 1);
    }
  }
  if (value.starts_with(' ')) value.erase(0, 1);
  return value;
}

std::vector<ReceivedMessage> SmtpTestServer::Messages() const {
  std::vector<fs::path> dirs;
  for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(folder_))) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && !name.starts_with(".")) dirs.push_back(entry.path());
  }
  // directory_iterator gives no particular order. The sort compares names as text, so arrival
  // order depends on names that sort that way: "10" would come before "9".
  std::sort(dirs.begin(), dirs.end());
  std::vector<ReceivedMessage> messages;
  for (const fs::path& dir : dirs) messages.push_back(ReadMessage(dir));
  return messages;
}

int SmtpTestServer::ConnectionCount() const {
  std::istringstream lines(Slurp(PathOf(folder_) / "connections"));
  int count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  return count;
}

std::vector<std::string> SmtpTestServer::Stalls() const {
  std::istringstream lines(Slurp(PathOf(folder_) / "stalls"));
  std::vector<std::string> stalls;
  for (std::string line; std::getline(lines, line);) stalls.push_back(line);
  return stalls;
}

}  // namespace rezerv::testing
