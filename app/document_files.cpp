// The files the Document has in use: a file that is played or recorded is let go before
// the file manager deletes, moves or renames it.
#include "app/document.h"
#include "foundation/paths.h"

namespace {

// The path names the file, or a folder that holds it.
bool names_or_holds(const std::u16string& path, const std::u16string& file) {
    if (file.empty()) return false;
    if (os::paths_equal(path, file)) return true;
    return os::is_path_prefix(os::remove_trailing_separator(path) + u"\\", file);
}

}  // namespace

bool Document::release_file(const std::u16string& path, DrainListener* owner) {
    ChangeGroup const group(*this);
    bool released = false;
    if ((play_chain || play_requested) && names_or_holds(path, current_entry.path)) {
        stop(owner);
        released = true;
    }
    if (is_recording() && (names_or_holds(path, record_file) || names_or_holds(path, insert_target))) {
        stop_recording(owner);
        released = true;
    }
    if (released) {
        mark_position_changed();
        mark_state_changed();
    }
    return released;
}
