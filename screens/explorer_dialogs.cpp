/*
 * Carries out the explorer's dialogs on the panel's selected row: each action checks the selection
 * and the file first, then opens a form or runs a helper, and refreshes the panel. Sending and
 * converting go through callbacks set in the constructor (the beam form, the mail program,
 * ConvertForm), which the setters can replace. WAV to MP3 writes beside an existing target and
 * swaps the result in only when a whole file came out, moving its bookmark file along. Bookmarks,
 * ID3 tags and playlist additions write back to files and then let the panel or its document
 * reload.
 */
#include "screens/explorer_dialogs.h"

#include <algorithm>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/id3_tag.h"
#include "audio/play_chain.h"
#include "audio/play_chain_factory.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/file_system.h"
#include "foundation/finder.h"
#include "foundation/paths.h"
#include "platform/processes.h"
#include "screens/beam_form.h"
#include "screens/bookmarks_form.h"
#include "screens/convert_form.h"
#include "screens/explorer_manager.h"
#include "screens/file_forms.h"
#include "screens/id3_tag_form.h"
#include "screens/message_forms.h"
#include "screens/panel_file_explorer.h"
#include "screens/properties_form.h"
#include "screens/refused_files.h"
#include "screens/select_forms.h"
#include "skin/forms/form.h"
#include "skin/lookup/properties.h"

