// The contract of System, run over the system this process runs on (in a temporary folder) and
// over the in-memory one, so that the tests written against MemSystem hold on the real disk and
// MemSystem stays faithful to it. The reasons of failures are compared where both speak POSIX.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/test_system.h"

namespace rezerv::testing {
namespace {

// The real system in a fresh temporary folder.
class RealPlace {
 public:
  static constexpr char kSeparator = platform::kPathSeparator;
  platform::System& system() { return RealSystem(); }
  const std::string& root() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// The in-memory system in a folder of its own, with the paths of the system it is built for.
class MemPlace {
 public:
  static constexpr char kSeparator = platform::kPathSeparator;
  MemPlace() { system_.AddFolder(root_); }
  platform::System& system() { return system_; }
  const std::string& root() const { return root_; }

 private:
  MemSystem system_;
  std::string root_ = Native("/tmp/place/");
};

template <class Place>
class SystemContractTest : public ::testing::Test {
 protected:
  // The path of a name below the place's folder; parts are joined with the separator.
  std::string At(std::initializer_list<const char*> parts) const {
    std::string path = place_.root();
    for (const char* part : parts) {
      if (path.back() != Place::kSeparator) path += Place::kSeparator;
      path += part;
    }
    return path;
  }
  std::string At(const char* name) const { return At({name}); }
  // path with the place's trailing separator.
  static std::string Dir(const std::string& path) { return path + Place::kSeparator; }
  platform::System& os() { return place_.system(); }

  // A file with its bytes, written through the contract's own atomic write.
  void Put(const std::string& path, const std::string& bytes) {
    os().WriteFileAtomic(path, bytes, 0600);
  }
  std::string Bytes(const std::string& path) { return os().ReadFile(path).value_or("(missing)"); }

  // The reason of a failure where both systems give POSIX's texts, "failed" elsewhere; "OK".
  static std::string Outcome(const platform::Status& status) {
    if (status.ok()) return "OK";
#ifndef _WIN32
    return status.reason();
#else
    return "failed";
#endif
  }
  static std::string Posix([[maybe_unused]] const char* reason) {
#ifndef _WIN32
    return reason;
#else
    return "failed";
#endif
  }

  Place place_;
};

using Places = ::testing::Types<RealPlace, MemPlace>;

class PlaceNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, RealPlace> ? "Real" : "Mem";
  }
};

TYPED_TEST_SUITE(SystemContractTest, Places, PlaceNames);

TYPED_TEST(SystemContractTest, CopyRefusesAnExistingTargetAndNeedsTheTargetFolder) {
  const std::string a = this->At("a.rar"), b = this->At("b.rar"), sub = this->At("sub");
  this->Put(a, "A");
  this->Put(b, "B");
  ASSERT_TRUE(this->os().CreateDirectory(sub));

  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(a, b)),
            this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Bytes(b), "B");
  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(a, sub)),
            this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(this->At("none"), this->At("c.rar"))),
            this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(a, this->At({"none", "c.rar"}))),
            this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_FALSE(this->os().FileExists(this->At("c.rar")));

  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(a, this->At({"sub", "a.rar"}))), "OK");
  EXPECT_EQ(this->Bytes(this->At({"sub", "a.rar"})), "A");
  EXPECT_EQ(this->Bytes(a), "A");
  EXPECT_EQ(this->os().FileSize(this->At({"sub", "a.rar"})), 1u);
}

