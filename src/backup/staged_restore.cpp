/*
 * Restores an archive by unpacking it into a fresh folder inside the destination and then moving
 * the chosen entries to their places. PrepareRestore checks the request, makes the staging folder
 * and builds the arguments; StartStagedArchiver runs the archiver from inside that folder;
 * FinishRestore reads how it ended, places entries only after success and then removes the staging
 * folder. The three share one StagedRestore, which carries names and folder ids from step to step,
 * and RunRestore calls them in that order. RestoreOutcomeLines turns the result into text.
 */
#include "backup/staged_restore.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "backup/archiver.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

using platform::EntryKind;
using platform::EntryStatus;
using platform::PathBeneath;

constexpr std::string_view kStagingPrefix = ".rezerv-staging-";
constexpr size_t kNamedAtMost = 20;
constexpr unsigned kSetIds = 06000;

std::string WithSeparator(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == platform::kPathSeparator)) {
    return folder;
  }
  return folder + platform::kPathSeparator;
}

// An empty relative path stands for the top folder, so joining a name to it adds no leading '/'.
std::string Below(const std::string& relative, const std::string& name) {
  return relative.empty() ? name : relative + "/" + name;
}

// A stored path in the form the staging folder's walk gives: no leading or trailing '/', no
// empty level.
std::string Normal(std::string_view stored) {
  std::string path;
  size_t start = 0;
  while (start <= stored.size()) {
    size_t end = stored.find('/', start);
    // With no further '/', end becomes the size, which lets the last name through and pushes start
    // past the size to end the loop. "./a//b/" gives "a/b"; "/" and "." give an empty path.
    if (end == std::string_view::npos) end = stored.size();
    const std::string_view name = stored.substr(start, end - start);
    if (!name.empty() && name != ".") path = Below(path, std::string(name));
    start = end + 1;
  }
  return path;
}

// Which entries of the staging folder are placed.
class Choice {
 public:
  // Splits the chosen paths into the entries themselves and the folders above them: "a/b/c" goes
  // into chosen_, "a" and "a/b" into ancestors_. An empty list, or a path that normalizes to
  // nothing, means everything.
  explicit Choice(const std::vector<std::string>& chosen) {
    for (const std::string& path : chosen) {
      std::string normal = Normal(path);
      if (normal.empty()) {
        all_ = true;
        continue;
      }
      for (size_t slash = normal.find('/'); slash != std::string::npos;
           slash = normal.find('/', slash + 1)) {
        ancestors_.insert(normal.substr(0, slash));
      }
      chosen_.insert(std::move(normal));
    }
    if (chosen.empty()) all_ = true;
  }
  // The entry itself was chosen, or a folder above it.
  bool Chosen(const std::string& path) const {
    if (all_ || chosen_.contains(path)) return true;
    // Cuts off one level at a time: for "a/b/c" it looks up "a/b", then "a". The slash == 0 case
    // has to end the loop, since slash - 1 would wrap around and the search would start again from
    // the end.
    for (size_t slash = path.rfind('/'); slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1)) {
      if (chosen_.contains(path.substr(0, slash))) return true;
    }
    return false;
  }
  // A folder on the way to a chosen entry.
  bool OnTheWay(const std::string& path) const { return ancestors_.contains(path); }

 private:
  bool all_ = false;
  std::set<std::string> chosen_;
  std::set<std::string> ancestors_;
};

// The walk that moves the staged entries into the destination.
class Placing {
 public:
  // staged and outcome are held by reference and stored_ points into the listing's entries, so
  // these must outlive the object.
  Placing(platform::System& system, const StagedRestore& staged, RestoreOutcome& outcome)
      : system_(system),
        staged_(staged),
        outcome_(outcome),
        choice_(staged.request.chosen),
        staging_{staged.destination + staged.staging_name, staged.staging_id, {}},
        destination_{staged.destination, staged.destination_id, {}} {
    if (staged.request.listing) {
      for (const ArchiveEntry& entry : staged.request.listing->entries) {
        // Keys are normalized to match the paths the walk builds; of two entries with the same
        // path, emplace keeps the first.
        stored_.emplace(Normal(entry.path), &entry);
      }
    }
    // Without the right to give owners, Settle leaves ownership alone and drops set-id bits. The
    // fallback owner is that of the destination folder; if its status cannot be read, no owners
    // are given at all.
    gives_owners_ = system.MayGiveOwners();
    if (gives_owners_) {
      if (std::optional<EntryStatus> top = system.StatusBeneath(destination_)) {
        fallback_owner_ = {top->user, top->group};
      } else {
        gives_owners_ = false;
      }
    }
  }

