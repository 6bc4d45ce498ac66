#pragma once

#include <memory>
#include <string>

#include "app/playlist/list.h"
#include "foundation/file_refusal.h"

namespace playlist {

// The playlist in the file, read by the first format that takes it, in the order M3U, ASX,
// MultiTracker, OfflineRadio; null when none does.
std::unique_ptr<List> open(const std::u16string& path);
// The same, telling why no list came of the file: unreadable (missing too); too_large (more
// than List::max_file_bytes or List::max_entries; an M3U list refused so is not read again as
// XML); not_understood (no format takes it).
std::unique_ptr<List> open(const std::u16string& path, liba::FileRefusal& refusal);

}  // namespace playlist
