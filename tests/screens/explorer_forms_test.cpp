// The forms that the file explorer's commands open, run from the explorer on a device folder
// with real sound files: names typed in place in the list, the bookmarks form whose Go plays
// from the chosen range, the properties, the ID3 tag read back by ffprobe, beaming to the test
// OBEX receiver, and the select-file and select-folder forms that add to a playlist.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/playlist/open.h"
#include "audio/bookmarks.h"
#include "platform/messages.h"
#include "platform/shell_ui.h"
#include "platform/wave_testing.h"
#include "platform/windows.h"
#include "screens/beam_form.h"
#include "screens/bookmarks_form.h"
#include "screens/id3_tag_form.h"
#include "screens/message_forms.h"
#include "screens/panel_file_explorer.h"
#include "screens/properties_form.h"
#include "screens/select_forms.h"
#include "skin/forms/form_impl.h"
#include "skin/controls/frame.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/screens/fixed_dates.h"
#include "tests/support/eventually.h"
#include "tests/support/shell_tools.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace dialog_test {
namespace {

using testing_support::command_output;

using screens::PanelFileExplorer;
using Names = std::vector<std::string>;

// The fixture makes a device folder of ffmpeg-made sound files, loads the main skin and puts a
// PanelFileExplorer, sorted by name, on a Main form over a fresh Document. A test either runs a
// command straight away and answers the form it opens through a when() callback set up beforehand,
// because run_command returns only once that form is gone, or acts inside form->do_modal through
// post_action and closes the form at the end. shown, select and select_in go between list rows and
// plain names. narrow turns each UTF-16 unit into one char, which holds for the ASCII file names
// used here.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// 22050 Hz, 16-bit mono: 44100 bytes a second.
constexpr std::int32_t second = 44100;

// Owns the skin, document, Main form and panel through unique_ptr so that TearDown can free them
// in its own order.
class ExplorerFormsTest : public DialogTest {
protected:
    // talk.wav (8 s, 22050 Hz) is the only file whose byte offsets match `second`; short.wav and
    // Music/x.wav are 1 s at 8000 Hz; song.mp3 is 2 s long.
    void SetUp() override {
        DialogTest::SetUp();
        // The virtual wave device is reset here and in TearDown, so no test starts with sound left
        // by another.
        platform::reset_virtual_wave();
        std::filesystem::create_directories(device.host_path("My Documents/Music"));
        make_sound("My Documents/talk.wav", "-ar 22050 -ac 1 -c:a pcm_s16le", 8);
        make_sound("My Documents/short.wav", "-ar 8000 -ac 1 -c:a pcm_s16le", 1);
        // "-id3v2_version 0" makes ffmpeg write the MP3 without an ID3v2 tag, so the tag tests
        // start from a file with none.
        make_sound("My Documents/song.mp3", "-c:a libmp3lame -b:a 64k -id3v2_version 0", 2);
        make_sound("My Documents/Music/x.wav", "-ar 8000 -ac 1 -c:a pcm_s16le", 1);
        main_skin = load_skin(main_skin_path);
        document = std::make_unique<Document>();
        form = std::make_unique<skinner::Form>(nullptr, main_skin.get(), u"Main", nullptr);
        // The panel is built last because it takes the form, the document and the fixture's
        // dialogs.
        panel = std::make_unique<PanelFileExplorer>(form.get(), u"PanelFileExplorer", *document, dialogs.get());
        // Every expected name list below depends on this order: folders first, then files by name.
        panel->set_sort(screens::SORT_NAME);
    }
    // Playback is stopped first; the panel goes before the form it was built on, and the document
    // goes after the panel that holds a reference to it.
    void TearDown() override {
        // document is null when SetUp stopped before creating it.
        if (document) document->stop();
        panel.reset();
        form.reset();
        document.reset();
        platform::reset_virtual_wave();
    }