  // Handles one staged folder, named relative to the staging top, and recurses through
  // PlaceFolder. Sorting gives the placing and the report a fixed order.
  void Folder(const std::string& relative) {
    std::vector<platform::DirEntry> entries = system_.ListBeneath(At(staging_, relative));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const platform::DirEntry& entry : entries) {
      const std::string path = Below(relative, entry.name);
      const bool chosen = choice_.Chosen(path);
      // With "a/b" chosen, "a" is entered because it is on the way, but "a/c" is passed over here.
      if (!chosen && !choice_.OnTheWay(path)) continue;
      const std::optional<EntryStatus> staged = system_.StatusBeneath(At(staging_, path));
      if (!staged) {
        Fail(path, "не найден во временном каталоге");
        continue;
      }
      // A file or link that is merely on the way, and an entry of another kind, match neither
      // branch and are left behind in the staging folder.
      if (staged->kind == EntryKind::kFolder) {
        PlaceFolder(path);
      } else if (chosen && (staged->kind == EntryKind::kFile || staged->kind == EntryKind::kLink)) {
        PlaceEntry(path, *staged);
      }
    }
  }

 private:
  static PathBeneath At(const PathBeneath& top, const std::string& relative) {
    return {top.folder, top.folder_id, relative};
  }

  void Fail(const std::string& path, const std::string& reason) {
    outcome_.failed.push_back(path + ": " + reason);
  }

  // The owner an entry gets, and whether it is the stored one.
  struct Owner {
    uint32_t user = 0;
    uint32_t group = 0;
    bool stored = false;
  };
  // Falls back to the destination's owner when the path has no listed entry or owner name, or when
  // the user or the group cannot be resolved. Both must resolve, so a stored user is never paired
  // with the fallback group.
  Owner OwnerOf(const std::string& path) const {
    Owner owner{fallback_owner_.first, fallback_owner_.second, false};
    auto it = stored_.find(path);
    if (it == stored_.end() || it->second->owner.empty()) return owner;
    const std::optional<uint32_t> user = system_.UserIdOf(it->second->owner);
    const std::optional<uint32_t> group = system_.GroupIdOf(it->second->group);
    if (!user || !group) return owner;
    return {*user, *group, true};
  }

  // Gives the staged entry its owner and its bits before it is moved: set-id bits only with
  // the stored owner. The staging folder is this process's alone, so nothing can change the
  // entry between these steps and the move.
  platform::Status Settle(const PathBeneath& place, const EntryStatus& staged,
                          const std::string& path) {
    bool owner_stored = false;
    if (gives_owners_) {
      const Owner owner = OwnerOf(path);
      if (platform::Status given = system_.SetOwnerBeneath(place, owner.user, owner.group);
          !given) {
        return given;
      }
      owner_stored = owner.stored;
    }
    // Links get an owner but no bits.
    if (staged.kind == EntryKind::kLink) return platform::Status::OK();
    unsigned mode = staged.mode;
    // A stored mode of 0 counts as not recorded, and the staged entry's own bits are used.
    if (auto it = stored_.find(path); it != stored_.end() && it->second->mode != 0) {
      mode = it->second->mode;
    }
    // A stored 04755 becomes 0755 when the stored owner was not given; otherwise the program would
    // run with the rights of a different owner.
    if (!owner_stored) mode &= ~kSetIds;
    // Also when the bits look unchanged: a change of owner may have cleared set-id bits.
    return system_.SetModeBeneath(place, mode);
  }

  // A folder is placed when it was chosen or lies on the way to a chosen entry; one that is made
  // gets its stored owner and bits (or the destination's owner) once its entries are in place,
  // so that a file restored deep down is reachable by the owner of the folders above it.
  void PlaceFolder(const std::string& path) {
    const PathBeneath target = At(destination_, path);
    std::optional<EntryStatus> there = system_.StatusBeneath(target);
    bool made = false;
    if (there && there->kind == EntryKind::kLink) {
      // A link where a folder goes is never walked through; with replace it gives way.
      if (!staged_.request.replace) {
        outcome_.kept.push_back(path);
        return;
      }
      if (platform::Status removed = system_.RemoveTreeBeneath(target); !removed) {
        Fail(path, removed.reason());
        return;
      }
      outcome_.replaced.push_back(path);
      // Forgetting the link makes the next step create a real folder, which then counts as made
      // and gets its owner and bits from Settle.
      there.reset();
    }
    if (!there) {
      // 0700 keeps other users out while the folder fills; Settle sets the final bits afterwards.
      platform::FolderMade folder = system_.CreateFolderBeneath(target, 0700);
      if (!folder.status) {
        Fail(path, folder.status.reason());
        return;
      }
      made = true;
    } else if (there->kind != EntryKind::kFolder) {
      // In a folder's place, replace covers links only: another kind of entry stays and is
      // reported as a failure. Returning here also leaves out what lies beneath the staged folder.
      if (staged_.request.replace) {
        Fail(path, "на этом месте уже есть файл, а не каталог");
      } else {
        outcome_.kept.push_back(path);
      }
      return;
    }
    Folder(path);
    // This has to follow Folder, as a stored mode such as 0555 could stop an ordinary user's
    // process from adding entries. A folder that was already there keeps its owner and bits.
    if (made) {
      // The staged folder is asked for its bits, since the target was made with 0700 and does not
      // show them.
      const std::optional<EntryStatus> staged = system_.StatusBeneath(At(staging_, path));
      if (staged) {
        if (platform::Status settled = Settle(target, *staged, path); !settled) {
          Fail(path, settled.reason());
        }
      }
    }
  }

  void PlaceEntry(const std::string& path, const EntryStatus& staged) {
    const PathBeneath source = At(staging_, path);
    const PathBeneath target = At(destination_, path);
    // Settled before the target is looked at, so an entry that is then kept out was settled too;
    // only its staged copy is affected.
    if (platform::Status settled = Settle(source, staged, path); !settled) {
      Fail(path, settled.reason());
      return;
    }
    const std::optional<EntryStatus> there = system_.StatusBeneath(target);
    if (there && !staged_.request.replace) {
      outcome_.kept.push_back(path);
      return;
    }
    // Even with replace, a file or link does not take the place of a folder, whose contents would
    // be lost with it.
    if (there && there->kind == EntryKind::kFolder) {
      Fail(path, "на этом месте уже есть каталог");
      return;
    }
    // The last argument tells the move whether a target was seen just before; the branch below
    // handles a name that turned up after that check.
    const platform::Status moved = system_.MoveBeneath(source, target, there.has_value());
    if (!moved) {
      // A name that appeared meanwhile is kept, as one that was there before.
      if (!there && system_.StatusBeneath(target)) {
        outcome_.kept.push_back(path);
      } else {
        Fail(path, moved.reason());
      }
      return;
    }
    // An entry counts as either replaced or restored, so RestoreOutcomeLines can add the two
    // without counting one twice.
    if (there) {
      outcome_.replaced.push_back(path);
    } else {
      ++outcome_.restored;
    }
  }

  platform::System& system_;
  const StagedRestore& staged_;
  RestoreOutcome& outcome_;
  Choice choice_;
  PathBeneath staging_;
  PathBeneath destination_;
  // Maps a normalized path to its listed entry. It stays empty without a listing, and then owners
  // come from the fallback and bits from the staged entries.
  std::unordered_map<std::string, const ArchiveEntry*> stored_;
  bool gives_owners_ = false;
  // User id, then group id; meaningful only while gives_owners_ is true.
  std::pair<uint32_t, uint32_t> fallback_owner_{0, 0};
};

