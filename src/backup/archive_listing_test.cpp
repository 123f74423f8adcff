#include "backup/archive_listing.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/paths.h"
#include "support/native_path.h"

namespace rezerv {
namespace {

// Technical listings written by the real rar 7.01 over one tree (names with blanks,
// Cyrillic, a leading '-' and '@', '*' and '?', a setuid file owned by nobody, a setgid folder,
// an empty folder, links to a folder and to a file outside), packed with and without the
// switch that stores owners.
std::string Listing(const std::string& name) {
  std::ifstream in(std::string(REZERV_BACKUP_TESTDATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << name;
  return bytes.str();
}

std::map<std::string, ArchiveEntry> ByPath(const ArchiveListing& listing) {
  std::map<std::string, ArchiveEntry> entries;
  for (const ArchiveEntry& entry : listing.entries) entries[entry.path] = entry;
  return entries;
}

TEST(ArchiveListing, ReadsEveryEntryOfTheArchiversTechnicalListing) {
  const auto entries = ByPath(ParseTechnicalListing(Listing("owners_stored.lt")));
  using Kind = ArchiveEntryKind;
  struct Expected {
    std::string path;
    Kind kind;
    uint64_t size;
    unsigned mode;
    std::string owner;
  };
  const Expected expected[] = {
      {"data", Kind::kFolder, 0, 0755, "root"},
      {"data/-xAB.txt", Kind::kFile, 3, 0644, "root"},
      {"data/-x*?.txt", Kind::kFile, 2, 0644, "root"},
      {"data/@list", Kind::kFile, 3, 0644, "root"},
      {"data/tool", Kind::kFile, 10, 04755, "nobody"},
      {"data/-x dir", Kind::kFolder, 0, 02770, "root"},
      {"data/Пусто", Kind::kFolder, 0, 0755, "root"},
      {"data/с пробелом", Kind::kFolder, 0, 0755, "root"},
      {"data/с пробелом/отчёт за год.docx", Kind::kFile, 6, 0644, "root"},
      {"data/link-to-folder", Kind::kLink, 19, 0777, "root"},
      {"data/link-to-file", Kind::kLink, 15, 0777, "root"},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.path);
    ASSERT_TRUE(entries.contains(e.path));
    const ArchiveEntry& entry = entries.at(e.path);
    EXPECT_EQ(entry.kind, e.kind);
    EXPECT_EQ(entry.size, e.size);
    EXPECT_EQ(entry.mode, e.mode);
    EXPECT_EQ(entry.owner, e.owner);
  }
  EXPECT_EQ(entries.at("data/tool").group, "nogroup");
  EXPECT_EQ(entries.at("data/link-to-folder").link_target, "с пробелом");
  EXPECT_EQ(entries.at("data/link-to-file").link_target, "../outside/file");
  EXPECT_EQ(entries.at("data/-xAB.txt").modified, "2024-03-04 10:05:06");
  EXPECT_EQ(entries.at("data/-xAB.txt").modified_ns, 123456789u);
}

TEST(ArchiveListing, AnArchiveWithoutStoredOwnersHasNone) {
  const ArchiveListing listing = ParseTechnicalListing(Listing("no_owners.lt"));
  ASSERT_EQ(listing.entries.size(), 11u);
  for (const ArchiveEntry& entry : listing.entries) {
    EXPECT_EQ(entry.owner, "") << entry.path;
    EXPECT_EQ(entry.group, "") << entry.path;
  }
  EXPECT_EQ(ByPath(listing).at("data/tool").mode, 04755u);
}

TEST(ArchiveListing, NamesAreTakenAsPrintedAndOddBlocksLeftOut) {
  // A name holding ": ", blocks without a blank line between them, CR LF line ends, the
  // archive's own header and a service block, a sticky folder and an archive made on Windows.
  const std::string output =
      "Archive: /b/x.rar\r\nDetails: RAR 5, locked\r\n\r\n"
      "        Name: a: b.txt\r\n        Type: File\r\n        Size: 12\r\n"
      "        Name: tmp\r\n        Type: Directory\r\n  Attributes: drwxrwxrwt\r\n\r\n"
      "        Name: CMT\r\n        Type: Service\r\n\r\n"
      "        Name: w.txt\r\n        Type: File\r\n  Attributes: ..A....\r\n"
      "       mtime: 2024-03-04 10:05:06\r\n";
  const ArchiveListing listing = ParseTechnicalListing(output);
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[0].path, "a: b.txt");
  EXPECT_EQ(listing.entries[0].size, 12u);
  EXPECT_EQ(listing.entries[1].path, "tmp");
  EXPECT_EQ(listing.entries[1].mode, 01777u);
  EXPECT_EQ(listing.entries[2].mode, 0u);
  EXPECT_EQ(listing.entries[2].modified, "2024-03-04 10:05:06");
  EXPECT_EQ(listing.entries[2].modified_ns, 0u);
  EXPECT_TRUE(ParseTechnicalListing("").entries.empty());
}

// The Windows archiver prints "\" between the names; the stored paths keep "/" there, so the
// tree and the restore split them alike. Elsewhere "\" is a character of a name.
TEST(ArchiveListing, BackslashesSeparateNamesOnlyWhereTheSystemSeparatesByThem) {
  const std::string output =
      "Archive: C:\\b\\x.rar\r\nDetails: RAR 5\r\n\r\n"
      "        Name: Docs\\Отчёт 1\\a b.txt\r\n        Type: File\r\n        Size: 3\r\n\r\n"
      "        Name: Docs\\Отчёт 1\r\n        Type: Directory\r\n\r\n"
      "        Name: x/y.txt\r\n        Type: File\r\n\r\n";
  const ArchiveListing listing = ParseTechnicalListing(output);
  ASSERT_EQ(listing.entries.size(), 3u);
  std::vector<std::string> paths;
  for (const ArchiveEntry& entry : listing.entries) paths.push_back(entry.path);
  if (platform::IsPathSeparator('\\')) {
    EXPECT_THAT(paths, ::testing::ElementsAre("Docs/Отчёт 1/a b.txt", "Docs/Отчёт 1", "x/y.txt"));
  } else {
    EXPECT_THAT(paths,
                ::testing::ElementsAre("Docs\\Отчёт 1\\a b.txt", "Docs\\Отчёт 1", "x/y.txt"));
  }
  EXPECT_EQ(listing.entries[0].size, 3u);
  EXPECT_EQ(listing.entries[1].kind, ArchiveEntryKind::kFolder);
}

// The archive's header tells whether it holds a recovery record; an entry's name never does.
TEST(ArchiveListing, TheHeaderTellsWhetherTheArchiveHoldsARecoveryRecord) {
  const std::string entry = "        Name: recovery record\n        Type: File\n";
  const struct {
    const char* details;
    bool recovery_record;
  } cases[] = {
      {"RAR 5, recovery record", true},
      {"RAR 5, solid, lock, recovery record", true},
      {"RAR 5, recovery record, encrypted headers", true},
      {"RAR 5", false},
      {"RAR 5, locked", false},
      {"RAR 4, no recovery record kept", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details);
    const ArchiveListing listing = ParseTechnicalListing(
        "Archive: /b/x.rar\nDetails: " + std::string(c.details) + "\n\n" + entry);
    EXPECT_EQ(listing.recovery_record, c.recovery_record);
    EXPECT_EQ(listing.entries.size(), 1u);
  }
  // "Details" inside an entry's block is no header.
  EXPECT_FALSE(
      ParseTechnicalListing("Archive: /b/x.rar\n\n" + entry + "     Details: recovery record\n")
          .recovery_record);
}

TEST(ArchiveListing, ArgumentsKeepPathsFromBeingReadAsSwitches) {
  using Args = std::vector<std::string>;
  using testing::Native;
  EXPECT_EQ(ListingArguments("/b/a.rar", "", "/p/l.err"),
            (Args{"lt", "-y", "-p-", "-idcdp", "-ilog/p/l.err", "/b/a.rar"}));
  EXPECT_EQ(ListingArguments("-a.rar", "pw", "@l"),
            (Args{"lt", "-y", platform::kPasswordOnStandardInput ? "-p" : "-ppw", "-idcdp",
                  Native("-ilog./@l"), Native("./-a.rar")}));
}

}  // namespace
}  // namespace rezerv
