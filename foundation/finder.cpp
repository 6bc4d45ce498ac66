#include "foundation/finder.h"

#include <vector>

#include "foundation/file_info.h"
#include "foundation/find_handle.h"
#include "foundation/paths.h"

namespace os {

// Shows the finder the entry being reported while its callback runs (a callback may start
// a walk of its own with the same finder).
class FoundEntryScope {
public:
    FoundEntryScope(Finder& finder, const FileInfo& entry) : finder_(finder), outer_(finder.found_entry_) {
        finder_.found_entry_ = &entry;
    }
    ~FoundEntryScope() { finder_.found_entry_ = outer_; }
    FoundEntryScope(const FoundEntryScope&) = delete;
    FoundEntryScope& operator=(const FoundEntryScope&) = delete;

private:
    Finder& finder_;
    const FileInfo* const outer_;
};

namespace {

bool is_folder(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool is_dot_name(const std::u16string& name) { return name == u"." || name == u".."; }

std::u16string pattern_of(const std::u16string& folder, const std::u16string& mask) {
    return expanded_path(join_path(folder, mask));
}

// False when the finder ended the walk. With folders_seen, the folders that the search met
// are kept there, in order, for the walk to report after the files without searching again.
bool report_files(Finder& finder, const std::u16string& folder, const std::u16string& mask,
                  std::vector<WIN32_FIND_DATAW>* folders_seen) {
    WIN32_FIND_DATAW data;
    FindHandle search(pattern_of(folder, mask), data);
    for (bool more = search.found(); more; more = search.next(data)) {
        if (is_folder(data)) {
            if (folders_seen) folders_seen->push_back(data);
            continue;
        }
        std::u16string const path = join_path(folder, data.cFileName);
        FileInfo const entry(path, data);
        FoundEntryScope const scope(finder, entry);
        if (!finder.on_file(path)) return false;
    }
    return true;
}

// False when the finder ended the walk of this folder.
bool report_folder(Finder& finder, const std::u16string& folder, const WIN32_FIND_DATAW& data,
                   const std::u16string& file_mask, const std::u16string& folder_mask, bool recursive) {
    std::u16string const name = data.cFileName;
    if (!is_folder(data) || is_dot_name(name)) return true;
    std::u16string const path = join_path(folder, name);
    FileInfo const entry(path, data);
    bool go_on;
    {
        FoundEntryScope const scope(finder, entry);
        go_on = finder.on_folder(path);
    }
    if (!go_on) return false;
    if (recursive) find_files(finder, path, file_mask, folder_mask, recursive);
    return true;
}

void report_folders(Finder& finder, const std::u16string& folder, const std::u16string& file_mask,
                    const std::u16string& folder_mask, bool recursive) {
    WIN32_FIND_DATAW data;
    FindHandle search(pattern_of(folder, folder_mask), data);
    for (bool more = search.found(); more; more = search.next(data)) {
        if (!report_folder(finder, folder, data, file_mask, folder_mask, recursive)) return;
    }
}

}  // namespace

bool Finder::on_file(const std::u16string&) { return true; }

bool Finder::on_folder(const std::u16string&) { return true; }

Finder::~Finder() = default;

bool find_files(Finder& finder, const std::u16string& folder, const std::u16string& file_mask,
                const std::u16string& folder_mask, bool recursive) {
    if (file_mask != folder_mask) {
        if (report_files(finder, folder, file_mask, nullptr))
            report_folders(finder, folder, file_mask, folder_mask, recursive);
        return true;
    }
    // One mask: one search finds both, and each entry is read once (a large folder costs
    // half as much).
    std::vector<WIN32_FIND_DATAW> folders;
    if (!report_files(finder, folder, file_mask, &folders)) return true;
    for (const WIN32_FIND_DATAW& data : folders) {
        if (!report_folder(finder, folder, data, file_mask, folder_mask, recursive)) break;
    }
    return true;
}

}  // namespace os
