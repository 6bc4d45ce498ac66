#include "platform/linux/kernel/owned_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "platform/linux/kernel/folder_writers.h"
#include "platform/linux/kernel/group_members.h"

namespace platform::detail {
namespace {

// Links followed on the way to one folder before the path is taken for a loop.
constexpr int max_links_followed = 40;
// How often, and how far apart, a folder whose default list hands another user write is
// looked at again before it is refused (it may be one that another process has just made).
constexpr int new_folder_looks = 5;
constexpr auto new_folder_look_pause = std::chrono::milliseconds(20);

std::string user_text(uid_t uid) { return "user " + std::to_string(uid); }

bool owner_may_be_trusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// Who besides this user (and the superuser) may write a folder, in words for a message, and
// what keeps them out.
struct OtherWriters {
    std::string who;
    std::string how;          // " through its access list", or nothing for the mode bits
    std::string keeping_out;  // what the folder must be made: "not group-writable"; "" when unknown
};

// Who besides this user (and the superuser) may be among the writers; nullopt when no one.
// The members of a group may when it has any member but this user: a group-writable folder
// in a private group of the user alone is the user's own. An access list's entries are all
// limited by the group's mode bits (its mask), so taking those away shuts them out.
std::optional<OtherWriters> others_among(const std::optional<FolderWriters>& writers) {
    if (!writers) return OtherWriters{"the users its access list names", " (the list cannot be read)", ""};
    if (writers->every_user) return OtherWriters{"every user", "", "not writable by every user"};
    std::string const how = writers->by_access_list ? " through its access list" : "";
    for (uid_t const user : writers->users)
        if (!owner_may_be_trusted(user)) return OtherWriters{user_text(user), how, "not group-writable"};
    for (gid_t const group : writers->groups)
        if (!group_is_users_alone(group, ::geteuid()))
            return OtherWriters{"the members of group " + group_in_words(group), how, "not group-writable"};
    return std::nullopt;
}

// Who besides this user (and the superuser) may write the folder held open.
std::optional<OtherWriters> other_writers(int folder, const struct stat& status) {
    return others_among(folder_writers(folder, status));
}

// Who besides this user (and the superuser) may write what is made in the folder held open,
// by the entries its default access list hands down.
std::optional<OtherWriters> other_writers_of_new_entries(int folder, const struct stat& status) {
    return others_among(default_writers(folder, status));
}

// What the user may do to keep the other writers out; on the way to the device folder, making
// the folder sticky will do too.
std::string remedy_for(const OtherWriters& writers, bool on_the_way) {
    std::string const subject = on_the_way ? "make that folder " : "make it ";
    if (writers.keeping_out.empty()) return on_the_way ? subject + "sticky" : "";
    return subject + (on_the_way ? "sticky or " : "") + writers.keeping_out;
}

// A folder just made inherits the access list and the default list of the folder it is in
// (a parent shared with another user, say): it drops both, so that it is this user's alone
// and the folders made in it later inherit nothing. Until then its mode (0700) masks the
// inherited entries to nothing.
void drop_inherited_lists(int parent, const std::string& name) {
    int const made = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0) return;
    ::fremovexattr(made, "system.posix_acl_default");
    ::fremovexattr(made, "system.posix_acl_access");
    ::close(made);
}

// Why a folder is refused, and what the user may do about it when that is not plain.
struct Refusal {
    Refusal(std::string why, std::string remedy = {}) : why(std::move(why)), remedy(std::move(remedy)) {}
    std::string why;
    std::string remedy;
};

// Walks a path one entry at a time from an opened folder, never through a link it has not
// judged, checking each entry as OpenSSH's StrictModes judges a path: no entry on the way
// belongs to another user (the superuser aside), and none may be written by another user,
// through its group, its access list or as every user, unless it is sticky (as the shared temporary folder
// is, where another user cannot move or replace an entry of ours). A link is followed only
// when it is ours or the superuser's (its folder was judged already), and then every entry
// on its way is judged in turn. A folder missing on the way is made only once the folder
// it goes in was judged, so a way that is refused gets nothing made.
class FolderWalk {
public:
    FolderWalk() = default;
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Starts at the root folder; the path is made absolute from the working folder first.
    std::optional<Refusal> start(const std::string& path) {
        std::string absolute = path;
        if (absolute.empty() || absolute[0] != '/') {
            char here[PATH_MAX];
            if (!::getcwd(here, sizeof here)) return std::string("cannot be found: ") + std::strerror(errno);
            absolute = std::string(here) + "/" + absolute;
        }
        for (auto const& part : std::filesystem::path(absolute).relative_path()) pending_.push_back(part.string());
        return open_root();
    }

