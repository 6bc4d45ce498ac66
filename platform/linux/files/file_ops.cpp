// Deleting files, creating and removing folders.
#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/linux/files/entries.h"
#include "platform/linux/files/folder_index.h"
#include "platform/linux/kernel/errors.h"

using platform::detail::entry_error;
using platform::detail::fail_with;

BOOL DeleteFileW(LPCWSTR file_name) {
    auto const path = platform::detail::host_path_of_name(file_name);
    if (!path) return FALSE;
    struct stat status;
    // lstat, so a symbolic link is judged, and later unlinked, as itself and never as its target.
    if (lstat(path->c_str(), &status) != 0) return fail_with(entry_error(errno, *path));
    if (S_ISDIR(status.st_mode)) return fail_with(ERROR_ACCESS_DENIED);
    // A link's own mode bits say nothing about writability, so only non-links are held to the
    // read-only rule.
    bool const read_only = !S_ISLNK(status.st_mode) && platform::detail::is_read_only(status.st_mode);
    if (read_only) return fail_with(ERROR_ACCESS_DENIED);
    // The entry can still vanish or be refused between the lstat and this unlink, so the error is
    // mapped again here.
    if (unlink(path->c_str()) != 0) return fail_with(entry_error(errno, *path));
    // Runs only after the entry has really gone from its folder.
    platform::detail::forget_folder_index_of(*path);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path_name, LPSECURITY_ATTRIBUTES) {
    auto const path = platform::detail::host_path_of_name(path_name);
    if (!path) return FALSE;
    // The 0777 mode is narrowed by the process umask. The security attributes are ignored.
    if (mkdir(path->c_str(), 0777) != 0) {
        int const error = errno;
        // A missing folder on the way, or a file standing where a folder is expected, both mean
        // the path is not found. An existing entry of that name goes through error_from_errno.
        if (error == ENOENT || error == ENOTDIR) return fail_with(ERROR_PATH_NOT_FOUND);
        return fail_with(platform::detail::error_from_errno(error));
    }
    platform::detail::forget_folder_index_of(*path);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path_name) {
    auto const path = platform::detail::host_path_of_name(path_name);
    if (!path) return FALSE;
    // The device root is refused before the host is touched at all.
    if (platform::detail::is_device_root(*path)) return fail_with(ERROR_ACCESS_DENIED);
    struct stat status;
    // lstat, so a symbolic link to a folder is not removed and fails as ERROR_DIRECTORY.
    if (lstat(path->c_str(), &status) != 0) return fail_with(entry_error(errno, *path));
    if (!S_ISDIR(status.st_mode)) return fail_with(ERROR_DIRECTORY);
    if (platform::detail::is_read_only(status.st_mode)) return fail_with(ERROR_ACCESS_DENIED);
    if (rmdir(path->c_str()) != 0) {
        int const error = errno;
        // POSIX lets rmdir report a non-empty folder as either ENOTEMPTY or EEXIST, so both map to
        // ERROR_DIR_NOT_EMPTY.
        if (error == ENOTEMPTY || error == EEXIST) return fail_with(ERROR_DIR_NOT_EMPTY);
        return fail_with(entry_error(error, *path));
    }
    // The parent's index changes because an entry left it, and the removed folder's own index is
    // dropped as well.
    platform::detail::forget_folder_index_of(*path);
    platform::detail::forget_folder_index(*path);
    return TRUE;
}