    // Writes a 440 Hz sine of the given length, in the given ffmpeg output format, to the host
    // path of a device file; </dev/null keeps ffmpeg from reading the test's standard input.
    void make_sound(const std::string& path, const std::string& format, int seconds) {
        std::string const command = "ffmpeg -v error -f lavfi -i sine=f=440:d=" + std::to_string(seconds) + " " +
                                    format + " '" + device.host_path(path) + "' </dev/null";
        // A non-zero exit fails the test and prints the whole command.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The names of the rows the panel shows now, in a folder or in a playlist.
    Names shown() {
        Names names;
        for (const auto& row : panel->get_shown_list().get_rows()) names.push_back(narrow(row.file_name));
        return names;
    }
    // Selects each row whose name is in names; names with no row are ignored, so an empty list
    // leaves nothing selected.
    static void select_in(screens::ControlListFiles& list, const Names& names) {
        list.clear_selection();
        for (int row = 0; row < list.get_row_count(); ++row)
            for (const std::string& name : names)
                if (narrow(list.get_row(row).file_name) == name) list.set_row_selected(row, true);
    }
    void select(const Names& names) { select_in(panel->get_shown_list(), names); }

    // The modal form of that class in front, or null.
    template <class F>
    static F* modal() {
        // Null both when no form is modal and when the modal form is of another class.
        return dynamic_cast<F*>(skinner::Form::get_current_modal());
    }

    // EXPECT rather than ASSERT: a key the screen refuses is reported, but the steps after it
    // still run.
    void press(UINT vk, char16_t character = 0) { EXPECT_TRUE(screen.control().press(vk, character)); }
    // The name field opened with the focus and the proposed name selected; then waits, without
    // a tap, until the screen gives the device's keys to the form that shows it.
    void expect_keys_go_to_editor(const std::u16string& selected) {
        auto& editor = panel->get_file_list().get_editor();
        EXPECT_TRUE(editor.has_focus());
        // For "short.wav" the editor holds "short", so the text up to selection_end must be
        // "short", with the selection starting at 0.
        EXPECT_EQ(editor.get_text().substr(0, static_cast<std::size_t>(editor.selection_end())), selected);
        EXPECT_EQ(editor.selection_start(), 0);
        ASSERT_TRUE(pump_until_in_front(form->get_window(), form->get_window()));
    }
    void type(const std::u16string& text) {
        // A letter's virtual-key code is its uppercase ASCII value, so 'b' is pressed as vk 'B'
        // carrying the character 'b'; other characters are passed unchanged as both.
        for (char16_t c : text) press(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c, c);
        // Lets the editor handle the queued keys before the caller checks its text.
        settle();
    }

    // Plays on the virtual sound device.
    testing_support::ScopedEnvironment audio{"SONBRIX_AUDIO", "virtual"};
    std::unique_ptr<skinner::Properties> main_skin;
    std::unique_ptr<Document> document;
    std::unique_ptr<skinner::Form> form;
    std::unique_ptr<PanelFileExplorer> panel;
};

// Everything runs inside do_modal's loop through post_action, so the keys reach the form as they
// would on the device.
TEST_F(ExplorerFormsTest, NamesAreTypedInPlaceInTheList) {
    form->set_visible(true);
    settle();
    auto& list = panel->get_file_list();
    // Each step must finish before the next: the editor's state is checked right after each
    // command.
    post_action([&] {
        select({"short.wav"});
        panel->run_command(u"Rename");
        EXPECT_EQ(list.get_inplace_edit(), &list.get_editor());
        EXPECT_EQ(list.get_editor().get_text(), u"short") << "the name without its extension";
        expect_keys_go_to_editor(u"short");
        type(u"brief");
        // The dates are fixed before the picture is compared, so it does not depend on file times.
        screens_test::show_fixed_dates(list);
        expect_looks_like("explorer_renaming");
        // Return keeps the extension the editor hid: "brief" becomes brief.wav on disk.
        press(VK_RETURN);
        settle();
        EXPECT_TRUE(std::filesystem::exists(device.host_path("My Documents/brief.wav")));
        EXPECT_FALSE(std::filesystem::exists(device.host_path("My Documents/short.wav")));

        // Escape drops what was typed.
        select({"brief.wav"});
        panel->run_command(u"Rename");
        expect_keys_go_to_editor(u"brief");
        type(u"gone");
        press(VK_ESCAPE);
        settle();
        // Escape ends the in-place edit; no editor is left attached to the list.
        EXPECT_EQ(list.get_inplace_edit(), nullptr);
        EXPECT_TRUE(std::filesystem::exists(device.host_path("My Documents/brief.wav")));
        EXPECT_FALSE(std::filesystem::exists(device.host_path("My Documents/gone.wav")));

        // A new folder's row is added at the end with a free name to type over.
        panel->run_command(u"NewFolder");
        // NewFolder1 is proposed because no folder of that name exists in My Documents.
        EXPECT_EQ(list.get_editor().get_text(), u"NewFolder1");
        // The row being named is the last one until the list is read again.
        EXPECT_EQ(list.get_inplace_cell().row, list.get_row_count() - 1);
        expect_keys_go_to_editor(u"NewFolder1");
        type(u"Talks");
        press(VK_RETURN);
        settle();
        EXPECT_TRUE(std::filesystem::is_directory(device.host_path("My Documents/Talks")));
        EXPECT_EQ(shown(), (Names{"Music", "Talks", "brief.wav", "song.mp3", "talk.wav"}))
            << "the list is read again: no row is left without a file";

        // Escape leaves no folder behind.
        panel->run_command(u"NewFolder");
        expect_keys_go_to_editor(u"NewFolder1");
        press(VK_ESCAPE);
        settle();
        EXPECT_FALSE(std::filesystem::exists(device.host_path("My Documents/NewFolder1")));
        EXPECT_EQ(shown(), (Names{"Music", "Talks", "brief.wav", "song.mp3", "talk.wav"}));
        // Closing the form makes do_modal return and ends the test.
        form->close();
    });
    form->do_modal();
}

// A name typed in place at the foot of a long list: once it is in, its row is selected and in
// sight, wherever the new name sorts it.
TEST_F(ExplorerFormsTest, ARowRenamedOrMadeInPlaceIsSelectedAndShown) {
    // Twelve files a.wav to l.wav make the list longer than a page: Music, a to l, short, song and
    // talk give 16 rows.
    for (char name = 'a'; name <= 'l'; ++name)
        testing_support::write_host_file(device.host_path(std::string("My Documents/") + name + ".wav"), "data");
    // The files were written after the panel read the folder, so it has to read it again.
    panel->run_command(u"Refresh");
    form->set_visible(true);
    settle();
    auto& list = panel->get_file_list();
    // what labels the trace; row is the name expected once the list has been reread and sorted.
    struct Case {
        const char* what;
        const char16_t* command;
        const char16_t* typed;
        const char* row;
    };
    // The last row "talk.wav" becomes the second; the new folder's row, last while its name
    // is typed, becomes the first.
    Case const cases[] = {
        {"a renamed file", u"Rename", u"0talk", "0talk.wav"},
        {"a new folder", u"NewFolder", u"Aside", "Aside"},
    };
    post_action([&] {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            select({"talk.wav"});
            // talk.wav is the last row; editing it, or adding a row after it, scrolls the list to
            // its foot.
            panel->run_command(c.command);
            ASSERT_EQ(list.get_inplace_edit(), &list.get_editor());
            ASSERT_GE(list.get_top_row(), 2) << "the list is scrolled to its foot";
            ASSERT_TRUE(pump_until_in_front(form->get_window(), form->get_window()));
            type(c.typed);
            press(VK_RETURN);
            settle();
            // Looks the row up by name after the list is reread; row stays -1 if no row has that
            // name.
            int row = -1;
            for (int index = 0; index < list.get_row_count(); ++index)
                if (narrow(list.get_row(index).file_name) == c.row) row = index;
            ASSERT_GE(row, 0) << shown().size();
            // Only the new row is selected. "0talk.wav" sorts to row 1 and the folder "Aside" to
            // row 0, so the list has to scroll back up from its foot for these checks to pass.
            EXPECT_EQ(list.get_selected_rows(), std::set<int>{row});
            EXPECT_GE(row, list.get_top_row());
            EXPECT_LT(row, list.get_top_row() + list.get_page_rows());
        }
        form->close();
    });
    form->do_modal();
}

// The ranges "Start" and "Chorus" (from 5 s) in the sound file's bookmark file.
bool save_start_and_chorus(const std::u16string& path) {
    Bookmarks marks;
    marks.insert(0, u"Start", false);
    marks.insert(5 * second, u"Chorus", false);
    return marks.save(path + u".bm");
}

// The when callback picks Chorus and taps Go, which closes the form; run_command returns after
// that.
TEST_F(ExplorerFormsTest, GoInTheBookmarksFormPlaysFromTheChosenRange) {
    std::u16string const path = u"\\My Documents\\talk.wav";
    ASSERT_TRUE(save_start_and_chorus(path));
    select({"talk.wav"});
    when([] { return modal<screens::BookmarksForm>() != nullptr; },
         [&] {
             auto& shown_form = *modal<screens::BookmarksForm>();
             auto& grid = shown_form.get_grid();
             // Row 1 is the range inserted second, "Chorus".
             ASSERT_EQ(grid.get_row_count(), 2);
             EXPECT_EQ(grid.get_rows()[1].name, u"Chorus");
             grid.select_only_row(1);
             tap(*shown_form.find_control(u"btnGo"));
         });
    panel->run_command(u"Bookmarks");
    EXPECT_TRUE(document->is_playing());
    EXPECT_EQ(document->get_play_file().path, path);
    // Playback starts at the Chorus offset, 220500 bytes, and only moves forward, so the position
    // is at least that.
    EXPECT_GE(document->get_position(), static_cast<std::uint32_t>(5 * second)) << "played from the chosen range";
    // Reads the bookmark file from disk after the form is closed.
    EXPECT_EQ(Bookmarks(path + u".bm").size(), 2) << "the list is written back";
}

// The bookmarks form opens over the explorer in front and takes the keys from it: a range is
// renamed by typing at once, with no tap into the form first.
TEST_F(ExplorerFormsTest, TheBookmarksFormTakesTheKeysAsItOpens) {
    std::u16string const path = u"\\My Documents\\talk.wav";
    ASSERT_TRUE(save_start_and_chorus(path));
    form->set_visible(true);
    // The explorer is put in front first, so the bookmarks form opens over a foreground window.
    form->get_impl()->bring_to_front();
    ASSERT_TRUE(pump_until_in_front(form->get_window()));
    select({"talk.wav"});
    when([] { return modal<screens::BookmarksForm>() != nullptr; },
         [&] {
             auto& shown_form = *modal<screens::BookmarksForm>();
             auto& grid = shown_form.get_grid();
             grid.select_only_row(1);
             // on_click is called directly, with no tap into the form, so the keys that follow can
             // only reach the editor if the form took them when it opened.
             shown_form.on_click(shown_form.find_control(u"btnEdit"));
             EXPECT_TRUE(grid.get_editor().has_focus());
             ASSERT_TRUE(pump_until_in_front(shown_form.get_window(), shown_form.get_window()));
             type(u"Verse");
             press(VK_RETURN);
             settle();
             EXPECT_EQ(grid.get_rows()[1].name, u"Verse");
             shown_form.close();
         });
    panel->run_command(u"Bookmarks");
    // Read from disk once the form has closed: the renamed range must have been written.
    Bookmarks const saved(path + u".bm");
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.get(1).name, u"Verse");
}

