// rezerv_config_load write <folder> <tasks> <records>: writes <folder>/Backup.cfg with the
// benchmarks' sample configuration (its password key in <folder>/xdg).
// rezerv_config_load read <folder>: reads it once, as a start does (ReadConfiguration), for
// timing the load alone as whole processes with hyperfine (scripts/bench).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_file.h"
#include "config_sample.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (!((mode == "write" && argc == 5) || (mode == "read" && argc == 3))) {
    std::fprintf(stderr,
                 "usage: rezerv_config_load write <folder> <tasks> <records>\n"
                 "       rezerv_config_load read <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[2]) + "/";
  setenv("XDG_CONFIG_HOME", (folder + "xdg").c_str(), 1);
  auto system = rezerv::platform::CreateSystem();
  rezerv::ProgramState state(*system);
  state.context.ProgramDir = folder;
  if (mode == "write") {
    rezerv::FillConfigSample(state, std::atoi(argv[3]), std::atoi(argv[4]));
    rezerv::SaveConfiguration(state);
    return 0;
  }
  rezerv::ReadConfiguration(state);
  std::printf("%d tasks, %d records\n", state.TaskGrid.RowCount(), state.RenameGrid.RowCount());
  return 0;
}
