// Preloaded into a program (LD_PRELOAD), makes every file system behave as FAT, exFAT and many
// network shares do: hard links are refused (EPERM) and so is the no-replace flag of renameat2
// (EINVAL). Plain rename keeps working.

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

extern "C" {

int link(const char*, const char*) {
  errno = EPERM;
  return -1;
}

int linkat(int, const char*, int, const char*, int) {
  errno = EPERM;
  return -1;
}

int renameat2(int old_folder, const char* old_path, int new_folder, const char* new_path,
              unsigned int flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return renameat(old_folder, old_path, new_folder, new_path);
}

}  // extern "C"