// For 25 names the line shows the count 25, the first 20 names and ", ..."; for none, no line is
// added.
void AppendNamed(std::vector<std::string>& lines, const std::string& heading,
                 const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string line = "  " + heading + " (" + std::to_string(names.size()) + "): ";
  for (size_t i = 0; i < names.size() && i < kNamedAtMost; ++i) {
    if (i > 0) line += ", ";
    line += names[i];
  }
  if (names.size() > kNamedAtMost) line += ", ...";
  lines.push_back(std::move(line));
}

}  // namespace

// On failure prepared.staged stays empty and error holds the reason. The destination and the
// chosen names are checked before anything is created, so those early returns have nothing to
// undo.
PreparedRestore PrepareRestore(platform::System& system, const RestoreRequest& request,
                               const std::string& scratch_dir) {
  PreparedRestore prepared;
  StagedRestore staged;
  staged.request = request;
  // Only the stored copy loses its password; the caller's request still supplies it for the switch
  // and the standard input below.
  staged.request.password.clear();
  staged.destination = WithSeparator(request.destination);
  const std::optional<platform::FolderId> destination_id =
      system.FolderIdentity(staged.destination);
  if (!destination_id) {
    prepared.error = "Каталог " + staged.destination + " не найден";
    return prepared;
  }
  staged.destination_id = *destination_id;
  for (const std::string& path : request.chosen) {
    // The list file holds one name per line, so a line break would split a name in two. A path
    // such as "/" normalizes to nothing, which Choice would take as the whole archive.
    if (path.find_first_of("\r\n") != std::string::npos || Normal(path).empty()) {
      prepared.error = "Недопустимое имя в архиве: " + path;
      return prepared;
    }
  }
  staged.scratch = NewScratchFiles(system, scratch_dir, "restore");
  // The scratch names are fresh; the staging folder and the list file borrow their tail.
  const std::string& unique = staged.scratch.unique;
  staged.staging_name = std::string(kStagingPrefix) + unique;
  const platform::FolderMade staging = system.CreateFolderBeneath(
      {staged.destination, staged.destination_id, staged.staging_name}, 0700);
  if (!staging.status) {
    prepared.error = "Не удалось создать временный каталог в " + staged.destination + ": " +
                     staging.status.reason();
    return prepared;
  }
  staged.staging_id = staging.id;
  std::vector<std::string> args = {"x",   "-y",   PasswordSwitch(request.password),
                                   "-o+", "-idp", "-ilog" + NotASwitch(staged.scratch.error_log)};
  // With nothing chosen no list is written, and list_file stays empty, which FinishRestore checks
  // before deleting it.
  if (!request.chosen.empty()) {
    staged.list_file = scratch_dir + "restore-" + unique + ".lst";
    std::string list;
    for (const std::string& path : request.chosen) list += Normal(path) + "\n";
    try {
      system.WriteFile(staged.list_file, list, 0600);
    } catch (const std::exception& error) {
      // The staging folder already exists at this point and the list may be partly written, so
      // both are removed before returning.
      system.RemoveTreeBeneath({staged.destination, staged.destination_id, staged.staging_name});
      system.DeleteFile(staged.list_file);
      prepared.error = error.what();
      return prepared;
    }
    args.push_back("-scfl");
    args.push_back("-n@" + NotASwitch(staged.list_file));
  }
  args.push_back(NotASwitch(request.archive));
  // The archiver unpacks into its current directory, which StartStagedArchiver sets to the staging
  // folder.
  args.push_back(std::string(".") + platform::kPathSeparator);
  staged.arguments = std::move(args);
  staged.standard_input = PasswordInput(request.password);
  // unique refers into staged, so it must not be used after this move.
  prepared.staged = std::move(staged);
  return prepared;
}

