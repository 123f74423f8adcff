// The sweep of the temporary files that interrupted runs leave: only this program folder's own,
// only regular files, never behind a symbolic link.

#include "program/leftovers.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::MemSystem;
using testing::Native;

// The mark of this program folder in temporary names, and that of another one.
constexpr char kMark[] = "1a2b3c4d";
const std::string kOwn = ".tmp-" + std::string(kMark) + "-";
const std::string kOther = ".tmp-5e6f7a8b-";
// The mark earlier versions gave every program folder at /opt/rezerv/, on any machine.
const std::string kPathMarked =
    ".tmp-" + platform::PathProgramFolderMark(Native("/opt/rezerv/")) + "-";

// The mark is made once per program folder and kept in it: the next start reads it, two folders
// at the same path (two machines sharing a backup root) have two, a damaged file is made anew,
// and the temporary names of the process carry it.
TEST(LeftoversTest, TheMarkIsMadeOncePerProgramFolderAndKeptInIt) {
  const std::string program_dir = Native("/srv/marked/");
  const std::string file = program_dir + kMarkFileName;
  auto take = [&](MemSystem& system) {
    ProgramState state(system);
    state.context.ProgramDir = program_dir;
    const std::string mark = TakeProgramFolderMark(state);
    EXPECT_EQ(platform::ProgramFolderMark(program_dir), mark);
    return std::pair{mark, state.log.MemoLog};
  };
  MemSystem one, two;
  for (MemSystem* system : {&one, &two}) system->AddFolder(program_dir);
  const auto [first, first_log] = take(one);
  EXPECT_TRUE(platform::IsProgramFolderMark(first)) << first;
  EXPECT_EQ(one.Contents(file), first + "\n");
  EXPECT_TRUE(first_log.empty());
  EXPECT_EQ(take(one).first, first);
  EXPECT_NE(take(two).first, first);
  EXPECT_NE(first, platform::PathProgramFolderMark(program_dir));

  one.AddFile(file, "damaged");
  const auto [made, made_log] = take(one);
  EXPECT_NE(made, first);
  EXPECT_EQ(one.Contents(file), made + "\n");
  ASSERT_EQ(made_log.size(), 1u);
  EXPECT_NE(made_log[0].find("ВНИМАНИЕ! Отметка каталога программы в файле " + file +
                             " повреждена; сделана новая: " + made),
            std::string::npos)
      << made_log[0];
}

