#pragma once
// The window's share of the program folder. A batch run may start at any time while a window is
// open, so the window holds the folder's lock only while it reads the files at start, while a run
// started by hand works, and while it saves at exit. It remembers what it read (or last saved):
// the configuration's content and both files' versions (size, modification time, a hash of the
// content). When a file changed since, the window's state is brought up to date with it: read
// anew when the window holds no change of its own, else merged three ways (config_merge.h,
// log_merge.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "platform/system.h"

namespace rezerv {

struct ConfigurationContent;

class WindowSession {
 public:
  // What bringing the window up to date with the files did.
  enum class Sync {
    kUnchanged,       // the files are as the window read or saved them
    kReloaded,        // they changed and the window, holding no change of its own, read them
    kMerged,          // they changed and the window's changes were merged with them
    kOwnChangesKept,  // they changed; the window's changes wait to be merged at the next save
  };

  // Made under the lock, right after the configuration and the log were loaded: remembers them.
  explicit WindowSession(ProgramState& state);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // The window's settings, tasks or schedule records differ from what it read or last saved.
  bool HoldsOwnChanges() const;

  // The check the window makes from time to time, without the lock unless there is something to
  // read: kUnchanged, or kReloaded when the files changed and the window holds no change of its
  // own, or kOwnChangesKept when it holds some. A file found changed is reported once. When the
  // lock is taken (a run is working), or a changed file cannot be read now, nothing is read and
  // the change is reported at a later check.
  Sync CheckFiles();

  // A run started by hand: under the lock, brings the window up to date with the files (reads
  // them anew or merges), calls run, then saves the configuration and the log (without the
  // closing lines of the block), and releases the lock. std::nullopt, with nothing done, when
  // another process holds the lock. Throws Error when the lock cannot be had for another reason,
  // and, with nothing run or saved, when a changed file cannot be read or merged; what run or the
  // save throws goes to the caller after the lock is released.
  std::optional<Sync> RunByHand(const std::function<void(ProgramState&)>& run);

  // The start of the save at exit: takes the lock, waiting while a run holds it (telling so on
  // standard error), and merges what the files gained since. The closing steps then write the
  // files under the returned lock. Throws Error when the lock cannot be had for another reason,
  // or when a file that changed cannot be read or merged (then nothing of the window is taken
  // over and the files must not be written: KeepBeside).
  std::unique_ptr<platform::FileLock> LockForSave();

  // When the save cannot be made: writes the window's configuration (the configuration file's
  // format and encoding, mode 0600, the closing lines of the log block written) and its log
  // beside the files, as ConfigFileName and LogFileName + ".window" (".window-2" and so on when
  // an earlier copy stands there), and returns the two paths. Throws Error when either cannot be
  // written.
  std::vector<std::string> KeepBeside();

 private:
  // A file as the window last saw it.
  struct Print {
    std::optional<platform::FileVersion> version;
    uint64_t size = 0;
    size_t hash = 0;
    bool exists = false;
    bool SameContent(const Print& other) const {
      return exists == other.exists && size == other.size && hash == other.hash;
    }
  };
  // The file's print; its bytes too when asked for (std::nullopt: no file).
  Print PrintOf(const std::string& path, std::optional<std::string>* bytes = nullptr) const;

  // Remembers the configuration and the log as the window holds them, and the files' prints.
  void Remember();
  // Under the lock: reads what changed on disk into the window (anew, or merged when the window
  // holds changes of its own) and remembers the files. Throws Error, having changed nothing,
  // when a changed file cannot be read.
  Sync BringUpToDate();
  static std::vector<std::string> LogLines(const std::optional<std::string>& bytes);

  ProgramState& state_;
  std::unique_ptr<ConfigurationContent> read_;  // what the window read or last saved
  Print config_, log_;
  // The version of each file the last CheckFiles saw, so that a change is looked at once.
  std::optional<platform::FileVersion> seen_config_, seen_log_;
  std::vector<std::string> log_read_;  // the log file's lines when read or last saved
  std::vector<std::string> log_held_;  // the lines of them the window's log held then
};

}  // namespace rezerv