// Returns null if the staging folder cannot be entered. The current directory belongs to the whole
// process, so other threads must not rely on relative paths meanwhile, and relative scratch paths
// would be resolved inside the staging folder.
std::unique_ptr<platform::ChildProcess> StartStagedArchiver(
    platform::System& system, const StagedRestore& staged, const std::string& program,
    const std::vector<platform::EnvironmentVariable>& environment) {
  const std::string before = system.CurrentDirectory();
  if (!system.SetCurrentDirectoryBeneath(
          {staged.destination + staged.staging_name, staged.staging_id, {}})) {
    return nullptr;
  }
  // An error log left by an earlier run would be read as this run's.
  system.DeleteFile(staged.scratch.error_log);
  std::unique_ptr<platform::ChildProcess> child = system.StartProcessWithInput(
      program, staged.arguments, environment, staged.scratch.output, staged.standard_input);
  // The child keeps the directory it was started in, so this process can go back without waiting
  // for it to end.
  system.SetCurrentDirectory(before);
  return child;
}

// Call this after the archiver has ended, or with an empty end if it never started. The outcome is
// read first because placing depends on it; the clean-up follows in either case, and only its
// first error is kept.
RestoreOutcome FinishRestore(platform::System& system, const StagedRestore& staged,
                             std::optional<platform::ProcessEnd> end, bool terminated) {
  RestoreOutcome outcome;
  outcome.archiver =
      ReadArchiverOutcome(system, end, terminated, staged.scratch.output, staged.scratch.error_log);
  const PathBeneath staging{staged.destination + staged.staging_name, staged.staging_id, {}};
  if (outcome.archiver.Succeeded()) {
    Placing(system, staged, outcome).Folder({});
    // This says that placing ran, not that each entry got through; individual failures are in
    // outcome.failed.
    outcome.moved = true;
  }
  // What is left in the staging folder goes, then the folder itself.
  for (const platform::DirEntry& entry : system.ListBeneath(staging)) {
    if (platform::Status removed =
            system.RemoveTreeBeneath({staging.folder, staging.folder_id, entry.name});
        !removed && outcome.cleanup_error.empty()) {
      outcome.cleanup_error = removed.reason();
    }
  }
  if (platform::Status removed = system.RemoveTreeBeneath(
          {staged.destination, staged.destination_id, staged.staging_name});
      !removed && outcome.cleanup_error.empty()) {
    outcome.cleanup_error = removed.reason();
  }
  if (!staged.list_file.empty()) system.DeleteFile(staged.list_file);
  return outcome;
}

