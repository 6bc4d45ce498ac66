/*
 * Enforces the write budget from a one-line setting file that is reread on every query.
 * read_budget parses a byte count and a device folder, maps the folder to a host path and resolves
 * its links with realpath. room_for_resolved checks that a resolved path lies inside that folder
 * and sums the regular-file bytes below it to give the room left. budget_allows clips a write to
 * the file's size plus that room, and budget_refuses_move compares a move's net growth with the
 * room. Without a readable setting, every query returns nullopt, count or false.
 */
#include "platform/linux/files/write_budget.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>

#include "platform/device.h"
#include "platform/unicode.h"

namespace platform::detail {

namespace {

struct Budget {
    std::string host_folder;  // resolved, without links
    std::uint64_t bytes = 0;
};

std::string_view trimmed(std::string_view text) {
    auto const is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::string> resolved(const std::string& host_path) {
    char buffer[PATH_MAX];
    // realpath fails for a path that does not exist yet.
    if (!realpath(host_path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// The setting, read at every call so that a test may change it while the device runs.
std::optional<Budget> read_budget() {
    std::ifstream file(device_folder() + "/write-budget");
    std::string line;
    // A missing file or an unreadable first line means no budget.
    if (!file || !std::getline(file, line)) return std::nullopt;
    std::string_view text = trimmed(line);
    Budget budget;
    // Parses the leading decimal digits. No digits, or a value too large for 64 bits, means no
    // budget.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), budget.bytes);
    if (error != std::errc()) return std::nullopt;
    std::string_view const folder = trimmed(text.substr(static_cast<std::size_t>(end - text.data())));
    // The text after the number, trimmed, is the device folder and must not be empty.
    if (folder.empty()) return std::nullopt;
    auto const host = host_path(utf8_to_utf16(folder));
    if (!host) return std::nullopt;
    auto real = resolved(*host);
    if (!real) return std::nullopt;
    budget.host_folder = std::move(*real);
    return budget;
}

bool is_inside(const std::string& real_path, const std::string& folder) {
    // The '/' check keeps "/a/bc" from counting as inside "/a/b".
    return real_path == folder || (real_path.size() > folder.size() && real_path.compare(0, folder.size(), folder) == 0 &&
                                   real_path[folder.size()] == '/');
}

// A path that may not exist yet is resolved through its nearest existing folder.
std::optional<std::string> resolved_allowing_new(const std::string& host_path) {
    // Example: for "/d/new/f" with only "/d" existing, the result is resolved("/d") + "/new" +
    // "/f".
    if (auto real = resolved(host_path)) return real;
    auto const slash = host_path.rfind('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    auto parent = resolved_allowing_new(host_path.substr(0, slash));
    if (!parent) return std::nullopt;
    return *parent + host_path.substr(slash);
}

std::optional<BudgetRoom> room_for_resolved(const std::optional<Budget>& budget, const std::optional<std::string>& real) {
    if (!budget || !real || !is_inside(*real, budget->host_folder)) return std::nullopt;
    // Walks the whole folder tree on every call.
    std::uint64_t const used = bytes_in_tree(budget->host_folder);
    // Usage above the budget gives 0 left rather than wrapping below zero.
    return BudgetRoom{budget->bytes, used < budget->bytes ? budget->bytes - used : 0};
}

}  // namespace

std::uint64_t bytes_in_tree(const std::string& host_path) {
    struct stat status;
    if (lstat(host_path.c_str(), &status) != 0) return 0;
    // Only regular files count; links, devices and the folders themselves add 0.
    if (S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode)) return 0;
    DIR* const dir = opendir(host_path.c_str());
    if (!dir) return 0;
    std::uint64_t total = 0;
    while (dirent const* entry = readdir(dir)) {
        std::string_view const name = entry->d_name;
        // Unreadable entries and subtrees add 0.
        if (name != "." && name != "..") total += bytes_in_tree(host_path + "/" + std::string(name));
    }
    closedir(dir);
    return total;
}

std::optional<BudgetRoom> budget_room_for(const std::string& host_path) {
    auto const budget = read_budget();
    if (!budget) return std::nullopt;
    return room_for_resolved(budget, resolved_allowing_new(host_path));
}

std::optional<BudgetRoom> budget_room_for_descriptor(int descriptor) {
    auto const budget = read_budget();
    if (!budget) return std::nullopt;
    // The /proc link of the descriptor resolves to the open file's path.
    return room_for_resolved(budget, resolved("/proc/self/fd/" + std::to_string(descriptor)));
}

std::uint64_t budget_allows(int descriptor, std::uint64_t position, std::uint64_t count) {
    auto const room = budget_room_for_descriptor(descriptor);
    if (!room) return count;
    struct stat status;
    if (fstat(descriptor, &status) != 0) return count;
    auto const size = static_cast<std::uint64_t>(status.st_size);
    // Bytes written inside the file take no room; the file may grow by what is left.
    std::uint64_t const end_allowed = size + room->left;
    // Example: size 1000 and 500 left give end_allowed 1500. Writing 800 bytes at position 900
    // would reach 1700, so only 600 are allowed; at position 1600 none are.
    if (position + count <= end_allowed) return count;
    return position < end_allowed ? end_allowed - position : 0;
}

bool budget_refuses_move(const std::string& from, const std::string& to) {
    auto const budget = read_budget();
    if (!budget) return false;
    auto const room = room_for_resolved(budget, resolved_allowing_new(to));
    // A destination outside the folder needs no room. A source already inside means the bytes are
    // counted already.
    if (!room || room_for_resolved(budget, resolved(from))) return false;
    std::uint64_t const replaced = bytes_in_tree(to);
    std::uint64_t const moved = bytes_in_tree(from);
    // Example: moving 300 bytes over 100 with 150 left grows usage by 200 > 150, so the move is
    // refused.
    return moved > replaced && moved - replaced > room->left;
}

}  // namespace platform::detail
