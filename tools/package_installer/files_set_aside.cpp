/*
 * Tracks the files set aside in set_ and mirrors them in the package's set-aside.log, which
 * write_list rewrites after every change. set_aside lists all of a call's new entries before it
 * renames any file to its aside name. put_back, remove and recover each go through settle, which
 * acts on an entry only when its aside name still holds a non-folder with the recorded device and
 * inode. An entry that cannot be settled stays in set_ and so stays in the list. keep_folders and
 * finish replace folders_, and recover hands the listed folders to remove_empty_folders once the
 * package is gone.
 */
#include "tools/package_installer/files_set_aside.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/device.h"
#include "platform/unicode.h"
#include "tools/package_installer/install_log.h"

namespace installer {
namespace {

// Names tried for one file before it counts as one that cannot be set aside.
constexpr int aside_names = 100;

// Uses lstat, so a link is judged as itself. On failure errno stays set, and callers check it for
// ENOENT.
std::optional<struct stat> entry_status(const std::string& host_path) {
    struct stat status {};
    if (::lstat(host_path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

// Returns the part before the last backslash or slash; no separator, or one only at the start,
// gives the root. Examples: \Help\a.htm gives \Help, and \a.htm gives \.
std::u16string device_folder_of(const std::u16string& path) {
    auto const at = path.find_last_of(u"\\/");
    return at == std::u16string::npos || at == 0 ? u"\\" : path.substr(0, at);
}

// Joins the entry's device folder and a host name for messages, without doubling the backslash at
// the root.
std::string shown(const std::u16string& path, const std::string& name) {
    std::u16string const folder = device_folder_of(path);
    return platform::utf16_to_utf8(folder == u"\\" ? folder : folder + u"\\") + name;
}

}  // namespace

// Walks the folders from the last listed to the first and ignores every error; a folder that is
// missing or not empty stays.
void remove_empty_folders(const std::vector<std::u16string>& folders) {
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        auto const host = platform::existing_host_path(*it);
        std::error_code ignored;
        if (host && std::filesystem::is_empty(*host, ignored)) std::filesystem::remove(*host, ignored);
    }
}

FilesSetAside::FilesSetAside(std::u16string package_name) : package_name_(std::move(package_name)) {}

std::u16string FilesSetAside::list_device_path() const { return package_folder(package_name_) + u"\\set-aside.log"; }

// Empty when the device path has no host path; write_list then treats the list as not written.
std::string FilesSetAside::list_host_path() const { return platform::host_path(list_device_path()).value_or(""); }

// A missing list is not a failure and adds nothing. Lines of any other shape are skipped, and
// device and inode are parsed leniently with strtoull.
bool FilesSetAside::read_list(std::vector<Entry>& entries, std::vector<std::u16string>& folders,
                              std::string& reason) const {
    auto const path = platform::existing_host_path(list_device_path());
    if (!path) return true;
    std::ifstream in(*path);
    if (!in) {
        reason = "cannot read " + platform::utf16_to_utf8(list_device_path()) + ": " + std::strerror(errno);
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        auto const fields = split_tabs(line);
        if (fields.size() == 2 && fields[0] == "folder") {
            folders.push_back(platform::utf8_to_utf16(fields[1]));
        } else if (fields.size() == 6 && fields[0] == "aside") {
            Entry entry;
            entry.device = std::strtoull(fields[1].c_str(), nullptr, 10);
            entry.inode = std::strtoull(fields[2].c_str(), nullptr, 10);
            entry.path = platform::utf8_to_utf16(fields[3]);
            entry.place_name = fields[4];
            entry.aside_name = fields[5];
            // A folder that is gone, or that leads out of the device now, holds nothing of ours.
            auto const folder = platform::existing_host_path(device_folder_of(entry.path));
            if (!folder || entry.place_name.empty() || entry.aside_name.empty()) continue;
            entry.folder = *folder;
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

// The list is replaced whole (a crash leaves the old list or the new one), and removed when
// it names nothing.
bool FilesSetAside::write_list(std::string& reason) const {
    std::error_code error;
    // With nothing to list, the list and any leftover partial copy are removed instead of written;
    // error holds the result of the last removal tried.
    if (set_.empty() && folders_.empty()) {
        // Looked for, not made: a device without a package gets nothing.
        if (auto const left = platform::existing_host_path(list_device_path() + u".new"))
            std::filesystem::remove(*left, error);  // left by a crash
        if (auto const list = platform::existing_host_path(list_device_path())) std::filesystem::remove(*list, error);
        if (error) reason = "cannot remove " + platform::utf16_to_utf8(list_device_path()) + ": " + error.message();
        return !error;
    }
    std::string const path = list_host_path();
    std::string const partial = path + ".new";
    bool written = !path.empty();
    // The new list is written to path.new and then renamed over the old one. The stream's state
    // after the flush tells whether every line went out.
    if (written) {
        std::ofstream out(partial, std::ios::trunc);
        for (auto const& entry : set_) {
            out << "aside\t" << entry.device << '\t' << entry.inode << '\t' << platform::utf16_to_utf8(entry.path)
                << '\t' << entry.place_name << '\t' << entry.aside_name << '\n';
        }
        for (auto const& folder : folders_) out << "folder\t" << platform::utf16_to_utf8(folder) << '\n';
        out.flush();
        written = static_cast<bool>(out);
    }
    if (written) std::filesystem::rename(partial, path, error);
    // errno is read before remove can change it. The partial copy is then removed, and the reason
    // gives the rename's error or the stream's errno.
    if (!written || error) {
        int const cause = errno;
        std::filesystem::remove(partial, error);
        reason = "cannot write " + platform::utf16_to_utf8(list_device_path()) + ": " +
                 (written ? error.message() : std::strerror(cause));
        return false;
    }
    return true;
}

// Requires a non-folder at the aside name with the recorded device and inode, so an entry of the
// user's that came to bear that name is never touched.
bool FilesSetAside::is_ours(const Entry& entry) const {
    auto const status = entry_status(entry.folder + "/" + entry.aside_name);
    return status && !S_ISDIR(status->st_mode) && status->st_dev == entry.device && status->st_ino == entry.inode;
}

bool FilesSetAside::settle(const Entry& entry, bool back, std::string& reason) const {
    // An entry that is not ours counts as settled and is left where it is.
    if (!is_ours(entry)) return true;
    std::string const aside = entry.folder + "/" + entry.aside_name;
    std::string const place = entry.folder + "/" + entry.place_name;
    std::error_code error;
    // The file goes back only when back is wanted and lstat of its place fails with ENOENT. A
    // place that is taken, or that fails for any other reason, leads to the aside copy being
    // removed instead.
    bool const put_back = back && !entry_status(place) && errno == ENOENT;
    if (put_back) std::filesystem::rename(aside, place, error);
    else std::filesystem::remove(aside, error);
    if (!error) return true;
    reason = (put_back ? "cannot put back " : "cannot remove ") + shown(entry.path, entry.aside_name) + ": " +
             error.message();
    return false;
}

// Whether an entry in set_ already uses this name in this folder, as its aside name or its place
// name, so two files in one batch never pick the same aside name.
bool FilesSetAside::chosen(const std::string& folder, const std::string& name) const {
    return std::any_of(set_.begin(), set_.end(), [&](const Entry& entry) {
        return entry.folder == folder && (entry.aside_name == name || entry.place_name == name);
    });
}

// Rebuilds set_ from the list. Entries that settle are dropped, and the rest are kept together
// with the first failure's reason. The list is then rewritten with those entries and, since
// folders_ was cleared, without any folders.
bool FilesSetAside::recover(bool installed, std::string& reason) {
    std::vector<Entry> entries;
    std::vector<std::u16string> folders;
    if (!read_list(entries, folders, reason)) return false;
    set_.clear();
    folders_.clear();
    bool settled = true;
    for (auto const& entry : entries) {
        std::string why;
        if (settle(entry, installed, why)) continue;
        if (settled) reason = why + " (set aside by an uninstall that was interrupted)";
        settled = false;
        set_.push_back(entry);
    }
    std::string why;
    if (!write_list(why) && settled) {
        reason = why;
        settled = false;
    }
    // The install log is gone: the uninstall got past the point where it could be undone.
    if (!installed) remove_empty_folders(folders);
    return settled;
}

bool FilesSetAside::set_aside(const std::vector<std::u16string>& paths, std::string& reason) {
    std::size_t const first_added = set_.size();
    for (auto const& path : paths) {
        auto const place = platform::existing_host_entry(path);
        // Paths with no host entry, and paths that name a folder, are skipped.
        if (!place) continue;
        auto const status = entry_status(*place);
        if (!status || S_ISDIR(status->st_mode)) continue;
        // The host path is split at its last slash into folder and name; the device and inode are
        // kept to recognize the file later.
        Entry entry{path, place->substr(0, place->rfind('/')), place->substr(place->rfind('/') + 1), {},
                    static_cast<unsigned long long>(status->st_dev), static_cast<unsigned long long>(status->st_ino)};
        bool const listed_twice = std::any_of(set_.begin(), set_.end(), [&](const Entry& other) {
            return other.folder == entry.folder && other.place_name == entry.place_name;
        });
        // A file already in set_ under the same folder and name is listed only once.
        if (listed_twice) continue;
        // Tries name.removing first, then name.removing-2 up to name.removing-100. It takes the
        // first name whose lstat fails with ENOENT and that no entry in set_ has chosen. Example:
        // if the user has a.htm.removing, then a.htm.removing-2 is taken.
        for (int n = 1; n <= aside_names && entry.aside_name.empty(); ++n) {
            std::string const name = entry.place_name + ".removing" + (n > 1 ? "-" + std::to_string(n) : "");
            if (!entry_status(entry.folder + "/" + name) && errno == ENOENT && !chosen(entry.folder, name))
                entry.aside_name = name;
        }
        if (entry.aside_name.empty()) {
            reason = "cannot remove " + platform::utf16_to_utf8(path) + ": no free name to set it aside under";
            // Nothing of this call has been moved yet, so this call's entries have nothing at
            // their aside names; settle counts them as done and put_back drops them, while earlier
            // calls' files go back.
            put_back();
            return false;
        }
        set_.push_back(std::move(entry));
    }
    // Listed before any is moved: a crash at any point leaves each file at its place or listed.
    if (!write_list(reason)) {
        // Drops this call's entries so put_back and the list write see only files already moved.
        set_.resize(first_added);
        put_back();
        return false;
    }
    // Renames happen only after the list holds them. On a failure, put_back returns the files
    // already moved and drops the unmoved entries as not ours.
    for (std::size_t i = first_added; i < set_.size(); ++i) {
        std::error_code error;
        std::filesystem::rename(set_[i].folder + "/" + set_[i].place_name, set_[i].folder + "/" + set_[i].aside_name,
                                error);
        if (error) {
            reason = "cannot remove " + platform::utf16_to_utf8(set_[i].path) + ": " + error.message();
            put_back();
            return false;
        }
    }
    return true;
}

// Walks the entries newest first. Entries that cannot be settled keep their order in left, and a
// failure to rewrite the list is ignored.
void FilesSetAside::put_back() {
    std::vector<Entry> left;
    for (auto it = set_.rbegin(); it != set_.rend(); ++it) {
        std::string ignored;
        if (!settle(*it, true, ignored)) left.insert(left.begin(), *it);
    }
    set_ = std::move(left);
    std::string ignored;
    write_list(ignored);
}

// Settles only the entries listed under path; all others stay as they are.
void FilesSetAside::put_back(const std::u16string& path) {
    std::vector<Entry> left;
    for (auto const& entry : set_) {
        std::string ignored;
        if (entry.path != path || !settle(entry, true, ignored)) left.push_back(entry);
    }
    set_ = std::move(left);
    std::string ignored;
    write_list(ignored);
}

// Entries under the given paths are removed from their aside names, not put back. Entries not
// named and entries that fail stay. The first failure's reason is reported, or else the list
// write's reason.
bool FilesSetAside::remove(const std::vector<std::u16string>& paths, std::string& reason) {
    std::vector<Entry> left;
    bool removed = true;
    for (auto const& entry : set_) {
        if (std::find(paths.begin(), paths.end(), entry.path) == paths.end()) {
            left.push_back(entry);
            continue;
        }
        std::string why;
        if (settle(entry, false, why)) continue;
        if (removed) reason = why;
        removed = false;
        left.push_back(entry);
    }
    set_ = std::move(left);
    std::string why;
    if (!write_list(why) && removed) {
        reason = why;
        removed = false;
    }
    return removed;
}

// Replaces the folder list and writes it at once, so a crash after the install log is gone still
// finds the folders.
bool FilesSetAside::keep_folders(const std::vector<std::u16string>& folders, std::string& reason) {
    folders_ = folders;
    return write_list(reason);
}

// Clears the folders; when set_ is empty as well, write_list removes the list file.
bool FilesSetAside::finish(std::string& reason) {
    folders_.clear();
    return write_list(reason);
}

}  // namespace installer
