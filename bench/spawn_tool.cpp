// rezerv_spawn_loop <count> <program> [args...]: starts the program count times one after the
// other and waits for each, the way a run starts its archiver (System::RunProcess): the cost of
// the bare process spawns of a run, to subtract from the run's time (scripts/bench).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rezerv_spawn_loop <count> <program> [args...]\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const std::vector<std::string> args(argv + 3, argv + argc);
  auto system = rezerv::platform::CreateSystem();
  for (int i = 0; i < count; ++i) {
    if (!system->RunProcess(argv[2], args, {}).end) return 1;
  }
  return 0;
}