// The form would show the list empty and write that over the file: the user is told instead.
TEST_F(ExplorerFormsTest, ABookmarkFileThatIsNotUnderstoodIsToldAndKept) {
    // Not a bookmark list. The file must still hold exactly these bytes at the end.
    std::string const unreadable = "<not a bookmark list";
    testing_support::write_host_file(device.host_path("My Documents/talk.wav.bm"), unreadable);
    select({"talk.wav"});
    bool form_opened = false;
    std::u16string message;
    // Takes whatever form opens: it records whether that is the bookmarks form and the message
    // text, then closes it so that run_command returns.
    when([] { return skinner::Form::get_current_modal() != nullptr; },
         [&] {
             skinner::Form* const shown = skinner::Form::get_current_modal();
             form_opened = dynamic_cast<screens::BookmarksForm*>(shown) != nullptr;
             // A form with no frmMessage frame leaves message empty, and the expected text check
             // then fails.
             if (auto* const frame = dynamic_cast<skinner::ControlFrame*>(shown->find_control(u"frmMessage")))
                 message = frame->get_text();
             shown->close();
         });
    panel->run_command(u"Bookmarks");
    EXPECT_FALSE(form_opened);
    EXPECT_EQ(message, u"The bookmark file of talk.wav is damaged or no bookmark file, so it is left as it is.");
    EXPECT_EQ(testing_support::read_host_file(device.host_path("My Documents/talk.wav.bm")), unreadable);
}