TEST(LeftoversTest, RemovesOnlyThisProgramFoldersTemporaryFiles) {
  MemSystem system;
  ProgramState state(system);
  state.context.ProgramDir = Native("/opt/rezerv/");
  state.settings.BackupPath = Native("./");
  state.settings.ReservedPath = Native("/mnt/reserve/");
  const std::string own = kOwn, other = kOther;
  ASSERT_NE(own, other);
  const std::vector<std::string> removed = {
      Native("/opt/rezerv/Backup.cfg") + own + "0123456789abcdef",
      Native("/opt/rezerv/Docs.tmp") + own + "00000000000000ff",
      Native("/opt/rezerv/Weekly/Docs/20240101_Docs.rar") + own + "fedcba9876543210",
      Native("/opt/rezerv/Daily/20240101_.rar") + own + "0123456789abcdef",
      Native("/mnt/reserve/Yearly/Docs/20230101_Docs.rar") + own + "0123456789abcdef",
      // The earlier forms, without a mark and with the path's, in the program folder, which is
      // this one's alone.
      Native("/opt/rezerv/Backup.log.tmp-0123456789abcdef"),
      Native("/opt/rezerv/Backup.cfg") + kPathMarked + "0123456789abcdef",
  };
  const std::vector<std::string> kept = {
      Native("/opt/rezerv/Backup.cfg"),
      Native("/opt/rezerv/Docs.tmp"),
      Native("/opt/rezerv/notes.tmp-draft"),
      Native("/opt/rezerv/x") + own + "0123456789ABCDEF",
      Native("/opt/rezerv/") + own + "0123456789abcdef",
      Native("/opt/rezerv/Weekly/Docs/20240101_Docs.rar"),
      Native("/opt/rezerv/Weekly/Docs/deeper/a.rar") + own + "0123456789abcdef",
      Native("/mnt/other/Daily/Docs/a.rar") + own + "0123456789abcdef",
      // Another program folder's copy in flight, in the shared roots.
      Native("/opt/rezerv/Weekly/Docs/20240101_Docs.rar") + other + "fedcba9876543210",
      Native("/mnt/reserve/Daily/Docs/20240304_Docs.rar") + other + "0123456789abcdef",
      // In a shared root the path's mark may be another machine's copy in flight.
      Native("/mnt/reserve/Daily/Docs/20240304_Docs.rar") + kPathMarked + "0123456789abcdef",
  };
  // The earlier form in a shared copy folder: whose it is cannot be told.
  const std::string unmarked =
      Native("/mnt/reserve/Monthly/Docs/20240101_Docs.rar.tmp-0123456789abcdef");
  for (const std::string& file : removed) system.AddFile(file, "x");
  for (const std::string& file : kept) system.AddFile(file, "x");
  system.AddFile(unmarked, "x");
  RemoveLeftovers(state, kMark);
  for (const std::string& file : removed) EXPECT_FALSE(system.HasFile(file)) << file;
  for (const std::string& file : kept) EXPECT_TRUE(system.HasFile(file)) << file;
  EXPECT_TRUE(system.HasFile(unmarked));
  ASSERT_EQ(state.log.MemoLog.size(), removed.size() + 1);
  int warned_unmarked = 0;
  for (const std::string& line : state.log.MemoLog) {
    if (line.find(unmarked) != std::string::npos) {
      ++warned_unmarked;
      EXPECT_NE(line.find("ВНИМАНИЕ! Оставлен временный файл без отметки каталога программы"),
                std::string::npos)
          << line;
    } else {
      EXPECT_NE(
          line.find("ВНИМАНИЕ! Удален временный файл прерванной работы программы: " + Native("/")),
          std::string::npos)
          << line;
    }
  }
  EXPECT_EQ(warned_unmarked, 1);
}

// On the real disk: a symbolic link in a copy folder, to a folder or to a file, is never followed,
// and nothing but a regular file is removed.
// POSIX only: symbolic links need a privilege on Windows, and it has no named pipes in folders.
#ifndef _WIN32
TEST(LeftoversTest, NeverFollowsALinkAndRemovesOnlyRegularFiles) {
  testing::TempDir dir;
  const std::string program_dir = dir / "program/";
  const std::string user = dir / "user/";
  testing::MakeDirs(program_dir);
  testing::MakeDirs(user);
  testing::MakeDirs(program_dir + "Daily/Docs");
  const std::string own = kOwn;
  const std::string user_file = user + "a.rar" + own + "0123456789abcdef";
  const std::string target_file = user + "letter.txt";
  testing::WriteFile(user_file, "the user's");
  testing::WriteFile(target_file, "the user's");
  const std::string stale = program_dir + "Daily/Docs/20240101_Docs.rar" + own + "00000000000000aa";
  testing::WriteFile(stale, "partial copy");
  // A task folder that is a link to the user's folder, a link named like a temporary file, and
  // a named pipe named like one.
  std::filesystem::create_directory_symlink(user, program_dir + "Daily/Linked");
  const std::string link = program_dir + "Daily/Docs/b.rar" + own + "0123456789abcdef";
  std::filesystem::create_symlink(target_file, link);
  const std::string pipe = program_dir + "Daily/Docs/c.rar" + own + "0123456789abcdef";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  testing::TestSystem system;
  ProgramState state(system);
  state.context.ProgramDir = program_dir;
  state.settings.BackupPath = "./";
  state.settings.ReservedPath = "";
  RemoveLeftovers(state, kMark);

  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(user_file));
  EXPECT_TRUE(std::filesystem::exists(target_file));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  ASSERT_EQ(state.log.MemoLog.size(), 1u);
  EXPECT_NE(state.log.MemoLog[0].find("/Daily/Docs/20240101_Docs.rar" + own + "00000000000000aa"),
            std::string::npos)
      << state.log.MemoLog[0];
}
#endif

}  // namespace
}  // namespace rezerv
