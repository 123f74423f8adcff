#pragma once
// The scan of a source folder's tree, which lists the file types found in it (the task
// editor's extension table).

#include <functional>
#include <string>

#include "core/extension_table.h"
#include "platform/system.h"

namespace rezerv {

// Called before the scan enters each sub-folder, with the sub-folder's path; the editor lets
// pending window events be handled here (about every 16 ms) and shows the path.
using EnteringFolder = std::function<void(const std::string& path)>;

// Walks the whole tree of root, depth first, each folder's entries in the order the system lists
// them, and adds every listable extension (CanListExtension) of its files to the table under
// root (ExtensionTable::AddFound). Entries whose names begin with "." are skipped, files and
// folders alike. Each folder is read once, its entries' types taken from the listing; a symbolic
// link to a folder is not followed, a folder already visited through another path (a bind
// mount) is not entered again, and a folder that cannot be read adds nothing. The working
// directory is not changed.
void ScanFolder(platform::System& system, const std::string& root, ExtensionTable& table,
                const EnteringFolder& entering);

}  // namespace rezerv
