/*
 * Builds a record of one file or folder from directory-search data, either by running a one-entry
 * search on the expanded path or by taking data that a search has already returned. It also sets
 * or clears read-only, removes, moves and creates subfolders on that entry. take copies the
 * attributes, the 64-bit size and the UTC times, and drops the cached local times. Each platform
 * operation ends in succeeded, which stores GetLastError in the record before the result is
 * returned.
 */
#include "foundation/file_info.h"

#include "foundation/find_handle.h"
#include "foundation/paths.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/file_ops.h"

namespace os {
namespace {

// Joins the two 32-bit halves into one 100 ns count: high 1 and low 5 give 4294967296 + 5 =
// 4294967301.
std::uint64_t count_of(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

FileInfo::FileInfo(const std::u16string& path) : path_(path) {
    {
        WIN32_FIND_DATAW data;
        // The trailing separator is removed so that a folder path such as "\a\" searches for "\a"
        // itself.
        FindHandle const search(remove_trailing_separator(expanded_path(path)), data);
        // When nothing is found, every field keeps its default: attributes not_found, size 0, both
        // UTC counts 0.
        if (search.found()) take(data);
    }
    // Read after the search object has left its scope, and stored whether or not the entry was
    // found.
    last_error_ = GetLastError();
}

FileInfo::FileInfo(const std::u16string& path, const WIN32_FIND_DATAW& found) : path_(path) { take(found); }

void FileInfo::take(const WIN32_FIND_DATAW& found) {
    attributes_ = found.dwFileAttributes;
    size_ = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    creation_utc_ = count_of(found.ftCreationTime);
    last_write_utc_ = count_of(found.ftLastWriteTime);
    // Dropping the cached local times makes the next getter convert the new UTC counts.
    creation_time_.reset();
    last_write_time_.reset();
}

// Returns the cached conversion when there is one. Otherwise it stores a default DateTime and
// overwrites it with the local time, so a failed conversion leaves the default time cached and is
// not retried.
const DateTime& FileInfo::local_time(std::uint64_t utc, std::optional<DateTime>& converted) {
    if (converted) return *converted;
    converted.emplace();
    // Splits the count back in FILETIME's member order: the low 32 bits first, then the high 32
    // bits.
    FILETIME const time{static_cast<DWORD>(utc & 0xFFFFFFFFu), static_cast<DWORD>(utc >> 32)};
    FILETIME local;
    if (FileTimeToLocalFileTime(&time, &local)) converted->set_filetime(local);
    return *converted;
}

bool FileInfo::is_directory() const { return exists() && (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool FileInfo::is_read_only() const { return exists() && (attributes_ & FILE_ATTRIBUTE_READONLY) != 0; }

bool FileInfo::set_read_only(bool read_only) {
    // Adding the flag to "not found" would leave the attributes as they are and report success.
    if (!exists()) {
        last_error_ = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::uint32_t const attributes =
        read_only ? attributes_ | FILE_ATTRIBUTE_READONLY : attributes_ & ~FILE_ATTRIBUTE_READONLY;
    // Nothing to change: succeeds without a system call and leaves last_error_ as it was.
    if (attributes == attributes_) return true;
    if (!SetFileAttributesW(expanded_path(path_).c_str(), attributes)) {
        last_error_ = GetLastError();
        return false;
    }
    // The record follows the change only after the platform has accepted it.
    attributes_ = attributes;
    return true;
}

bool FileInfo::remove() {
    std::u16string const path = expanded_path(path_);
    // is_directory reads the attributes recorded when the record was made, not the entry's current
    // state.
    return succeeded(is_directory() ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()));
}

bool FileInfo::move_to(const std::u16string& new_path) {
    return succeeded(MoveFileW(expanded_path(path_).c_str(), expanded_path(new_path).c_str()));
}

bool FileInfo::create_subfolder(const std::u16string& name) {
    return succeeded(CreateDirectoryW(expanded_path(join_path(path_, name)).c_str(), nullptr));
}

// Records the last error after every call, successful ones included.
bool FileInfo::succeeded(bool platform_result) {
    last_error_ = GetLastError();
    return platform_result;
}

}  // namespace os
