// The main form's file explorer: the contents of one folder or the entries of one playlist
// file, three sort buttons, a folder-up button and the explorer's buttons of the menu bar.
// It keeps the Document's playlist equal to the playable rows it shows, marks the row the
// Document plays, and runs the explorer's commands (cut, copy, paste, delete, rename, new
// folder, new playlist, ...) by name: their table is ExplorerCommands, the work on files
// ExplorerFileOperations, the dialogs ExplorerDialogs.
//
// The folder it starts in is listed once the form has first been painted (a timer of no
// delay, which comes after the paint), so that a large folder does not hold up the first
// sight of the program; whatever reads or works on the list before then lists it at once.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document.h"
#include "screens/control_list_files.h"
#include "screens/control_list_playlist.h"
#include "screens/explorer_commands.h"
#include "screens/explorer_dialogs.h"
#include "screens/explorer_file_operations.h"
#include "screens/file_manager.h"
#include "skin/controls/button.h"
#include "skin/controls/button_multistate.h"
#include "skin/controls/combo_box_folder_tree.h"
#include "skin/menus/menu_main_button.h"
#include "skin/controls/panel.h"

namespace screens {

class PanelFileExplorer : public skinner::ControlPanel, public Document::View {
public:
    using EditMode = ExplorerFileOperations::EditMode;
    using FileSender = ExplorerDialogs::FileSender;
    using Converter = ExplorerDialogs::Converter;

    // dialog_skin: the skin of the progress, confirmation and error forms.
    PanelFileExplorer(skinner::Container* container, const std::u16string& name, Document& document,
                      skinner::Properties* dialog_skin);
    ~PanelFileExplorer() override;

    // Runs one of the explorer's commands; a name that none has does nothing but leave a line
    // in the program's log.
    void run_command(const std::u16string& command);
    bool on_keydown(int key) override;
    void on_timer(UINT_PTR id, WPARAM word) override;
    // Opens the file's folder and selects the file.
    void select_file(const std::u16string& path);
    // Plays the shown list from the current (or the selected) row.
    bool play_selected(bool ranges, std::uint32_t start_position);
    void update_menu();
    const std::u16string& get_folder() const { return folder_; }

    // A folder, or (as_playlist) a playlist file to show; a playlist that does not load
    // changes nothing.
    void open_folder(const std::u16string& path, bool as_playlist);
    // As open_folder once a playlist to show is loaded.
    void show_folder(const std::u16string& path, bool as_playlist);
    void refresh_file_list();
    void set_sort(int code);

    void on_click(skinner::Control* sender) override;
    void on_item_click(skinner::Control* sender, skinner::Cell cell) override;
    void on_item_context(skinner::Control* sender, skinner::Cell cell) override;
    void on_selection_changed(skinner::Control* sender) override;
    void on_combo_changed(skinner::Control* sender) override;
    // The end of typing a name in place: rename, new folder or new playlist by the edit mode.
    void on_inplace_edit_done(skinner::Control* grid, const skinner::EditRecord& record) override;
    void on_document_changed(const Change& change) override;

    void set_beam(FileSender beam) { dialogs_.set_beam(std::move(beam)); }
    void set_mail(FileSender mail) { dialogs_.set_mail(std::move(mail)); }
    void set_converter(Converter converter) { dialogs_.set_converter(std::move(converter)); }

    skinner::ControlComboBoxFolderTree& get_folder_combo() { return folder_combo_; }
    ControlListFiles& get_file_list() {
        list_due_folder();
        return files_;
    }
    ControlListPlaylist& get_playlist_list() { return playlist_; }
    // The list that is shown.
    ControlListFiles& get_shown_list() {
        list_due_folder();
        return shown_list();
    }
    bool is_playlist_mode() const { return playlist_mode_; }
    const std::vector<std::u16string>& get_clipboard() const { return file_operations_.get_clipboard(); }
    int get_clipboard_mode() const { return file_operations_.get_clipboard_mode(); }
    bool is_record_operation_mode() const { return record_operation_; }
    EditMode get_edit_mode() const { return file_operations_.get_edit_mode(); }
    // A name is being typed in the list's field.
    bool is_typing_name() const { return files_.get_inplace_edit() != nullptr; }
    skinner::ControlButtonMultistate& get_sort_button(int index) { return *sort_buttons_[static_cast<std::size_t>(index)]; }
    skinner::MenuMainButton* get_menu_button(const std::u16string& command);
    // The context menu of the shown list: (command, enabled, separator after).
    struct MenuEntry {
        MenuEntry(std::u16string name, bool on = true, bool separator_after = false, std::vector<MenuEntry> submenu = {})
            : command(std::move(name)), enabled(on), separator(separator_after), children(std::move(submenu)) {}
        std::u16string command;
        bool enabled;
        bool separator;
        std::vector<MenuEntry> children;
    };
    std::vector<MenuEntry> context_menu();

private:
    // The panel's parts, which work on its lists.
    friend class ExplorerCommands;
    friend class ExplorerDialogs;
    friend class ExplorerFileOperations;

    struct MenuButton {
        const char16_t* command;
        int id;
        int image;
        std::unique_ptr<skinner::MenuMainButton> button;
    };

    Settings settings_copy() const { return document_.get_settings(); }
    void store_settings(const Settings& settings) { document_.set_settings(settings); }
    int update_document_playlist(bool ranges);
    bool can_play_selection(ControlListFiles& list);
    void notify_document(bool file, bool state);
    void show_lists();
    void save_shown_playlist();
    int selected_count() { return static_cast<int>(shown_list().get_selected_rows().size()); }
    // The list shown, as it is: the start folder may not be listed yet.
    ControlListFiles& shown_list() { return playlist_mode_ ? playlist_ : files_; }
    void show_folder_after_paint(const std::u16string& path);
    // Runs the explorer's own work on files; a take that it ends is not looked for where it
    // was (the work may move or delete it): its old path is returned, empty when none ended.
    std::u16string holding_ended_take(const std::function<void()>& work);
    // Selects the row of the folder shown that is or holds the path; none when the path is
    // gone or lies elsewhere.
    void select_row_holding(const std::u16string& path);
    void enter_folder(const std::u16string& path, bool as_playlist);
    void list_due_folder();
    const ControlListFiles::Row* single_selected_row();
    void open_row(const ControlListFiles::Row& row);

    void toggle_show_folders();
    bool can_record_into_selection();
    bool can_insert() const;
    void record_into_selection(bool append);
    void insert_recording();
    // Plays the selected file's ranges alone.
    void play_route();
    void report_recording_not_started();

    Document& document_;
    skinner::Properties* dialog_skin_;
    std::u16string folder_ = u"\\";
    skinner::ControlComboBoxFolderTree folder_combo_;
    ControlListFiles files_;
    ControlListPlaylist playlist_;
    bool record_operation_ = false;
    std::array<std::unique_ptr<skinner::ControlButtonMultistate>, 3> sort_buttons_;
    skinner::ControlButton folder_up_;
    bool playlist_mode_ = false;
    bool listing_due_ = false;
    std::vector<MenuButton> menu_buttons_;
    bool closing_ = false;
    bool holding_ended_take_ = false;
    std::u16string ended_take_;
    ExplorerFileOperations file_operations_{*this};
    ExplorerDialogs dialogs_{*this};
    ExplorerCommands commands_{*this};
};

}  // namespace screens
