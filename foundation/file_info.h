#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/date_time.h"

struct WIN32_FIND_DATAW;

namespace os {

// What the platform reports about one file or folder when the record is made, and the
// file manager's operations on it. Each operation keeps the platform's last error in the
// record for the caller's message.
class FileInfo {
public:
    static constexpr std::uint32_t not_found = 0xFFFFFFFFu;

    // The path may begin with a path macro and end with a separator. A missing entry gives
    // the attributes not_found, size 0 and times of 1601-01-01.
    explicit FileInfo(const std::u16string& path);
    // The record of an entry that a directory search has just reported, without asking
    // the platform again.
    FileInfo(const std::u16string& path, const WIN32_FIND_DATAW& found);

    bool exists() const { return attributes_ != not_found; }
    bool is_directory() const;
    bool is_read_only() const;

    const std::u16string& get_path() const { return path_; }
    std::uint32_t get_attributes() const { return attributes_; }
    std::uint32_t get_last_error() const { return last_error_; }
    // The low 32 bits of a file's size; 0 for a folder.
    std::uint32_t get_size() const { return static_cast<std::uint32_t>(size_); }
    // The whole size of a file, however large; 0 for a folder.
    std::uint64_t get_full_size() const { return size_; }
    // Local times, converted when first asked for: a listing shows one of the two, and
    // only for the entries it keeps.
    const DateTime& get_creation_time() const { return local_time(creation_utc_, creation_time_); }
    const DateTime& get_last_write_time() const { return local_time(last_write_utc_, last_write_time_); }

    // Sets or clears the read-only attribute; true without asking the platform when it is
    // already so. Fails (ERROR_FILE_NOT_FOUND) on a record of a missing entry.
    bool set_read_only(bool read_only);
    // Removes the folder (it must be empty) or deletes the file.
    bool remove();
    // Moves or renames the entry; the record keeps its path.
    bool move_to(const std::u16string& new_path);
    // Makes the folder name inside the record's folder.
    bool create_subfolder(const std::u16string& name);

private:
    void take(const WIN32_FIND_DATAW& found);
    static const DateTime& local_time(std::uint64_t utc, std::optional<DateTime>& converted);
    bool succeeded(bool platform_result);

    std::u16string path_;
    std::uint32_t attributes_ = not_found;
    std::uint32_t last_error_ = 0;
    std::uint64_t size_ = 0;
    // UTC as the platform's 100 ns count; the local times made from them on demand. A missing
    // entry's are the default times.
    std::uint64_t creation_utc_ = 0;
    std::uint64_t last_write_utc_ = 0;
    mutable std::optional<DateTime> creation_time_{std::in_place};
    mutable std::optional<DateTime> last_write_time_{std::in_place};
};

}  // namespace os
