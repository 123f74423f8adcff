// The files not archived, read from the archiver's error log as the real archiver and the
// stand-in write it.

#include "backup/unarchived_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(UnarchivedFilesTest, NamesEachFileTheArchiverCouldNotOpenOrRead) {
  // The Linux archiver's log of a run as root over a folder with two unreadable files.
  const std::string real =
      "--------   2 Jan 2027, archive /backup/Daily/Docs/20270102_Docs.rar\n"
      "\n"
      "07:16:03  Cannot open src/sub/b.txt\n"
      "07:16:03  Permission denied\n"
      "07:16:03  Cannot open src/c d.txt\n"
      "07:16:03  Permission denied\n";
  EXPECT_THAT(UnarchivedFiles(real), ElementsAre("src/sub/b.txt", "src/c d.txt"));
  // The stand-in's form, a file named twice (two runs of one day), and a read error.
  const std::string stand_in =
      "/b/x.rar: Cannot open /data/mbox\r\n/b/x.rar: Cannot read /data/disk.img\r\n"
      "/b/x.rar: Cannot open /data/mbox\r\n/b/x.rar: Cannot find /data/gone\r\n";
  EXPECT_THAT(UnarchivedFiles(stand_in), ElementsAre("/data/mbox", "/data/disk.img"));
  EXPECT_THAT(UnarchivedFiles("07:16:03  Cannot open \n07:16:03  Done\n"), IsEmpty());
}

}  // namespace
}  // namespace rezerv
