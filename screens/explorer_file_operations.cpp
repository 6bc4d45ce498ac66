/*
 * Carries out the explorer's file-level edits. Cut and copy fill a clipboard of paths that paste
 * adds to a folder or to a playlist. It also deletes files, renames files, makes folders and
 * playlists through an in-place editor on the file list, and moves playlist rows. Naming takes two
 * steps: enter_name or enter_new_name starts the edit and records edit_mode_, and on_name_typed
 * finishes it later according to that mode. Folder work goes through ExplorerManager forms, while
 * playlist work edits the list's rows and saves the playlist; most actions end by refreshing the
 * list and telling the panel's document.
 */
#include "screens/explorer_file_operations.h"

#include <set>

#include "app/playlist/list_m3u.h"
#include "foundation/file_info.h"
#include "foundation/paths.h"
#include "foundation/small_helpers.h"
#include "screens/explorer_manager.h"
#include "screens/message_forms.h"
#include "screens/panel_file_explorer.h"
#include "skin/lookup/properties.h"

namespace screens {
namespace {

// Where the path is once the items have moved into the folder: beneath the one that was or
// held it; the path itself when none did.
std::u16string moved_path(const std::u16string& path, const std::vector<std::u16string>& items,
                          const std::u16string& folder) {
    // For the item "\rec\day1" and the folder "\keep": "\rec\day1" becomes "\keep\day1", and
    // "\rec\day1\a.mp3" becomes "\keep\day1\a.mp3".
    for (const std::u16string& item : items) {
        // The trailing separator is removed so that a folder item given as "\rec\day1\" still
        // yields "day1" as its name.
        std::u16string const moved = os::join_path(folder, os::get_file_name(os::remove_trailing_separator(item)));
        if (os::paths_equal(item, path)) return moved;
        // The added separator keeps "\rec\day10\a.mp3" from matching as inside "\rec\day1".
        std::u16string const inside = os::remove_trailing_separator(item) + u"\\";
        if (os::is_path_prefix(inside, path)) return os::join_path(moved, path.substr(inside.size()));
    }
    return path;
}

}  // namespace

// Cut or copied files go into a playlist, or into another folder than their own.
bool ExplorerFileOperations::paste_allowed() const {
    // A paste into the folder the items came from would move or copy them onto themselves.
    return !clipboard_.empty() && (panel_.playlist_mode_ || !os::paths_equal(clipboard_source_, panel_.folder_));
}

void ExplorerFileOperations::copy_selection(ClipboardMode mode) {
    // The source folder is kept only to refuse a paste back into it; paste, remove and
    // new_playlist clear it.
    clipboard_source_ = panel_.folder_;
    clipboard_ = panel_.files_.get_selected_paths();
    clipboard_mode_ = mode;
}

void ExplorerFileOperations::paste() {
    clipboard_source_.clear();
    if (!panel_.playlist_mode_) {
        // A take that the paste ends is shown where it went, in the folder pasted into.
        std::vector<std::u16string> const pasted = clipboard_;
        std::u16string const folder = panel_.folder_;
        bool const moving = clipboard_mode_ == CLIPBOARD_MOVE;
        std::u16string const take = panel_.holding_ended_take([&] {
            ExplorerManager manager(panel_.get_form(), panel_.dialog_skin_, u"Confirm5Way");
            if (moving)
                manager.move_items(pasted, folder);
            else
                manager.copy_items(pasted, folder);
        });
        panel_.refresh_file_list();
        // A moved take is looked for under its new path from moved_path; a copied take stays where
        // it was.
        if (!take.empty()) panel_.select_row_holding(moving ? moved_path(take, pasted, folder) : take);
        // A folder paste empties the clipboard; a playlist paste keeps it, so paste stays on
        // offer.
        clipboard_.clear();
    } else {
        // A playlist paste adds the paths as rows and leaves the files untouched.
        for (const std::u16string& path : clipboard_) panel_.playlist_.add_file(path);
        panel_.playlist_.refresh();
        panel_.playlist_.save_playlist();
    }
    panel_.update_document_playlist(false);
}

void ExplorerFileOperations::remove() {
    clipboard_source_.clear();
    if (!panel_.playlist_mode_) {
        std::vector<std::u16string> const selected = panel_.files_.get_selected_paths();
        if (selected.empty()) return;
        // Deleting files asks first; a playlist's rows go without a question.
        if (panel_.dialogs_.ask(u"ConfirmYesNo", u"on_delete") == CONFIRM_YES) {
            // A take that the delete ends is gone, or shown where the user chose to keep it.
            std::u16string const take = panel_.holding_ended_take([&] {
                ExplorerManager manager(panel_.get_form(), panel_.dialog_skin_, u"Confirm5Way");
                manager.delete_items(selected);
            });
            panel_.refresh_file_list();
            if (!take.empty()) panel_.select_row_holding(take);
            clipboard_.clear();
        }
    } else {
        auto& rows = panel_.playlist_.get_rows();
        std::set<int> const selected = panel_.playlist_.get_selected_rows();
        // The selection is cleared first because its indexes stop matching once rows are erased.
        panel_.playlist_.clear_selection();
        // Rows are erased from the highest index down so that earlier erasures do not shift the
        // indexes still to come: a selection of 1 and 3 erases 3, then 1.
        for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
            // An index past the end of the list is passed over.
            if (*row < static_cast<int>(rows.size())) rows.erase(rows.begin() + *row);
        }
        panel_.playlist_.refresh();
        panel_.playlist_.save_playlist();
    }
    panel_.update_document_playlist(false);
    Change marks;
    marks.state_changed = true;
    panel_.on_document_changed(marks);
}

