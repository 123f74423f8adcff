// rezerv_scan_tree <folder>: the task editor's folder scan on a real tree, without the window,
// for timing against `find <folder> -type f` (scripts/bench). The scan is the editor's own
// (ScanFolder into an extension table, a clock read before each sub-folder as the editor's
// label throttle does); it prints the number of file types found.

#include <chrono>
#include <cstdio>

#include "core/extension_table.h"
#include "core/folder_scan.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rezerv_scan_tree <folder>\n");
    return 2;
  }
  auto system = rezerv::platform::CreateSystem();
  rezerv::ExtensionTable table;
  auto shown = std::chrono::steady_clock::now();
  long labels = 0;
  rezerv::ScanFolder(*system, argv[1], table, [&](const std::string&) {
    const auto now = std::chrono::steady_clock::now();
    if (now - shown >= std::chrono::milliseconds(50)) {
      shown = now;
      ++labels;
    }
  });
  std::printf("%zu types, %ld label changes\n", table.List().size(), labels);
  return 0;
}