TYPED_TEST(SystemContractTest, RenameNeverReplaces) {
  const std::string a = this->At("a.rar"), b = this->At("b.rar");
  this->Put(a, "A");
  this->Put(b, "B");
  ASSERT_TRUE(this->os().CreateDirectory(this->At("sub")));

  EXPECT_EQ(this->Outcome(this->os().RenameFile(a, b)), this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Bytes(a), "A");
  EXPECT_EQ(this->Bytes(b), "B");
  EXPECT_EQ(this->Outcome(this->os().RenameFile(a, this->At("sub"))),
            this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Outcome(this->os().RenameFile(this->At("none"), this->At("c.rar"))),
            this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_EQ(this->Outcome(this->os().RenameFile(a, this->At({"none", "a.rar"}))),
            this->Posix("Нет такого файла или каталога (errno 2)"));

  EXPECT_EQ(this->Outcome(this->os().RenameFile(a, this->At({"sub", "c.rar"}))), "OK");
  EXPECT_FALSE(this->os().FileExists(a));
  EXPECT_EQ(this->Bytes(this->At({"sub", "c.rar"})), "A");
}

TYPED_TEST(SystemContractTest, ListingShowsOneLevelWithTheKinds) {
  this->Put(this->At("1.rar"), "");
  ASSERT_TRUE(this->os().CreateDirectory(this->At("Docs")));
  ASSERT_TRUE(this->os().CreateDirectory(this->At("Фото")));
  this->Put(this->At({"Docs", "2.rar"}), "");
  this->Put(this->At("Docs-old.rar"), "");  // a neighbour whose name begins like the folder

  std::vector<std::string> listed;
  for (const platform::DirEntry& e : this->os().ListDirectory(this->place_.root())) {
    listed.push_back(e.name + (e.is_directory ? "/" : ""));
    EXPECT_FALSE(e.is_symlink) << e.name;
  }
  EXPECT_THAT(listed, ::testing::UnorderedElementsAre("1.rar", "Docs/", "Фото/", "Docs-old.rar"));
  EXPECT_EQ(this->os().ListDirectory(this->At("Docs")).size(), 1u);
  EXPECT_TRUE(this->os().ListDirectory(this->At("1.rar")).empty());
  EXPECT_TRUE(this->os().ListDirectory(this->At("none")).empty());
}

TYPED_TEST(SystemContractTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  const std::string x = this->At("x"), y = this->At({"x", "y"}), f = this->At("f");
  this->Put(f, "");
  EXPECT_EQ(this->Outcome(this->os().CreateDirectory(y)),
            this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_EQ(this->Outcome(this->os().CreateDirectory(this->Dir(x))), "OK");
  EXPECT_EQ(this->Outcome(this->os().CreatePrivateDirectory(y)), "OK");
  EXPECT_EQ(this->Outcome(this->os().CreateDirectory(x)),
            this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Outcome(this->os().CreateDirectory(f)),
            this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Outcome(this->os().CreateDirectory(this->At({"f", "g"}))),
            this->Posix("Not a directory"));
  EXPECT_TRUE(this->os().DirectoryExists(this->Dir(y)));
  EXPECT_FALSE(this->os().DirectoryExists(f));
  EXPECT_FALSE(this->os().FileExists(x));

  EXPECT_EQ(this->Outcome(this->os().RemoveDirectory(x)), this->Posix("Directory not empty"));
  EXPECT_EQ(this->Outcome(this->os().RemoveDirectory(f)), this->Posix("Not a directory"));
  EXPECT_EQ(this->Outcome(this->os().RemoveDirectory(this->At("none"))),
            this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_EQ(this->Outcome(this->os().DeleteFile(x)), this->Posix("Is a directory"));
  EXPECT_EQ(this->Outcome(this->os().DeleteFile(this->At("none"))),
            this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_EQ(this->Outcome(this->os().RemoveDirectory(this->Dir(y))), "OK");
  EXPECT_EQ(this->Outcome(this->os().RemoveDirectory(x)), "OK");
  EXPECT_EQ(this->Outcome(this->os().DeleteFile(f)), "OK");
  EXPECT_TRUE(this->os().ListDirectory(this->place_.root()).empty());
}

TYPED_TEST(SystemContractTest, WholeFilesAreReadAndReplaced) {
  const std::string a = this->At("a.cfg");
  EXPECT_EQ(this->os().ReadFile(a), std::nullopt);
  EXPECT_EQ(this->os().FileSize(a), std::nullopt);
  this->Put(a, "first");
  this->Put(a, "second\r\n");
  EXPECT_EQ(this->Bytes(a), "second\r\n");
  EXPECT_EQ(this->os().FileSize(a), 8u);
  EXPECT_EQ(this->os().ListDirectory(this->place_.root()).size(), 1u) << "no temporary file left";
  EXPECT_THROW(this->Put(this->At({"none", "a.cfg"}), "x"), Error);
  ASSERT_TRUE(this->os().CreateDirectory(this->At("sub")));
  EXPECT_THROW(this->os().ReadFile(this->At("sub")), Error);
  EXPECT_EQ(this->os().FileSize(this->At("sub")), std::nullopt);
  // A trailing separator names a folder only.
  EXPECT_FALSE(this->os().FileExists(this->Dir(a)));
  EXPECT_EQ(this->os().FileSize(this->Dir(a)), std::nullopt);
  EXPECT_FALSE(this->os().DirectoryExists(this->Dir(a)));
  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(this->At("sub"), this->At("c"))),
            this->Posix("Is a directory"));
}

// Windows compares names without regard to letter case, for every letter that has an upper case
// (not only those of the Russian code page); POSIX tells them apart.
TYPED_TEST(SystemContractTest, LetterCaseTellsNamesApartOnlyWhereTheSystemDoes) {
  const bool one_name = !platform::kCaseSensitiveNames;
  this->Put(this->At("Фото.rar"), "A");
  this->Put(this->At("äpfel"), "B");
  ASSERT_TRUE(this->os().CreateDirectory(this->At("Docs")));

  EXPECT_EQ(this->os().FileExists(this->At("фОТО.RAR")), one_name);
  EXPECT_EQ(this->os().FileExists(this->At("ÄPFEL")), one_name);
  EXPECT_EQ(this->os().DirectoryExists(this->At("DOCS")), one_name);
  EXPECT_EQ(this->Outcome(this->os().CreateDirectory(this->At("docs"))),
            one_name ? this->Posix("Файл существует (errno 17)") : "OK");
  EXPECT_EQ(this->Outcome(this->os().CopyFileNoReplace(this->At("Фото.rar"), this->At("ФОТО.rar"))),
            one_name ? this->Posix("Файл существует (errno 17)") : "OK");
  this->Put(this->At({"docs", "1.rar"}), "C");
  EXPECT_EQ(this->Bytes(this->At({"Docs", "1.RAR"})), one_name ? "C" : "(missing)");
  EXPECT_EQ(this->os().ListDirectory(this->At("Docs")).size(), one_name ? 1u : 0u);
  EXPECT_EQ(this->Outcome(this->os().DeleteFile(this->At("ÄPFEL"))),
            one_name ? "OK" : this->Posix("Нет такого файла или каталога (errno 2)"));
  EXPECT_EQ(this->os().FileExists(this->At("äpfel")), !one_name);
}

// The plain write, for scratch files: creates or empties the file in place, fails where the
// folder is missing or a folder stands under the name, the message naming the file.
TYPED_TEST(SystemContractTest, APlainWriteCreatesOrRewritesTheFile) {
  const std::string a = this->At("Docs.tmp");
  this->os().WriteFile(a, "*.bak\r\n*.tmp\r\n", 0600);
  EXPECT_EQ(this->Bytes(a), "*.bak\r\n*.tmp\r\n");
  this->os().WriteFile(a, "*.x\r\n", 0600);  // shorter: nothing of the older bytes is left
  EXPECT_EQ(this->Bytes(a), "*.x\r\n");
  this->os().WriteFile(a, "", 0600);
  EXPECT_EQ(this->os().FileSize(a), 0u);
  EXPECT_EQ(this->os().ListDirectory(this->place_.root()).size(), 1u) << "no other file made";

  ASSERT_TRUE(this->os().CreateDirectory(this->At("sub")));
  for (const std::string& where : {this->At({"none", "a.tmp"}), this->At("sub")}) {
    try {
      this->os().WriteFile(where, "x", 0600);
      ADD_FAILURE() << where << " was written";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), ::testing::StartsWith("Не удалось записать файл " + where + ": "));
    }
  }
  EXPECT_TRUE(this->os().DirectoryExists(this->At("sub")));
  EXPECT_FALSE(this->os().FileExists(this->At({"none", "a.tmp"})));
}