TEST_F(ExplorerFormsTest, PropertiesOfTheSelectedFile) {
    select({"talk.wav"});
    std::u16string name_shown;
    when([] { return modal<screens::PropertiesForm>() != nullptr; },
         [&] {
             auto& shown_form = *modal<screens::PropertiesForm>();
             name_shown = dynamic_cast<skinner::ControlFrame&>(*shown_form.find_control(u"frmFileName")).get_text();
             tap(*shown_form.find_control(u"btnOk"));
         });
    panel->run_command(u"Properties");
    // The frame may hold more than the name; the test only needs "talk.wav" somewhere in it.
    EXPECT_NE(name_shown.find(u"talk.wav"), std::u16string::npos) << narrow(name_shown);
}

TEST_F(ExplorerFormsTest, AnId3TagEditedFromTheExplorerIsReadBackByAnotherProgram) {
    select({"song.mp3"});
    when([] { return modal<screens::Id3TagForm>() != nullptr; },
         [&] {
             auto& shown_form = *modal<screens::Id3TagForm>();
             shown_form.field(u"txtTitle").set_text(u"Evening");
             shown_form.field(u"txtArtist").set_text(u"Duo");
             tap(*shown_form.find_control(u"btnOk"));
         });
    panel->run_command(u"Id3Tags");
    // With default=noprint_wrappers=1, ffprobe prints one "TAG:key=value" line for each tag, which
    // the finds below look for.
    std::string const tags = command_output("ffprobe -v error -show_entries format_tags=title,artist -of "
                                       "default=noprint_wrappers=1 '" +
                                       device.host_path("My Documents/song.mp3") + "'");
    EXPECT_NE(tags.find("TAG:title=Evening\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:artist=Duo\n"), std::string::npos) << tags;
}