// Does the whole restore in one call and blocks until the archiver ends. If preparing fails, only
// run.error is filled.
RestoreRun RunRestore(platform::System& system, const RestoreRequest& request,
                      const std::string& scratch_dir, const std::string& program,
                      const std::vector<platform::EnvironmentVariable>& environment) {
  RestoreRun run;
  PreparedRestore prepared = PrepareRestore(system, request, scratch_dir);
  if (!prepared.staged) {
    run.error = prepared.error;
    return run;
  }
  std::unique_ptr<platform::ChildProcess> child =
      StartStagedArchiver(system, *prepared.staged, program, environment);
  // The arguments and the input were built with the password, so both are overwritten with zero
  // characters once the start has been tried. FinishRestore uses neither.
  for (std::string& arg : prepared.staged->arguments) arg.assign(arg.size(), '\0');
  std::string& input = prepared.staged->standard_input;
  input.assign(input.size(), '\0');
  std::optional<platform::ProcessEnd> end;
  // Without a child, end stays empty, and FinishRestore is still called so that the staging folder
  // and list file are removed.
  if (child) end = child->Wait();
  run.outcome = FinishRestore(system, *prepared.staged, end, false);
  return run;
}

std::vector<std::string> RestoreOutcomeLines(const RestoreOutcome& outcome, const std::string& copy,
                                             const std::string& destination) {
  ArchiverOutcome shown = outcome.archiver;
  // The count shown is of entries that reached the destination: 3 restored and 2 replaced give 5,
  // whatever number the archiver reported.
  shown.files = outcome.restored + static_cast<int>(outcome.replaced.size());
  std::vector<std::string> lines = OutcomeLines(shown, ArchiverAction::kExtract, copy, destination);
  // Here the archiver did its part but the restore as a whole did not succeed, so the first line
  // is rewritten. This relies on OutcomeLines returning at least one line.
  if (outcome.archiver.Succeeded() && !outcome.Succeeded()) {
    lines.front() = "ОШИБКА! Восстановление копии " + copy + " завершено с ошибками!";
  }
  // moved is set only after the archiver succeeded, so false means that no entry was placed.
  if (!outcome.moved) {
    lines.push_back("  В каталоге " + destination + " ничего не изменено");
  }
  AppendNamed(lines, "Оставлены как были", outcome.kept);
  AppendNamed(lines, "Заменены", outcome.replaced);
  // Each failure gets its own line with its reason, without the limit AppendNamed puts on names.
  for (const std::string& failure : outcome.failed) {
    lines.push_back("  Не восстановлено: " + failure);
  }
  if (!outcome.cleanup_error.empty()) {
    lines.push_back("  Не удалось удалить временный каталог: " + outcome.cleanup_error);
  }
  return lines;
}

}  // namespace rezerv