    // Starts at a folder held open (judged before), shown under that name in messages, with
    // the entries of a relative path below it to walk.
    std::optional<Refusal> start_at(int folder, const std::string& shown, const std::string& relative) {
        fd_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0 || ::fstat(fd_, &last_) != 0) return std::string("cannot be read: ") + std::strerror(errno);
        walked_ = shown;
        for (auto const& part : std::filesystem::path(relative)) pending_.push_back(part.string());
        return std::nullopt;
    }

    // Walks every entry given; the last must be a folder of this user that no other user may
    // write. Folders missing on the way are made (0700) when make_missing.
    std::optional<Refusal> finish(bool make_missing) {
        while (!pending_.empty()) {
            std::string const name = pending_.front();
            pending_.pop_front();
            if (name.empty() || name == ".") continue;
            if (auto const why = step(name, make_missing)) return why;
        }
        if (last_.st_uid != ::geteuid())
            return "belongs to " + user_text(last_.st_uid) + ", not to " + user_text(::geteuid());
        if (auto const writers = other_writers(fd_, last_))
            return Refusal("may be written by " + writers->who + writers->how,
                           remedy_for(*writers, false));
        if (auto const writers = lasting_writers_of_new_entries())
            return Refusal("lets " + writers->who + " write what is made in it, through its default access list",
                           "remove the access lists its folders inherited (setfacl -R -b FOLDER)");
        return std::nullopt;
    }

    // Whether the walk stopped at an entry that is not there (only when it makes none).
    bool missing() const { return missing_; }

    int release() { return std::exchange(fd_, -1); }

private:
    std::optional<Refusal> open_root() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 || ::fstat(fd_, &last_) != 0) return std::string("cannot be read: ") + std::strerror(errno);
        walked_ = "";
        return judge_folder("/");
    }

    // Who besides this user may write what is made in the folder reached, looked at again a
    // few times: another process of the device that has just made the folder drops the list
    // it inherited at once.
    std::optional<OtherWriters> lasting_writers_of_new_entries() const {
        auto writers = other_writers_of_new_entries(fd_, last_);
        for (int look = 0; writers && look < new_folder_looks; ++look) {
            std::this_thread::sleep_for(new_folder_look_pause);
            writers = other_writers_of_new_entries(fd_, last_);
        }
        return writers;
    }

    std::optional<Refusal> judge_folder(const std::string& shown) const {
        if (!owner_may_be_trusted(last_.st_uid))
            return "passes through " + shown + ", which belongs to " + user_text(last_.st_uid);
        if ((last_.st_mode & S_ISVTX) || pending_.empty()) return std::nullopt;
        if (auto const writers = other_writers(fd_, last_))
            return Refusal("passes through " + shown + ", which " + writers->who + " may write" + writers->how,
                           remedy_for(*writers, true));
        return std::nullopt;
    }

    std::optional<Refusal> step(const std::string& name, bool make_missing) {
        if (make_missing) {
            if (::mkdirat(fd_, name.c_str(), 0700) == 0) drop_inherited_lists(fd_, name);
            else if (errno != EEXIST) return "cannot be made: " + std::string(std::strerror(errno));
        }
        int const next = ::openat(fd_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        std::string const shown = walked_ + "/" + name;
        struct stat status;
        if (next < 0 || ::fstat(next, &status) != 0) {
            int const error = errno;
            if (next >= 0) ::close(next);
            missing_ = error == ENOENT && !make_missing;
            return "cannot be read (" + shown + "): " + std::strerror(error);
        }
        if (S_ISLNK(status.st_mode)) return follow_link(next, status, shown);
        if (!S_ISDIR(status.st_mode)) {
            ::close(next);
            return pending_.empty() ? std::string("is not a folder") : "passes through " + shown + ", which is not a folder";
        }
        ::close(fd_);
        fd_ = next;
        last_ = status;
        walked_ = shown;
        return judge_folder(shown);
    }

    std::optional<Refusal> follow_link(int link, const struct stat& status, const std::string& shown) {
        char target[PATH_MAX];
        ssize_t const length = ::readlinkat(link, "", target, sizeof target - 1);
        ::close(link);
        if (!owner_may_be_trusted(status.st_uid))
            return "passes through the symbolic link " + shown + " of " + user_text(status.st_uid);
        if (length <= 0 || ++links_followed_ > max_links_followed)
            return "passes through the symbolic link " + shown + ", which leads nowhere";
        std::string const to(target, static_cast<std::size_t>(length));
        std::filesystem::path const path(to);
        std::vector<std::string> parts;
        for (auto const& part : path.relative_path()) parts.push_back(part.string());
        pending_.insert(pending_.begin(), parts.begin(), parts.end());
        if (path.is_absolute()) return open_root();
        return std::nullopt;
    }

    int fd_ = -1;
    bool missing_ = false;
    struct stat last_ {};
    std::string walked_;
    std::deque<std::string> pending_;
    int links_followed_ = 0;
};

