// Removing what dead processes left in the folder of links, without ever removing a live
// process's link.
//
// A process puts its link under its name by renaming "<pid>.new" over "<pid>" once it
// listens there, and the id of a process that died is soon given to a new one, which may do
// so at any moment. Looking at a name and then removing it could remove the new link put
// there in between: its process would run on unreachable and never announce itself again.
// So nothing is removed where it was looked at. What is under the name is first renamed, in
// one step, to a name of this sweeper's own ("<name>.set-aside-<pid>-<random>", which no
// other process uses); whatever was under the name at that moment is then out of everyone's
// way, and a link put under the name later stays there untouched. What was set aside is
// judged then, at leisure, and removed only when it is dead for certain:
// - it is the file found dead (same inode), so not a link made since;
// - nobody listens at it: a link comes under its name only once its process listens, so a
//   live process's link always answers (the inode alone would not do: once another
//   sweeper removed the dead file, a new link may get its inode number);
// - for a half-made "<pid>.new", no process with that id runs: only the process with that id
//   makes that name, and it may not listen yet.
// Anything else goes back under its name (never over what came there meanwhile, which is
// newer: a process making its link makes it again when its half-made one was taken away,
// window_link_server.cpp). A sweeper that dies between the two steps leaves its set-aside
// name behind; such a name is judged the same way once its sweeper no longer runs.
#include "platform/linux/user/dead_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/linux/user/window_link_socket.h"

namespace platform::detail {
namespace {

constexpr char half_made_suffix[] = ".new";
constexpr char set_aside_marker[] = ".set-aside-";

std::mutex removal_hook_lock;
std::function<void(const std::string&)>& removal_hook() {
    static auto* const hook = new std::function<void(const std::string&)>;  // lives to the process end
    return *hook;
}

void call_removal_hook(const std::string& name) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(removal_hook_lock);
        hook = removal_hook();
    }
    if (hook) hook(name);
}

// The process id that a name of the folder starts with (digits up to the end or up to a
// dot); 0 when it starts otherwise.
pid_t leading_process_id(const std::string& name, std::size_t& end) {
    end = name.find_first_not_of("0123456789");
    if (end == std::string::npos) end = name.size();
    if (end == 0 || end > 9) return 0;
    return static_cast<pid_t>(std::stol(name.substr(0, end)));
}