// The walk below a folder: made once, moved without and with replace (never over a folder),
// and nothing done through a folder that is not the one identified or a name that climbs out.
TYPED_TEST(SystemContractTest, TheWalkBelowAFolderMovesOnlyAsAskedAndOnlyBelowIt) {
  const std::string& root = this->place_.root();
  const platform::FolderId id = *this->os().FolderIdentity(root);
  auto at = [&](const std::string& relative) { return platform::PathBeneath{root, id, relative}; };
  ASSERT_TRUE(this->os().CreateFolderBeneath(at("d"), 0700).status);
  EXPECT_EQ(this->Outcome(this->os().CreateFolderBeneath(at("d"), 0700).status),
            this->Posix("Файл существует (errno 17)"));
  this->Put(this->At({"d", "a"}), "A");
  this->Put(this->At("b"), "BB");
  const std::optional<platform::EntryStatus> b = this->os().StatusBeneath(at("b"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->kind, platform::EntryKind::kFile);
  EXPECT_EQ(b->size, 2u);
  EXPECT_EQ(this->os().StatusBeneath(at("d"))->kind, platform::EntryKind::kFolder);

  EXPECT_EQ(this->Outcome(this->os().MoveBeneath(at("b"), at("d/a"), false)),
            this->Posix("Файл существует (errno 17)"));
  EXPECT_EQ(this->Bytes(this->At({"d", "a"})), "A");
  EXPECT_EQ(this->Outcome(this->os().MoveBeneath(at("b"), at("d"), true)),
            this->Posix("Is a directory"));
  EXPECT_EQ(this->Outcome(this->os().MoveBeneath(at("b"), at("d/a"), true)), "OK");
  EXPECT_EQ(this->Bytes(this->At({"d", "a"})), "BB");
  EXPECT_FALSE(this->os().FileExists(this->At("b")));

  const platform::FolderId other{id.device + 7, id.inode + 7};  // a folder replaced meanwhile
  EXPECT_FALSE(this->os().StatusBeneath({root, other, "d/a"}));
  EXPECT_FALSE(this->os().StatusBeneath(at("d/../d/a")));
  EXPECT_FALSE(this->os().MoveBeneath(at("d/a"), {root, other, "c"}, false));
  EXPECT_TRUE(this->os().FileExists(this->At({"d", "a"})));

  EXPECT_EQ(this->Outcome(this->os().RemoveTreeBeneath(at("d"))), "OK");
  EXPECT_TRUE(this->os().ListBeneath(at("")).empty());
}

}  // namespace
}  // namespace rezerv::testing
