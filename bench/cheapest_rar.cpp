// The cheapest archiver, for timing a run's own cost per task: as `rar a <archive> ...` it writes
// one byte to the archive and ends with 0; as any other command (the test `t`) it ends with 0.
// Installed as the program folder's rar by scripts/bench.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "a") == 0) {
    const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, "x", 1) != 1) return 2;
    ::close(fd);
  }
  return 0;
}