bool runs_now(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

std::optional<ino_t> inode_of(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
    return status.st_ino;
}

// Whether a process listens at the path now. Whatever cannot be told counts as listened at,
// so that it is kept.
bool listened_at(const std::string& path) {
    sockaddr_un address;
    if (!link_address(path, address)) return true;
    int const probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return true;
    // Not blocking: a listener whose queue of links is full (a stopped process) says EAGAIN.
    int const connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int const error = errno;
    ::close(probe);
    return connected == 0 || (error != ECONNREFUSED && error != ENOENT);
}

std::string unique_set_aside_name(const std::string& name) {
    static std::atomic<std::uint64_t> count{0};
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    random ^= ++count;
    char tail[40];
    std::snprintf(tail, sizeof tail, "%d-%016llx", static_cast<int>(::getpid()), static_cast<unsigned long long>(random));
    return name + set_aside_marker + tail;
}

// Puts what was set aside back under its name unless something has come there meanwhile.
bool put_back(const std::string& aside, const std::string& place) {
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, place.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second name, which is never made over another.
    if (::link(aside.c_str(), place.c_str()) != 0) return false;
    ::unlink(aside.c_str());
    return true;
}

// Removes what was set aside when it is dead, else puts it back (or, when its name was taken
// meanwhile, removes it all the same: the newer file keeps the name).
void settle(const std::string& aside, const std::string& place, bool dead) {
    if (dead && ::unlink(aside.c_str()) == 0) return;
    if (!put_back(aside, place)) ::unlink(aside.c_str());
}

// Whether what was set aside from the name is dead: see the top of this file. The inode is
// that of the file found, when there was one.
bool dead_when_set_aside(const std::string& aside, const std::string& name, std::optional<ino_t> found) {
    auto const inode = inode_of(aside);
    if (!inode || (found && *inode != *found) || listened_at(aside)) return false;
    std::size_t end = 0;
    pid_t const pid = leading_process_id(name, end);
    bool const half_made = name.compare(end, std::string::npos, half_made_suffix) == 0;
    return !half_made || !runs_now(pid);
}

// Sets aside whatever is under the name now and judges it.
void set_aside_and_judge(const std::string& folder, const FoundLink& found) {
    std::string const place = folder + "/" + found.name;
    std::string const aside = folder + "/" + unique_set_aside_name(found.name);
    if (::rename(place.c_str(), aside.c_str()) != 0) return;  // gone already
    settle(aside, place, dead_when_set_aside(aside, found.name, found.inode));
}

// A name a sweeper set aside, once that sweeper no longer runs: taken under a name of this
// sweeper's own first, so that two sweepers never judge it at once.
void take_over_set_aside(const std::string& folder, const std::string& name) {
    std::size_t const marker = name.rfind(set_aside_marker);
    std::size_t end = 0;
    pid_t const sweeper = leading_process_id(name.substr(marker + sizeof set_aside_marker - 1), end);
    if (sweeper <= 0 || runs_now(sweeper)) return;
    std::string const original = name.substr(0, marker);
    std::string const aside = folder + "/" + unique_set_aside_name(original);
    if (::rename((folder + "/" + name).c_str(), aside.c_str()) != 0) return;
    settle(aside, folder + "/" + original, dead_when_set_aside(aside, original, std::nullopt));
}

// "<pid>", "<pid>.new" or "<pid>[.new].set-aside-<sweeper>-<random>".
enum class EntryKind { other, link, half_made, set_aside };

EntryKind kind_of(const std::string& name, pid_t& pid) {
    std::size_t end = 0;
    pid = leading_process_id(name, end);
    if (pid <= 0) return EntryKind::other;
    std::string const rest = name.substr(end);
    if (rest.empty()) return EntryKind::link;
    if (rest == half_made_suffix) return EntryKind::half_made;
    std::size_t const marker = rest.find(set_aside_marker);
    if (marker == 0 || (marker == sizeof half_made_suffix - 1 && rest.compare(0, marker, half_made_suffix) == 0))
        return EntryKind::set_aside;
    return EntryKind::other;
}

}  // namespace

FolderOfLinks read_folder_of_links(const std::string& folder) {
    FolderOfLinks found;
    DIR* const listing = ::opendir(folder.c_str());
    if (!listing) return found;
    while (dirent const* entry = ::readdir(listing)) {
        if (entry->d_type == DT_DIR) continue;
        std::string const name = entry->d_name;
        pid_t pid = 0;
        EntryKind const kind = kind_of(name, pid);
        if (kind == EntryKind::other || (kind == EntryKind::link && pid == ::getpid())) continue;
        if (kind == EntryKind::set_aside) {
            found.set_aside.push_back(name);
            continue;
        }
        // A half-made link of a process that runs is being made (or its id was given again).
        if (kind == EntryKind::half_made && runs_now(pid)) continue;
        auto const inode = inode_of(folder + "/" + name);
        if (!inode) continue;
        (kind == EntryKind::link ? found.links : found.half_made).push_back(FoundLink{name, pid, *inode});
    }
    ::closedir(listing);
    return found;
}

void remove_dead_link(const std::string& folder, const FoundLink& dead) {
    call_removal_hook(dead.name);
    set_aside_and_judge(folder, dead);
}

void sweep_leftovers(const std::string& folder, const FolderOfLinks& found) {
    for (auto const& half_made : found.half_made) set_aside_and_judge(folder, half_made);
    for (auto const& name : found.set_aside) take_over_set_aside(folder, name);
}

void set_dead_link_removal_hook(std::function<void(const std::string& name)> hook) {
    std::lock_guard lock(removal_hook_lock);
    removal_hook() = std::move(hook);
}

}  // namespace platform::detail
