/*
 * Shows either one folder's files or one playlist file's entries, and copies the playable rows of
 * the shown list into the Document's playlist. open_folder saves a shown playlist and loads a new
 * one if asked. show_folder then calls enter_folder, which records the folder, stores it in the
 * settings and swaps the visible list, and afterwards lists the files and re-marks the playing
 * row. The start folder may be listed late by a zero-delay timer; list_due_folder runs that
 * pending listing first wherever the list is read or played. Commands, dialogs and file work go to
 * the three helper members.
 */
#include "screens/panel_file_explorer.h"

#include <algorithm>
#include <span>
#include <utility>

#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/file_system.h"
#include "foundation/paths.h"
#include "screens/message_forms.h"
#include "screens/refused_files.h"
#include "skin/forms/form.h"
#include "skin/menus/native_menu.h"
#include "skin/lookup/properties.h"

namespace screens {
namespace {

constexpr int key_enter = 9;

// The explorer's buttons of the menu bar: command, resource id, image.
struct MenuButtonPlace {
    const char16_t* command;
    int id;
    int image;
};

// Each entry becomes one MenuMainButton in the constructor. get_menu_button finds it by its
// command text, and update_menu resets its image from this table every time.
constexpr MenuButtonPlace menu_button_places[] = {
    {u"ShowFolder", 3, 9}, {u"RecordOperation", 4, 5}, {u"Overwrite", 5, 6}, {u"Append", 6, 8},
    {u"Insert", 7, 7},     {u"Cut", 8, 11},            {u"Copy", 9, 12},     {u"Paste", 10, 13},
    {u"Delete", 11, 16},   {u"MoveUp", 12, 14},        {u"MoveDown", 13, 15},
};

// Sort code of each button: ascending, descending.
constexpr int sort_codes[3][2] = {{SORT_NAME, SORT_NAME_DESCENDING},
                                  {SORT_DATE, SORT_DATE_DESCENDING},
                                  {SORT_SIZE, SORT_SIZE_DESCENDING}};
// Same order as the rows of sort_codes: the index of a button in sort_buttons_ picks its row.
constexpr const char16_t* sort_button_names[3] = {u"btnSortName", u"btnSortDate", u"btnSortSize"};

// Only rows that are neither folders nor playlist files go into the Document's playlist or start
// playback.
bool is_playable(const ControlListFiles::Row& row) { return !row.is_folder && !row.is_playlist; }

// The ways of the "Send" submenu.
std::vector<PanelFileExplorer::MenuEntry> send_entries() {
    // Infrared is always offered; Mail is added only when can_mail allows it, so the submenu has
    // one or two entries.
    std::vector<PanelFileExplorer::MenuEntry> ways{{u"Infrared"}};
    if (ExplorerDialogs::can_mail()) ways.push_back({u"Mail"});
    return ways;
}

}  // namespace

PanelFileExplorer::PanelFileExplorer(skinner::Container* container, const std::u16string& name, Document& document,
                                     skinner::Properties* dialog_skin)
    : ControlPanel(container, name),
      document_(document),
      dialog_skin_(dialog_skin),
      folder_combo_(get_panel_container(), u"cmbFolder"),
      files_(get_panel_container(), u"lstFilelist"),
      playlist_(get_panel_container(), u"lstPlaylist"),
      folder_up_(get_panel_container(), u"btnFolderUp") {
    // Each sort button has three states: set_sort gives 0 when the sort is not its own, 1 for its
    // ascending code and 2 for its descending code.
    for (std::size_t index = 0; index < sort_buttons_.size(); ++index)
        sort_buttons_[index] = std::make_unique<skinner::ControlButtonMultistate>(3, get_panel_container(), sort_button_names[index]);
    for (const MenuButtonPlace& place : menu_button_places) {
        menu_buttons_.push_back(
            {place.command, place.id, place.image,
             std::make_unique<skinner::MenuMainButton>(get_panel_container(), place.command, u"", place.id)});
    }
    // Both lists accept the same sound and playlist extensions. The cast gives the braced list a
    // single element type.
    for (ControlListFiles* list : {&files_, static_cast<ControlListFiles*>(&playlist_)}) {
        add_sound_extensions(*list);
        add_playlist_extensions(*list);
    }
    playlist_.set_visible(false);
    folder_combo_.set_path(u"\\");
    set_sort(settings_copy().file_explorer.sort);
    std::u16string const start = settings_copy().file_explorer.folder;
    // A start path that loads as a playlist is shown at once in playlist mode, because the
    // deferred listing always lists as a folder. A start folder whose disk reports free space is
    // listed after the first paint. An empty start path, or one reporting no space, falls back to
    // the expanded %my_documents%.
    if (!start.empty() && playlist_.load_playlist(start)) {
        show_folder(start, true);  // loaded once: a long playlist takes its time
    } else if (!start.empty() && os::get_disk_free_space(start) != 0.0) {
        show_folder_after_paint(start);
    } else {
        show_folder_after_paint(os::expanded_path(u"%my_documents%"));
    }
    // In the deferred cases files_ is still unlisted here, so the Document gets an empty playlist
    // until list_due_folder lists the folder and calls this again.
    update_document_playlist(false);
}

PanelFileExplorer::~PanelFileExplorer() {
    // A name being typed is dropped: nothing is renamed or made while the panel goes.
    closing_ = true;
    // closing_ is set first, so that on_inplace_edit_done ignores a record reported while the edit
    // ends.
    files_.end_inplace_edit(false);
    save_shown_playlist();
}

// A linear search by command text, returning nullptr for a command with no button. update_menu
// dereferences the result, so it may only ask for commands in menu_button_places.
skinner::MenuMainButton* PanelFileExplorer::get_menu_button(const std::u16string& command) {
    for (MenuButton& entry : menu_buttons_) {
        if (command == entry.command) return entry.button.get();
    }
    return nullptr;
}

// file and state become the first and third flags of the Change; the other two are always false.
void PanelFileExplorer::notify_document(bool file, bool state) { document_.refresh_views(Change(file, false, state, false)); }

void PanelFileExplorer::save_shown_playlist() {
    if (playlist_mode_) playlist_.save_playlist();
}

// The sort buttons are disabled in playlist mode because set_sort only sorts files_.
void PanelFileExplorer::show_lists() {
    files_.set_visible(!playlist_mode_);
    playlist_.set_visible(playlist_mode_);
    for (auto& button : sort_buttons_) button->set_enabled(!playlist_mode_);
}

namespace {

// Example: "\Music\" becomes "\Music", and "\" strips to an empty string, which becomes "\" again,
// so the root is never empty.
std::u16string folder_target(const std::u16string& path) {
    std::u16string const target = os::remove_trailing_separator(path);
    return target.empty() ? u"\\" : target;
}

}  // namespace

void PanelFileExplorer::open_folder(const std::u16string& path, bool as_playlist) {
    // Saved before playlist_ may be reloaded below, so edits to the playlist shown until now are
    // not lost.
    save_shown_playlist();
    liba::FileRefusal refusal = liba::FileRefusal::none;
    // refusal is filled in by the load. On a failed load the report is shown and the folder, mode
    // and lists stay as they were.
    if (as_playlist && !playlist_.load_playlist(folder_target(path), refusal)) {
        report_refused_playlist(get_form(), dialog_skin_, folder_target(path), refusal);
        return;
    }
    show_folder(path, as_playlist);
}

// Switches mode, folder, combo, stored setting and visible list, but lists nothing; the callers do
// that. It also cancels a pending deferred listing and stops its timer.
void PanelFileExplorer::enter_folder(const std::u16string& path, bool as_playlist) {
    std::u16string const target = folder_target(path);
    playlist_mode_ = as_playlist;
    folder_ = target;
    folder_combo_.set_path(target);
    Settings settings = settings_copy();
    settings.file_explorer.folder = target;
    store_settings(settings);
    show_lists();
    if (listing_due_) stop_timer();
    listing_due_ = false;
}

void PanelFileExplorer::show_folder(const std::u16string& path, bool as_playlist) {
    Document::ChangeGroup const group(document_);  // the views hear of the folder once it is shown
    // Captured before enter_folder overwrites folder_.
    std::u16string const old_folder = folder_;
    enter_folder(path, as_playlist);
    if (!playlist_mode_) refresh_file_list();
    shown_list().set_top_row(0);
    // Moving up selects the folder just left. For example, going from "\A\B" to "\A" selects the
    // row "\A\B".
    if (!playlist_mode_ && os::is_path_prefix(folder_, old_folder) && !os::paths_equal(folder_, old_folder))
        files_.select_path(old_folder);
    // A state change makes on_document_changed re-mark the row the Document plays in the new list
    // and repaint it.
    Change marks;
    marks.state_changed = true;
    on_document_changed(marks);
}

void PanelFileExplorer::show_folder_after_paint(const std::u16string& path) {
    enter_folder(path, false);
    // Set after enter_folder, which clears the flag.
    listing_due_ = true;
    start_timer(0);
}

// Does nothing unless a listing is pending. show_folder clears the flag through enter_folder, so
// the folder is listed once, and the Document then gets its playlist and a file and state
// notification.
void PanelFileExplorer::list_due_folder() {
    if (!listing_due_) return;
    show_folder(folder_, false);
    update_document_playlist(false);
    notify_document(true, true);
}

// Every timer of the panel lands here. Once the pending listing has run, the timer is stopped and
// this call returns at once.
void PanelFileExplorer::on_timer(UINT_PTR /*id*/, WPARAM /*word*/) { list_due_folder(); }

void PanelFileExplorer::refresh_file_list() {
    // The selected and current paths are kept before set_folder replaces the rows, and restored by
    // path afterwards.
    std::u16string const selected = files_.get_single_selected_path();
    std::u16string const current = files_.get_current_path();
    if (settings_copy().file_explorer.show_folders)
        files_.add_type_icon(ControlListFiles::folder_type);
    else
        files_.remove_type_icon(ControlListFiles::folder_type);
    files_.set_folder(folder_);
    files_.select_path(selected);
    files_.set_current_path(current);
}

// While the flag is set, on_document_changed stores a change's text in ended_take_ instead of
// selecting that file. The exchange returns that text and leaves ended_take_ empty.
std::u16string PanelFileExplorer::holding_ended_take(const std::function<void()>& work) {
    ended_take_.clear();
    holding_ended_take_ = true;
    work();
    holding_ended_take_ = false;
    return std::exchange(ended_take_, std::u16string());
}

void PanelFileExplorer::select_row_holding(const std::u16string& path) {
    std::u16string row = os::remove_trailing_separator(path);
    if (!os::FileInfo(row).exists()) return;
    std::u16string const folder = os::remove_trailing_separator(folder_);
    // Climbs from the path towards the shown folder. Example: with folder "\A" and path
    // "\A\B\c.mp3", the parent "\A\B" is not "\A", so row becomes "\A\B"; its parent is "\A", so
    // "\A\B" is selected. Reaching an empty parent, or one equal to itself, means the path lies
    // outside the folder, and nothing is selected.
    while (!os::paths_equal(os::remove_trailing_separator(os::get_parent_folder(row)), folder)) {
        std::u16string const parent = os::remove_trailing_separator(os::get_parent_folder(row));
        if (parent.empty() || os::paths_equal(parent, row)) return;
        row = parent;
    }
    files_.select_path(row);
}

void PanelFileExplorer::set_sort(int code) {
    Settings settings = settings_copy();
    // The setting is stored only when the sort code differs.
    if (settings.file_explorer.sort != code) {
        settings.file_explorer.sort = code;
        store_settings(settings);
    }
    files_.set_sort(code);
    for (std::size_t index = 0; index < sort_buttons_.size(); ++index) {
        // Example: for SORT_DATE_DESCENDING the date button gets 2 and the name and size buttons
        // get 0.
        std::uint32_t const state = code == sort_codes[index][0] ? 1 : code == sort_codes[index][1] ? 2 : 0;
        sort_buttons_[index]->set_state(state);
    }
}

bool PanelFileExplorer::can_play_selection(ControlListFiles& list) {
    // Only files_ with exactly one selected folder or playlist row refuses play. Otherwise play
    // depends on the Document's playlist being non-empty.
    if (&list == &files_ && files_.get_selected_rows().size() == 1) {
        const ControlListFiles::Row* row = files_.get_first_selected_row();
        if (row && !is_playable(*row)) return false;
    }
    return document_.get_playlist_size() > 0;
}

int PanelFileExplorer::update_document_playlist(bool ranges) {
    Document::ChangeGroup const group(document_);
    ControlListFiles& list = shown_list();
    std::u16string anchor = list.get_current_path();
    // With no current row, a single selected row becomes the current one and the anchor.
    if (anchor.empty()) {
        anchor = list.get_single_selected_path();
        if (!anchor.empty()) list.set_current_path(anchor);
    }
    std::u16string const normalized_anchor = anchor.empty() ? std::u16string() : os::normalize_path(anchor);
    std::vector<playlist::Entry> entries;
    entries.reserve(list.get_rows().size());
    int start = -1;
    for (const ControlListFiles::Row& row : list.get_rows()) {
        if (!is_playable(row)) continue;
        // start counts playable entries, not list rows. Example: rows [folder, a.mp3, b.mp3] with
        // anchor b.mp3 give entries [a, b] and start 1. With no match, start stays -1.
        if (start < 0 && !anchor.empty() && ControlListFiles::names_path(row.entry.path, normalized_anchor))
            start = static_cast<int>(entries.size());
        entries.push_back(row.entry);
    }
    document_.set_playlist(folder_, entries, start, ranges);
    // Set after set_playlist, because can_play_selection reads the new playlist size.
    document_.set_can_play(can_play_selection(list));
    document_.set_can_record(!playlist_mode_);
    return start;
}

bool PanelFileExplorer::play_selected(bool ranges, std::uint32_t start_position) {
    // A pending start folder is listed first, so the playlist is not built from an empty list.
    list_due_folder();
    Document::ChangeGroup const group(document_);
    return document_.play_item(update_document_playlist(ranges), start_position);
}

void PanelFileExplorer::select_file(const std::u16string& path) {
    Document::ChangeGroup const group(document_);
    // Opened as a folder. Any playlist shown until now is saved by open_folder.
    open_folder(os::get_parent_folder(path), false);
    files_.select_path(path);
    update_document_playlist(false);
}

void PanelFileExplorer::on_click(skinner::Control* sender) {
    if (sender == &folder_up_) {
        std::u16string const parent = os::get_parent_folder(folder_);
        // Nothing happens at the root "\" or when the path has no parent.
        if (parent.empty() || os::paths_equal(folder_, u"\\")) return;
        save_shown_playlist();
        // Leaving playlist mode first makes open_folder's own save_shown_playlist a no-op, so the
        // playlist is saved only once.
        playlist_mode_ = false;
        open_folder(parent, false);
        return;
    }
    for (std::size_t index = 0; index < sort_buttons_.size(); ++index) {
        if (sender != sort_buttons_[index].get()) continue;
        int const current = settings_copy().file_explorer.sort;
        // A tap on the button whose ascending order is current switches to descending; any other
        // state switches to its ascending order. Example: name ascending, then a tap on Date gives
        // SORT_DATE, and a second tap gives SORT_DATE_DESCENDING.
        set_sort(current == sort_codes[index][0] ? sort_codes[index][1] : sort_codes[index][0]);
        files_.repaint();
        Change marks;
        marks.state_changed = true;
        on_document_changed(marks);
        return;
    }
    ControlPanel::on_click(sender);
}

const ControlListFiles::Row* PanelFileExplorer::single_selected_row() {
    ControlListFiles& list = shown_list();
    // nullptr unless exactly one row of the shown list is selected.
    return list.get_selected_rows().size() == 1 ? list.get_first_selected_row() : nullptr;
}

void PanelFileExplorer::open_row(const ControlListFiles::Row& row) {
    // Sound rows are not opened here; only folders and playlist files are.
    std::u16string const path = os::join_path(folder_, row.file_name);
    if (row.is_folder)
        open_folder(path, false);
    else if (row.is_playlist)
        open_folder(path, true);
}

void PanelFileExplorer::on_item_click(skinner::Control* sender, skinner::Cell cell) {
    if (sender != &files_ && sender != &playlist_) return;
    auto& list = *static_cast<ControlListFiles*>(sender == &files_ ? &files_ : &playlist_);
    // Rows outside the list, such as a tap below the last row, are ignored.
    if (cell.row < 0 || cell.row >= list.get_row_count()) return;
    // A double tap on a sound row plays from it; a tap on a folder or a playlist file opens it.
    if (list.is_activating_click() && is_playable(list.get_row(cell.row))) {
        list.set_current_row(cell.row);
        play_selected(false, 0);
        return;
    }
    const ControlListFiles::Row* row = single_selected_row();
    // Only files_ opens rows on a tap. In the playlist list, a tap on a row that is not playable
    // does nothing.
    if (sender == &files_ && row && !is_playable(*row)) {
        // Copied because opening relists files_, whose rows single_selected_row points into.
        ControlListFiles::Row const opened = *row;
        open_row(opened);
    }
}

bool PanelFileExplorer::on_keydown(int key) {
    ControlListFiles& list = get_shown_list();
    // While a name is typed in place, the keys are the edit's (Enter accepts it).
    if (list.get_inplace_edit() != nullptr) return ControlPanel::on_keydown(key);
    // Keys move focus to the shown list before they are handled.
    if (!list.has_focus()) list.set_focus();
    if (key == key_enter) {
        if (const ControlListFiles::Row* row = single_selected_row()) {
            ControlListFiles::Row const chosen = *row;
            // The selected row becomes the current one, so playback or the Document's playlist
            // starts from it.
            list.set_current_row(list.get_first_selected_index());
            if (is_playable(chosen))
                play_selected(false, 0);
            else
                open_row(chosen);
            return true;
        }
        // Enter with nothing selected in a non-empty list selects the first row and consumes the
        // key.
        if (list.get_selected_rows().empty() && list.get_row_count() > 0) {
            list.set_row_selected(0, true);
            return true;
        }
    }
    return ControlPanel::on_keydown(key);
}

void PanelFileExplorer::on_selection_changed(skinner::Control* sender) {
    if (sender != &files_ && sender != &playlist_) return;
    // Play is re-enabled or disabled from the list whose selection moved.
    document_.set_can_play(can_play_selection(sender == &files_ ? files_ : playlist_));
}

void PanelFileExplorer::on_document_changed(const Change& change) {
    if (!change.text.empty()) {
        // Text names a file. Inside holding_ended_take it is kept for the caller; otherwise the
        // file is revealed with select_file.
        if (holding_ended_take_)
            ended_take_ = change.text;
        else
            select_file(change.text);
    }
    if (!change.state_changed) return;
    ControlListFiles& list = shown_list();
    // The current-row mark follows the Document: cleared when nothing plays, otherwise set to the
    // playing file's path.
    if (!document_.is_playing()) {
        list.set_current_row(-1);
    } else {
        list.set_current_path(document_.get_play_file().path);
    }
    list.repaint();
}

void PanelFileExplorer::on_combo_changed(skinner::Control* sender) {
    if (sender != &folder_combo_) return;
    std::u16string const chosen = folder_combo_.get_path();
    // An empty path or the folder already shown is ignored.
    if (chosen.empty() || os::paths_equal(chosen, folder_)) return;
    open_folder(chosen, false);
}


void PanelFileExplorer::update_menu() {
    // A hidden panel leaves the menu bar alone.
    if (!is_visible()) return;
    for (MenuButton& entry : menu_buttons_) {
        // Every button is hidden and re-enabled from commands_; only the set for the current mode
        // is shown again below.
        entry.button->set_visible(false);
        entry.button->set_image_index(entry.image);
        entry.button->set_enabled(commands_.is_enabled(entry.command));
    }
    // ShowFolder gets one image while folders are shown and another while they are hidden.
    get_menu_button(u"ShowFolder")->set_image_index(settings_copy().file_explorer.show_folders ? 9 : 10);
    std::vector<const char16_t*> shown;
    if (playlist_mode_) {
        shown = {u"MoveUp", u"MoveDown", u"Delete"};
    } else {
        get_menu_button(u"ShowFolder")->set_separator_after(true);
        shown = {u"ShowFolder", u"RecordOperation"};
        // In folder mode, the record-operation switch chooses between the three recording commands
        // and the four edit commands.
        if (record_operation_) shown.insert(shown.end(), {u"Overwrite", u"Append", u"Insert"});
        else shown.insert(shown.end(), {u"Cut", u"Copy", u"Paste", u"Delete"});
    }
    for (const char16_t* command : shown) get_menu_button(command)->set_visible(true);
}

// Overwrite records over the selected file without asking: only one file, and only while
// nothing plays or records, whatever asks for it (a button, a key, a command).
bool PanelFileExplorer::can_record_into_selection() {
    const ControlListFiles::Row* row = single_selected_row();
    bool const idle = !document_.is_playing() && !document_.is_recording();
    // Also refused in playlist mode, with no single selection, and for folder or playlist rows.
    return !playlist_mode_ && idle && row && is_playable(*row);
}

// Inserting needs folder mode and something playing.
bool PanelFileExplorer::can_insert() const { return !playlist_mode_ && document_.is_playing(); }

void PanelFileExplorer::record_into_selection(bool append) {
    if (!can_record_into_selection()) return;
    std::u16string const path = single_selected_row()->entry.path;
    // append chooses between recording onto the end of the file and start_recording; a refusal is
    // reported.
    bool const started = append ? document_.start_recording_append(path) : document_.start_recording(path);
    if (!started) report_recording_not_started();
}

void PanelFileExplorer::insert_recording() {
    if (can_insert() && !document_.insert_at_play_position()) report_recording_not_started();
}

void PanelFileExplorer::report_recording_not_started() {
    // A refusal while the Document is stopping shows no error.
    if (document_.is_stopping()) return;
    show_error(get_form(), dialog_skin_, u"on_recording_not_started_caption", u"on_recording_not_started");
}

std::vector<PanelFileExplorer::MenuEntry> PanelFileExplorer::context_menu() {
    struct Item {
        const char16_t* command;
        bool separator_after;
    };
    static constexpr Item playlist_items[] = {
        {u"Paste", false},     {u"AddFile", false}, {u"AddFolder", false},  {u"Delete", true},
        {u"SelectAll", true}, {u"Bookmarks", false}, {u"Id3Tags", false}, {u"Properties", true},
    };
    static constexpr Item folder_items[] = {
        {u"Cut", false},         {u"Copy", false},      {u"Paste", false},     {u"Delete", false},
        {u"Rename", true},       {u"NewFolder", false}, {u"NewPlaylist", true}, {u"Beam", false},
        {u"Bookmarks", false},   {u"Id3Tags", false},   {u"WavToMp3", true},   {u"Route", true},
        {u"Properties", true},   {u"Refresh", true},
    };
    std::vector<MenuEntry> entries;
    for (const Item& item : playlist_mode_ ? std::span<const Item>(playlist_items) : std::span<const Item>(folder_items)) {
        std::u16string const command = item.command;
        // "Beam" opens the ways of sending, which send the same file.
        if (command == u"Beam") entries.push_back({command, commands_.is_enabled(u"Infrared"), false, send_entries()});
        else entries.push_back({command, commands_.is_enabled(command), item.separator_after});
    }
    return entries;
}

void PanelFileExplorer::on_item_context(skinner::Control* sender, skinner::Cell /*cell*/) {
    if (sender != &files_ && sender != &playlist_) return;
    std::vector<skinner::MenuItemInfo> items;
    // Each entry is turned into a menu item with its command's translated text; children are
    // converted one level deep.
    auto make = [this](const MenuEntry& entry) {
        skinner::MenuItemInfo item;
        item.command = entry.command;
        item.text = translate(entry.command);
        item.enabled = entry.enabled;
        item.separator_after = entry.separator;
        return item;
    };
    for (const MenuEntry& entry : context_menu()) {
        skinner::MenuItemInfo item = make(entry);
        for (const MenuEntry& child : entry.children) item.children.push_back(make(child));
        items.push_back(item);
    }
    // At the held point: the stylus that held it open lifts there without choosing an item.
    ControlListFiles& list = sender == &files_ ? files_ : playlist_;
    skinner::Point const point = list.get_context_point();
    std::u16string command;
    // A command runs only when the menu reports a choice with a non-empty command.
    if (skinner::show_popup_menu(items, command, *get_form(), point) && !command.empty()) {
        run_command(command);
    }
}



void PanelFileExplorer::run_command(const std::u16string& command) {
    // A pending listing runs first, so the command works on the listed folder. Only a command that
    // reports success notifies the Document.
    list_due_folder();
    if (commands_.run(command)) notify_document(true, false);
}

void PanelFileExplorer::on_inplace_edit_done(skinner::Control* grid, const skinner::EditRecord& record) {
    // Only names typed in files_ are acted on, and none while the panel closes.
    if (grid != &files_ || closing_) return;
    file_operations_.on_name_typed(record);
}


void PanelFileExplorer::play_route() {
    const ControlListFiles::Row* one = single_selected_row();
    // Works only outside playlist mode, with exactly one selected row that is not a folder.
    // play_selected is then asked for ranges.
    if (playlist_mode_ || !one || one->is_folder) return;
    files_.set_current_row(files_.get_first_selected_index());
    play_selected(true, 0);
}



















void PanelFileExplorer::toggle_show_folders() {
    Settings settings = settings_copy();
    settings.file_explorer.show_folders = !settings.file_explorer.show_folders;
    store_settings(settings);
    // Relisted so that refresh_file_list adds or removes the folder type by the new setting.
    refresh_file_list();
}







}  // namespace screens
