#pragma once
// One version of one file brought back on its own: into a chosen folder under its own name, or
// beside the original under a name that carries the copy's date ("отчёт (копия от
// 04.03.2024).docx"). The staged restore brings the file back under its stored path; so the
// window restores it into a private holding folder that it makes in the target folder (on the
// target's file system), renames the file from there to its place, never over a file that is
// there, and removes the holding folder with what is left in it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace rezerv {

// name with " (копия от DD.MM.YYYY)" before its extension (the part from its last '.', when
// that is neither the first character nor the last): "отчёт.docx" -> "отчёт (копия от
// 04.03.2024).docx", "Makefile" -> "Makefile (копия от 04.03.2024)", ".profile" -> ".profile
// (копия от 04.03.2024)". date_stamp is "yyyymmdd".
std::string CopyDatedName(std::string_view name, std::string_view date_stamp);

// The last level of a stored path ("home/office/отчёт.docx" -> "отчёт.docx").
std::string StoredName(std::string_view stored_path);

// The folder a stored path was packed from, with its trailing separator: the archive keeps
// absolute paths without their root ("home/office/отчёт.docx" -> "/home/office/").
std::string OriginalFolder(std::string_view stored_path);

struct VersionPlacement {
  std::string holding;  // the private holding folder, with its trailing separator
  std::string target;   // the file's place: the target folder and its name
};

// Makes the holding folder ".rezerv-version-<n>" (0700) in folder (with its trailing
// separator) for a file to be placed as folder + name; std::nullopt with the reason in error
// when the folder does not exist or no holding folder can be made. Refuses a target that is
// there already (a file, a folder or a link), so nothing is extracted in vain.
std::optional<VersionPlacement> PrepareVersionPlacement(platform::System& system,
                                                        const std::string& folder,
                                                        const std::string& name,
                                                        std::string* error);

// Renames holding + stored_path to the target, never over anything that is there; then
// removes the holding folder and the folders of stored_path in it. A failure to remove them is
// told in the status only when the file was placed.
platform::Status PlaceVersion(platform::System& system, const VersionPlacement& placement,
                              const std::string& stored_path);

// Removes the holding folder and whatever of stored_path is in it, the file included; for a
// restore that did not succeed.
void RemoveHolding(platform::System& system, const VersionPlacement& placement,
                   const std::string& stored_path);

}  // namespace rezerv
