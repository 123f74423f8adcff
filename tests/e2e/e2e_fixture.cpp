/*
 * Builds a fresh folder tree for a test, launches the copied program there as a child process and
 * turns what it leaves behind into strings a test can compare. Run, RunUnder and Start all end in
 * StartUnder, which has one body per platform and reads the environment and limit settings stored
 * in the fixture, so those must be set before the start. Wait then collects the exit code and the
 * two output files. These have fixed names and are emptied by each start, so a run should be
 * waited for before the next one begins. The configuration goes out through WriteConfig and comes
 * back through ConfigLines, whose lines IniValue and IniKeys search.
 */
#include "e2e_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <filesystem>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "platform/wide_text.h"
#include "support/native_path.h"
#include "support/wide_path.h"

namespace rezerv::testing {

namespace fs = std::filesystem;

namespace {

// A variable the scheduler's start goes without: the locale's, and HOME unless kept.
bool IsSchedulerLess(const std::string& name, bool without_home) {
  // LANG and LANGUAGE are matched whole and LC_ as a prefix, so LC_ALL is dropped but LANGX is
  // not. The comparison is case-sensitive, hence the Windows caller passes the name in upper case.
  return name.starts_with("LC_") || name == "LANG" || name == "LANGUAGE" ||
         (without_home && name == "HOME");
}

}  // namespace

ProgramFolder::ProgramFolder() {
  MakeDirs(program_dir());
  MakeDirs(work_dir());
  MakeDirs(path("config"));
  // The program runs from this copy, so the files the tests read beside it belong to one test
  // only. The folders must exist before the copy.
  fs::copy_file(REZERV_EXE, PathOf(program_dir() + kProgramFileName));
}

bool ProgramFolder::Exists(const std::string& relative) const {
  return fs::exists(PathOf(path(relative)));
}

void ProgramFolder::InstallArchiver() {
#ifdef STAND_IN_RAR
  // copy_file without options throws when the target exists, so this can be called once per test.
  fs::copy_file(STAND_IN_RAR, PathOf(program_dir() + std::string(platform::kArchiverName)));
#else
  // The skip returns from this method only: a calling SetUp runs on to its end, and the test body
  // is then not run.
  GTEST_SKIP() << "the stand-in archiver is not built";
#endif
}

void ProgramFolder::WriteConfig(const std::string& utf8_text) {
  std::vector<std::string> lines = platform::SplitLines(utf8_text);
  // Text with a character that Windows-1251 lacks yields no bytes; the assertion then leaves this
  // method before any file is written.
  auto bytes = platform::EncodeWindows1251(platform::JoinLinesCrlf(lines));
  ASSERT_TRUE(bytes.has_value());
  WriteFile(program_dir() + "Backup.cfg", *bytes);
}

ProgramRun ProgramFolder::Run(const std::vector<std::string>& args) { return RunUnder({}, args); }

ProgramRun ProgramFolder::RunUnder(const std::vector<std::string>& launcher,
                                   const std::vector<std::string>& args) {
  return Wait(StartUnder(launcher, args));
}

StartedProgram ProgramFolder::Start(const std::vector<std::string>& args) {
  return StartUnder({}, args);
}

#ifdef _WIN32

namespace {

// One argument as the C runtime's parser of the program (wmain) splits it back: quoted, with
// the backslashes before a quote (and before the closing quote) doubled and each quote escaped.
std::wstring QuotedArgument(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  // The loop has no end condition because backslashes at the very end still need handling after
  // the last ordinary character. An empty argument goes straight to the break and becomes a pair
  // of quotes, so it is not lost.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == arg.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // Doubled, plus one to escape the quote itself: one backslash and a quote become three
      // backslashes and a quote.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      // Backslashes before any other character are literal to the parser and must not be doubled.
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(arg[i]);
  }
  return quoted + L"\"";
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The environment block: this process's variables, without those dropped, with those given set
// over them; sorted by name without case, as the system keeps it.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& set,
                              bool like_a_scheduler, bool without_home) {
  std::vector<std::pair<std::wstring, std::wstring>> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  // Entries lie end to end, each closed by a null, and an empty entry ends the block; the step is
  // therefore the length plus one.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring text(entry);
    // Searching from index 1 skips a leading equals sign: "=C:=C:\dir" is split at index 3 into
    // the name "=C:" and the value "C:\dir".
    const size_t equals = text.find(L'=', 1);  // "=C:=C:\..." names start with "="
    if (equals == std::wstring::npos) continue;
    const std::wstring name = text.substr(0, equals);
    // The upper-case copy serves the tests below only; the variable keeps its own spelling in the
    // block.
    std::string upper = platform::WideToUtf8(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (like_a_scheduler && IsSchedulerLess(upper, without_home)) continue;
    if (upper == "QT_QPA_PLATFORM") continue;  // no offscreen window for the program
    variables.emplace_back(name, text.substr(equals + 1));
  }
  ::FreeEnvironmentStringsW(block);
  // Applied after the filtering, so a variable given here reaches the program even in a
  // scheduler's start. For a name given twice the later value wins, since the earlier entry is
  // erased first.
  for (const auto& [name, value] : set) {
    const std::wstring wide_name = platform::Utf8ToWide(name);
    std::erase_if(variables, [&](const auto& v) { return SameName(v.first, wide_name); });
    variables.emplace_back(wide_name, platform::Utf8ToWide(value));
  }
  std::sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
    return ::CompareStringOrdinal(a.first.c_str(), -1, b.first.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring result;
  for (const auto& [name, value] : variables) result += name + L"=" + value + L'\0';
  // The second null in a row marks the end of the whole block.
  return result + L'\0';
}

// The desktop of a window station of the tests' own, which no user sees: the program started
// there is where the Task Scheduler starts a task that runs whether a user is logged on or not,
// and a window cannot open. Made once; it lasts while this process lives.
wchar_t* ServiceDesktop() {
  // The static initialiser runs once, and neither handle is closed: the station and desktop would
  // vanish with their last handle, while later starts still refer to them by name.
  static std::wstring name = [] {
    const HWINSTA own = ::GetProcessWindowStation();
    const HWINSTA station = ::CreateWindowStationW(L"rezerv-tests", 0, WINSTA_ALL_ACCESS, nullptr);
    // CreateDesktopW creates the desktop in the station the process is assigned to, so the process
    // moves there for that call and back to its own right after.
    if (station == nullptr || !::SetProcessWindowStation(station)) {
      ADD_FAILURE() << "no window station for the program: error " << ::GetLastError();
      return std::wstring();
    }
    const HDESK desktop = ::CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // Read before the switch back, which could overwrite the error code.
    const DWORD reason = ::GetLastError();
    ::SetProcessWindowStation(own);
    if (desktop == nullptr) ADD_FAILURE() << "no desktop for the program: error " << reason;
    return std::wstring(L"rezerv-tests\\Default");
  }();
  return name.empty() ? nullptr : name.data();
}

// A handle the child inherits: a file opened for writing (created or emptied), or NUL.
HANDLE InheritedFile(const std::wstring& path, DWORD access, DWORD disposition) {
  // The TRUE makes the handle inheritable; without it the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

StartedProgram ProgramFolder::StartUnder(const std::vector<std::string>& launcher,
                                         const std::vector<std::string>& args) {
  if (!launcher.empty()) {
    ADD_FAILURE() << "no launcher on Windows: " << launcher.front();
    return {};
  }
  if (file_size_limit_) {
    ADD_FAILURE() << "no file size limit on Windows";
    return {};
  }
  const std::wstring exe = platform::Utf8ToWide(program_dir() + kProgramFileName);
  std::wstring command_line = QuotedArgument(exe);
  for (const auto& arg : args) command_line += L" " + QuotedArgument(platform::Utf8ToWide(arg));
  // A server without a display (a service's desktop); the password key lives in the test's
  // own folder.
  std::vector<std::pair<std::string, std::string>> set = {{"APPDATA", path("config")},
                                                          {"XDG_CONFIG_HOME", path("config")}};
  // Placed after the defaults, so a test can replace APPDATA or XDG_CONFIG_HOME through
  // SetEnvironment.
  set.insert(set.end(), environment_.begin(), environment_.end());
  std::wstring environment = EnvironmentBlock(set, like_a_scheduler_, without_home_);

  HANDLE error =
      InheritedFile(platform::Utf8ToWide(path("stderr.txt")), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE output =
      InheritedFile(platform::Utf8ToWide(path("stdout.txt")), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE null = InheritedFile(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = output;
  startup.hStdError = error;
  startup.lpDesktop = ServiceDesktop();
  PROCESS_INFORMATION process{};
  // The process is created only when all three handles are valid. CreateProcessW may write into
  // the command line, so it gets the string's own buffer and not a constant.
  const bool started =
      error != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
      null != INVALID_HANDLE_VALUE &&
      ::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(),
                       platform::Utf8ToWide(work_dir()).c_str(), &startup, &process);
  // Saved before the CloseHandle calls, which could change it.
  const DWORD reason = ::GetLastError();
  // The child has its own inherited copies, so the parent's are closed whether or not the start
  // succeeded.
  if (error != INVALID_HANDLE_VALUE) ::CloseHandle(error);
  if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
  if (null != INVALID_HANDLE_VALUE) ::CloseHandle(null);
  if (!started) {
    ADD_FAILURE() << "cannot start " << program_dir() << kProgramFileName << ": error " << reason;
    return {};
  }
  ::CloseHandle(process.hThread);
  // The process handle now belongs to the caller, and Wait closes it; a start that is never waited
  // for keeps it open.
  return {process.hProcess};
}

ProgramRun ProgramFolder::Wait(StartedProgram started) {
  ProgramRun run;
  // A failed start has no handle: the exit code then stays at its initial -1.
  if (started.process != nullptr) {
    DWORD code = 0;
    ::WaitForSingleObject(started.process, INFINITE);
    if (::GetExitCodeProcess(started.process, &code)) run.exit_code = static_cast<int>(code);
    ::CloseHandle(started.process);
  }
  run.standard_error = ReadFile(path("stderr.txt"));
  run.standard_output = ReadFile(path("stdout.txt"));
  return run;
}

// The exit code -1 (0xFFFFFFFF), which the POSIX side gives a start ended by a signal.
void ProgramFolder::Kill(const StartedProgram& started) {
  ASSERT_TRUE(::TerminateProcess(started.process, static_cast<UINT>(-1)));
}

OpenForReadingOnly::OpenForReadingOnly(const std::string& path)
    : file_(::CreateFileW(platform::Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  // Throwing from the constructor means the destructor does not run, so the invalid handle is
  // never closed.
  if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
}

OpenForReadingOnly::~OpenForReadingOnly() { ::CloseHandle(file_); }

std::unique_ptr<platform::FileLock> LockWaiting(const std::string& path) {
  platform::LockAttempt attempt = RealSystem().WaitForLock(path);
  if (!attempt.lock)
    throw std::runtime_error("cannot lock " + path + ": " + attempt.status.reason());
  return std::move(attempt.lock);
}

#else

StartedProgram ProgramFolder::StartUnder(const std::vector<std::string>& launcher,
                                         const std::vector<std::string>& args) {
  const std::string err_path = path("stderr.txt");
  const std::string out_path = path("stdout.txt");
  const std::string exe = program_dir() + kProgramFileName;
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves by _exit so that it does not run the test process's exit handlers or flush
    // its copied buffers. The codes tell the failures apart: 126 for the working folder, 125 for
    // the size limit, 127 for the exec.
    if (chdir(work_dir().c_str()) != 0) _exit(126);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    // A server without a display; the password key lives in the test's own folder.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    // Set after the defaults, so a test can override them, but before the scheduler filter: a LANG
    // given by the test is removed again below.
    for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
    if (like_a_scheduler_) {
      // Names are gathered first because unsetenv changes the environ array, and removing while
      // walking it could skip entries.
      std::vector<std::string> dropped;
      for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (IsSchedulerLess(name, without_home_)) dropped.push_back(name);
      }
      for (const std::string& name : dropped) unsetenv(name.c_str());
    }
    if (file_size_limit_) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise it again. It
      // survives exec and so passes through a launcher too.
      const rlimit limit{*file_size_limit_, *file_size_limit_};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    // With the launcher {"faketime", "2024-01-01 10:00:00"} the array is faketime, the time, the
    // executable, its arguments and the closing null. The pointers borrow from strings that live
    // until the exec.
    std::vector<char*> argv;
    for (const auto& arg : launcher) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (launcher.empty()) {
      execv(exe.c_str(), argv.data());
    } else {
      // Unlike execv, this looks the launcher up on PATH.
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  return {pid};
}

ProgramRun ProgramFolder::Wait(StartedProgram started) {
  int status = 0;
  waitpid(started.pid, &status, 0);
  ProgramRun run;
  // WEXITSTATUS has a meaning only after a normal exit, so an end by signal is reported as -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.standard_error = ReadFile(path("stderr.txt"));
  run.standard_output = ReadFile(path("stdout.txt"));
  return run;
}

void ProgramFolder::Kill(const StartedProgram& started) {
  // The killed child stays a zombie until Wait collects it.
  ASSERT_EQ(kill(started.pid, SIGKILL), 0);
}

namespace {

class PosixTestLock : public platform::FileLock {
 public:
  explicit PosixTestLock(int fd) : fd_(fd) {}
  // Closing the only descriptor of this open file releases its flock, so the lock's life is the
  // object's life.
  ~PosixTestLock() override { close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<platform::FileLock> LockWaiting(const std::string& path) {
  // Not inherited by a program the test starts, which would hold the lock on after its release.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  // Without LOCK_NB the call blocks until the other holder lets go.
  if (flock(fd, LOCK_EX) != 0) {
    // No object owns the descriptor yet, so it is closed by hand before the throw.
    close(fd);
    throw std::runtime_error("cannot lock " + path);
  }
  return std::make_unique<PosixTestLock>(fd);
}

#endif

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
      // The equals sign in the prefix keeps the key Dir from matching DirTo=3, while DirTo gives
      // "3". The first match wins, and a key with an empty value looks the same as a missing one.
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
      // A line without an equals sign is returned whole, and a blank line inside the section gives
      // an empty key.
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

}  // namespace rezerv::testing