// The file is read-only, or goes before the command or while the form is open: the error form
// says so, and the file is neither changed nor made anew.
TEST_F(ExplorerFormsTest, AnId3TagThatCannotBeReadOrWrittenIsReported) {
    std::string const song = device.host_path("My Documents/song.mp3");
    std::string const before = testing_support::read_host_file(song);
    struct Case {
        const char* what;
        std::function<void()> before_command;
        std::function<void()> in_form;
        bool form_opens;
        std::u16string caption;
        bool kept;           // false: the file is gone and not made anew
        const char* look;    // the error form's expected picture, or null
        bool emptied = false;  // the file was made empty before the command
    };
    // ASSERT inside the lambda stops only the lambda when chmod fails.
    auto const make_read_only = [&] { ASSERT_EQ(chmod(song.c_str(), 0444), 0); };
    auto const remove_song = [&] { std::filesystem::remove(song); };
    // The cases run in this order. The read-only file gets 0644 back at the end of its case,
    // before the next case writes the file again.
    Case const cases[] = {
        {"read-only", make_read_only, [] {}, true, u"Tag not saved", true, "explorer_id3_write_error"},
        {"gone while the form is open", [] {}, remove_song, true, u"Tag not saved", false, nullptr},
        {"gone before the command", remove_song, [] {}, false, u"Cannot read tag", false, nullptr},
        {"empty: it would become a tag alone", [&] { testing_support::write_host_file(song, ""); }, [] {}, false,
         u"Cannot read tag", true, nullptr, true},
    };
    // Kept for the whole test: an answer still waiting when a case fails must not outlive them.
    const Case* current = nullptr;
    bool form_opened = false;
    std::u16string caption;
    std::u16string message;
    // Runs for each modal form. On the tag form it types a title, runs the case's step and taps
    // OK, then waits for the next form in front. On any other form it reads the caption and
    // message, checks that the form is an ErrorForm and taps OK.
    std::function<void()> answer = [&] {
        skinner::Form* const shown = skinner::Form::get_current_modal();
        if (auto* const tag_form = dynamic_cast<screens::Id3TagForm*>(shown)) {
            form_opened = true;
            tag_form->field(u"txtTitle").set_text(u"Lost");
            current->in_form();
            tap(*tag_form->find_control(u"btnOk"));
            // The predicate leaves out `shown`, so the closing tag form is not taken a second
            // time. The std::function is captured by reference, so answer can hand itself to when
            // again.
            when([shown] { return skinner::Form::get_current_modal() && skinner::Form::get_current_modal() != shown; },
                 answer);
            return;
        }
        auto text = [shown](const char16_t* frame) {
            return dynamic_cast<skinner::ControlFrame&>(*shown->find_control(frame)).get_text();
        };
        caption = text(u"frmCaption");
        message = text(u"frmMessage");
        EXPECT_NE(dynamic_cast<screens::ErrorForm*>(shown), nullptr);
        if (current->look) expect_looks_like(current->look);
        tap(*shown->find_control(u"btnOk"));
    };
    form->set_visible(true);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // current must point at the case before the answer can run, because the answer calls the
        // case's in_form step.
        current = &c;
        form_opened = false;
        caption.clear();
        message.clear();
        // Puts the original bytes back, since earlier cases removed or emptied the file.
        testing_support::write_host_file(song, before);
        c.before_command();
        select({"song.mp3"});
        when([] { return skinner::Form::get_current_modal() != nullptr; }, answer);
        panel->run_command(u"Id3Tags");
        EXPECT_EQ(form_opened, c.form_opens);
        EXPECT_EQ(caption, c.caption);
        // Every case's message names the file.
        EXPECT_NE(message.find(u"song.mp3"), std::u16string::npos) << narrow(message);
        ASSERT_EQ(std::filesystem::exists(song), c.kept);
        if (c.kept) {
            // An emptied file stays empty: the command does not write a file that would hold only
            // a tag.
            EXPECT_EQ(testing_support::read_host_file(song), c.emptied ? "" : before);
            ASSERT_EQ(chmod(song.c_str(), 0644), 0);
        }
    }
}

