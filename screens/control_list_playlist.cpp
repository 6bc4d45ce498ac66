#include "screens/control_list_playlist.h"

#include <unordered_map>

#include "app/playlist/open.h"
#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/file_system.h"
#include "foundation/finder.h"
#include "foundation/paths.h"

namespace screens {
namespace {

// What one read of each folder that the rows name found of their files, so that a long
// playlist does not look each file up on its own. A folder is read whole only when the rows
// name a good part of it: a few files of a large folder cost less one by one.
class FolderReads {
public:
    explicit FolderReads(const std::vector<std::u16string>& paths) {
        std::unordered_map<std::u16string, std::pair<std::u16string, std::size_t>> named;  // by lower-case folder
        for (const std::u16string& path : paths) {
            std::u16string const folder = os::get_folder(path);
            if (folder.empty() || os::get_file_name(path).empty()) continue;
            auto& [as_named, count] = named[os::to_lower(folder)];
            as_named = folder;
            ++count;
        }
        for (const auto& [key, folder] : named) {
            auto const names = os::read_folder_names(folder.first);
            if (!names || folder.second * files_per_row < names->size()) continue;
            Walk walk(folders_[key]);
            os::find_files(walk, folder.first, u"*", u"*", false);
        }
    }

    // What the read of its folder found of the path; null when the folder was not read or
    // holds no such entry.
    const os::FileInfo* find(const std::u16string& path) const {
        auto const folder = folders_.find(os::to_lower(os::get_folder(path)));
        if (folder == folders_.end()) return nullptr;
        auto const found = folder->second.find(os::to_lower(os::get_file_name(path)));
        return found == folder->second.end() ? nullptr : &found->second;
    }

private:
    // A folder is read when it holds at most this many entries for each row in it: a lookup
    // of one file costs about as much as the read of that many entries.
    static constexpr std::size_t files_per_row = 4;
    using Folder = std::unordered_map<std::u16string, os::FileInfo>;  // by lower-case name

    class Walk : public os::Finder {
    public:
        explicit Walk(Folder& folder) : folder_(folder) {}
        bool on_file(const std::u16string& path) override { return take(path); }
        bool on_folder(const std::u16string& path) override { return take(path); }

    private:
        bool take(const std::u16string& path) {
            if (found_entry()) folder_.emplace(os::to_lower(os::get_file_name(path)), *found_entry());
            return true;
        }
        Folder& folder_;
    };

    std::unordered_map<std::u16string, Folder> folders_;  // by lower-case folder
};

}  // namespace

ControlListPlaylist::ControlListPlaylist(skinner::Container* container, const std::u16string& name, int lookup_mode)
    : ControlListFiles(container, name, lookup_mode) {}

ControlListPlaylist::~ControlListPlaylist() = default;

void ControlListPlaylist::add_file(const std::u16string& path) {
    if (is_sound_file(path)) ControlListFiles::add_file(path);
}

bool ControlListPlaylist::is_shown(const playlist::Entry& entry) const {
    return is_type_registered(os::to_lower(os::get_extension(entry.path)));
}

bool ControlListPlaylist::load_playlist(const std::u16string& path) {
    liba::FileRefusal ignored;
    return load_playlist(path, ignored);
}

bool ControlListPlaylist::load_playlist(const std::u16string& path, liba::FileRefusal& refusal) {
    std::unique_ptr<playlist::List> loaded = playlist::open(path, refusal);
    if (!loaded) return false;
    playlist_ = std::move(loaded);
    clear_rows();
    // Each entry's type once: the entries shown and the lower-case extension of each.
    std::vector<std::pair<const playlist::Entry*, std::u16string>> shown;
    std::vector<std::u16string> shown_paths;
    for (const playlist::Entry& entry : playlist_->get_entries()) {
        std::u16string type = os::to_lower(os::get_extension(entry.path));
        if (!is_type_registered(type)) continue;
        shown.emplace_back(&entry, std::move(type));
        shown_paths.push_back(entry.path);
    }
    FolderReads const reads(shown_paths);
    reserve_rows(shown.size());
    for (const auto& [entry, type] : shown) append_row(make_row(entry->path, type, *entry, reads.find(entry->path)));
    clear_selection();
    refresh();
    path_ = path;
    set_current_row(-1);
    remember_entries();
    return true;
}

void ControlListPlaylist::remember_entries() {
    leading_hidden_.clear();
    followers_.clear();
    for (const playlist::Entry& entry : playlist_->get_entries()) {
        if (is_shown(entry))
            followers_.push_back({entry.path, {}});
        else if (followers_.empty())
            leading_hidden_.push_back(entry);
        else
            followers_.back().hidden.push_back(entry);
    }
    saved_paths_ = row_paths();
    changed_ = false;
}

std::vector<std::u16string> ControlListPlaylist::row_paths() const {
    std::vector<std::u16string> paths;
    for (const Row& row : get_rows()) paths.push_back(row.entry.path);
    return paths;
}

bool ControlListPlaylist::is_changed() const { return changed_ || row_paths() != saved_paths_; }

std::vector<playlist::Entry> ControlListPlaylist::entries_to_save() const {
    std::vector<playlist::Entry> entries = leading_hidden_;
    std::vector<bool> used(followers_.size(), false);
    // The groups by their shown path, each path's in order: a row takes the first of its
    // path's groups not taken yet, found without comparing it with every group.
    std::unordered_map<std::u16string, std::pair<std::vector<std::size_t>, std::size_t>> groups_by_path;
    for (std::size_t group = 0; group < followers_.size(); ++group)
        groups_by_path[os::normalize_path(followers_[group].shown_path)].first.push_back(group);
    for (const Row& row : get_rows()) {
        entries.push_back(row.entry);
        auto const found = groups_by_path.find(os::normalize_path(row.entry.path));
        if (found == groups_by_path.end()) continue;
        auto& [groups, taken] = found->second;
        if (taken == groups.size()) continue;
        std::size_t const group = groups[taken++];
        used[group] = true;
        entries.insert(entries.end(), followers_[group].hidden.begin(), followers_[group].hidden.end());
    }
    // Entries that followed a removed row stay in the playlist, at its end.
    for (std::size_t group = 0; group < followers_.size(); ++group) {
        if (!used[group]) entries.insert(entries.end(), followers_[group].hidden.begin(), followers_[group].hidden.end());
    }
    return entries;
}

bool ControlListPlaylist::save_playlist() {
    if (!playlist_) return false;
    if (!is_changed()) return true;
    std::vector<playlist::Entry> to_save = entries_to_save();
    // A list of more entries than a playlist may hold would not be read again: its file stays.
    if (to_save.size() > playlist::List::max_entries) return false;
    std::vector<playlist::Entry> const before = playlist_->get_entries();
    playlist_->get_entries() = std::move(to_save);
    if (!playlist_->save(path_)) {
        playlist_->get_entries() = before;
        return false;
    }
    remember_entries();
    return true;
}

}  // namespace screens
