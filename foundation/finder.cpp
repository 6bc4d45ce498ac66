#include "foundation/finder.h"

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

// False when the finder ended the walk.
bool report_files(Finder& finder, const std::u16string& folder, const std::u16string& mask) {
    WIN32_FIND_DATAW data;
    FindHandle search(pattern_of(folder, mask), data);
    for (bool more = search.found(); more; more = search.next(data)) {
        if (is_folder(data)) continue;
        std::u16string const path = join_path(folder, data.cFileName);
        FileInfo const entry(path, data);
        FoundEntryScope const scope(finder, entry);
        if (!finder.on_file(path)) return false;
    }
    return true;
}

void report_folders(Finder& finder, const std::u16string& folder, const std::u16string& file_mask,
                    const std::u16string& folder_mask, bool recursive) {
    WIN32_FIND_DATAW data;
    FindHandle search(pattern_of(folder, folder_mask), data);
    for (bool more = search.found(); more; more = search.next(data)) {
        std::u16string const name = data.cFileName;
        if (!is_folder(data) || is_dot_name(name)) continue;
        std::u16string const path = join_path(folder, name);
        FileInfo const entry(path, data);
        bool go_on;
        {
            FoundEntryScope const scope(finder, entry);
            go_on = finder.on_folder(path);
        }
        if (!go_on) return;
        if (recursive) find_files(finder, path, file_mask, folder_mask, recursive);
    }
}

}  // namespace

bool Finder::on_file(const std::u16string&) { return true; }

bool Finder::on_folder(const std::u16string&) { return true; }

Finder::~Finder() = default;

bool find_files(Finder& finder, const std::u16string& folder, const std::u16string& file_mask,
                const std::u16string& folder_mask, bool recursive) {
    if (report_files(finder, folder, file_mask)) report_folders(finder, folder, file_mask, folder_mask, recursive);
    return true;
}

}  // namespace os
