#include "e2e_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv::testing {

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() {
  MakeDirs(program_dir());
  MakeDirs(work_dir());
  MakeDirs(path("config"));
  fs::copy_file(REZERV_EXE, program_dir() + "rezerv");
}

void ProgramFolder::InstallArchiver() {
#ifdef STAND_IN_RAR
  fs::copy_file(STAND_IN_RAR, program_dir() + "rar");
#else
  GTEST_SKIP() << "the stand-in archiver is not built";
#endif
}

void ProgramFolder::WriteConfig(const std::string& utf8_text) {
  std::vector<std::string> lines = platform::SplitLines(utf8_text);
  auto bytes = platform::EncodeWindows1251(platform::JoinLinesCrlf(lines));
  ASSERT_TRUE(bytes.has_value());
  WriteFile(program_dir() + "Backup.cfg", *bytes);
}

ProgramRun ProgramFolder::Run(const std::vector<std::string>& args) { return RunUnder({}, args); }

ProgramRun ProgramFolder::RunUnder(const std::vector<std::string>& launcher,
                                   const std::vector<std::string>& args) {
  return Wait(StartUnder(launcher, args));
}

pid_t ProgramFolder::Start(const std::vector<std::string>& args) { return StartUnder({}, args); }

pid_t ProgramFolder::StartUnder(const std::vector<std::string>& launcher,
                                const std::vector<std::string>& args) {
  const std::string err_path = path("stderr.txt");
  const std::string exe = program_dir() + "rezerv";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work_dir().c_str()) != 0) _exit(126);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    // A server without a display; the password key lives in the test's own folder.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
    if (like_a_scheduler_) {
      std::vector<std::string> locale;
      for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name.starts_with("LC_") || name == "LANG" || name == "LANGUAGE") locale.push_back(name);
      }
      for (const std::string& name : locale) unsetenv(name.c_str());
      if (without_home_) unsetenv("HOME");
    }
    if (file_size_limit_) {
      const rlimit limit{*file_size_limit_, *file_size_limit_};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    std::vector<char*> argv;
    for (const auto& arg : launcher) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (launcher.empty()) {
      execv(exe.c_str(), argv.data());
    } else {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  return pid;
}

ProgramRun ProgramFolder::Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.standard_error = ReadFile(path("stderr.txt"));
  return run;
}

std::vector<std::string> ProgramFolder::ConfigLines() const {
  return platform::SplitLines(platform::DecodeTextFile(RawFile("Backup.cfg")));
}

std::vector<std::string> ProgramFolder::LogLines() const {
  return platform::SplitLines(platform::DecodeTextFile(RawFile("Backup.log")));
}

std::string IniValue(const std::vector<std::string>& lines, const std::string& section,
                     const std::string& key) {
  bool inside = false;
  for (const auto& line : lines) {
    if (line.starts_with("[")) {
      inside = line == "[" + section + "]";
    } else if (inside && line.starts_with(key + "=")) {
      return line.substr(key.size() + 1);
    }
  }
  return "";
}

std::vector<std::string> IniKeys(const std::vector<std::string>& lines,
                                 const std::string& section) {
  std::vector<std::string> keys;
  bool inside = false;
  for (const auto& line : lines) {
    if (line.starts_with("[")) {
      inside = line == "[" + section + "]";
    } else if (inside) {
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

}  // namespace rezerv::testing