// Each command runs inside do_modal; any form it opens is closed at once and recorded, and the
// test expects none.
TEST_F(ExplorerFormsTest, FormCommandsWithoutTheirSelectionOpenNothing) {
    struct Case {
        const char16_t* command;
        Names selection;
    };
    // AddFile and AddFolder belong to a shown playlist; Id3Tags to an MP3 file.
    for (Case const& c : {Case{u"Bookmarks", {}}, Case{u"Properties", {}}, Case{u"Infrared", {}},
                          Case{u"Id3Tags", {}}, Case{u"Id3Tags", {"talk.wav"}}, Case{u"Bookmarks", {"Music"}},
                          Case{u"Bookmarks", {"talk.wav", "short.wav"}}, Case{u"AddFile", {}},
                          Case{u"AddFolder", {}}}) {
        SCOPED_TRACE(narrow(c.command));
        // An empty selection selects nothing; the AddFile and AddFolder cases also run outside a
        // playlist.
        select(c.selection);
        bool opened = false;
        when([] { return skinner::Form::get_current_modal() != nullptr; },
             [&] {
                 opened = true;
                 skinner::Form::get_current_modal()->close();
             });
        post_action([&] {
            panel->run_command(c.command);
            form->close();
        });
        form->do_modal();
        EXPECT_FALSE(opened);
    }
}

TEST_F(ExplorerFormsTest, InfraredBeamsTheFileThroughTheBeamForm) {
    std::string const received = device.folder() + "/received";
    std::filesystem::create_directories(received);
    // A test OBEX receiver named "Desktop" that stores what it receives in received.
    testing_support::ChildProcess receiver(SONBRIX_OBEX_RECEIVE,
                                           std::vector<std::string>{"--name", "Desktop", "--into", received});
    // Waits for the receiver to report that it is in range before beaming; otherwise the beam form
    // might not find it.
    ASSERT_NE(receiver.read_line().find("in range"), std::string::npos);
    select({"short.wav"});
    // Beam is tapped only once the form is in its choosing state.
    when([] { return modal<screens::BeamForm>() && modal<screens::BeamForm>()->get_state() == screens::BeamForm::State::choosing; },
         [&] { tap(*modal<screens::BeamForm>()->find_control(u"btnBeam")); });
    panel->run_command(u"Infrared");
    // The received copy must match the source byte for byte.
    EXPECT_EQ(testing_support::read_host_file(received + "/short.wav"),
              testing_support::read_host_file(device.host_path("My Documents/short.wav")));
}

// The open popup menus on the screen, the first opened first.
std::vector<platform::screen::ScreenRect> open_menus(testing_support::TestScreen& screen) {
    // Each match goes in front of the ones found before it, so the list is in the reverse of
    // screen.windows()'s order.
    std::vector<platform::screen::ScreenRect> menus;
    for (const auto& window : screen.windows())
        if (window.class_name == "sonbrix_popup_menu" && window.visible) menus.insert(menus.begin(), window.rect);
    return menus;
}

// The file row's context menu: "Send" opens its submenu, whose "Infrared" beams the
// file. "Mail" is there only on a device with the mail program.
TEST_F(ExplorerFormsTest, SendInTheContextMenuOpensItsWaysAndInfraredBeamsTheFile) {
    std::string const received = device.folder() + "/received";
    std::filesystem::create_directories(received);
    testing_support::ChildProcess receiver(SONBRIX_OBEX_RECEIVE,
                                           std::vector<std::string>{"--name", "Desktop", "--into", received});
    ASSERT_NE(receiver.read_line().find("in range"), std::string::npos);
    form->set_visible(true);
    settle();
    select({"short.wav"});
    auto const row = panel->get_file_list().get_first_selected_index();
    // Rows of 20, separators of 7 and a 1-pixel frame: Cut, Copy, Paste, Delete, Rename | New
    // folder, New playlist | Send.
    int const send_middle = 1 + 7 * 20 + 2 * 7 + 10;
    std::size_t ways = 0;
    when([&] { return open_menus(screen).size() == 1; },
         [&] {
             auto const menu = open_menus(screen).front();
             // The whole menu is taller than the work area at this size: it fills the area and
             // its items start below the 12-pixel arrow band that scrolls them.
             RECT area{};
             SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
             // The band is 12 only when the menu is at least as tall as the work area.
             int const band = menu.bottom - menu.top >= area.bottom - area.top ? 12 : 0;
             tap_at(menu.left + 30, menu.top + band + send_middle);
             when([&] { return open_menus(screen).size() == 2; },
                  [&] {
                      auto const submenu = open_menus(screen).back();
                      // The submenu's height, less its two frame pixels, over 20 pixels a row: 22
                      // pixels gives one way, 42 gives two.
                      ways = static_cast<std::size_t>((submenu.bottom - submenu.top - 2) / 20);
                      // The middle of the first row: one frame pixel plus half of a 20-pixel row.
                      tap_at(submenu.left + 30, submenu.top + 1 + 10);  // Infrared
                  });
         });
    when([] { return modal<screens::BeamForm>() && modal<screens::BeamForm>()->get_state() == screens::BeamForm::State::choosing; },
         [&] { tap(*modal<screens::BeamForm>()->find_control(u"btnBeam")); });
    // Opens the context menu of the selected row; the when callbacks above answer the menus and
    // the beam form.
    panel->on_item_context(&panel->get_file_list(), {2, row});
    EXPECT_EQ(ways, 1u) << "Infrared alone: this device has no mail program";
    EXPECT_EQ(testing_support::read_host_file(received + "/short.wav"),
              testing_support::read_host_file(device.host_path("My Documents/short.wav")));

    // With a Windows/Tmail.exe present, the menu that is built next must offer Mail.
    testing_support::write_host_file(device.host_path("Windows/Tmail.exe"), "#!/bin/sh\n");
    std::vector<std::u16string> offered;
    // The Send item's command is "Beam"; its children are the ways a file can be sent.
    for (const auto& entry : panel->context_menu())
        if (entry.command == u"Beam")
            for (const auto& way : entry.children) offered.push_back(way.command);
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"Infrared", u"Mail"}));
}

