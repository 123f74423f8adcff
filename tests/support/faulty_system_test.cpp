/*
 * Checks that a fault set on a FaultySystem hits just the named call and path, leaves the
 * MemSystem below as it was, and ends with its count or with Heal. The tests build the tree in the
 * MemSystem directly, make the calls through the wrapper, and look for files in the MemSystem
 * itself, where no fault can bend the answer.
 */
#include "support/faulty_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "support/mem_system.h"

namespace rezerv::testing {
namespace {

using Call = FaultySystem::Call;

TEST(FaultySystemTest, FailsTheNamedCallOnTheNamedPathOnly) {
  MemSystem mem;
  mem.AddFile("/b/a.rar", "A");
  mem.AddFile("/b/b.rar", "B");
  mem.AddFolder("/b/w");
  FaultySystem os(mem);
  os.Fail(Call::kDeleteFile, "/b/a.rar");
  // This path is the copy's target and has a trailing separator that the call below lacks, so a
  // match has to look at both ends of the copy and drop that separator.
  os.Fail(Call::kCopyFileNoReplace, "/b/w/a.rar/", "No space left on device");
  os.Fail(Call::kReadFile, "/b/b.rar", "Input/output error");

  const platform::Status deleted = os.DeleteFile("/b/a.rar");
  EXPECT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.reason(), "Permission denied");
  EXPECT_TRUE(mem.HasFile("/b/a.rar"));
  EXPECT_EQ(os.CopyFileNoReplace("/b/a.rar", "/b/w/a.rar").reason(), "No space left on device");
  EXPECT_FALSE(mem.HasFile("/b/w/a.rar"));
  EXPECT_TRUE(os.CopyFileNoReplace("/b/b.rar", "/b/w/b.rar").ok()) << "another target";
  EXPECT_TRUE(os.RenameFile("/b/a.rar", "/b/c.rar").ok()) << "another call";
  try {
    os.ReadFile("/b/b.rar");
    ADD_FAILURE() << "the read did not fail";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Не удалось прочитать файл /b/b.rar: Input/output error");
  }
  EXPECT_EQ(os.ReadFile("/b/w/b.rar"), "B");
  // Entries stand in the order of the calls. The copy of b.rar and the rename went through, so
  // they leave none.
  EXPECT_EQ(os.failed(), (std::vector<std::string>{"DeleteFile /b/a.rar",
                                                   "CopyFileNoReplace /b/a.rar -> /b/w/a.rar",
                                                   "ReadFile /b/b.rar"}));
}

TEST(FaultySystemTest, AFaultForSomeCallsOnlyAndHealing) {
  MemSystem mem;
  mem.AddFolder("/b");
  FaultySystem os(mem);
  // "/b/x" and "/b/x/" draw on the same count of 2, so the third call is the first to reach the
  // MemSystem.
  os.Fail(Call::kCreateDirectory, "/b/x", "Input/output error", 2);
  os.Fail(Call::kDirectoryExists, "/b");
  os.Fail(Call::kWriteFileAtomic, "/b/f");
  os.Fail(Call::kWriteFile, "/b/g", "No space left on device");

  EXPECT_FALSE(os.CreateDirectory("/b/x").ok());
  EXPECT_FALSE(os.CreateDirectory("/b/x/").ok());
  EXPECT_TRUE(os.CreateDirectory("/b/x").ok()) << "the third call goes through";
  EXPECT_FALSE(os.DirectoryExists("/b/"));
  EXPECT_THROW(os.WriteFileAtomic("/b/f", "x", 0600), Error);
  EXPECT_FALSE(mem.HasFile("/b/f"));
  try {
    os.WriteFile("/b/g", "y", 0600);
    ADD_FAILURE() << "the plain write went through";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Не удалось записать файл /b/g: No space left on device");
  }
  EXPECT_FALSE(mem.HasFile("/b/g"));
  os.WriteFileAtomic("/b/g", "z", 0600);  // a fault names one call, not its neighbour
  EXPECT_EQ(mem.Contents("/b/g"), "z");

  os.Heal();
  EXPECT_TRUE(os.DirectoryExists("/b/"));
  os.WriteFileAtomic("/b/f", "x", 0600);
  EXPECT_EQ(mem.Contents("/b/f"), "x");
  // Two CreateDirectory calls and one each of DirectoryExists, WriteFileAtomic and WriteFile make
  // 5; Heal drops the faults but keeps this log.
  EXPECT_EQ(os.failed().size(), 5u);
}

}  // namespace
}  // namespace rezerv::testing
