/*
 * Copies and removes host file trees with POSIX calls, and renames without replacing. copy_tree
 * dispatches on the lstat type to the folder, regular-file or link copier, and folders recurse
 * back through copy_tree. copy_file_data writes through the write budget and turns a write cut
 * short into ENOSPC. Every function returns 0 or an errno value. The made flag reports whether the
 * top target was created, so a caller can remove a partial copy. remove_tree deletes depth first,
 * and rename_without_replacing falls back to a check and a plain rename when the kernel or file
 * system rejects RENAME_NOREPLACE.
 */
#include "platform/linux/files/host_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/linux/files/write_budget.h"

namespace platform::detail {
namespace {

// The names in a folder other than "." and "..".
int list_names(const std::string& folder, std::vector<std::string>& names) {
    DIR* const dir = opendir(folder.c_str());
    // The opendir error is returned as is; names stays untouched.
    if (!dir) return errno;
    while (dirent const* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return 0;
}

int open_retrying(const char* path, int flags, mode_t mode) {
    int descriptor;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec. The loop retries opens
        // interrupted by a signal.
        descriptor = open(path, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

int copy_regular_file(const std::string& from, const std::string& to, const struct stat& status, bool& made) {
    int const source = open_retrying(from.c_str(), O_RDONLY, 0);
    if (source < 0) return errno;
    // O_EXCL fails with EEXIST rather than overwrite an existing target. Mode 0600 holds only
    // until copy_file_status applies the source's mode.
    int const target = open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (target < 0) {
        int const error = errno;
        close(source);
        return error;
    }
    // Set as soon as the target exists, so the caller removes it even when the data copy fails.
    made = true;
    int error = copy_file_data(source, target);
    // Times are applied after the data, because writing the data would change the copied
    // modification time.
    if (!error) error = copy_file_status(target, status);
    close(source);
    // Closing can report a delayed write error; it counts only when nothing failed before.
    if (close(target) != 0 && !error) error = errno;
    return error;
}

int copy_link(const std::string& from, const std::string& to, bool& made) {
    std::vector<char> target(PATH_MAX + 1);
    // Reads at most PATH_MAX bytes, leaving room for the terminator that readlink does not write.
    ssize_t const length = readlink(from.c_str(), target.data(), target.size() - 1);
    if (length < 0) return errno;
    target[static_cast<std::size_t>(length)] = '\0';
    if (symlink(target.data(), to.c_str()) != 0) return errno;
    made = true;
    return 0;
}

int copy_folder(const std::string& from, const std::string& to, const struct stat& status, bool& made) {
    std::vector<std::string> names;
    if (int const error = list_names(from, names)) return error;
    // 0700 lets the copier create entries inside before the real mode is applied.
    if (mkdir(to.c_str(), 0700) != 0) return errno;
    made = true;
    for (auto const& name : names) {
        // The inner flag is not needed: a partial copy lies inside to, and the caller removes it
        // as a whole.
        bool made_inside = false;
        if (int const error = copy_tree(from + "/" + name, to + "/" + name, made_inside)) return error;
    }
    // Permissions and times last: a read-only folder is filled first, and filling it
    // changes its modification time.
    struct timespec const times[2] = {status.st_atim, status.st_mtim};
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    if (chmod(to.c_str(), status.st_mode & 07777) != 0) return errno;
    if (utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) return errno;
    return 0;
}

}  // namespace

int copy_file_data(int from_descriptor, int to_descriptor) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t const got = read(from_descriptor, buffer.data(), buffer.size());
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The current offset is needed for the budget. Where lseek fails (a pipe), the write is
        // not limited.
        off_t const position = lseek(to_descriptor, 0, SEEK_CUR);
        auto const wanted = static_cast<std::uint64_t>(got);
        // Example: 65536 bytes read with 1000 allowed writes 1000 bytes and then returns ENOSPC.
        auto const allowed = position < 0 ? got
                                          : static_cast<ssize_t>(budget_allows(
                                                to_descriptor, static_cast<std::uint64_t>(position), wanted));
        ssize_t done = 0;
        // write may put fewer bytes than asked, so the loop continues from done.
        while (done < allowed) {
            ssize_t const put = write(to_descriptor, buffer.data() + done, static_cast<std::size_t>(allowed - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += put;
        }
        if (allowed < got) return ENOSPC;
    }
}

int copy_file_status(int to_descriptor, const struct stat& from_status) {
    struct timespec const times[2] = {from_status.st_atim, from_status.st_mtim};
    if (fchmod(to_descriptor, from_status.st_mode & 07777) != 0) return errno;
    if (futimens(to_descriptor, times) != 0) return errno;
    return 0;
}

int copy_tree(const std::string& from, const std::string& to, bool& made) {
    made = false;
    struct stat status;
    // lstat, so a link is copied as a link and its target is not followed.
    if (lstat(from.c_str(), &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return copy_folder(from, to, status, made);
    if (S_ISREG(status.st_mode)) return copy_regular_file(from, to, status, made);
    if (S_ISLNK(status.st_mode)) return copy_link(from, to, made);
    // Devices, pipes and sockets are not copied.
    return ENOTSUP;
}

int remove_tree(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return errno;
    // Links are unlinked; their targets are left alone.
    if (!S_ISDIR(status.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;
    std::vector<std::string> names;
    if (int const error = list_names(path, names)) return error;
    for (auto const& name : names) {
        if (int const error = remove_tree(path + "/" + name)) return error;
    }
    // rmdir succeeds only after every child is gone.
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}

int rename_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the flag is unsupported; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The host file system cannot refuse the replacement itself.
    struct stat status;
    // lstat, so a dangling link at to counts as an existing entry.
    if (lstat(to.c_str(), &status) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform::detail
