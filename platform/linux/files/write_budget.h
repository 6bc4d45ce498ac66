// The device's write budget, a setting for tests (inside the Linux back end only): the
// device folder's file "write-budget" holds one line, a byte count and a device folder
// ("614400 \Storage Card"). The files below that folder may then hold that many bytes in
// all, as on a small card: a write past it fails with ERROR_DISK_FULL and the free space
// of the folder is what the budget leaves. Without the file, nothing is limited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::detail {

struct BudgetRoom {
    std::uint64_t budget = 0;  // the bytes the folder may hold
    std::uint64_t left = 0;    // the bytes still free
};

// The room left for the host path (a file or folder, existing or about to be made) when the
// budget covers it; nullopt when there is no budget or the path lies outside its folder.
std::optional<BudgetRoom> budget_room_for(const std::string& host_path);

// The room left for the open file when the budget covers it.
std::optional<BudgetRoom> budget_room_for_descriptor(int descriptor);

// How many of count bytes written at position into the open file fit in the budget
// (count itself when the file is not covered).
std::uint64_t budget_allows(int descriptor, std::uint64_t position, std::uint64_t count);

// Whether moving the entry at from to the path to (replacing what is there) would take more
// than the budget leaves; a move inside the budget's folder takes no room.
bool budget_refuses_move(const std::string& from, const std::string& to);

// The bytes of all regular files in a host file or folder tree.
std::uint64_t bytes_in_tree(const std::string& host_path);

}  // namespace platform::detail
