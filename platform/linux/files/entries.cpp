/*
 * Turns device names into host paths and host errors into platform errors for the file functions.
 * A name is first checked for null and for characters the device refuses, setting the last error
 * on refusal, and only then mapped to a host path. The remaining helpers work on host paths as
 * strings or through stat: finding the parent folder, recognising the device root, telling whether
 * a path is a folder, and deriving the platform attributes of a mode.
 */
#include "platform/linux/files/entries.h"

#include <cerrno>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/file_attributes.h"
#include "platform/files.h"
#include "platform/linux/kernel/errors.h"

namespace platform::detail {

bool has_invalid_name_character(std::u16string_view name) {
    for (char16_t const c : name) {
        switch (c) {
        case u'*': case u'?': case u'<': case u'>': case u'|': case u'"': case u':': return true;
        default:
            // Control characters below 0x20, NUL excluded because the view ends before it, are
            // refused like the listed punctuation.
            if (c < 0x20) return true;
        }
    }
    return false;
}

namespace {

// A null name sets ERROR_INVALID_PARAMETER and a refused character sets ERROR_INVALID_NAME, so a
// nullopt from the callers below already carries its error.
bool is_usable_name(LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (has_invalid_name_character(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> host_path_of_name(LPCWSTR name) {
    if (!is_usable_name(name)) return std::nullopt;
    return host_path(name);
}

std::optional<std::string> host_path_of_program_name(LPCWSTR name) {
    if (!is_usable_name(name)) return std::nullopt;
    return host_path_of_program(name);
}

// Either separator counts. For example, u"\\a/b\\c*.txt" gives u"c*.txt", and a name with no
// separator is returned whole.
std::u16string_view last_component(std::u16string_view device_path) {
    std::size_t const separator = device_path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? device_path : device_path.substr(separator + 1);
}

// Cuts at the last '/': "/x/y/z" gives "/x/y", and "/z" gives an empty string. With no '/' at all,
// npos keeps the whole string.
std::string host_parent(const std::string& host_path) { return host_path.substr(0, host_path.rfind('/')); }

// This is an exact string comparison, so a trailing slash or any other spelling of the same folder
// does not count as the root.
bool is_device_root(const std::string& host_path) { return host_path == device_folder() + "/fs"; }

bool is_host_folder(const std::string& host_path) {
    struct stat status;
    return stat(host_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

DWORD missing_entry_error(const std::string& host_path) {
    // A missing entry whose parent folder exists is a missing file, otherwise the path to it is
    // missing.
    return is_host_folder(host_parent(host_path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD entry_error(int host_error, const std::string& host_path) {
    if (host_error == ENOENT) return missing_entry_error(host_path);
    return error_from_errno(host_error);
}

// Only the owner's write bit decides this. Group and other bits are ignored.
bool is_read_only(mode_t mode) { return (mode & S_IWUSR) == 0; }

DWORD attributes_of(mode_t mode) {
    DWORD attributes = 0;
    if (S_ISDIR(mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (is_read_only(mode)) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is reported only when no other attribute applies.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Always returns FALSE, so callers can set the error and fail in one return statement. In a bool
// function this becomes false.
BOOL fail_with(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace platform::detail
