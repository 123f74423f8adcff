#pragma once
// How the restore window shows a stored entry's size and modification time.

#include <QString>
#include <cstdint>
#include <string>

namespace rezerv {

// A modification time "yyyy-mm-dd hh:mm:ss" as "dd.mm.yyyy hh:mm:ss"; any other text as it is.
QString ShownModified(const std::string& modified);
// A size in bytes, grouped by thousands with blanks ("12 345 678").
QString ShownBytes(uint64_t bytes);

}  // namespace rezerv
