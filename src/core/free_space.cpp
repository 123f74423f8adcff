#include "core/free_space.h"

#include "platform/paths.h"

namespace rezerv {

DiskSpace MeasureDisk(ProgramState& state, const std::string& root_setting) {
  std::string path = root_setting;
  if (root_setting == platform::WithSeparator(".")) {
    path = state.context.ProgramDir;
  } else if (!platform::IsAbsolutePath(root_setting)) {
    path = state.context.ProgramDir + root_setting;
  }
  DiskSpace disk{path, std::nullopt};
  if (std::optional<std::string> drive = state.system.DriveOf(path)) {
    disk.drive = *drive;
    disk.free_bytes = state.system.FreeSpace(*drive);
  }
  return disk;
}

}  // namespace rezerv