// Each relative name on the way to the subfolder, outermost first: "fs", "fs/a", "fs/a/b".
std::vector<std::string> ways_to(const std::string& name) {
    std::vector<std::string> ways;
    std::string relative;
    for (auto const& part : std::filesystem::path(name)) {
        if (part.empty() || part == ".") continue;
        relative += (relative.empty() ? "" : "/") + part.string();
        ways.push_back(relative);
    }
    return ways;
}

// The folders checked in this process, each held open: later uses go through the folder
// that was judged, never through a link swapped in on its way afterwards.
struct CheckedFolders {
    std::mutex lock;
    std::map<std::pair<std::string, uid_t>, int> devices;
    std::set<std::pair<std::string, uid_t>> subfolders;
};

CheckedFolders& checked_folders() {
    static auto* const instance = new CheckedFolders;  // lives to the process end
    return *instance;
}

std::string refusal_line(const std::string& folder, const Refusal& refusal) {
    std::string const remedy = refusal.remedy.empty() ? "" : "; " + refusal.remedy;
    return "sonbrix: the device folder " + folder + " " + refusal.why + ": refused" + remedy +
           " (see \"The device folder\" in README.md)";
}

[[noreturn]] void refuse(const std::string& folder, const Refusal& refusal) {
    std::fprintf(stderr, "%s\n", refusal_line(folder, refusal).c_str());
    std::fflush(stderr);
    ::_exit(1);
}

// The device folder, judged with every folder on its way (those missing made, 0700, each
// once the folder it goes in was judged, when make_missing), once per process and user; the
// folder held open, or -1 when it is missing and none is made.
int checked_device(const std::string& device, bool make_missing) {
    auto& checked = checked_folders();
    auto const key = std::make_pair(device, ::geteuid());
    if (auto const found = checked.devices.find(key); found != checked.devices.end()) return found->second;
    FolderWalk walk;
    auto why = walk.start(device);
    if (!why) why = walk.finish(make_missing);
    if (why && walk.missing()) return -1;
    if (why) refuse(device, *why);
    int const fd = walk.release();
    checked.devices[key] = fd;
    return fd;
}

// The device folder's subfolder of that relative name, judged (and made, when make_missing)
// one folder at a time from the device folder held open; nullopt when one is missing and
// none is made.
std::optional<std::string> checked_device_subfolder(const std::string& device, const std::string& name,
                                                    bool make_missing) {
    auto& checked = checked_folders();
    std::lock_guard guard(checked.lock);
    int const held = checked_device(device, make_missing);
    if (held < 0) return std::nullopt;
    std::string const through = "/proc/self/fd/" + std::to_string(held);
    std::string relative;
    for (auto const& way : ways_to(name)) {
        relative = way;
        auto const key = std::make_pair(device + "/" + relative, ::geteuid());
        if (checked.subfolders.count(key)) continue;
        // Walked from the device folder held open, which is the user's own.
        FolderWalk walk;
        auto why = walk.start_at(held, device, relative);
        if (!why) why = walk.finish(make_missing);
        if (why && walk.missing()) return std::nullopt;
        if (why) refuse(key.first, *why);
        checked.subfolders.insert(key);
    }
    return relative.empty() ? through : through + "/" + relative;
}

}  // namespace

std::optional<std::string> device_subfolder_refusal(const std::string& device, const std::string& name) {
    auto& checked = checked_folders();
    std::lock_guard guard(checked.lock);
    int const held = checked_device(device, false);
    if (held < 0) return std::nullopt;
    for (auto const& relative : ways_to(name)) {
        FolderWalk walk;
        auto why = walk.start_at(held, device, relative);
        if (!why) why = walk.finish(false);
        if (why && walk.missing()) return std::nullopt;
        if (why) return refusal_line(device + "/" + relative, *why);
    }
    return std::nullopt;
}

std::optional<std::string> folder_refusal(const std::string& folder) {
    FolderWalk walk;
    auto why = walk.start(folder);
    if (!why) why = walk.finish(false);
    if (!why) return std::nullopt;
    return why->why;
}

std::string owned_device_subfolder(const std::string& device, const std::string& name) {
    return *checked_device_subfolder(device, name, true);
}

std::string owned_device_subfolder(const std::string& name) { return owned_device_subfolder(device_folder(), name); }

std::optional<std::string> existing_device_subfolder(const std::string& device, const std::string& name) {
    return checked_device_subfolder(device, name, false);
}

std::optional<std::string> existing_device_subfolder(const std::string& name) {
    return existing_device_subfolder(device_folder(), name);
}

int create_new_file(const std::string& path, int mode) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int open_lock_file(const std::string& path, int mode) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace platform::detail
