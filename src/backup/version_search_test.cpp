/*
 * Checks the matching of names, the grouping of file versions across copies and the cache of
 * listings. The search test builds its listings in memory with the helpers below, so no archive is
 * read. The copies are handed over newest first, and the dates expected inside each version repeat
 * that order, while the versions themselves are expected by path and then by time.
 */
#include "backup/version_search.h"

#include <gmock/gmock.h>

namespace rezerv {
namespace {

using ::testing::ElementsAre;

TEST(NameMatches, PartOfANameOrAMaskWithoutRegardToCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"отч", "Годовой ОТЧЁТ.docx", true},  // Cyrillic case, ё and Ё
      {"ОТЧЁТ", "отчёт.docx", true},
      {"отчет", "отчёт.docx", false},  // е is not ё
      {"Report", "annual-report.txt", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},  // a mask spans the whole name
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"-x*?.txt", "-xAB.txt", true},
      {"-x*", "-x*?.txt", true},  // a '*' in the name is a letter to the mask
      {"*.txt", "*.txt", true},
      {"*", "", true},
      {"", "anything", false},
      {"*a*b*", "xxaybz", true},
      {"*a*b", "xxaybz", false},
      {"??", "ёж", true},  // '?' is one character, not one byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

FoundCopy CopyOf(const std::string& date) {
  return {date, CopyFolder::kDaily, CopyRoot::kMain, "/b/", "/b/Daily/T/" + date + "_T.rar", 1};
}

// The kind is left at its default, which the search must take for a plain file; the folder in the
// test below sets its own.
ArchiveEntry FileEntry(const std::string& path, uint64_t size, const std::string& modified,
                       uint32_t ns = 0) {
  ArchiveEntry entry;
  entry.path = path;
  entry.size = size;
  entry.modified = modified;
  entry.modified_ns = ns;
  return entry;
}

CopyListing ListingOf(const std::string& date, std::vector<ArchiveEntry> entries) {
  return {CopyOf(date), std::make_shared<const ArchiveListing>(ArchiveListing{std::move(entries)})};
}

// Reduces a version to the dates of its copies, in their order, so that one check covers both
// which copies hold it and how they are sorted.
std::vector<std::string> Dates(const FileVersionFound& version) {
  std::vector<std::string> dates;
  for (const FoundCopy& copy : version.copies) dates.push_back(copy.date_stamp);
  return dates;
}

TEST(SearchVersions, EqualVersionsOnceWithEveryCopyThatHoldsThem) {
  // Its name matches the pattern too, so its kind alone keeps it out of the results.
  ArchiveEntry folder = FileEntry("d/отчёт", 0, "2024-01-01 00:00:00");
  folder.kind = ArchiveEntryKind::kFolder;
  const std::vector<CopyListing> copies = {
      ListingOf("20240311", {FileEntry("d/отчёт.docx", 20, "2024-03-10 09:00:00"),
                             FileEntry("d/other.txt", 1, "2024-03-01 09:00:00"), folder}),
      ListingOf("20240304", {FileEntry("d/отчёт.docx", 10, "2024-03-01 09:00:00"),
                             FileEntry("e/Отчёт.docx", 10, "2024-03-01 09:00:00")}),
      {CopyOf("20240303"), nullptr},  // not read: passed over
      ListingOf("20240226", {FileEntry("d/отчёт.docx", 10, "2024-03-01 09:00:00")}),
      // The same size and second, another nanosecond: another version.
      ListingOf("20240219", {FileEntry("d/отчёт.docx", 10, "2024-03-01 09:00:00", 5)}),
  };
  const std::vector<FileVersionFound> found = SearchVersions(copies, "ОТЧЁТ");
  // Six file entries, one of them not matching, make four versions: the copies of 4 March and 26
  // February hold an equal file and share one.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].path, "d/отчёт.docx");
  EXPECT_EQ(found[0].size, 20u);
  EXPECT_THAT(Dates(found[0]), ElementsAre("20240311"));
  EXPECT_EQ(found[1].path, "d/отчёт.docx");
  // Both have the same second, so the nanosecond decides: 5 is newer than 0 and comes first,
  // though its copy is the oldest.
  EXPECT_EQ(found[1].modified_ns, 5u);
  EXPECT_THAT(Dates(found[1]), ElementsAre("20240219"));
  EXPECT_EQ(found[2].path, "d/отчёт.docx");
  EXPECT_THAT(Dates(found[2]), ElementsAre("20240304", "20240226"));
  EXPECT_EQ(found[3].path, "e/Отчёт.docx");  // the folder "d/отчёт" is not a file's version
  EXPECT_TRUE(SearchVersions(copies, "").empty());
  EXPECT_TRUE(SearchVersions(copies, "*.pdf").empty());
  // A folder's name on the way does not make its files match.
  EXPECT_EQ(SearchVersions(copies, "d").size(), 4u);  // in "docx", not in "other.txt"
  // The last level of a path holds no slash, so a pattern with one finds nothing.
  EXPECT_TRUE(SearchVersions(copies, "e/").empty());
}

TEST(ListingCache, AListingHoldsWhileTheArchiveIsUnchanged) {
  ListingCache cache;
  const auto listing = std::make_shared<const ArchiveListing>();
  const platform::FileVersion read_at{100, 5};
  EXPECT_EQ(cache.Find("/b/a.rar", read_at), nullptr);
  cache.Keep("/b/a.rar", read_at, listing);
  // Compares pointers: the very listing kept must come back, not an equal copy.
  EXPECT_EQ(cache.Find("/b/a.rar", read_at), listing);
  EXPECT_EQ(cache.Find("/b/a.rar", {100, 6}), nullptr);  // rewritten since
  EXPECT_EQ(cache.Find("/b/a.rar", {101, 5}), nullptr);
  EXPECT_EQ(cache.Find("/b/other.rar", read_at), nullptr);
}

}  // namespace
}  // namespace rezerv
