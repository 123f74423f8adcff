// The search of a file across copies: 200 copies of 10,000 files each, their listings already
// read (kept for the window's life), searched for part of a name and for a mask. The target is
// an answer in under 2 s. Also the reading of one technical listing of 100,000 entries.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backup/archive_listing.h"
#include "backup/version_search.h"

namespace rezerv {
namespace {

constexpr int kCopies = 200;
constexpr int kFiles = 10000;

std::string FilePath(int i) {
  return "home/office/Документы/Отдел " + std::to_string(i / 1000) + "/проект " +
         std::to_string(i / 50) + "/Отчёт за год " + std::to_string(i) +
         (i % 3 == 0   ? ".docx"
          : i % 3 == 1 ? ".xlsx"
                       : ".pdf");
}

// Copies of one tree over 200 days: a file changes on one day in twenty.
std::vector<CopyListing> Copies() {
  std::vector<CopyListing> copies;
  for (int day = 0; day < kCopies; ++day) {
    auto listing = std::make_shared<ArchiveListing>();
    listing->entries.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
      const int version = (day + i) / 20;
      ArchiveEntry entry;
      entry.path = FilePath(i);
      entry.size = 1000 + static_cast<uint64_t>(i) + static_cast<uint64_t>(version);
      entry.modified = "2024-01-01 10:00:" + std::to_string(10 + version % 50);
      entry.modified_ns = static_cast<uint32_t>(version);
      listing->entries.push_back(std::move(entry));
    }
    const std::string stamp = "2024" + std::to_string(1000 + day).substr(1);
    copies.push_back(
        {{stamp, CopyFolder::kDaily, CopyRoot::kMain, "/b/", "/b/Daily/T/" + stamp + "_T.rar", 1},
         std::move(listing)});
  }
  return copies;
}

void SearchAcrossCopies(benchmark::State& state, const char* pattern) {
  const std::vector<CopyListing> copies = Copies();
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<FileVersionFound> versions = SearchVersions(copies, pattern);
    found = versions.size();
    benchmark::DoNotOptimize(versions.data());
  }
  state.counters["versions"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(SearchAcrossCopies, PartOfAName, "год 12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchAcrossCopies, Mask, "*.docx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchAcrossCopies, NothingFound, "смета")->Unit(benchmark::kMillisecond);

// A technical listing as the archiver prints it, 100,000 files.
void ReadTechnicalListing(benchmark::State& state) {
  std::string output = "\nArchive: /b/a.rar\nDetails: RAR 5\n\n";
  for (int i = 0; i < 100000; ++i) {
    output += "        Name: " + FilePath(i) +
              "\n        Type: File\n        Size: 12345\n Packed size: 2345\n       Ratio: "
              "19%\n       mtime: 2024-03-04 10:05:06,123456789\n  Attributes: -rw-r--r--\n"
              "       CRC32: 46EA081F\n     Host OS: Unix\n Compression: RAR 5.0(v50) -m3 "
              "-md=128k\n  Unix owner: office:office\n\n";
  }
  size_t entries = 0;
  for (auto _ : state) {
    const ArchiveListing listing = ParseTechnicalListing(output);
    entries = listing.entries.size();
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.counters["MB"] = static_cast<double>(output.size()) / 1e6;
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(ReadTechnicalListing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rezerv
