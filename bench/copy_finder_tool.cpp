// rezerv_find_copies <root> <task>: finds the copies of a task below the backup root <root> (the
// default copy folders, the same root as the reserve) once, as the restore window does
// (FindCopies), and prints their number; for counting its file look-ups with strace and timing it
// against find with hyperfine (docs/performance.md).

#include <cstdio>
#include <string>

#include "backup/copy_finder.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rezerv_find_copies <root> <task>\n");
    return 2;
  }
  auto system = rezerv::platform::CreateSystem();
  rezerv::ProgramSettings settings;
  settings.BackupPath = std::string(argv[1]) + "/";
  settings.ReservedPath = settings.BackupPath;  // searched once
  const auto copies = rezerv::FindCopies(*system, settings, "/", argv[2]);
  std::printf("%zu copies\n", copies.size());
  return 0;
}