void ExplorerFileOperations::rename() {
    // Renames exactly one row of the file list; in a playlist there is nothing to rename.
    if (panel_.playlist_mode_ || panel_.files_.get_selected_rows().size() != 1) return;
    const ControlListFiles::Row* row = panel_.files_.get_first_selected_row();
    if (!row) return;
    // The editor starts with the name without its extension; finish_rename puts a file's extension
    // back.
    enter_name(EDIT_RENAME, panel_.files_.get_first_selected_index(), os::get_name_without_extension(row->file_name));
    Change marks;
    marks.state_changed = true;
    panel_.on_document_changed(marks);
}

void ExplorerFileOperations::new_folder() {
    if (panel_.playlist_mode_ || !panel_.settings_copy().file_explorer.show_folders) return;
    enter_new_name(EDIT_NEW_FOLDER, ControlListFiles::folder_type, make_unique_name(u"NewFolder", u""));
}

void ExplorerFileOperations::new_playlist() {
    if (panel_.playlist_mode_) return;
    // The new playlist gets the selected files, whatever was cut or copied before.
    clipboard_ = panel_.files_.get_selected_paths();
    clipboard_mode_ = CLIPBOARD_COPY;
    clipboard_source_.clear();
    enter_new_name(EDIT_NEW_PLAYLIST, u"m3u", make_unique_name(u"NewPlaylist", u"m3u"));
}

std::u16string ExplorerFileOperations::make_unique_name(const std::u16string& base, const std::u16string& extension) const {
    // Tries "NewFolder1", "NewFolder2" and so on up to 9999 and returns the first name with
    // nothing of that name in the folder. With an extension, "NewPlaylist1.m3u" is checked but
    // "NewPlaylist1" is returned. If every name is taken, the base itself is returned.
    for (int number = 1; number <= 9999; ++number) {
        std::u16string const name = base + liba::int_to_wstring(number);
        std::u16string const file = extension.empty() ? name : name + u"." + extension;
        if (!os::FileInfo(os::join_path(panel_.folder_, file)).exists()) return name;
    }
    return base;
}

bool ExplorerFileOperations::is_acceptable_name(const std::u16string& name) {
    // "." and ".." would name the folder itself or its parent.
    if (name.empty() || name == u"." || name == u"..") return false;
    // A separator would put the item in another folder.
    if (name.find_first_of(u"\\/") != std::u16string::npos) return false;
    // A name of blanks alone names nothing the user can see.
    return name.find_first_not_of(u' ') != std::u16string::npos;
}

void ExplorerFileOperations::enter_name(EditMode mode, int row, const std::u16string& initial) {
    // A row outside the list is ignored, and edit_mode_ keeps its old value.
    if (row < 0 || row >= panel_.files_.get_row_count()) return;
    edit_mode_ = mode;
    skinner::ControlEdit& editor = panel_.files_.get_editor();
    editor.set_text(initial);
    // The whole initial name is selected, so typing replaces it.
    editor.set_selection(0, static_cast<int>(initial.size()));
    panel_.files_.start_inplace_edit(&editor, ControlListFiles::COLUMN_NAME, row);
    editor.set_focus();
}

void ExplorerFileOperations::enter_new_name(EditMode mode, const std::u16string& type, const std::u16string& initial) {
    // Any edit still open ends before the new row is added.
    panel_.files_.end_inplace_edit(false);
    panel_.files_.append_new_row(type);
    panel_.files_.refresh();
    // The new row is the last one, and the editor opens on it.
    int const row = panel_.files_.get_row_count() - 1;
    panel_.files_.select_only_row(row);
    enter_name(mode, row, initial);
}

