// The restore window's tree of a copy of 100,000 files in 1,000 folders: from the archiver's
// technical listing (as "rar lt" prints it) to the window's first picture of it. The target is
// well under a second for the whole way, the archiver's own run aside.
//   ContentTreeBuild: the tree of folders from the listing, sorted.
//   ContentTreeShown: parse, tree, the model handed to the view, and the view drawn with the
//                     copy's top folders unfolded (offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <memory>
#include <string>

#include "backup/archive_listing.h"
#include "backup/content_tree.h"
#include "ui/content_model.h"

namespace rezerv {
namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

// A technical listing of kFolders folders of kFilesPerFolder files each, below a source folder.
const std::string& SampleListing() {
  static const std::string listing = [] {
    std::string text = "\nArchive: /srv/backup/Daily/Docs/20240304_Docs.rar\nDetails: RAR 5\n\n";
    const auto block = [&](const std::string& name, bool folder) {
      text += "        Name: " + name + "\n";
      text += folder ? "        Type: Directory\n" : "        Type: File\n        Size: 1234\n";
      text += "       mtime: 2024-03-01 16:05:00,123456789\n";
      text += folder ? "  Attributes: drwxr-xr-x\n" : "  Attributes: -rw-r--r--\n";
      text += "     Host OS: Unix\n\n";
    };
    for (int folder = 0; folder < kFolders; ++folder) {
      const std::string path = "srv/Документы/Отдел " + std::to_string(folder);
      for (int file = 0; file < kFilesPerFolder; ++file) {
        block(path + "/Отчёт за месяц " + std::to_string(file) + ".docx", false);
      }
      block(path, true);
    }
    return text;
  }();
  return listing;
}

void ContentTreeBuild(benchmark::State& state) {
  const auto listing =
      std::make_shared<const ArchiveListing>(ParseTechnicalListing(SampleListing()));
  for (auto _ : state) {
    ContentTree tree(listing);
    benchmark::DoNotOptimize(tree.size());
  }
  state.counters["entries"] = static_cast<double>(listing->entries.size());
}
BENCHMARK(ContentTreeBuild)->Unit(benchmark::kMillisecond);

void ContentTreeShown(benchmark::State& state) {
  QTreeView view;
  ContentModel model(&view);
  view.setModel(&model);
  view.setUniformRowHeights(true);
  view.resize(760, 400);
  view.show();
  for (auto _ : state) {
    auto listing = std::make_shared<const ArchiveListing>(ParseTechnicalListing(SampleListing()));
    model.SetTree(std::make_unique<ContentTree>(std::move(listing)));
    view.expand(model.index(0, 0));
    view.expand(model.index(0, 0, model.index(0, 0)));
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(ContentTreeShown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rezerv

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
