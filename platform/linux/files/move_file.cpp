// Moving and renaming files and folders: MoveFileW, MoveFileExW.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/linux/files/entries.h"
#include "platform/linux/files/folder_index.h"
#include "platform/linux/kernel/errors.h"
#include "platform/linux/files/host_copy.h"
#include "platform/linux/files/write_budget.h"
#include "platform/unicode.h"

namespace {

using platform::detail::entry_error;
using platform::detail::fail_with;

// The folders on both sides of a move changed (whatever the move's result: a failed move
// across file systems may leave part of a copy); passes the result on.
BOOL after_move(BOOL result, const std::string& from, const std::string& to) {
    // Each path's parent folder index is dropped, so the next lookup that ignores case rereads it.
    platform::detail::forget_folder_index_of(from);
    platform::detail::forget_folder_index_of(to);
    return result;
}

std::u16string_view without_trailing_separators(std::u16string_view path) {
    while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
    return path;
}

// The new name resolved to the entry itself: it names the entry in another case, or in
// the same one (nothing to do).
BOOL rename_to_other_case(const std::string& host_path, std::u16string_view new_device_path) {
    std::u16string_view const name = platform::detail::last_component(without_trailing_separators(new_device_path));
    std::string const new_host_name = platform::utf16_to_utf8(name);
    std::string const folder = platform::detail::host_parent(host_path);
    // Empty, "." or ".." names, and a name already spelled as on the host, need no rename.
    if (name.empty() || name == u"." || name == u".." || host_path == folder + "/" + new_host_name) return TRUE;
    // The rename stays in the same folder and changes only the spelling of the host name.
    if (rename(host_path.c_str(), (folder + "/" + new_host_name).c_str()) != 0) {
        return fail_with(entry_error(errno, host_path));
    }
    // Both names lie in one folder, so only that folder's index is dropped.
    platform::detail::forget_folder_index(folder);
    return TRUE;
}

// Copies the entry to the other host file system, then removes the original.
BOOL move_across_file_systems(const std::string& from, const std::string& to) {
    bool made = false;
    if (int const error = platform::detail::copy_tree(from, to, made)) {
        // The copy is removed only when this call created it, so an entry already at to (EEXIST)
        // is kept.
        if (made) platform::detail::remove_tree(to);
        return fail_with(error == EEXIST ? ERROR_ALREADY_EXISTS : platform::detail::error_from_errno(error));
    }
    struct stat status;
    // Checked again after the copy. A link to a folder is not a folder here, so it is unlinked.
    bool const is_folder = lstat(from.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (!is_folder) {
        if (unlink(from.c_str()) != 0) {
            int const error = errno;
            // The copy is removed so that the entry does not end up in both places.
            platform::detail::remove_tree(to);
            return fail_with(platform::detail::error_from_errno(error));
        }
        return TRUE;
    }
    // Whatever a failure leaves of the original folder is also in the copy.
    int const error = platform::detail::remove_tree(from);
    return error ? fail_with(platform::detail::error_from_errno(error)) : TRUE;
}

}  // namespace

BOOL MoveFileW(LPCWSTR existing_file_name, LPCWSTR new_file_name) {
    auto const from = platform::detail::host_path_of_name(existing_file_name);
    // FALSE is returned as is; no error is set here.
    if (!from) return FALSE;
    auto const to = platform::detail::host_path_of_name(new_file_name);
    if (!to) return FALSE;
    struct stat status;
    // lstat, so a link at the source counts even when its target is missing.
    if (lstat(from->c_str(), &status) != 0) return fail_with(entry_error(errno, *from));
    // Device roots may be neither moved nor replaced.
    if (platform::detail::is_device_root(*from) || platform::detail::is_device_root(*to)) {
        return fail_with(ERROR_ACCESS_DENIED);
    }
    // The destination's parent must be an existing folder.
    if (!platform::detail::is_host_folder(platform::detail::host_parent(*to))) return fail_with(ERROR_PATH_NOT_FOUND);
    // Equal host paths mean the new name resolved to the source entry itself.
    if (*to == *from) return rename_to_other_case(*from, new_file_name);
    // MoveFileW never replaces an existing entry.
    if (lstat(to->c_str(), &status) == 0) return fail_with(ERROR_ALREADY_EXISTS);
    // Checked before any rename, so a refused move changes nothing.
    if (platform::detail::budget_refuses_move(*from, *to)) return fail_with(ERROR_DISK_FULL);
    int const error = platform::detail::rename_without_replacing(*from, *to);
    if (error == 0) return after_move(TRUE, *from, *to);
    // The destination appeared after the checks above.
    if (error == EEXIST || error == ENOTEMPTY) return fail_with(ERROR_ALREADY_EXISTS);
    // The folder indexes are dropped even on failure, since a partial copy may remain.
    if (error == EXDEV) return after_move(move_across_file_systems(*from, *to), *from, *to);
    return fail_with(entry_error(error, *from));
}

BOOL MoveFileExW(LPCWSTR existing_file_name, LPCWSTR new_file_name, DWORD flags) {
    // Without the replace flag this behaves as MoveFileW; no other flag is looked at.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return MoveFileW(existing_file_name, new_file_name);
    auto const from = platform::detail::host_path_of_name(existing_file_name);
    if (!from) return FALSE;
    auto const to = platform::detail::host_path_of_name(new_file_name);
    if (!to) return FALSE;
    struct stat status;
    // Nothing to replace, so the move goes through MoveFileW's checks.
    if (lstat(to->c_str(), &status) != 0) return MoveFileW(existing_file_name, new_file_name);
    if (lstat(from->c_str(), &status) != 0) return fail_with(entry_error(errno, *from));
    // status now holds the source. Only a non-folder may replace a non-folder.
    if (S_ISDIR(status.st_mode) || platform::detail::is_host_folder(*to)) return fail_with(ERROR_ACCESS_DENIED);
    if (*to == *from) return TRUE;
    if (platform::detail::budget_refuses_move(*from, *to)) return fail_with(ERROR_DISK_FULL);
    // A plain rename replaces the destination in one step.
    if (rename(from->c_str(), to->c_str()) == 0) return after_move(TRUE, *from, *to);
    int const error = errno;
    // Unlike MoveFileW, a replacing move is not copied across file systems.
    return fail_with(error == EXDEV ? ERROR_NOT_SAME_DEVICE : entry_error(error, *from));
}