void ExplorerFileOperations::on_name_typed(const skinner::EditRecord& record) {
    // The row that a rename or a new folder made is selected and shown once the list is read again.
    std::u16string made;
    // A cancelled edit, or one in playlist mode, changes nothing but still reaches the refresh
    // below.
    if (record.accepted && !panel_.playlist_mode_) {
        std::u16string const typed = panel_.files_.get_editor().get_text();
        if (!is_acceptable_name(typed)) {
            panel_.dialogs_.report(u"on_invalid_name", typed);
        } else {
            switch (edit_mode_) {
            // Only a rename or a new folder gives a path to select; a new playlist opens itself
            // instead.
            case EDIT_RENAME: made = finish_rename(record.row, typed); break;
            case EDIT_NEW_FOLDER: made = finish_new_folder(typed); break;
            case EDIT_NEW_PLAYLIST: finish_new_playlist(typed); break;
            }
        }
    }
    if (!panel_.playlist_mode_) {
        // The list is read again whether or not the edit was accepted.
        panel_.refresh_file_list();
        if (!made.empty()) panel_.files_.select_path(made);
    }
    panel_.notify_document(true, false);
}

std::u16string ExplorerFileOperations::finish_rename(int row_index, const std::u16string& typed) {
    if (row_index < 0 || row_index >= panel_.files_.get_row_count()) return {};
    ControlListFiles::Row const row = panel_.files_.get_row(row_index);
    std::u16string const old_path = os::join_path(panel_.folder_, row.file_name);
    std::u16string new_path = os::join_path(panel_.folder_, typed);
    // A file keeps its extension: typing "song2" for "song.mp3" gives "song2.mp3". A folder takes
    // the typed name whole.
    if (!row.is_folder) new_path = os::change_extension(new_path, os::get_extension(old_path));
    // An unchanged name renames nothing but returns the old path, so the row stays selected.
    if (os::get_file_name(new_path) == row.file_name) return old_path;
    ExplorerManager manager(panel_.get_form(), panel_.dialog_skin_, u"ConfirmYesNo");
    // A false result and was_renamed being false both count as not renamed, and nothing is
    // selected.
    if (!manager.rename_item(old_path, os::get_file_name(new_path)) || !manager.was_renamed()) return {};
    return new_path;
}

std::u16string ExplorerFileOperations::finish_new_folder(const std::u16string& typed) {
    if (os::FileInfo(panel_.folder_).create_subfolder(typed)) return os::join_path(panel_.folder_, typed);
    panel_.dialogs_.report(u"on_create_folder_error", typed);
    return {};
}

void ExplorerFileOperations::finish_new_playlist(const std::u16string& typed) {
    std::u16string const path = os::join_path(panel_.folder_, typed + u".m3u");
    // An existing playlist of that name is deleted only after the user agrees to overwrite it; a
    // refusal or a failed delete keeps it and makes nothing.
    if (os::FileInfo(path).exists()) {
        ExplorerManager manager(panel_.get_form(), panel_.dialog_skin_, u"ConfirmYesNo");
        bool cancelled = false;
        if (!manager.check_overwrite(cancelled, u"new playlist", path)) return;
        if (!manager.delete_items({path})) return;
    }
    // An empty playlist is saved first, so the file exists before it is opened.
    playlist::ListM3U empty;
    if (!empty.save(path)) {
        panel_.dialogs_.report(u"on_create_folder_error", typed);
        return;
    }
    // paste then adds the clipboard that new_playlist filled with the selected files.
    panel_.open_folder(path, true);
    paste();
}

void ExplorerFileOperations::move_playlist_row(int step) {
    if (!panel_.playlist_mode_ || panel_.playlist_.get_selected_rows().size() != 1) return;
    int const row = panel_.playlist_.get_first_selected_index();
    int const other = row + step;
    // Moving the first row up or the last row down does nothing.
    if (other < 0 || other >= panel_.playlist_.get_row_count()) return;
    auto& rows = panel_.playlist_.get_rows();
    std::swap(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(other)]);
    panel_.playlist_.select_only_row(other);
    // Moving down brings the row below the moved one into view, if there is one; moving up brings
    // the old position into view. The moved row is then brought into view too. With ten rows,
    // moving row 4 down makes rows 6 and then 5 visible, and moving row 8 down shows row 9 only.
    panel_.playlist_.ensure_row_visible(step < 0 ? row : other + 1 < panel_.playlist_.get_row_count() ? other + 1 : other);
    panel_.playlist_.ensure_row_visible(other);
    panel_.playlist_.refresh();
    panel_.playlist_.save_playlist();
}

}  // namespace screens
