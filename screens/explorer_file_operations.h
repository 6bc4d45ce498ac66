// The file explorer's work on its files: the clipboard (cut, copy, paste), deleting, the
// names typed in place of a rename, a new folder or a new playlist, and the order of a
// playlist's rows.
#pragma once

#include <string>
#include <vector>

namespace skinner {
struct EditRecord;
}

namespace screens {

class PanelFileExplorer;

class ExplorerFileOperations {
public:
    enum EditMode { EDIT_RENAME = 0, EDIT_NEW_FOLDER = 1, EDIT_NEW_PLAYLIST = 2 };
    enum ClipboardMode { CLIPBOARD_COPY = 0, CLIPBOARD_MOVE = 1 };

    explicit ExplorerFileOperations(PanelFileExplorer& panel) : panel_(panel) {}

    const std::vector<std::u16string>& get_clipboard() const { return clipboard_; }
    int get_clipboard_mode() const { return clipboard_mode_; }
    EditMode get_edit_mode() const { return edit_mode_; }
    bool paste_allowed() const;

    void copy_selection(ClipboardMode mode);
    void paste();
    void remove();
    void rename();
    void new_folder();
    void new_playlist();
    void move_playlist_row(int step);
    // The end of typing a name in place: rename, new folder or new playlist by the edit mode.
    void on_name_typed(const skinner::EditRecord& record);

    // What a typed name is checked against: not empty, not "." or "..", no separator.
    static bool is_acceptable_name(const std::u16string& name);

private:
    // Starts typing the row's name in place; the edit's end carries it out.
    void enter_name(EditMode mode, int row, const std::u16string& initial);
    // A new row of the type at the end of the list, the only one selected, to name in place.
    void enter_new_name(EditMode mode, const std::u16string& type, const std::u16string& initial);
    // The path renamed to or made, or empty when nothing was.
    std::u16string finish_rename(int row, const std::u16string& typed);
    std::u16string finish_new_folder(const std::u16string& typed);
    void finish_new_playlist(const std::u16string& typed);
    std::u16string make_unique_name(const std::u16string& base, const std::u16string& extension) const;

    PanelFileExplorer& panel_;
    std::vector<std::u16string> clipboard_;
    int clipboard_mode_ = CLIPBOARD_COPY;
    std::u16string clipboard_source_;
    EditMode edit_mode_ = EDIT_RENAME;
};

}  // namespace screens