namespace screens {
namespace {

constexpr const char16_t* mail_program = u"\\Windows\\Tmail.exe";

// Starts the mail program with the file attached and does not wait for it; both handles are closed
// at once, so the process runs on its own. A failed start is ignored.
void send_by_mail(const std::u16string& path) {
    // The quotes keep a path with spaces as one argument.
    std::u16string command_line = u"-attach \"" + path + u"\"";
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line it is given, so a writable buffer from data()
    // is passed rather than a literal.
    if (CreateProcessW(mail_program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       nullptr, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// The files of one folder, without its sub-folders.
class FolderFiles : public os::Finder {
public:
    bool on_file(const std::u16string& path) override {
        // Collects every file path the search reports.
        paths.push_back(path);
        return true;
    }
    bool on_folder(const std::u16string&) override { return true; }

    std::vector<std::u16string> paths;
};

}  // namespace

ExplorerDialogs::ExplorerDialogs(PanelFileExplorer& panel)
    : panel_(panel),
      beam_([this](const std::u16string& path) {
          BeamForm form(owner(), skin(), path);
          form.execute();
      }),
      mail_(send_by_mail),
      converter_([this](const std::u16string& source, const std::u16string& target) { return convert(source, target); }) {}

// Checks for the mail program's file on each call.
bool ExplorerDialogs::can_mail() { return os::FileInfo(mail_program).exists(); }

skinner::Form* ExplorerDialogs::owner() const { return panel_.get_form(); }

skinner::Properties* ExplorerDialogs::skin() const { return panel_.dialog_skin_; }

int ExplorerDialogs::ask(const std::u16string& form, const std::u16string& key) {
    // The caption is looked up under the key plus "_caption" and the message under the key itself:
    // "on_delete" uses "on_delete_caption" and "on_delete".
    return ask_confirmation(owner(), skin(), form, skin()->translate(key + u"_caption"),
                            skin()->translate(key));
}

void ExplorerDialogs::report(const std::u16string& key, const std::u16string& source) {
    show_error_text(owner(), skin(), skin()->translate(key + u"_caption"),
                    replace_all(skin()->translate(key), u"%src%", with_controls_escaped(source)));
}

void ExplorerDialogs::send(const FileSender& sender) {
    // Nothing is sent without a selected file.
    const ControlListFiles::Row* row = panel_.files_.get_first_selected_row();
    if (!row || row->is_folder || !sender) return;
    sender(row->entry.path);
}

bool ExplorerDialogs::convert(const std::u16string& source, const std::u16string& target) {
    ConvertForm form(owner(), skin(), source, target);
    // An unreadable source or too little free room returns false before anything is written; the
    // form is hidden because it never runs.
    if (!form.can_convert() || !form.has_enough_space()) {
        form.set_visible(false);
        return false;
    }
    form.execute();  // reports its own failures
    return true;
}

void ExplorerDialogs::wav_to_mp3() {
    const ControlListFiles::Row* row = panel_.single_selected_row();
    // Only a file row in folder mode; playlist entries are not converted.
    if (panel_.playlist_mode_ || !row || row->is_folder) return;
    std::u16string const source = row->entry.path;
    // "take.wav" gives "take.mp3" in the same folder.
    std::u16string const target = os::change_extension(source, u"mp3");
    // A file that no reader takes cannot be converted: said, and nothing is touched.
    std::unique_ptr<audio::PlayChain> const chain = audio::create_play_chain(source, nullptr);
    if (!chain || !chain->get_reader()) {
        report(u"on_convert_error", os::get_file_name(source));
        return;
    }
    ExplorerManager manager(owner(), skin(), u"ConfirmYesNo");
    bool cancelled = false;
    // check_overwrite asks before an existing MP3 is replaced; a refusal ends here with nothing
    // touched.
    if (!manager.check_overwrite(cancelled, u"", target)) return;
    // An MP3 file in the way stays until a whole new one can take its place.
    bool const replacing = os::FileInfo(target).exists();
    // An empty temporary path means none could be made, and nothing is converted.
    std::u16string const output = replacing ? temporary_path_beside(target) : target;
    if (output.empty()) return;
    // A false result means the conversion could not start, which is reported as a lack of storage;
    // ConvertForm reports its later failures itself.
    if (converter_ && !converter_(source, output)) {
        show_error_text(owner(), skin(), skin()->translate(u"form.Convert.frmCaption.Text"),
                        skin()->translate(u"on_not_enough_storage_memory"));
    }
    // The converter leaves no file behind unless it converted the whole source.
    if (replacing && os::FileInfo(output).exists()) replace_with_conversion(output, target);
    panel_.refresh_file_list();
    // The target is selected whether or not the conversion happened; an old MP3 that stayed is
    // selected too.
    panel_.select_file(target);
}

void ExplorerDialogs::replace_with_conversion(const std::u16string& converted, const std::u16string& target) {
    // If the swap fails, the temporary conversion and its bookmark file are removed and the old
    // target stays as it was.
    if (!replace_file(converted, target)) {
        os::FileInfo(converted).remove();
        os::FileInfo(get_bookmark_file_path(converted)).remove();
        report(u"on_move_error", os::get_file_name(target));
        return;
    }
    // The old file's bookmarks belong to its sound: the new file's, or none, take their place.
    os::FileInfo new_bookmarks(get_bookmark_file_path(converted));
    std::u16string const bookmarks = get_bookmark_file_path(target);
    // ConvertForm wrote the bookmarks beside the temporary file, so they are moved to the target's
    // name. If it wrote none, the old bookmark file is removed.
    if (new_bookmarks.exists()) replace_file(new_bookmarks.get_path(), bookmarks);
    else os::FileInfo(bookmarks).remove();
}

void ExplorerDialogs::show_bookmarks() {
    const ControlListFiles::Row* row = panel_.single_selected_row();
    // Folders and playlists have no bookmarks.
    if (!row || row->is_folder || row->is_playlist) return;
    std::u16string const path = row->entry.path;
    // The row index is kept so that playing from a bookmark returns to the same row after the form
    // closes.
    int const index = panel_.get_shown_list().get_first_selected_index();
    std::unique_ptr<audio::PlayChain> chain = audio::create_play_chain(path, nullptr);
    // The form needs the reader; a file no reader takes has no bookmarks to show.
    if (!chain || !chain->get_reader()) return;
    // The bookmark file is the full file name plus ".bm": "take.mp3" has "take.mp3.bm".
    std::u16string const bookmark_file = path + u".bm";
    // A bookmark file that is there but gives no list is told about and kept: the form would
    // show it empty and write what it shows over it.
    liba::FileRefusal refusal = liba::FileRefusal::none;
    Bookmarks marks(bookmark_file, refusal);
    if (refusal != liba::FileRefusal::none) {
        report_refused_bookmarks(owner(), skin(), path, refusal);
        return;
    }
    std::int32_t start = -1;
    {
        // The form holds a reference to the chain's reader, so its scope closes before the chain
        // is reset below.
        BookmarksForm form(owner(), &panel_.get_properties(), u"Bookmarks", *chain->get_reader(), path);
        start = form.run(marks);
    }
    chain.reset();
    // Saved whatever the user did, after the chain has been released.
    marks.save(bookmark_file);
    // If the document plays this file, it rereads the bookmarks just saved.
    if (os::paths_equal(panel_.document_.get_play_file().path, path)) panel_.document_.reload_bookmarks();
    // run returns the byte position to play from, or -1 when the user did not ask to play.
    if (start != -1) {
        panel_.get_shown_list().set_current_row(index);
        panel_.play_selected(false, static_cast<std::uint32_t>(start));
    }
}

void ExplorerDialogs::edit_id3_tags() {
    const ControlListFiles::Row* row = panel_.single_selected_row();
    if (!row || row->is_folder || os::to_lower(os::get_extension(row->file_name)) != u"mp3") return;
    std::u16string const path = row->entry.path;
    std::u16string const name = os::get_file_name(path);
    // A file that cannot be read would show as having no tag, and confirming the form would
    // then blank the tag it has; an empty file would become a tag alone.
    bool const readable = !os::File(path, 0).has_errors();
    if (!readable || os::FileInfo(path).get_full_size() == 0) {
        report(u"on_id3_read_error", name);
        return;
    }
    audio::Id3Tag tag = audio::read_id3_tag(path);
    {
        Id3TagForm form(owner(), skin());
        // A cancelled form writes nothing.
        if (!form.edit(tag)) return;
    }
    // Writing makes a missing file: one that went while the form was open is not made anew.
    if (!os::FileInfo(path).exists() || !audio::write_id3_tag(tag, path)) report(u"on_id3_write_error", name);
}

void ExplorerDialogs::show_properties() {
    std::u16string const path = panel_.get_shown_list().get_single_selected_path();
    // An empty path means there is no single row to show.
    if (path.empty()) return;
    PropertiesForm form(owner(), skin(), u"Properties", path);
    form.do_modal();
}

void ExplorerDialogs::add_to_playlist(const std::vector<std::u16string>& paths) {
    // Each path becomes a playlist row; the list is then redrawn, saved to its file and handed to
    // the document.
    for (const std::u16string& path : paths) panel_.playlist_.add_file(path);
    panel_.playlist_.refresh();
    panel_.playlist_.save_playlist();
    panel_.update_document_playlist(false);
}

void ExplorerDialogs::add_files() {
    // Adding files applies only to an open playlist.
    if (!panel_.playlist_mode_) return;
    SelectFileForm form(owner(), skin());
    if (form.run()) add_to_playlist(form.get_selected_files());
}

void ExplorerDialogs::add_folder() {
    if (!panel_.playlist_mode_) return;
    SelectFolderForm form(owner(), skin());
    // A cancelled choice or an empty folder path adds nothing.
    if (!form.run() || form.get_chosen_folder().empty()) return;
    FolderFiles found;
    os::find_files(found, form.get_chosen_folder(), u"*", u"*", false);
    // Sorted without regard to case, so the rows do not depend on the order the search found the
    // files: "b.wav" and "A.wav" become "A.wav", "b.wav".
    std::sort(found.paths.begin(), found.paths.end(),
              [](const std::u16string& a, const std::u16string& b) { return os::to_lower(a) < os::to_lower(b); });
    add_to_playlist(found.paths);
}

}  // namespace screens