// Escape closes each dialog that a command of the explorer opens, and what the dialog is for
// is not done: no tag is written, no range played, no file converted or sent, nothing added.
TEST_F(ExplorerFormsTest, EscapeClosesEachDialogWithoutDoingItsWork) {
    std::string const song = device.host_path("My Documents/song.mp3");
    std::string const song_before = testing_support::read_host_file(song);
    // Long enough that converting it is still under way when Escape comes.
    make_sound("My Documents/long.wav", "-ar 44100 -ac 2 -c:a pcm_s16le", 120);
    // An empty playlist with only its header line, shown for AddFile and AddFolder.
    testing_support::write_host_file(device.host_path("My Documents/Mix.m3u"), "#EXTM3U\r\n");
    std::u16string const playlist = u"\\My Documents\\Mix.m3u";
    struct Case {
        const char16_t* command;
        Names selection;  // none: the playlist is shown
        std::function<void(skinner::Form&)> in_form;
        std::function<void()> check;
    };
    // For forms that are closed without anything being done in them first.
    auto const nothing = [](skinner::Form&) {};
    // The playlist is still empty.
    auto const nothing_added = [&] { EXPECT_TRUE(shown().empty()); };
    Case const cases[] = {
        {u"Properties", {"talk.wav"}, nothing, [] {}},
        {u"Bookmarks", {"talk.wav"}, nothing, [&] { EXPECT_FALSE(document->is_playing()) << "no range chosen"; }},
        {u"Id3Tags", {"song.mp3"},
         [](skinner::Form& shown_form) {
             dynamic_cast<screens::Id3TagForm&>(shown_form).field(u"txtTitle").set_text(u"Lost");
         },
         [&] { EXPECT_EQ(testing_support::read_host_file(song), song_before) << "the file is untouched"; }},
        {u"Infrared", {"short.wav"}, nothing, [] {}},
        {u"WavToMp3", {"long.wav"}, nothing,
         [&] { EXPECT_FALSE(std::filesystem::exists(device.host_path("My Documents/long.mp3"))); }},
        {u"AddFile", {}, nothing, nothing_added},
        {u"AddFolder", {}, nothing, nothing_added},
    };
    // long.wav and Mix.m3u were made after the panel read the folder.
    panel->run_command(u"Refresh");
    form->set_visible(true);
    form->get_impl()->bring_to_front();
    ASSERT_TRUE(pump_until_in_front(form->get_window()));
    for (Case const& c : cases) {
        SCOPED_TRACE(narrow(c.command));
        if (c.selection.empty()) {
            // Opening the playlist puts the panel in playlist mode; it stays open for the
            // AddFolder case that follows.
            panel->open_folder(playlist, true);
        } else {
            select(c.selection);
        }
        bool escaped = false;
        when([] { return skinner::Form::get_current_modal() != nullptr; },
             [&] {
                 skinner::Form& shown_form = *skinner::Form::get_current_modal();
                 c.in_form(shown_form);
                 // Escape has to go to the dialog, so the test waits until the dialog is in front.
                 ASSERT_TRUE(pump_until_in_front(shown_form.get_window()));
                 press(VK_ESCAPE);
                 escaped = true;
                 // A conversion under way closes its form once its worker has stopped.
                 if (testing_support::eventually([&] {
                         settle();
                         return !shown_form.is_window_visible();
                     }))
                     return;
                 ADD_FAILURE() << "Escape left the form open";
                 shown_form.close();
             });
        panel->run_command(c.command);
        // escaped stays false when the command opened no form.
        EXPECT_TRUE(escaped) << "no form opened";
        c.check();
    }
}

