/*
 * Keeps a case-folded index of each host folder's entry names, so a lookup that ignores case need
 * not reread the folder every time. names_of checks the folder with statx and reuses the kept
 * index only when device, inode, change time and modification time all match. Otherwise it reads
 * the folder afresh. It keeps the fresh index only when the folder's last change is more than 50
 * ms older than the call; otherwise it drops any index kept for that path. At most 32 folders are
 * kept under one mutex, and the least recently used is evicted by a use counter. The file layer's
 * forget calls drop folders it has changed, and folder_reads counts actual reads.
 */
#include "platform/linux/files/folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/testing.h"
#include "platform/unicode.h"

namespace platform::detail {
namespace {

// A file system stamps a change with a clock that may advance only every few milliseconds,
// so two changes close together can carry the same time. An index is kept only when the
// folder's last change is older than this.
constexpr std::int64_t settled_nanoseconds = 50'000'000;
// Folders whose index is kept at once; the one used longest ago goes first.
constexpr std::size_t kept_folders = 32;

std::int64_t nanoseconds_of(const struct statx_timestamp& time) {
    // Example: tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t now_nanoseconds() {
    timespec now{};
    // This is wall-clock time, the same scale as the statx times it is compared with in names_of.
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What changes when an entry of the folder is added, removed or renamed, or when another
// folder takes its place.
struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0;
    std::int64_t modified = 0;

    bool operator==(const FolderStamp&) const = default;
};

std::optional<FolderStamp> stamp_of(const std::string& folder) {
    struct statx status;
    // Flags 0 means a link at the path is followed. On failure errno is left set for callers that
    // report "null with errno".
    if (statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_CTIME | STATX_MTIME, &status) != 0) return std::nullopt;
    // Major number in the high 32 bits and minor in the low 32: major 8 and minor 1 give
    // 0x800000001.
    return FolderStamp{(static_cast<std::uint64_t>(status.stx_dev_major) << 32) | status.stx_dev_minor,
                       status.stx_ino, nanoseconds_of(status.stx_ctime), nanoseconds_of(status.stx_mtime)};
}

std::u16string folded(std::u16string_view name) {
    std::u16string key(name);
    // Lowers each UTF-16 code unit on its own, so keys compare unit by unit.
    for (char16_t& c : key) c = to_lower(c);
    return key;
}

struct FolderIndex {
    FolderStamp stamp;
    std::shared_ptr<const IndexedNames> names;
    // Value of uses_ at the last hit or store; the smallest one marks the entry used longest ago.
    std::uint64_t last_use = 0;
};

// Counts every read_folder call, including opens that fail. Relaxed ordering suffices because it
// is only a tally.
std::atomic<std::uint64_t> folder_reads{0};

std::shared_ptr<const IndexedNames> read_folder(const std::string& folder) {
    folder_reads.fetch_add(1, std::memory_order_relaxed);
    DIR* const dir = opendir(folder.c_str());
    // Null with errno as opendir left it.
    if (!dir) return nullptr;
    auto names = std::make_shared<IndexedNames>();
    while (dirent const* entry = readdir(dir)) {
        std::string_view const host_name = entry->d_name;
        if (host_name == "." || host_name == "..") continue;
        // A multimap, so host names that fold to one key ("A.txt" and "a.txt") are all kept.
        names->by_key.emplace(folded(utf8_to_utf16(host_name)), host_name);
    }
    // Saves whatever errno the read loop left so that closedir cannot overwrite it.
    int const error = errno;
    closedir(dir);
    errno = error;
    return names;
}

std::vector<std::string> names_with_key(const IndexedNames& names, const std::u16string& key) {
    auto const [first, last] = names.by_key.equal_range(key);
    std::vector<std::string> found;
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    // Sorting bytewise makes the order independent of readdir order, e.g. "A.txt" before "a.txt".
    std::sort(found.begin(), found.end());
    return found;
}

class FolderIndexes {
public:
    // The folder's names, from its index while the folder has not changed; null with errno
    // when it cannot be read.
    std::shared_ptr<const IndexedNames> names_of(const std::string& folder);
    void forget(const std::string& folder) {
        std::lock_guard guard(lock_);
        folders_.erase(folder);
    }

private:
    void keep(const std::string& folder, FolderIndex index);

    std::mutex lock_;
    std::unordered_map<std::string, FolderIndex> folders_;
    std::uint64_t uses_ = 0;
};

std::shared_ptr<const IndexedNames> FolderIndexes::names_of(const std::string& folder) {
    // Taken before the stat, so the 50 ms margin is measured from a moment no later than the read.
    std::int64_t const asked = now_nanoseconds();
    auto const stamp = stamp_of(folder);
    if (!stamp) return nullptr;
    {
        std::lock_guard guard(lock_);
        auto const kept = folders_.find(folder);
        // A folder replaced by another at the same path differs in inode or device, so it misses
        // here.
        if (kept != folders_.end() && kept->second.stamp == *stamp) {
            kept->second.last_use = ++uses_;
            return kept->second.names;
        }
    }
    // Read outside the lock so a slow folder does not block lookups of others. Two threads may
    // read the same folder at once; the later keep wins.
    auto names = read_folder(folder);
    if (!names) return nullptr;
    // Example: the call starts at 1000 ms. A change at 960 ms gives 960 < 950, false, so nothing
    // is kept; a change at 940 ms is kept.
    bool const settled = std::max(stamp->changed, stamp->modified) < asked - settled_nanoseconds;
    if (settled) {
        keep(folder, {*stamp, names, 0});
    } else {
        // Drops an older index of the path, so the unsettled folder holds no slot.
        forget(folder);
    }
    return names;
}

void FolderIndexes::keep(const std::string& folder, FolderIndex index) {
    std::lock_guard guard(lock_);
    // Evicts only when the map is full and the folder is new; replacing an existing entry does not
    // grow the map.
    if (folders_.size() >= kept_folders && !folders_.count(folder)) {
        // Linear scan over at most 32 entries.
        auto const oldest = std::min_element(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
            return a.second.last_use < b.second.last_use;
        });
        folders_.erase(oldest);
    }
    index.last_use = ++uses_;
    folders_[folder] = std::move(index);
}

FolderIndexes& indexes() {
    // The function-local static is initialized once, on the first call, even when several threads
    // call at once.
    static FolderIndexes* const all = new FolderIndexes();  // never destroyed: used until the process ends
    return *all;
}

}  // namespace

std::optional<std::vector<std::string>> host_names_ignoring_case(const std::string& folder, std::u16string_view name) {
    auto const names = indexes().names_of(folder);
    if (!names) return std::nullopt;
    // Folds the asked name the same way the keys were folded.
    return names_with_key(*names, folded(name));
}

std::shared_ptr<const IndexedNames> folder_names(const std::string& folder) { return indexes().names_of(folder); }

bool contains_ignoring_case(const IndexedNames& names, std::u16string_view name) {
    return names.by_key.count(folded(name)) != 0;
}

void forget_folder_index(const std::string& folder) { indexes().forget(folder); }

void forget_folder_index_of(const std::string& host_path) {
    // "/a/b/c.txt" gives "/a/b". A path with no slash forgets itself (rfind gives npos), and "/x"
    // gives the empty string.
    forget_folder_index(host_path.substr(0, host_path.rfind('/')));
}

}  // namespace platform::detail

// Tests compare this before and after an operation to see whether a folder was reread.
std::uint64_t platform::folder_index_reads() { return platform::detail::folder_reads.load(std::memory_order_relaxed); }
