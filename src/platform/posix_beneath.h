#pragma once
// The POSIX calls below a folder that follow no link (System's *Beneath members), for
// PosixSystem: each opens the folder checked against its identity and walks the names below it
// with openat(O_NOFOLLOW | O_DIRECTORY), so that a symbolic link planted anywhere below is
// never walked through.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace rezerv::platform::posix {

std::optional<EntryStatus> StatusBeneath(const PathBeneath& place);
std::vector<DirEntry> ListBeneath(const PathBeneath& place);
FolderMade CreateFolderBeneath(const PathBeneath& place, unsigned mode);
Status MoveBeneath(const PathBeneath& from, const PathBeneath& to, bool replace);
Status SetOwnerBeneath(const PathBeneath& place, uint32_t user, uint32_t group);
Status SetModeBeneath(const PathBeneath& place, unsigned mode);
Status RemoveTreeBeneath(const PathBeneath& place);
Status SetCurrentDirectoryBeneath(const PathBeneath& place);
std::optional<uint32_t> UserIdOf(const std::string& name);
std::optional<uint32_t> GroupIdOf(const std::string& name);
bool MayGiveOwners();

}  // namespace rezerv::platform::posix