// Starts each test with the empty Mix.m3u shown in playlist mode.
class ExplorerPlaylistTest : public ExplorerFormsTest {
protected:
    void SetUp() override {
        ExplorerFormsTest::SetUp();
        testing_support::write_host_file(device.host_path("My Documents/Mix.m3u"), "#EXTM3U\r\n");
        panel->open_folder(u"\\My Documents\\Mix.m3u", true);
        ASSERT_TRUE(panel->is_playlist_mode());
    }
    // The entries' paths as written to Mix.m3u; empty when the playlist cannot be opened.
    Names saved() {
        Names paths;
        if (auto list = playlist::open(u"\\My Documents\\Mix.m3u"))
            for (const auto& entry : list->get_entries()) paths.push_back(narrow(entry.path));
        return paths;
    }
};

TEST_F(ExplorerPlaylistTest, AddFileAddsTheFilesPickedInTheSelectFileForm) {
    when([] { return modal<screens::SelectFileForm>() != nullptr; },
         [&] {
             auto& picker = *modal<screens::SelectFileForm>();
             // The picker starts at the root, "\".
             EXPECT_EQ(picker.get_folder_combo().get_path(), u"\\");
             picker.on_click(picker.find_control(u"btnUp"));
             EXPECT_EQ(picker.get_folder_combo().get_path(), u"\\") << "the root has no parent";
             picker.show_folder(u"\\My Documents");
             auto& list = picker.get_list();
             // Three rows: talk.wav, short.wav and song.mp3.
             EXPECT_EQ(list.get_row_count(), 3) << "the sound files of every type";
             picker.get_type_combo().set_selected_index(1);
             ASSERT_EQ(list.get_row_count(), 1) << "mp3 files alone";
             EXPECT_EQ(list.get_row(0).file_name, u"song.mp3");
             EXPECT_EQ(picker.get_type_combo().get_text_frame().get_text(), u"Mp3 files (*.mp3)");
             // The type goes back to all sound files, so short.wav can be selected.
             picker.get_type_combo().set_selected_index(0);
             select_in(list, {"short.wav", "song.mp3"});
             screens_test::show_fixed_dates(list);
             expect_looks_like("select_files");
             tap(*picker.find_control(u"btnOk"));
         });
    panel->run_command(u"AddFile");
    EXPECT_EQ(shown(), (Names{"short.wav", "song.mp3"}));
    // The playlist shows bare names but stores full device paths.
    EXPECT_EQ(saved(), (Names{"\\My Documents\\short.wav", "\\My Documents\\song.mp3"}));

    when([] { return modal<screens::SelectFileForm>() != nullptr; },
         [&] {
             auto& picker = *modal<screens::SelectFileForm>();
             picker.show_folder(u"\\My Documents");
             select_in(picker.get_list(), {"talk.wav"});
             // Cancel with talk.wav selected must leave the playlist as it was.
             tap(*picker.find_control(u"btnCancel"));
         });
    panel->run_command(u"AddFile");
    EXPECT_EQ(shown(), (Names{"short.wav", "song.mp3"})) << "cancelled: nothing added";
}

TEST_F(ExplorerPlaylistTest, AddFolderAddsTheSoundFilesOfTheChosenFolder) {
    when([] { return modal<screens::SelectFolderForm>() != nullptr; },
         [&] {
             auto& picker = *modal<screens::SelectFolderForm>();
             auto& tree = picker.get_tree();
             // Rows without a folder node are skipped; the row whose path is \My Documents is
             // selected.
             for (int row = 0; row < tree.get_row_count(); ++row) {
                 skinner::ControlTreeFolderNode* const node = tree.get_folder_at_row(row);
                 if (node != nullptr && node->get_path() == u"\\My Documents") tree.select_row(row);
             }
             EXPECT_EQ(picker.get_chosen_folder(), u"\\My Documents");
             tap(*picker.find_control(u"btnOk"));
         });
    panel->run_command(u"AddFolder");
    // Music/x.wav and Mix.m3u are not added; only the three sound files directly in My Documents
    // are.
    EXPECT_EQ(shown(), (Names{"short.wav", "song.mp3", "talk.wav"})) << "files only, no folder, no playlist";
    EXPECT_EQ(saved().size(), 3u);
}

}  // namespace
}  // namespace dialog_test
