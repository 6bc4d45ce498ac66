/*
 * Maps each command name to a pair of plain function pointers: one acts on the file explorer
 * panel, the other says whether the command is offered now. run and is_enabled both look the name
 * up in the same table. The table is a function-local static, built on the first lookup. Its
 * lambdas capture nothing, so they convert to Command's pointers. Most actions call into the
 * panel's file operations or dialogs; the enabling tests share a few predicates about the panel's
 * selection.
 */
#include "screens/explorer_commands.h"

#include <string_view>
#include <unordered_map>

#include "app/text_utils.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "screens/panel_file_explorer.h"

namespace screens {

struct ExplorerCommands::Command {
    void (*run)(PanelFileExplorer& panel);
    bool (*enabled)(PanelFileExplorer& panel);
};

const ExplorerCommands::Command* ExplorerCommands::find(const std::u16string& name) {
    using Panel = PanelFileExplorer;
    using Row = ControlListFiles::Row;
    // The predicates are static locals, so the table's lambdas can call them without capturing and
    // still convert to function pointers.
    static auto const always = [](Panel&) { return true; };
    static auto const any_selected = [](Panel& panel) { return panel.selected_count() > 0; };
    static auto const one_selected = [](Panel& panel) { return panel.single_selected_row() != nullptr; };
    // True for a single selected row that is not a folder.
    static auto const one_file = [](Panel& panel) {
        const Row* row = panel.single_selected_row();
        return row && !row->is_folder;
    };
    // A row of a playlist is one of its entries, whatever it names.
    static auto const one_entry = [](Panel& panel) {
        const Row* row = panel.single_selected_row();
        return row && (panel.playlist_mode_ || !row->is_folder);
    };
    // Compares the lower-cased extension with one given in lower case and without a dot, so "WAV"
    // and "wav" both match "wav".
    static auto const extension_is = [](Panel& panel, std::u16string_view extension) {
        const Row* row = panel.single_selected_row();
        return row && os::to_lower(os::get_extension(row->file_name)) == extension;
    };
    // The keys are views of string literals, which last as long as the table; find turns the
    // looked-up string into a view, so a lookup copies nothing.
    static std::unordered_map<std::u16string_view, Command> const commands = {
        {u"Cut", {[](Panel& panel) { panel.file_operations_.copy_selection(ExplorerFileOperations::CLIPBOARD_MOVE); }, any_selected}},
        {u"Copy", {[](Panel& panel) { panel.file_operations_.copy_selection(ExplorerFileOperations::CLIPBOARD_COPY); }, any_selected}},
        {u"Paste", {[](Panel& panel) { panel.file_operations_.paste(); }, [](Panel& panel) { return panel.file_operations_.paste_allowed(); }}},
        {u"Delete", {[](Panel& panel) { panel.file_operations_.remove(); }, any_selected}},
        {u"Rename", {[](Panel& panel) { panel.file_operations_.rename(); }, one_selected}},
        {u"NewFolder",
         {[](Panel& panel) { panel.file_operations_.new_folder(); },
          [](Panel& panel) { return panel.settings_copy().file_explorer.show_folders; }}},
        {u"NewPlaylist", {[](Panel& panel) { panel.file_operations_.new_playlist(); }, always}},
        {u"Infrared", {[](Panel& panel) { panel.dialogs_.beam(); }, one_file}},
        {u"Mail", {[](Panel& panel) { panel.dialogs_.mail(); }, one_file}},
        {u"WavToMp3",
         {[](Panel& panel) { panel.dialogs_.wav_to_mp3(); },
          [](Panel& panel) { return one_file(panel) && extension_is(panel, u"wav"); }}},
        {u"Refresh",
         {[](Panel& panel) {
              // Rereads the folder, then updates the document's playlist from the list just read.
              panel.refresh_file_list();
              panel.update_document_playlist(false);
          },
          always}},
        {u"Route", {[](Panel& panel) { panel.play_route(); }, one_file}},
        {u"SelectAll",
         {[](Panel& panel) { panel.playlist_.select_row_range(0, panel.playlist_.get_row_count() - 1); }, always}},
        {u"Overwrite",
         {[](Panel& panel) { panel.record_into_selection(false); },
          [](Panel& panel) { return panel.can_record_into_selection(); }}},
        {u"Append",
         {[](Panel& panel) { panel.record_into_selection(true); },
          [](Panel& panel) { return panel.can_record_into_selection(); }}},
        {u"Insert", {[](Panel& panel) { panel.insert_recording(); }, [](Panel& panel) { return panel.can_insert(); }}},
        {u"ShowFolder", {[](Panel& panel) { panel.toggle_show_folders(); }, always}},
        {u"RecordOperation", {[](Panel& panel) { panel.record_operation_ = !panel.record_operation_; }, always}},
        {u"MoveUp",
         {[](Panel& panel) { panel.file_operations_.move_playlist_row(-1); },
          [](Panel& panel) { return panel.selected_count() == 1 && panel.playlist_.get_first_selected_index() > 0; }}},
        {u"MoveDown",
         {[](Panel& panel) { panel.file_operations_.move_playlist_row(1); },
          [](Panel& panel) {
              // The single selected row must not be the last one, so the row below it exists;
              // MoveUp's test likewise requires a row above.
              return panel.selected_count() == 1 &&
                     panel.playlist_.get_first_selected_index() < panel.playlist_.get_row_count() - 1;
          }}},
        {u"Bookmarks", {[](Panel& panel) { panel.dialogs_.show_bookmarks(); }, one_entry}},
        {u"Id3Tags",
         {[](Panel& panel) { panel.dialogs_.edit_id3_tags(); },
          [](Panel& panel) { return one_entry(panel) && extension_is(panel, u"mp3"); }}},
        {u"Properties", {[](Panel& panel) { panel.dialogs_.show_properties(); }, one_entry}},
        {u"AddFile", {[](Panel& panel) { panel.dialogs_.add_files(); }, always}},
        {u"AddFolder", {[](Panel& panel) { panel.dialogs_.add_folder(); }, always}},
    };
    // An unknown name yields null, which run logs and is_enabled turns into false.
    auto const found = commands.find(name);
    return found == commands.end() ? nullptr : &found->second;
}

bool ExplorerCommands::run(const std::u16string& name) {
    // Any caller reaches the same table: skins, menus, keys and the channel.
    const Command* command = find(name);
    if (!command) {
        // A name from a skin, a menu, a hardware-key setting or the channel that nothing runs.
        os::get_log() << u"unknown command \"" << with_controls_escaped(name).c_str() << u"\"\n";
        return false;
    }
    // There is no is_enabled check here: a key or the channel may call a command that a menu would
    // grey out. Each action, such as rename or move_playlist_row, returns early when its own
    // conditions fail.
    command->run(panel_);
    return true;
}

bool ExplorerCommands::is_enabled(const std::u16string& name) const {
    const Command* command = find(name);
    // A null from find short-circuits before the enabling pointer is called.
    return command && command->enabled(panel_);
}

}  // namespace screens
