/*
 * Checks how a flat list of stored paths becomes a sorted tree and how ticks spread through it.
 * The helpers build the entries and the listing by hand, so no archive is read. Shown renders a
 * whole tree as indented lines to compare at once, and NodeOf turns a stored path into the index
 * that the tick calls take.
 */
#include "backup/content_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using Tick = ContentTree::Tick;

ArchiveEntry File(std::string path, uint64_t size = 1) {
  ArchiveEntry entry;
  entry.path = std::move(path);
  entry.size = size;
  return entry;
}

ArchiveEntry Folder(std::string path) {
  ArchiveEntry entry;
  entry.path = std::move(path);
  entry.kind = ArchiveEntryKind::kFolder;
  return entry;
}

ContentTree TreeOf(std::vector<ArchiveEntry> entries) {
  auto listing = std::make_shared<ArchiveListing>();
  listing->entries = std::move(entries);
  return ContentTree(std::move(listing));
}

// The tree as "path" lines in the order shown, children indented below their folder, a
// folder marked with "/" and one the archive does not hold with "(implied)".
std::vector<std::string> Shown(const ContentTree& tree) {
  std::vector<std::string> lines;
  // A std::function rather than auto, since the lambda calls itself by name for each level.
  std::function<void(int, const std::string&)> walk = [&](int parent, const std::string& indent) {
    for (int index : tree.Children(parent)) {
      const ContentTree::Node& node = tree.node(index);
      lines.push_back(indent + node.path.substr(node.name) + (node.folder ? "/" : "") +
                      (node.entry < 0 ? " (implied)" : ""));
      // The walk also checks the links of each node it meets: row must lead back to it in its
      // parent's list, and parent must be the node the walk came from, -1 at the top level.
      EXPECT_EQ(tree.Children(parent)[static_cast<size_t>(node.row)], index);
      EXPECT_EQ(node.parent, parent);
      walk(index, indent + "  ");
    }
  };
  walk(-1, "");
  return lines;
}

// The node of a stored path.
int NodeOf(const ContentTree& tree, const std::string& path) {
  for (int index = 0; index < tree.size(); ++index) {
    if (tree.node(index).path == path) return index;
  }
  // The failure is recorded but the test runs on with node 0, so the tree must have at least one
  // node.
  ADD_FAILURE() << "no node " << path;
  return 0;
}

TEST(ContentTree, FoldersComeFirstThenNamesLetterCaseAsideAndMissingFoldersAreImplied) {
  // "srv" and "srv/data/a b" have no entry of their own and must be made up, while "srv/data"
  // comes after files below it, so the order of the listing must not matter. By plain byte order
  // "B.txt" would come before "a.txt".
  const ContentTree tree =
      TreeOf({File("srv/data/B.txt"), File("srv/data/юг.txt"), File("srv/data/Отчёт за год.docx"),
              Folder("srv/data/пустой"), File("srv/data/a b/-x.txt"), Folder("srv/data"),
              File("srv/data/a.txt"), File("top.txt")});
  EXPECT_THAT(Shown(tree), ElementsAre("srv/ (implied)", "  data/", "    a b/ (implied)",
                                       "      -x.txt", "    пустой/", "    a.txt", "    B.txt",
                                       "    Отчёт за год.docx", "    юг.txt", "top.txt"));
  EXPECT_EQ(tree.EntryOf(NodeOf(tree, "srv")), nullptr);
  EXPECT_EQ(tree.EntryOf(NodeOf(tree, "srv/data/B.txt"))->path, "srv/data/B.txt");
}

TEST(ContentTree, AnEntryListedTwiceIsShownOnceWithItsLastEntry) {
  // The sizes 1 and 2 tell the two entries of one path apart.
  const ContentTree tree = TreeOf({File("a/x.txt", 1), File("a/x.txt", 2), Folder("a/")});
  EXPECT_THAT(Shown(tree), ElementsAre("a/", "  x.txt"));
  EXPECT_EQ(tree.EntryOf(NodeOf(tree, "a/x.txt"))->size, 2u);
  EXPECT_NE(tree.EntryOf(NodeOf(tree, "a")), nullptr);  // "a/" names the folder a
}

TEST(ContentTree, TicksGoDownToEverythingBelowAndUpAsSomeOrAll) {
  // Four leaves count for d: a.txt, e/b.txt, e/c*.txt and the empty folder f. The folder d/e is
  // implied, so it is missing from every list of paths below.
  ContentTree tree = TreeOf({Folder("d"), File("d/a.txt"), File("d/e/b.txt"), Folder("d/f"),
                             File("d/e/c*.txt"), File("z.txt")});
  const int d = NodeOf(tree, "d");
  const int e = NodeOf(tree, "d/e");
  EXPECT_FALSE(tree.AnyTicked());

  tree.SetTicked(NodeOf(tree, "d/e/b.txt"), true);
  EXPECT_EQ(tree.TickOf(e), Tick::kSome);
  EXPECT_EQ(tree.TickOf(d), Tick::kSome);
  // A partly ticked folder brings only what is ticked below it, not its own entry, and an
  // implied folder never is an entry to restore.
  EXPECT_THAT(tree.TickedPaths(), ElementsAre("d/e/b.txt"));

  tree.SetTicked(NodeOf(tree, "d/e/c*.txt"), true);
  EXPECT_EQ(tree.TickOf(e), Tick::kAll);
  EXPECT_EQ(tree.TickOf(d), Tick::kSome);
  EXPECT_THAT(tree.TickedPaths(), ElementsAre("d/e/b.txt", "d/e/c*.txt"));

  tree.SetTicked(d, true);  // also the empty folder f and a.txt
  EXPECT_EQ(tree.TickOf(NodeOf(tree, "d/f")), Tick::kAll);
  // Tree order puts the folders e and f before a.txt, though a.txt was listed first.
  EXPECT_THAT(tree.TickedPaths(), ElementsAre("d", "d/e/b.txt", "d/e/c*.txt", "d/f", "d/a.txt"));
  EXPECT_EQ(tree.TickedFiles(), 3u);
  EXPECT_EQ(tree.TickOf(NodeOf(tree, "z.txt")), Tick::kNone);

  tree.SetTicked(e, false);
  EXPECT_EQ(tree.TickOf(d), Tick::kSome);
  EXPECT_EQ(tree.TickOf(NodeOf(tree, "d/e/b.txt")), Tick::kNone);
  // With e cleared, d is only partly ticked and its own entry drops out.
  EXPECT_THAT(tree.TickedPaths(), ElementsAre("d/f", "d/a.txt"));

  tree.SetTicked(d, false);
  EXPECT_FALSE(tree.AnyTicked());
  EXPECT_TRUE(tree.TickedPaths().empty());
}

}  // namespace
}  // namespace rezerv
