// The Windows system. Every call of the operating system that the program makes on Windows is in
// this file; all of them are the wide-character (W) functions: paths are UTF-8 inside the
// program and UTF-16 at this boundary.

#include <windows.h>
// windows.h renames these functions to their W or A forms with macros, which would rename
// System's methods of the same names too.
#undef CopyFile
#undef CreateDirectory
#undef DeleteFile
#undef GetCurrentDirectory
#undef RemoveDirectory
#undef SetCurrentDirectory
#include <sddl.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "platform/command_line.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/wide_text.h"

namespace rezerv::platform {

namespace {

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// The system's text for an error code, without the line break it ends with.
std::string ReasonText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = WideToUtf8(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

Status ReasonOf(DWORD error) { return Status::Error(ReasonText(error)); }
// Success when ok, otherwise failure with the text of GetLastError().
Status LastErrorStatus(bool ok) { return ok ? Status::OK() : ReasonOf(::GetLastError()); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The path without trailing separators, except where they make a root ("C:\", "\").
std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == L':')) {
    path.pop_back();
  }
  return path;
}

DWORD AttributesOf(const std::string& path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(WithoutTrailingSeparators(Wide(path)).c_str());
}

// Closes a handle at scope exit.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// A security descriptor that gives this process's user, and nobody else, full access; folders
// pass it on to what is created in them. Empty when the user cannot be found.
class PrivateSecurity {
 public:
  PrivateSecurity() {
    HANDLE raw_token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return;
    Handle token(raw_token);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
      return;
    }
    wchar_t* sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      return;
    }
    // Protected (inherits nothing), one entry: the user, full access, inherited by files and
    // folders below.
    const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
    ::LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                               &descriptor, nullptr)) {
      descriptor_ = descriptor;
    }
  }
  ~PrivateSecurity() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // Attributes for CreateFileW and CreateDirectoryW; nullptr (the inherited defaults) when the
  // descriptor could not be made.
  SECURITY_ATTRIBUTES* attributes() {
    if (descriptor_ == nullptr) return nullptr;
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

PrivateSecurity& Private() {
  static PrivateSecurity security;
  return security;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Full path of the running executable; empty when it cannot be read.
std::string ProcessExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return WideToUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A unique temporary name beside target, marked with this program folder (the executable's).
std::string UniqueNameBeside(const std::string& target) {
  static std::mt19937_64 random{std::random_device{}()};
  static std::mutex mutex;
  static const std::string mark = ProgramFolderMark(FolderOf(ProcessExecutablePath()));
  std::lock_guard lock(mutex);
  return TemporaryNameBeside(target, mark, random());
}

// The environment block of a child: this process's variables with the given ones set over them
// (names compared without regard to case, as Windows does), each "NAME=value" ended by a zero,
// the block by a second one.
std::wstring ChildEnvironment(const std::vector<EnvironmentVariable>& environment) {
  auto same_name = [](std::wstring_view entry, const std::wstring& name) {
    return entry.size() > name.size() && entry[name.size()] == L'=' &&
           ::CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
  };
  std::vector<std::wstring> names;
  for (const EnvironmentVariable& v : environment) names.push_back(Utf8ToWide(v.name));
  std::wstring block;
  if (wchar_t* inherited = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring_view view(entry);
      bool replaced = false;
      for (const std::wstring& name : names) replaced = replaced || same_name(view, name);
      if (!replaced) block.append(view).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(inherited);
  }
  for (const EnvironmentVariable& v : environment) {
    block.append(Utf8ToWide(v.name + "=" + v.value)).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// What the console's stop handler (which Windows runs on a thread of its own) shares with the
// thread that waits for a child.
std::atomic<DWORD> g_stop_event{0};             // the first stop event + 1; 0 while none came
constexpr DWORD kStopByHandEvent = 0xFFFFFFFF;  // g_stop_event of the program's own stop request
std::atomic<HANDLE> g_running{nullptr};         // the process RunProcess waits for; null: none

// The first stop event is kept and ends the running child; a second one is left to the
// system's own handler, which ends the process.
BOOL WINAPI OnStopEvent(DWORD event) {
  DWORD none = 0;
  if (!g_stop_event.compare_exchange_strong(none, event + 1)) return FALSE;
  if (HANDLE running = g_running.load()) ::TerminateProcess(running, 1);
  return TRUE;
}

// A child started by StartProcess: its process handle, waited for by one thread and terminated
// by another.
class Win32ChildProcess final : public ChildProcess {
 public:
  explicit Win32ChildProcess(HANDLE process) : process_(process) {}
  ~Win32ChildProcess() override {
    Terminate();
    Wait();
    ::CloseHandle(process_);
  }
  Win32ChildProcess(const Win32ChildProcess&) = delete;
  Win32ChildProcess& operator=(const Win32ChildProcess&) = delete;

  ProcessEnd Wait() override {
    ::WaitForSingleObject(process_, INFINITE);
    std::lock_guard lock(mutex_);
    if (!end_) {
      DWORD code = 0;
      end_ = ::GetExitCodeProcess(process_, &code) ? ProcessEnd::Exited(static_cast<int>(code))
                                                   : ProcessEnd::Signaled(0);
    }
    return *end_;
  }

  // TerminateProcess ends the child with exit code 1 (what a killed Windows program reports).
  void Terminate() override {
    std::lock_guard lock(mutex_);
    if (!end_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_, 1);
    }
  }

 private:
  const HANDLE process_;
  std::mutex mutex_;
  std::optional<ProcessEnd> end_;
};

// The handles of the locks a system holds, which its child processes inherit; the mutex guards
// the set and the handles' inherit flags.
struct HeldLockSet {
  std::mutex mutex;
  std::set<HANDLE> handles;
};
using HeldLocks = std::shared_ptr<HeldLockSet>;

// A lock held through an open handle (not inheritable except while a child is being started);
// closing it releases the lock once no child holds the inherited copy any more.
class Win32FileLock final : public FileLock {
 public:
  Win32FileLock(HANDLE file, HeldLocks held) : file_(file), held_(std::move(held)) {
    std::lock_guard lock(held_->mutex);
    held_->handles.insert(file_);
  }
  ~Win32FileLock() override {
    std::lock_guard lock(held_->mutex);
    held_->handles.erase(file_);
    ::CloseHandle(file_);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  HANDLE file_;
  HeldLocks held_;
};

// Renames from to to, never replacing an existing file (MoveFileExW without the replace flag
// refuses an existing target in one step, on every file system); ERROR_SUCCESS or the error.
// Without MOVEFILE_COPY_ALLOWED a rename to another volume fails with ERROR_NOT_SAME_DEVICE.
DWORD RenameNoReplaceError(const std::string& from, const std::string& to) {
  return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)
             ? ERROR_SUCCESS
             : ::GetLastError();
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  const DWORD error = RenameNoReplaceError(from, to);
  return error == ERROR_SUCCESS ? Status::OK() : ReasonOf(error);
}

void FlushFile(const std::string& path) {
  Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.valid()) ::FlushFileBuffers(file.get());
}

// The path of a place below a folder, each level checked on the way: a folder whose identity
// is no longer the one given, or a reparse point (a symbolic link or junction) below it, is
// refused. The check and the later use are two steps here, unlike on POSIX.
struct Resolved {
  Status status = Status::OK();
  std::string path;
};

class Win32System final : public System {
 public:
  // A trailing separator names a folder only.
  bool FileExists(const std::string& path) override {
    if (!path.empty() && IsSeparator(static_cast<wchar_t>(path.back()))) return false;
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool DirectoryExists(const std::string& path) override {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  Status CreateDirectory(const std::string& path) override {
    return MakeDirectory(path, private_files_ ? Private().attributes() : nullptr);
  }

  Status CreatePrivateDirectory(const std::string& path) override {
    return MakeDirectory(path, Private().attributes());
  }

  Status RemoveDirectory(const std::string& path) override {
    return LastErrorStatus(::RemoveDirectoryW(WithoutTrailingSeparators(Wide(path)).c_str()) != 0);
  }

  Status CopyFileNoReplace(const std::string& from, const std::string& to) override {
    const DWORD attributes = AttributesOf(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorStatus(false);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ReasonOf(ERROR_DIRECTORY);
    if (AttributesOf(to) != INVALID_FILE_ATTRIBUTES) return ReasonOf(ERROR_FILE_EXISTS);
    // CopyFileW keeps the source's modification time; the copy is made under a temporary name,
    // flushed, and renamed into place without replacing.
    const std::string temporary = UniqueNameBeside(to);
    if (!::CopyFileW(Wide(from).c_str(), Wide(temporary).c_str(), TRUE)) {
      const DWORD error = ::GetLastError();
      ::DeleteFileW(Wide(temporary).c_str());
      return ReasonOf(error);
    }
    FlushFile(temporary);
    if (Status renamed = RenameNoReplace(temporary, to); !renamed) {
      ::DeleteFileW(Wide(temporary).c_str());
      return renamed;
    }
    return Status::OK();
  }

  Status DeleteFile(const std::string& path) override {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorStatus(false);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ReasonOf(ERROR_DIRECTORY);
    return LastErrorStatus(::DeleteFileW(Wide(path).c_str()) != 0);
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    return RenameNoReplace(from, to);
  }

  // A rename keeps the modification time on Windows; across volumes the copy keeps it too.
  MoveOutcome MoveFileNoReplace(const std::string& from, const std::string& to) override {
    const DWORD attributes = AttributesOf(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) return {LastErrorStatus(false)};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {ReasonOf(ERROR_DIRECTORY)};
    const DWORD error = RenameNoReplaceError(from, to);
    if (error == ERROR_SUCCESS) return {};
    if (error != ERROR_NOT_SAME_DEVICE) return {ReasonOf(error)};
    if (Status copied = CopyFileNoReplace(from, to); !copied) return {copied};
    return {Status::OK(), LastErrorStatus(::DeleteFileW(Wide(from).c_str()) != 0)};
  }

  std::optional<FileVersion> FileVersionOf(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::nullopt;
    }
    // FILETIME counts 100 ns since 1601; the epoch is 11644473600 s later.
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime);
    return FileVersion{(static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                       (ticks - 116444736000000000LL) * 100};
  }

  std::optional<uint64_t> FileSize(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::nullopt;
    }
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }

  std::vector<DirEntry> ListDirectory(const std::string& path) override {
    std::vector<DirEntry> entries;
    if (path.empty()) return entries;
    std::wstring pattern = WithoutTrailingSeparators(Wide(path));
    if (!IsSeparator(pattern.back())) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      DirEntry entry{WideToUtf8(name)};
      entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.is_symlink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                         found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
      entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
  }

  std::optional<FolderId> FolderIdentity(const std::string& path) override {
    if (!DirectoryExists(path)) return std::nullopt;
    Handle folder(::CreateFileW(Wide(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), &info)) return std::nullopt;
    return FolderId{info.dwVolumeSerialNumber,
                    (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }

  std::optional<EntryStatus> StatusBeneath(const PathBeneath& place) override {
    const Resolved at = Resolve(place);
    if (!at.status) return std::nullopt;
    const DWORD attributes = AttributesOf(at.path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    EntryStatus status;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      status.kind = EntryKind::kLink;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      status.kind = EntryKind::kFolder;
      status.mode = 0700;
    } else {
      status.kind = EntryKind::kFile;
      status.mode = 0600;
      status.size = FileSize(at.path).value_or(0);
    }
    return status;
  }
  std::vector<DirEntry> ListBeneath(const PathBeneath& place) override {
    const Resolved at = Resolve(place);
    if (!at.status || (AttributesOf(at.path) & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
    std::vector<DirEntry> entries = ListDirectory(at.path);
    for (DirEntry& entry : entries) {
      if (entry.is_symlink) entry.is_directory = false;
    }
    return entries;
  }
  FolderMade CreateFolderBeneath(const PathBeneath& place, unsigned) override {
    const Resolved at = Resolve(place);
    if (!at.status) return {at.status, {}};
    if (Status made = CreatePrivateDirectory(at.path); !made) return {made, {}};
    const std::optional<FolderId> id = FolderIdentity(at.path);
    if (!id) return {ReasonOf(ERROR_PATH_NOT_FOUND), {}};
    return {Status::OK(), *id};
  }
  Status MoveBeneath(const PathBeneath& from, const PathBeneath& to, bool replace) override {
    const Resolved source = Resolve(from);
    if (!source.status) return source.status;
    const Resolved target = Resolve(to);
    if (!target.status) return target.status;
    if (!replace) return RenameNoReplace(source.path, target.path);
    const DWORD attributes = AttributesOf(target.path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return ReasonOf(ERROR_DIRECTORY);
    }
    return LastErrorStatus(::MoveFileExW(Wide(source.path).c_str(), Wide(target.path).c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }
  Status SetOwnerBeneath(const PathBeneath&, uint32_t, uint32_t) override {
    return ReasonOf(ERROR_NOT_SUPPORTED);
  }
  Status SetModeBeneath(const PathBeneath& place, unsigned) override {
    return Resolve(place).status;
  }
  Status RemoveTreeBeneath(const PathBeneath& place) override {
    if (place.relative.empty()) return ReasonOf(ERROR_INVALID_PARAMETER);
    const Resolved at = Resolve(place);
    if (!at.status) return at.status;
    return RemoveTree(at.path);
  }
  Status SetCurrentDirectoryBeneath(const PathBeneath& place) override {
    const Resolved at = Resolve(place);
    if (!at.status) return at.status;
    return SetCurrentDirectory(at.path);
  }
  std::optional<uint32_t> UserIdOf(const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> GroupIdOf(const std::string&) override { return std::nullopt; }
  bool MayGiveOwners() override { return false; }

  std::optional<std::string> ReadFile(const std::string& path) override {
    Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      throw Error("Не удалось прочитать файл " + path + ": " + ReasonText(error));
    }
    std::string bytes;
    LARGE_INTEGER size;
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
      bytes.reserve(static_cast<size_t>(size.QuadPart));
    }
    char buffer[1 << 16];
    for (;;) {
      DWORD read = 0;
      if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
        throw Error("Не удалось прочитать файл " + path + ": " + ReasonText(::GetLastError()));
      }
      if (read == 0) break;
      bytes.append(buffer, read);
    }
    return bytes;
  }

  // mode: a mode without group and other bits (0600) makes the file this user's alone.
  void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) override {
    const std::string temporary = UniqueNameBeside(path);
    SECURITY_ATTRIBUTES* security =
        (mode & 077) == 0 || private_files_ ? Private().attributes() : nullptr;
    DWORD error = ERROR_SUCCESS;
    {
      Handle file(::CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.valid()) {
        throw Error("Не удалось записать файл " + path + ": " + ReasonText(::GetLastError()));
      }
      if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
        error = ::GetLastError();
      }
    }
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = ::GetLastError();
    }
    if (error == ERROR_SUCCESS) return;
    ::DeleteFileW(Wide(temporary).c_str());
    throw Error("Не удалось записать файл " + path + ": " + ReasonText(error));
  }

  // CREATE_ALWAYS empties an existing file and keeps its descriptor; a new one gets the
  // descriptor WriteFileAtomic would give it.
  void WriteFile(const std::string& path, std::string_view bytes, unsigned mode) override {
    SECURITY_ATTRIBUTES* security =
        (mode & 077) == 0 || private_files_ ? Private().attributes() : nullptr;
    Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, security, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !WriteAll(file.get(), bytes)) {
      throw Error("Не удалось записать файл " + path + ": " + ReasonText(::GetLastError()));
    }
  }

  // Windows has no umask: from now on the folders this process makes carry a descriptor for
  // this user alone, which the files in them (the archiver's too) inherit.
  void MakeNewFilesPrivate() override { private_files_ = true; }

  std::string CurrentDirectory() override {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::string();
    std::wstring buffer(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    buffer.resize(length);
    return WithSeparator(WideToUtf8(WithoutTrailingSeparators(buffer)));
  }

  Status SetCurrentDirectory(const std::string& path) override {
    return LastErrorStatus(::SetCurrentDirectoryW(Wide(path).c_str()) != 0);
  }

  std::string ExecutablePath() override { return ProcessExecutablePath(); }

  std::optional<std::string> Environment(const std::string& name) override {
    const std::wstring wide_name = Wide(name);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(length);
    return WideToUtf8(value);
  }

  // The user's roaming application data folder (where %APPDATA% points), from the user's
  // profile, so that a task started without that variable still finds it.
  std::optional<std::string> UserHomeDirectory() override {
    wchar_t* folder = nullptr;
    std::optional<std::string> home;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) &&
        folder != nullptr && folder[0] != L'\0') {
      home = WideToUtf8(folder);
    }
    if (folder != nullptr) ::CoTaskMemFree(folder);
    return home;
  }

  // The drive of a path: its first three characters ("C:\") for a drive path, the share
  // ("\\server\share\") for a network path; a relative path is first made full.
  std::optional<std::string> DriveOf(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    const std::wstring wide = Wide(path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::nullopt;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
    if (full.size() >= 3 && full[1] == L':' && IsSeparator(full[2])) {
      return WideToUtf8(full.substr(0, 2)) + "\\";
    }
    if (full.size() > 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
      const size_t server_end = full.find_first_of(L"\\/", 2);
      if (server_end == std::wstring::npos) return std::nullopt;
      size_t share_end = full.find_first_of(L"\\/", server_end + 1);
      if (share_end == std::wstring::npos) share_end = full.size();
      if (share_end == server_end + 1) return std::nullopt;
      return WideToUtf8(full.substr(0, share_end)) + "\\";
    }
    return std::nullopt;
  }

  std::optional<uint64_t> FreeSpace(const std::string& drive) override {
    ULARGE_INTEGER available, total, total_free;
    if (drive.empty() ||
        !::GetDiskFreeSpaceExW(Wide(drive).c_str(), &available, &total, &total_free)) {
      return std::nullopt;
    }
    return total_free.QuadPart;
  }

  std::vector<std::string> MountedDrives() override {
    std::vector<std::string> drives;
    const DWORD mask = ::GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
      if (mask & (1u << letter)) drives.push_back(std::string(1, char('A' + letter)) + ":\\");
    }
    return drives;
  }

  ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<EnvironmentVariable>& environment) override {
    return RunWatched(program, args, environment, nullptr);
  }

  ProcessRun RunProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<EnvironmentVariable>& environment,
                                 const std::string& standard_input) override {
    if (standard_input.size() > kMostStandardInput)
      return {std::nullopt, ReasonOf(ERROR_BUFFER_OVERFLOW)};
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_raw = nullptr;
    HANDLE write_raw = nullptr;
    if (!::CreatePipe(&read_raw, &write_raw, &inheritable,
                      static_cast<DWORD>(kMostStandardInput))) {
      return {std::nullopt, LastErrorStatus(false)};
    }
    Handle read_end(read_raw);
    {
      Handle write_end(write_raw);
      if (!WriteAll(write_end.get(), standard_input)) return {std::nullopt, LastErrorStatus(false)};
    }
    return RunWatched(program, args, environment, read_end.get());
  }

  std::unique_ptr<ChildProcess> StartProcess(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::vector<EnvironmentVariable>& environment,
                                             const std::string& output_file) override {
    HANDLE process = nullptr;
    if (Spawn(program, args, environment, output_file, nullptr, &process) != ERROR_SUCCESS) {
      return nullptr;
    }
    return std::make_unique<Win32ChildProcess>(process);
  }

  std::unique_ptr<ChildProcess> StartProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<EnvironmentVariable>& environment, const std::string& output_file,
      const std::string& standard_input) override {
    if (standard_input.size() > kMostStandardInput) return nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_raw = nullptr;
    HANDLE write_raw = nullptr;
    if (!::CreatePipe(&read_raw, &write_raw, &inheritable,
                      static_cast<DWORD>(kMostStandardInput))) {
      return nullptr;
    }
    Handle read_end(read_raw);
    {
      Handle write_end(write_raw);
      if (!WriteAll(write_end.get(), standard_input)) return nullptr;
    }
    HANDLE process = nullptr;
    if (Spawn(program, args, environment, output_file, read_end.get(), &process) != ERROR_SUCCESS) {
      return nullptr;
    }
    return std::make_unique<Win32ChildProcess>(process);
  }

  LockAttempt LockFile(const std::string& path) override { return Lock(path); }
  // The system has no wait for a file that another handle keeps from being shared: the attempt
  // is repeated every 100 ms while the lock is busy.
  LockAttempt WaitForLock(const std::string& path) override {
    for (;;) {
      LockAttempt attempt = Lock(path);
      if (!attempt.busy) return attempt;
      ::Sleep(100);
    }
  }

  LockAttempt WaitForLockAtMost(const std::string& path, std::chrono::seconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      LockAttempt attempt = Lock(path);
      if (!attempt.busy || StopRequest() || std::chrono::steady_clock::now() >= deadline) {
        return attempt;
      }
      ::Sleep(500);
    }
  }

  void CatchStopRequests() override { ::SetConsoleCtrlHandler(OnStopEvent, TRUE); }

  void StopByHand() override {
    DWORD none = 0;
    if (!g_stop_event.compare_exchange_strong(none, kStopByHandEvent)) return;
    if (HANDLE running = g_running.load()) ::TerminateProcess(running, 1);
  }

  void ForgetStopByHand() override {
    DWORD by_hand = kStopByHandEvent;
    g_stop_event.compare_exchange_strong(by_hand, 0);
  }

  std::optional<std::string> StopRequest() override {
    switch (const DWORD event = g_stop_event.load()) {
      case 0:
        return std::nullopt;
      case kStopByHandEvent:
        return std::string(kStopByHand);
      case CTRL_C_EVENT + 1:
        return "CTRL_C_EVENT";
      case CTRL_BREAK_EVENT + 1:
        return "CTRL_BREAK_EVENT";
      case CTRL_CLOSE_EVENT + 1:
        return "CTRL_CLOSE_EVENT";
      default:
        return std::to_string(event - 1);
    }
  }

  DateTime Now() override {
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    return DateTime{local.wYear, local.wMonth,  local.wDay,
                    local.wHour, local.wMinute, local.wSecond};
  }

  void SystemLogError(const std::string& text) override {
    HANDLE source = ::RegisterEventSourceW(nullptr, L"rezerv");
    if (source == nullptr) return;
    const std::wstring wide = Wide(text);
    const wchar_t* strings[] = {wide.c_str()};
    ::ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(source);
  }

  // A console gets the text as UTF-16; a redirected standard error gets the UTF-8 bytes. A
  // closed or full standard error leaves nowhere else to tell: the failure is dropped.
  void WriteStandardError(const std::string& text) override {
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (::GetConsoleMode(error, &mode)) {
      const std::wstring wide = Wide(text);
      DWORD written = 0;
      ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    WriteAll(error, text);
  }

 private:
  // The lock is the file opened without sharing: every other open of it fails with a sharing
  // violation for as long as any handle of this open lives, the inherited handle of a child
  // included, however this process ends. (A byte-range lock, LockFileEx, would not do: the
  // system releases it when the process that took it ends, while its archiver still runs.)
  LockAttempt Lock(const std::string& path) {
    LockAttempt attempt;
    Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              Private().attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      attempt.busy = error == ERROR_SHARING_VIOLATION;
      attempt.status = ReasonOf(error);
      return attempt;
    }
    attempt.lock = std::make_unique<Win32FileLock>(file.release(), held_locks_);
    return attempt;
  }

  // Starts program with the exact command line the archiver's rule reads back as args
  // (command_line.h), the environment with the given variables set, inheritable handles
  // inherited; with an output file, standard output and error go to it. ERROR_SUCCESS and the
  // process handle, or the error.
  // The child of RunProcess, which a stop request ends; its standard input is input when that is
  // not null. A Windows program has no signals: how it ended is always its exit code.
  ProcessRun RunWatched(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<EnvironmentVariable>& environment, HANDLE input) {
    if (const std::optional<std::string> stop = StopRequest()) {
      return {std::nullopt, Status::Error("запуск отменен: получен сигнал " + *stop)};
    }
    HANDLE process = nullptr;
    if (const DWORD error = Spawn(program, args, environment, {}, input, &process);
        error != ERROR_SUCCESS) {
      return {std::nullopt, ReasonOf(error)};
    }
    Handle child(process);
    g_running.store(child.get());
    if (g_stop_event.load() != 0) ::TerminateProcess(child.get(), 1);
    const DWORD waited = ::WaitForSingleObject(child.get(), INFINITE);
    g_running.store(nullptr);
    if (waited != WAIT_OBJECT_0) return {std::nullopt, LastErrorStatus(false)};
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.get(), &code)) return {std::nullopt, LastErrorStatus(false)};
    return {ProcessEnd::Exited(static_cast<int>(code))};
  }

  DWORD Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<EnvironmentVariable>& environment, const std::string& output_file,
              HANDLE input, HANDLE* process) {
    std::wstring command_line = Wide(QuotedCommandLine(program, args));
    std::wstring block = ChildEnvironment(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::optional<Handle> output;
    if (!output_file.empty()) {
      SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
      if (SECURITY_ATTRIBUTES* own = Private().attributes())
        inheritable.lpSecurityDescriptor = own->lpSecurityDescriptor;
      output.emplace(::CreateFileW(Wide(output_file).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!output->valid()) return ::GetLastError();
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = output->get();
      startup.hStdError = output->get();
    }
    if (input != nullptr) {
      if (!output) {
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
      }
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = input;
    }
    PROCESS_INFORMATION info{};
    // The held locks are inheritable only while this child is created: no other child started
    // by this system gets them in between (the lock's handle list and the flags are guarded).
    std::lock_guard guard(held_locks_->mutex);
    for (HANDLE lock : held_locks_->handles) {
      ::SetHandleInformation(lock, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    const BOOL created =
        ::CreateProcessW(Wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info);
    const DWORD error = created ? ERROR_SUCCESS : ::GetLastError();
    for (HANDLE lock : held_locks_->handles) ::SetHandleInformation(lock, HANDLE_FLAG_INHERIT, 0);
    if (!created) return error;
    ::CloseHandle(info.hThread);
    *process = info.hProcess;
    return ERROR_SUCCESS;
  }

  static Status MakeDirectory(const std::string& path, SECURITY_ATTRIBUTES* security) {
    if (path.empty()) return ReasonOf(ERROR_PATH_NOT_FOUND);
    return LastErrorStatus(
        ::CreateDirectoryW(WithoutTrailingSeparators(Wide(path)).c_str(), security) != 0);
  }

  bool private_files_ = false;
  Resolved Resolve(const PathBeneath& place) {
    const std::optional<FolderId> id = FolderIdentity(place.folder);
    if (!id || *id != place.folder_id) return {ReasonOf(ERROR_PATH_NOT_FOUND), {}};
    std::string path = WideToUtf8(WithoutTrailingSeparators(Wide(place.folder)));
    if (place.relative.empty()) return {Status::OK(), path};
    size_t start = 0;
    while (true) {
      const size_t end = place.relative.find('/', start);
      const std::string name = place.relative.substr(start, end - start);
      if (name.empty() || name == "." || name == "..") return {ReasonOf(ERROR_INVALID_NAME), {}};
      path += "\\" + name;
      if (end == std::string::npos) return {Status::OK(), path};
      const DWORD attributes = AttributesOf(path);
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return {ReasonOf(ERROR_PATH_NOT_FOUND), {}};
      }
      start = end + 1;
    }
  }
  // Removes a file, a link, or a folder with all in it (a link inside removed, not followed).
  Status RemoveTree(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return ReasonOf(::GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFile(path);
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      for (const DirEntry& entry : ListDirectory(path)) {
        if (Status removed = RemoveTree(path + "\\" + entry.name); !removed) return removed;
      }
    }
    return RemoveDirectory(path);
  }

  HeldLocks held_locks_ = std::make_shared<HeldLockSet>();
};

}  // namespace

std::unique_ptr<System> CreateSystem() { return std::make_unique<Win32System>(); }

}  // namespace rezerv::platform
