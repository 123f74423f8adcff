/*
 * Turns a root folder setting into a path and asks the system for its drive and free bytes.
 */
#include "core/free_space.h"

#include "platform/paths.h"

namespace rezerv {

DiskSpace MeasureDisk(ProgramState& state, const std::string& root_setting) {
  const std::string path = root_setting == platform::WithSeparator(".")
                               ? state.context.ProgramDir
                               : platform::UnderFolder(state.context.ProgramDir, root_setting);
  // Without a drive, the path itself and no byte count are returned.
  DiskSpace disk{path, std::nullopt};
  if (std::optional<std::string> drive = state.system.DriveOf(path)) {
    disk.drive = *drive;
    disk.free_bytes = state.system.FreeSpace(*drive);
  }
  return disk;
}

}  // namespace rezerv
