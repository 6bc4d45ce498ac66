// The file explorer panel on a device folder with real sound files: browsing folders and a
// playlist, sorting, cut, copy and paste between folders and into a playlist, rename, new
// folder, new playlist and delete, driven as the main form drives it (commands by name,
// list events, the sort and folder-up buttons); what the device folder holds afterwards.
#include "screens/panel_file_explorer.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/playlist/open.h"
#include "screens/explorer_manager.h"
#include "skin/forms/form_impl.h"
#include "tests/screens/fixed_dates.h"
#include "tests/screens/screens_fixture.h"
#include "platform/wave_testing.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/expected_image.h"

namespace screens_test {
namespace {

using screens::CONFIRM_NO;
using screens::CONFIRM_YES;
using screens::PanelFileExplorer;
using Names = std::vector<std::string>;

// Tests the file explorer panel against a real device folder on the host: SetUp writes sound
// files, bookmark files and folders, builds a form, a Document and the panel, and replaces the
// confirmation prompt with one that logs each question to questions and answers from answers,
// CONFIRM_CANCEL once they run out. Helpers select rows by name, tap rows, and run commands whose
// in-place name editor is filled from typed, logging its mode and proposed text to prompts.
// Commands that open an error form or a popup menu run through post_action and pump_until while
// as_user plays the user's taps. OpenCounter counts a host path's opens through inotify, and the
// subclasses add the virtual sound device and record operation mode.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// A short PCM WAV file (8 kHz, mono, 16 bits) of the given number of samples.
std::string wav_file(std::uint32_t samples) {
    // Little-endian bytes of value, lowest first: le(16000, 4) gives 0x80 0x3E 0x00 0x00.
    auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return out;
    };
    // Two bytes per 16-bit mono sample; with the 44-byte header a file of n samples has 44 + 2n
    // bytes, so 800 samples make 1644.
    std::uint32_t const data = samples * 2;
    // Header fields in order: RIFF size (36 + data), fmt chunk size 16, PCM format 1, one channel,
    // 8000 samples a second, 16000 bytes a second, block size 2, 16 bits, then the data size;
    // every data byte is 0x10.
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
           le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\x10');
}

// The entry paths of a playlist file, as the program reads it.
Names playlist_paths(const std::u16string& path) {
    Names paths;
    // A playlist that cannot be opened gives an empty list.
    if (auto list = playlist::open(path))
        for (const auto& entry : list->get_entries()) paths.push_back(narrow(entry.path));
    return paths;
}

// How often the host file has been opened since the counter was made, as the host reports
// each open. Closes are watched too: the host folds notices that follow each other unread
// into one when they are alike, and an open and a close never are. A folder's count is of
// its own opens (its reads), not of the files in it.
class OpenCounter {
public:
    // Non-blocking, so count can drain the queue and return; if inotify_init1 fails, notices_ is
    // negative, no watch is added and count stays at 0.
    explicit OpenCounter(const std::string& host_path) : notices_(inotify_init1(IN_NONBLOCK)) {
        if (notices_ >= 0) inotify_add_watch(notices_, host_path.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter() {
        if (notices_ >= 0) close(notices_);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    int count() {
        alignas(inotify_event) char buffer[4096];
        // Reads until the non-blocking queue is empty, so each call takes in every notice so far
        // and the total grows across calls.
        for (ssize_t got; (got = read(notices_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                auto const* notice = reinterpret_cast<const inotify_event*>(buffer + at);
                // len is 0 only for notices about the watched path itself; notices about entries
                // inside a watched folder carry a name and are skipped.
                if ((notice->mask & IN_OPEN) && notice->len == 0) ++opens_;
                // Notices vary in size: the fixed header followed by len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
            }
        }
        return opens_;
    }

private:
    int notices_;
    // Running total of opens seen by count so far.
    int opens_ = 0;
};

class PanelFileExplorerTest : public ScreensTest {
protected:
    explicit PanelFileExplorerTest(const char* size = "240x320") : ScreensTest(size) {}

    void SetUp() override {
        // Three sounds of different sizes (a 1600 samples, b 800, c 400), so the name and size
        // orders differ; the first test expects none of the .bm files among the rows.
        put("My Documents/b.wav", wav_file(800));
        put("My Documents/a.wav", wav_file(1600));
        put("My Documents/a.wav.bm", "bookmarks of a");
        put("My Documents/c.wav", wav_file(400));
        put("My Documents/Music/x.wav", wav_file(100));
        put("My Documents/Music/x.wav.bm", "bookmarks of x");
        // An empty folder, used as a target and to check an empty listing.
        std::filesystem::create_directories(device.host_path("My Documents/Empty"));
        document = std::make_unique<Document>();
        dialog_skin = load_skin(settings_skin);
        main_skin_properties = load_skin(main_skin);
        form = std::make_unique<skinner::Form>(nullptr, main_skin_properties.get(), u"Main", nullptr);
        panel = std::make_unique<PanelFileExplorer>(form.get(), u"PanelFileExplorer", *document, dialog_skin.get());
        // From here every confirmation the panel asks for is logged as "name caption" and answered
        // from answers; with none left the answer is CONFIRM_CANCEL.
        screens::set_confirm_asker([this](skinner::Form*, skinner::Properties*, const std::u16string& name,
                                          const std::u16string& caption, const std::u16string&) {
            questions.push_back(narrow(name) + " " + narrow(caption));
            if (answers.empty()) return static_cast<int>(screens::CONFIRM_CANCEL);
            int const answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        // The asker is removed first, then the panel before the form and the Document it was made
        // with.
        screens::set_confirm_asker(nullptr);
        panel.reset();
        form.reset();
        document.reset();
    }

    Names shown() {
        Names names;
        // The rows the panel shows, folders or playlist entries, in display order.
        for (const auto& row : panel->get_shown_list().get_rows()) names.push_back(narrow(row.file_name));
        return names;
    }
    void select(const Names& names) {
        auto& list = panel->get_shown_list();
        // Clearing first makes the selection exactly the listed names; names with no row are
        // ignored and an empty list leaves nothing selected.
        list.clear_selection();
        for (int row = 0; row < list.get_row_count(); ++row) {
            for (const std::string& name : names)
                if (narrow(list.get_row(row).file_name) == name) list.set_row_selected(row, true);
        }
    }
    int row_of(const std::string& name) {
        auto& list = panel->get_shown_list();
        for (int row = 0; row < list.get_row_count(); ++row)
            if (narrow(list.get_row(row).file_name) == name) return row;
        // -1 when no row has that name.
        return -1;
    }
    // Selects the row and taps it, as the list reports a tap.
    void tap_row(const std::string& name) {
        select({name});
        panel->on_item_click(&panel->get_shown_list(), {2, row_of(name)});
    }
    // Runs the command; the name it opens for typing in place is answered from `typed` and
    // accepted, or, with nothing left to type, dropped.
    void run_typed(const std::u16string& command) {
        panel->run_command(command);
        auto& list = panel->get_file_list();
        // A command that opens no in-place editor is done here.
        if (list.get_inplace_edit() != &list.get_editor()) return;
        // Logged as the edit mode number and the proposed text, e.g. "0 a" when renaming a.wav.
        prompts.push_back(std::to_string(panel->get_edit_mode()) + " " + narrow(list.get_editor().get_text()));
        bool const answered = !typed.empty();
        if (answered) {
            list.get_editor().set_text(typed.front());
            typed.pop_front();
        }
        // true accepts the typed name; false cancels the edit.
        list.end_inplace_edit(answered);
    }
    bool menu_enabled(const char16_t* command) {
        // The menu's enabled states are recomputed first, so they follow the current selection and
        // mode.
        panel->update_menu();
        return panel->get_menu_button(command)->is_enabled();
    }
    // Runs the command while a user closes the error form it opens by tapping OK.
    void run_closing_error(const std::u16string& command) {
        bool done = false;
        as_user(
            [&] {
                // The error form is found by its size, 224 by 140 scaled, and tapped at (180, 122)
                // from its corner, times the scale.
                auto const box = wait_for_window(224 * scale(), 140 * scale());
                tap(box.left + 180 * scale(), box.top + 122 * scale());
            },
            [&] {
                // The command runs as a posted action inside this thread's pump, so the pump
                // serves the form while the error form waits; done turns true only when run_typed
                // returns, after the tap closed it.
                post_action([&] {
                    run_typed(command);
                    done = true;
                });
                EXPECT_TRUE(pump_until([&] { return done; }));
            });
    }
    // 2 on the 480-pixel-wide screen, else 1.
    int scale() const { return width >= 480 ? 2 : 1; }
    // Opens the context menu on the row as a held tap does, and compares the screen with the
    // menu open; the user then dismisses it with a tap beside it.
    void expect_context_menu_looks_like(const std::string& row_name, const std::string& name) {
        bool closed = false;
        as_user(
            [&] {
                platform::screen::ScreenRect menu{};
                // Polls until a visible popup menu window is listed with a non-empty rectangle.
                bool const open = testing_support::eventually([&] {
                    for (const auto& window : screen.windows())
                        if (window.class_name == "sonbrix_popup_menu" && window.visible) menu = window.rect;
                    return menu.right > menu.left;
                });
                ASSERT_TRUE(open) << "no menu";
                // The menu window shows before it has drawn itself: black until then.
                EXPECT_TRUE(testing_support::eventually([&] {
                    auto const picture = screen.screenshot();
                    int black = 0;
                    int all = 0;
                    // Counts pure-black pixels in the on-screen part of the menu and passes once
                    // fewer than half are black, e.g. under 2500 of a 100 by 50 menu.
                    for (int y = std::max(menu.top, 0); y < std::min(menu.bottom, picture.height); ++y)
                        for (int x = std::max(menu.left, 0); x < std::min(menu.right, picture.width); ++x, ++all)
                            black += (picture.at(x, y) & 0xFFFFFF) == 0;
                    return black * 2 < all;
                }));
                EXPECT_TRUE(screen.wait_idle());
                // Compared with the stored expected image; an empty result means they match.
                EXPECT_EQ(testing_support::compare_with_expected(screen.screenshot(), SONBRIX_SCREENS_EXPECTED, name), "");
                tap(4, 40);  // outside the menu: dismissed
            },
            [&] {
                post_action([&] {
                    auto& list = panel->get_shown_list();
                    skinner::Point cell;
                    skinner::Size size;
                    list.get_cell_rect(screens::ControlListFiles::COLUMN_NAME, row_of(row_name), cell, size);
                    // The cell's centre is passed both relative to the cell and in list
                    // coordinates, as a held tap reports it.
                    list.notify_item_context(screens::ControlListFiles::COLUMN_NAME, row_of(row_name), {size.width / 2, size.height / 2},
                                             {cell.x + size.width / 2, cell.y + size.height / 2});
                    // closed turns true only once notify_item_context has returned.
                    closed = true;
                });
                EXPECT_TRUE(pump_until([&] { return closed; }));
            });
    }

    std::unique_ptr<Document> document;
    std::unique_ptr<skinner::Properties> dialog_skin;
    std::unique_ptr<skinner::Properties> main_skin_properties;
    std::unique_ptr<skinner::Form> form;
    std::unique_ptr<PanelFileExplorer> panel;
    // Names to type, one taken from the front by each run_typed that opens an editor.
    std::deque<std::u16string> typed;
    // Each editor opened, as "mode text".
    std::vector<std::string> prompts;
    // Answers to confirmations, taken from the front.
    std::deque<int> answers;
    // Each confirmation asked, as "name caption".
    std::vector<std::string> questions;
};

TEST_F(PanelFileExplorerTest, BrowsesFoldersAndKeepsTheDocumentsPlaylist) {
    // The panel starts in My Documents, folders before files, each group by name.
    EXPECT_EQ(narrow(panel->get_folder()), "\\My Documents");
    EXPECT_EQ(shown(), (Names{"Empty", "Music", "a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(document->get_playlist_size(), 3) << "the playable rows, folders left out";

    tap_row("Music");
    EXPECT_EQ(narrow(panel->get_folder()), "\\My Documents\\Music");
    EXPECT_EQ(shown(), (Names{"x.wav"}));
    EXPECT_EQ(narrow(document->get_settings().file_explorer.folder), "\\My Documents\\Music");

    // btnFolderUp opens the parent folder.
    panel->on_click(panel->get_panel_container()->find_control(u"btnFolderUp"));
    EXPECT_EQ(narrow(panel->get_folder()), "\\My Documents");
    EXPECT_EQ(narrow(panel->get_file_list().get_single_selected_path()), "\\My Documents\\Music")
        << "going up selects the folder just left";

    panel->on_click(panel->get_panel_container()->find_control(u"btnFolderUp"));
    EXPECT_EQ(narrow(panel->get_folder()), "\\");
    panel->on_click(panel->get_panel_container()->find_control(u"btnFolderUp"));
    EXPECT_EQ(narrow(panel->get_folder()), "\\") << "the root has no parent";
}

// The texts of the date and size columns start where their headers' texts do, in a folder
// that needs the scroll bar and in one that does not.
TEST_F(PanelFileExplorerTest, TheColumnsLieUnderTheirHeadersWithOrWithoutTheScrollBar) {
    struct Case {
        const char* folder;
        bool scroll_bar;
    };
    // Music has one row and needs no scroll bar; going up to My Documents with five rows needs one
    // on this screen.
    const Case cases[] = {{"Music", false}, {"..", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (std::string(c.folder) == "..") {
            panel->on_click(panel->get_panel_container()->find_control(u"btnFolderUp"));
        } else {
            tap_row(c.folder);
        }
        auto& list = panel->get_file_list();
        EXPECT_EQ(list.needs_vertical_bar(), c.scroll_bar);
        const std::pair<int, int> columns[] = {{screens::ControlListFiles::COLUMN_DATE, 1},
                                               {screens::ControlListFiles::COLUMN_SIZE, 2}};
        for (auto const& [column, header_index] : columns) {
            skinner::Point cell;
            skinner::Size size;
            list.get_cell_rect(column, 0, cell, size);
            auto const& header = panel->get_sort_button(header_index);
            // A cell's text starts where its header's text does: the header's position plus its
            // left border.
            EXPECT_EQ(cell.x, header.get_position().x + header.get_border_min().x) << "column " << column;
        }
        skinner::Point last;
        skinner::Size last_size;
        list.get_cell_rect(screens::ControlListFiles::COLUMN_SIZE, 0, last, last_size);
        EXPECT_EQ(last.x + last_size.width, list.get_client_position().x + list.get_client_size().width)
            << "the rows reach the list's right side";
    }
}

TEST_F(PanelFileExplorerTest, BrowsingWithTheStylus) {
    form->set_visible(true);
    painted();
    // Taps on the device screen while this thread serves the form, until the panel shows
    // what the tap asked for.
    auto tap_until = [&](int x, int y, const std::function<bool()>& shown_as_asked) {
        as_user([&] { tap(x, y); }, [&] { EXPECT_TRUE(pump_until(shown_as_asked)); });
    };
    // The panel lies at (0, 96): sort buttons at y 130, rows of 20 from y 154.
    tap_until(60, 184, [&] { return panel->get_folder() == u"\\My Documents\\Music"; });  // the row "Music"
    EXPECT_EQ(shown(), (Names{"x.wav"}));
    tap_until(220, 112, [&] { return panel->get_folder() == u"\\My Documents"; });  // folder up
    EXPECT_EQ(narrow(panel->get_file_list().get_single_selected_path()), "\\My Documents\\Music");
    // y 140 is on the name sort button; one tap makes the order descending.
    tap_until(60, 140, [&] { return document->get_settings().file_explorer.sort == screens::SORT_NAME_DESCENDING; });
    EXPECT_EQ(shown(), (Names{"Music", "Empty", "c.wav", "b.wav", "a.wav"}));
    // Descending, the second row is now Empty.
    tap_until(60, 184, [&] { return panel->get_folder() == u"\\My Documents\\Empty"; });
    EXPECT_TRUE(shown().empty());
}

// A tap chooses a sound row; a double tap on it plays from it, in the folder and in a
// playlist.
TEST_F(PanelFileExplorerTest, ADoubleTapOnASoundRowPlaysIt) {
    testing_support::ScopedEnvironment const audio{"SONBRIX_AUDIO", "virtual"};
    // Descending name order puts c.wav third, after the two folders.
    panel->set_sort(screens::SORT_NAME_DESCENDING);
    form->set_visible(true);
    painted();
    auto const playing = [&] { return narrow(document->get_play_file().path); };
    auto const chosen = [&](const char* name) { return panel->get_shown_list().get_first_selected_index() == row_of(name); };
    auto const taps = [&](int count, int x, int y, const std::function<bool()>& done) {
        as_user(
            [&] {
                for (int i = 0; i < count; ++i) tap(x, y);
            },
            [&] { EXPECT_TRUE(pump_until(done)); });
    };
    // Rows of 20 from y 154: Music, Empty, c.wav.
    ASSERT_EQ(shown(), (Names{"Music", "Empty", "c.wav", "b.wav", "a.wav"}));
    // y 204 lies in the third row (194 to 213), c.wav.
    taps(1, 60, 204, [&] { return chosen("c.wav"); });
    EXPECT_FALSE(document->is_playing()) << "one tap only chooses";
    taps(2, 60, 204, [&] { return document->is_playing(); });
    EXPECT_EQ(playing(), "\\My Documents\\c.wav");
    document->stop();

    put("My Documents/Mix.m3u", "#EXTM3U\r\n#EXTINF:1,\r\n\\My Documents\\c.wav\r\n#EXTINF:1,\r\n"
                                "\\My Documents\\Music\\x.wav\r\n");
    panel->open_folder(u"\\My Documents\\Mix.m3u", true);
    ASSERT_EQ(shown(), (Names{"c.wav", "x.wav"}));
    painted();
    // In the playlist, y 184 is its second entry, x.wav.
    taps(2, 60, 184, [&] { return document->is_playing(); });
    EXPECT_EQ(playing(), "\\My Documents\\Music\\x.wav");
    document->stop();
}

// A list made on a desktop names its files from its own folder, with either separator: its
// rows show the files' sizes, a double tap plays them, and a file added to it is saved with
// the other entries written as they were.
TEST_F(PanelFileExplorerTest, APlaylistThatNamesItsFilesFromItsOwnFolderPlaysThem) {
    testing_support::ScopedEnvironment const audio{"SONBRIX_AUDIO", "virtual"};
    // x.wav is named from the playlist's own Music folder, the others from its parent, one with a
    // backslash and one with a slash.
    std::string const list = "x.wav\r\n..\\c.wav\r\n../a.wav\r\n";
    put("My Documents/Music/Desk.m3u", list);
    // b.wav is copied before the playlist opens, to be pasted into it at the end.
    select({"b.wav"});
    panel->run_command(u"Copy");
    tap_row("Music");
    tap_row("Desk.m3u");
    ASSERT_TRUE(panel->is_playlist_mode());
    ASSERT_EQ(shown(), (Names{"x.wav", "c.wav", "a.wav"}));
    std::vector<std::int64_t> sizes;
    for (const auto& row : panel->get_shown_list().get_rows()) sizes.push_back(row.size);
    // Sizes follow wav_file, 44 + 2 bytes a sample: x (100 samples) is 244, c (400) 844, a (1600)
    // 3244.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{44 + 200, 44 + 800, 44 + 3200}));

    form->set_visible(true);
    painted();
    // Rows of 20 from y 154: x.wav, c.wav.
    as_user(
        [&] {
            // Two taps on the second row play c.wav.
            tap(60, 184);
            tap(60, 184);
        },
        [&] { EXPECT_TRUE(pump_until([&] { return document->is_playing(); })); });
    EXPECT_EQ(narrow(document->get_play_file().path), "\\My Documents\\c.wav");
    document->stop();

    panel->run_command(u"Paste");
    EXPECT_EQ(shown(), (Names{"x.wav", "c.wav", "a.wav", "b.wav"}));
    // Read back, every entry resolves to a full device path.
    EXPECT_EQ(playlist_paths(u"\\My Documents\\Music\\Desk.m3u"),
              (Names{"\\My Documents\\Music\\x.wav", "\\My Documents\\c.wav", "\\My Documents\\a.wav",
                     "\\My Documents\\b.wav"}));
    std::string saved;
    // Drops zero bytes and the bytes 0xFF and 0xFE, so the characters compare as plain text
    // whether or not they are stored in two-byte units behind a byte-order mark.
    for (char const c : content("My Documents/Music/Desk.m3u"))
        if (c != '\0' && c != '\xFF' && c != '\xFE') saved.push_back(c);
    // Old entries are written as they were read, relative and with their own separators, the
    // pasted one with its full path; each gets an #EXTINF:-1 line.
    EXPECT_EQ(saved, "#EXTM3U\n#EXTINF:-1,\nx.wav\n#EXTINF:-1,\n..\\c.wav\n#EXTINF:-1,\n../a.wav\n"
                     "#EXTINF:-1,\n\\My Documents\\b.wav\n");
}

// A double tap on a folder row opens that folder alone: its second tap lands in the new
// listing, on a row the user never aimed at, and does nothing there.
TEST_F(PanelFileExplorerTest, ADoubleTapOnAFolderRowOpensThatFolderAlone) {
    // Music gets two folders, so its second row, where the second tap lands, is Inner.
    std::filesystem::create_directories(device.host_path("My Documents/Music/Deep"));
    std::filesystem::create_directories(device.host_path("My Documents/Music/Inner"));
    form->set_visible(true);
    painted();
    // Rows of 20 from y 154: Empty, Music; in Music: Deep, Inner, x.wav.
    ASSERT_EQ(shown(), (Names{"Empty", "Music", "a.wav", "b.wav", "c.wav"}));
    as_user(
        [&] {
            tap(60, 184);
            tap(60, 184);
        },
        [&] { EXPECT_TRUE(pump_until([&] { return panel->get_folder() == u"\\My Documents\\Music"; })); });
    painted();
    EXPECT_EQ(narrow(panel->get_folder()), "\\My Documents\\Music");
    EXPECT_TRUE(panel->get_file_list().get_selected_rows().empty()) << "the second tap chose nothing";
    // A tap after the double tap acts as ever.
    as_user([&] { tap(60, 184); }, [&] {
        EXPECT_TRUE(pump_until([&] { return panel->get_folder() == u"\\My Documents\\Music\\Inner"; }));
    });
}

// The playlist shown last is shown again when the explorer is made anew (the program's next
// start), from one read of its file: a long playlist takes its time.
TEST_F(PanelFileExplorerTest, ThePlaylistShownLastIsReadOnceAtTheNextStart) {
    put("My Documents/Mix.m3u", "#EXTM3U\r\n\\My Documents\\c.wav\r\n\\My Documents\\Music\\x.wav\r\n");
    panel->open_folder(u"\\My Documents\\Mix.m3u", true);
    // Dropping the panel after opening the playlist leaves it recorded as the last shown, as the
    // next panel's rows prove.
    panel.reset();

    // Made after the first panel's reads, so only the new panel's opens are counted.
    OpenCounter opens(device.host_path("My Documents/Mix.m3u"));
    panel = std::make_unique<PanelFileExplorer>(form.get(), u"PanelFileExplorer", *document, dialog_skin.get());
    EXPECT_TRUE(panel->is_playlist_mode());
    EXPECT_EQ(shown(), (Names{"c.wav", "x.wav"}));
    EXPECT_EQ(opens.count(), 1);
}

// The folder the explorer starts in is read after the form's first paint, so that a large
// folder does not hold up the first sight of the program; once the form is idle it shows,
// and the Document plays from it.
TEST_F(PanelFileExplorerTest, TheStartFolderIsReadAfterTheFirstPaintAndShownOnceIdle) {
    panel.reset();
    // Everything pending is painted before the counter starts, so earlier reads are not counted.
    painted();
    OpenCounter reads(device.host_path("My Documents"));
    panel = std::make_unique<PanelFileExplorer>(form.get(), u"PanelFileExplorer", *document, dialog_skin.get());
    // Invalidating queues a paint; messages are dispatched one by one until the first WM_PAINT has
    // been handled, and no further.
    InvalidateRect(form->get_window(), nullptr, FALSE);
    bool first_paint = false;
    MSG message;
    while (!first_paint && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        first_paint = message.message == WM_PAINT;
        skinner::dispatch_message(message);
    }
    ASSERT_TRUE(first_paint);
    int const reads_before_paint = reads.count();

    // painted lets the form go idle, which is where the folder is read.
    painted();
    EXPECT_EQ(reads.count(), reads_before_paint + 1) << "the folder is listed after the first paint";
    EXPECT_EQ(shown(), (Names{"Empty", "Music", "a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(document->get_playlist_size(), 3);
}

TEST_F(PanelFileExplorerTest, TheFolderComboShowsTheFolderAndOpensTheOneChosen) {
    auto& combo = panel->get_folder_combo();
    EXPECT_EQ(narrow(combo.get_path()), "\\My Documents");
    tap_row("Music");
    EXPECT_EQ(narrow(combo.get_path()), "\\My Documents\\Music");

    combo.set_path(u"\\My Documents\\Empty");  // as the drop-down's tree leaves it
    // The panel opens the combo's path and records it in the settings.
    panel->on_combo_changed(&combo);
    EXPECT_EQ(narrow(panel->get_folder()), "\\My Documents\\Empty");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(narrow(document->get_settings().file_explorer.folder), "\\My Documents\\Empty");
}

TEST_F(PanelFileExplorerTest, SortButtonsToggleBetweenAscendingAndDescending) {
    auto& name_button = panel->get_sort_button(0);
    auto& size_button = panel->get_sort_button(2);
    // Starting from name ascending, a tap on the name button reverses it.
    panel->set_sort(screens::SORT_NAME);
    panel->on_click(&name_button);
    EXPECT_EQ(document->get_settings().file_explorer.sort, screens::SORT_NAME_DESCENDING);
    // States: 2 descending, 1 ascending, 0 for a button not sorting.
    EXPECT_EQ(name_button.get_state(), 2u);
    EXPECT_EQ(shown(), (Names{"Music", "Empty", "c.wav", "b.wav", "a.wav"}));

    // Size ascending lists c (844 bytes), b, a; folders stay first in every order.
    panel->on_click(&size_button);
    EXPECT_EQ(size_button.get_state(), 1u);
    EXPECT_EQ(name_button.get_state(), 0u);
    EXPECT_EQ(shown(), (Names{"Empty", "Music", "c.wav", "b.wav", "a.wav"}));
    // A second tap on the same button reverses it.
    panel->on_click(&size_button);
    EXPECT_EQ(shown(), (Names{"Empty", "Music", "a.wav", "b.wav", "c.wav"}));
}

TEST_F(PanelFileExplorerTest, CutAndPasteMovesFilesWithTheirBookmarks) {
    select({"a.wav", "b.wav"});
    EXPECT_FALSE(menu_enabled(u"Paste"));
    panel->run_command(u"Cut");
    EXPECT_FALSE(menu_enabled(u"Paste")) << "no paste into the folder the files were cut from";
    tap_row("Music");
    EXPECT_TRUE(menu_enabled(u"Paste"));
    panel->run_command(u"Paste");
    EXPECT_EQ(shown(), (Names{"a.wav", "b.wav", "x.wav"}));
    // The bookmark file goes with its sound.
    EXPECT_EQ(content("My Documents/Music/a.wav.bm"), "bookmarks of a");
    EXPECT_FALSE(has("My Documents/a.wav"));
    EXPECT_FALSE(has("My Documents/a.wav.bm"));
    // Pasting cut files empties the clipboard.
    EXPECT_TRUE(panel->get_clipboard().empty());
    // Music now plays a, b and x.
    EXPECT_EQ(document->get_playlist_size(), 3);
}

TEST_F(PanelFileExplorerTest, CopyAndPasteIntoAPlaylistAddsThePathsAndKeepsTheClipboard) {
    put("My Documents/Mix.m3u", "#EXTM3U\r\n#EXTINF:1,\r\n\\My Documents\\Music\\x.wav\r\n");
    // Refreshed so the new playlist file is listed.
    panel->refresh_file_list();
    select({"a.wav", "c.wav"});
    panel->run_command(u"Copy");
    tap_row("Mix.m3u");
    ASSERT_TRUE(panel->is_playlist_mode());
    EXPECT_EQ(shown(), (Names{"x.wav"}));
    panel->run_command(u"Paste");
    EXPECT_EQ(shown(), (Names{"x.wav", "a.wav", "c.wav"}));
    EXPECT_EQ(panel->get_clipboard().size(), 2u);
    EXPECT_EQ(playlist_paths(u"\\My Documents\\Mix.m3u"),
              (Names{"\\My Documents\\Music\\x.wav", "\\My Documents\\a.wav", "\\My Documents\\c.wav"}))
        << "saved at once";
    EXPECT_TRUE(has("My Documents/a.wav")) << "the files themselves stay";

    select({"a.wav"});
    // MoveUp moves the selected entry one place up.
    panel->run_command(u"MoveUp");
    EXPECT_EQ(shown(), (Names{"a.wav", "x.wav", "c.wav"}));
    panel->run_command(u"MoveUp");
    EXPECT_EQ(shown(), (Names{"a.wav", "x.wav", "c.wav"})) << "the first row goes no higher";
    select({"x.wav"});
    panel->run_command(u"Delete");
    EXPECT_EQ(shown(), (Names{"a.wav", "c.wav"}));
    EXPECT_EQ(playlist_paths(u"\\My Documents\\Mix.m3u"), (Names{"\\My Documents\\a.wav", "\\My Documents\\c.wav"}));
    EXPECT_TRUE(has("My Documents/Music/x.wav")) << "removing an entry deletes no file";
}

TEST_F(PanelFileExplorerTest, RenameKeepsTheExtensionAndTakesTheBookmarks) {
    select({"a.wav"});
    // The first rename takes "song", the second "other.mp3".
    typed = {u"song", u"other.mp3"};
    run_typed(u"Rename");
    // Mode 0, and the name without its extension.
    EXPECT_EQ(prompts, (std::vector<std::string>{"0 a"}));
    EXPECT_EQ(content("My Documents/song.wav.bm"), "bookmarks of a");
    EXPECT_TRUE(has("My Documents/song.wav"));
    EXPECT_FALSE(has("My Documents/a.wav"));

    select({"song.wav"});
    run_typed(u"Rename");
    EXPECT_TRUE(has("My Documents/other.wav")) << "a typed extension does not change the file's";

    select({"other.wav"});
    typed = {u"b"};
    answers = {CONFIRM_NO};
    // "b" would replace b.wav: the question is asked and answered no.
    run_typed(u"Rename");
    EXPECT_EQ(questions, (std::vector<std::string>{"ConfirmYesNo Replace file"}));
    EXPECT_TRUE(has("My Documents/other.wav.bm")) << "declined: the bookmarks stay with their file";
    EXPECT_FALSE(has("My Documents/b.wav.bm"));
}

TEST_F(PanelFileExplorerTest, RefusedNamesAreSaidAndChangeNothing) {
    // Empty, parent, both separators and blanks only.
    std::vector<std::u16string> const refused{u"", u"..", u"a\\b", u"a/b", u"   "};
    // Each name is tried with all three commands, so fifteen error forms are closed; typed is
    // refilled because each run takes it.
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(narrow(name));
        select({"a.wav"});
        typed = {name};
        run_closing_error(u"Rename");
        typed = {name};
        run_closing_error(u"NewFolder");
        typed = {name};
        run_closing_error(u"NewPlaylist");
    }
    EXPECT_EQ(shown(), (Names{"Empty", "Music", "a.wav", "b.wav", "c.wav"}));
    EXPECT_TRUE(has("My Documents/a.wav.bm"));
    EXPECT_FALSE(has("My Documents/a"));
}

TEST_F(PanelFileExplorerTest, NewFolderAndNewPlaylist) {
    typed = {u"Fresh"};
    run_typed(u"NewFolder");
    // Mode 1 and the proposed folder name.
    EXPECT_EQ(prompts.back(), "1 NewFolder1");
    EXPECT_TRUE(std::filesystem::is_directory(device.host_path("My Documents/Fresh")));

    // What was cut before is not moved into the new playlist: it gets the selected files.
    select({"c.wav"});
    panel->run_command(u"Cut");
    select({"a.wav", "b.wav"});
    typed = {u"Evening"};
    run_typed(u"NewPlaylist");
    // Mode 2 for a playlist.
    EXPECT_EQ(prompts.back(), "2 NewPlaylist1");
    ASSERT_TRUE(panel->is_playlist_mode());
    EXPECT_EQ(shown(), (Names{"a.wav", "b.wav"}));
    EXPECT_EQ(playlist_paths(u"\\My Documents\\Evening.m3u"), (Names{"\\My Documents\\a.wav", "\\My Documents\\b.wav"}));
    EXPECT_TRUE(has("My Documents/c.wav")) << "the cut file stays where it was";
    EXPECT_TRUE(has("My Documents/a.wav"));
}

TEST_F(PanelFileExplorerTest, NoToReplacingAPlaylistLeavesItAndCreatesNothing) {
    put("My Documents/Evening.m3u", "#EXTM3U\r\n\\My Documents\\c.wav\r\n");
    panel->refresh_file_list();
    select({"a.wav"});
    typed = {u"Evening"};
    // The replace question is answered no; the old playlist stays byte for byte and the panel
    // stays in the folder.
    answers = {CONFIRM_NO};
    run_typed(u"NewPlaylist");
    EXPECT_EQ(content("My Documents/Evening.m3u"), "#EXTM3U\r\n\\My Documents\\c.wav\r\n");
    EXPECT_FALSE(panel->is_playlist_mode());
}

TEST_F(PanelFileExplorerTest, DeleteAsksFirstAndTakesTheBookmarks) {
    select({"a.wav", "b.wav"});
    // Declined: nothing is deleted.
    answers = {CONFIRM_NO};
    panel->run_command(u"Delete");
    EXPECT_TRUE(has("My Documents/a.wav"));

    // b.wav is made read-only to raise the extra question.
    chmod(device.host_path("My Documents/b.wav").c_str(), 0444);
    // One yes for the delete question, one for the read-only one.
    answers = {CONFIRM_YES, CONFIRM_YES};
    panel->run_command(u"Delete");
    // The log holds the declined first question too.
    EXPECT_EQ(questions, (std::vector<std::string>{"ConfirmYesNo Delete", "ConfirmYesNo Delete",
                                                   "Confirm5Way Read-only file"}));
    EXPECT_FALSE(has("My Documents/a.wav"));
    EXPECT_FALSE(has("My Documents/a.wav.bm"));
    EXPECT_FALSE(has("My Documents/b.wav"));
    EXPECT_EQ(shown(), (Names{"Empty", "Music", "c.wav"}));
}

TEST_F(PanelFileExplorerTest, SendingNeedsASelectedFile) {
    std::vector<std::string> sent;
    panel->set_beam([&](const std::u16string& path) { sent.push_back("beam " + narrow(path)); });
    panel->set_mail([&](const std::u16string& path) { sent.push_back("mail " + narrow(path)); });
    // With nothing selected neither sender is called.
    panel->run_command(u"Infrared");
    panel->run_command(u"Mail");
    EXPECT_TRUE(sent.empty());
    select({"c.wav"});
    panel->run_command(u"Infrared");
    panel->run_command(u"Mail");
    EXPECT_EQ(sent, (std::vector<std::string>{"beam \\My Documents\\c.wav", "mail \\My Documents\\c.wav"}));
}

TEST_F(PanelFileExplorerTest, ConvertingAFileThatNoReaderTakesIsAnError) {
    put("My Documents/broken.wav", "not a sound");
    panel->refresh_file_list();
    bool converted = false;
    // Records a call; a file no reader takes must not reach it.
    panel->set_converter([&](const std::u16string&, const std::u16string&) { return converted = true; });
    select({"broken.wav"});
    run_closing_error(u"WavToMp3");
    EXPECT_FALSE(converted);
    EXPECT_FALSE(has("My Documents/broken.mp3"));
}

TEST_F(PanelFileExplorerTest, ConvertingAWavFileMakesTheMp3FileBesideItAndSelectsIt) {
    select({"a.wav"});
    // No converter is set, so the panel's own runs.
    panel->run_command(u"WavToMp3");
    EXPECT_TRUE(has("My Documents/a.mp3"));
    EXPECT_TRUE(has("My Documents/a.wav"));
    EXPECT_EQ(narrow(panel->get_file_list().get_single_selected_path()), "\\My Documents\\a.mp3");
}

TEST_F(PanelFileExplorerTest, ConvertingOverAReadOnlyMp3FileReplacesItOnceAgreedTo) {
    put("My Documents/a.mp3", "old");
    chmod(device.host_path("My Documents/a.mp3").c_str(), 0444);
    panel->refresh_file_list();
    select({"a.wav"});
    answers = {CONFIRM_YES, CONFIRM_YES};
    panel->run_command(u"WavToMp3");
    EXPECT_EQ(questions.size(), 2u) << "replace, then replace the read-only file";
    EXPECT_NE(content("My Documents/a.mp3"), "old");
}

// What the conversion leaves in My Documents besides the sound files: no temporary file.
Names leftovers(const std::string& folder) {
    Names names;
    // Only the folder's own entries are looked at; any name with "~" in it counts as a leftover.
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        std::string const name = entry.path().filename().string();
        if (name.find("~") != std::string::npos) names.push_back(name);
    }
    return names;
}

TEST_F(PanelFileExplorerTest, AnMp3FileIsReplacedOnlyByAWholeConversion) {
    enum class Outcome { no_room, cancelled, finished };
    struct Case {
        const char* name;
        Outcome outcome;
    };
    Case const cases[] = {{"no room", Outcome::no_room}, {"cancelled", Outcome::cancelled}, {"finished", Outcome::finished}};
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        put("My Documents/a.mp3", "old");
        put("My Documents/a.mp3.bm", "old marks");
        panel->refresh_file_list();
        // row is captured by reference, the loop's current case for the whole run.
        panel->set_converter([&](const std::u16string&, const std::u16string& target) {
            EXPECT_NE(narrow(target), "\\My Documents\\a.mp3") << "the old file is not written over";
            if (row.outcome == Outcome::finished) {
                // The device path becomes host-relative: the leading backslash is dropped and the
                // rest turned into slashes, so "\X\y" becomes "X/y".
                std::string below_root = narrow(target).substr(1);
                std::replace(below_root.begin(), below_root.end(), '\\', '/');
                put(below_root, "new");
                put(below_root + ".bm", "new marks");
            }
            // false (no room) makes the command fail with an error form; cancelled returns true
            // but writes nothing.
            return row.outcome != Outcome::no_room;
        });
        select({"a.wav"});
        // The one yes answers the question about replacing a.mp3.
        answers = {CONFIRM_YES};
        if (row.outcome == Outcome::no_room) run_closing_error(u"WavToMp3");
        else panel->run_command(u"WavToMp3");
        bool const replaced = row.outcome == Outcome::finished;
        EXPECT_EQ(content("My Documents/a.mp3"), replaced ? "new" : "old");
        EXPECT_EQ(content("My Documents/a.mp3.bm"), replaced ? "new marks" : "old marks");
        // No "~" file is left in any case.
        EXPECT_EQ(leftovers(device.host_path("My Documents")), Names{});
    }
}

TEST_F(PanelFileExplorerTest, ConvertingOnAFullCardKeepsTheOldMp3File) {
    put("My Documents/a.mp3", "old");
    // The write budget is set to the bytes My Documents and its folders already hold.
    std::uintmax_t used = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(device.host_path("My Documents")))
        if (entry.is_regular_file()) used += entry.file_size();
    device.set_write_budget("\\My Documents", used);
    panel->refresh_file_list();
    select({"a.wav"});
    answers = {CONFIRM_YES};
    // No converter is set, so the panel's own runs and ends in an error form.
    run_closing_error(u"WavToMp3");
    EXPECT_EQ(content("My Documents/a.mp3"), "old");
    EXPECT_EQ(leftovers(device.host_path("My Documents")), Names{});
}

TEST_F(PanelFileExplorerTest, TheContextMenuFollowsTheSelection) {
    // Reads an entry's enabled flag; a command missing from the menu fails the test.
    auto enabled = [this](const std::u16string& command) {
        for (const auto& entry : panel->context_menu())
            if (entry.command == command) return entry.enabled;
        ADD_FAILURE() << narrow(command) << " is not in the menu";
        return false;
    };
    // Nothing selected: Rename and Cut are off, NewPlaylist is on.
    EXPECT_FALSE(enabled(u"Rename"));
    EXPECT_FALSE(enabled(u"Cut"));
    EXPECT_TRUE(enabled(u"NewPlaylist"));
    select({"a.wav"});
    EXPECT_TRUE(enabled(u"Rename"));
    EXPECT_TRUE(enabled(u"WavToMp3"));
    EXPECT_FALSE(enabled(u"Id3Tags"));
    select({"Music"});
    EXPECT_FALSE(enabled(u"Beam"));
    EXPECT_TRUE(enabled(u"Rename"));
}

TEST_F(PanelFileExplorerTest, ThePanelLooksRight) {
    select({"b.wav"});
    form->set_visible(true);
    // Fixed dates keep the date column from changing the picture.
    show_fixed_dates(panel->get_shown_list());
    expect_looks_like("explorer_panel_240x320");
    painted();
    expect_context_menu_looks_like("b.wav", "explorer_menu_240x320");
}

// The panel with the Document on the virtual sound device.
class PanelWithSoundTest : public PanelFileExplorerTest {
protected:
    void SetUp() override {
        // The virtual device is reset before the base SetUp builds the Document, and its speed set
        // to 50.
        platform::reset_virtual_wave();
        platform::set_virtual_wave_speed(50);
        PanelFileExplorerTest::SetUp();
    }
    void TearDown() override {
        // Anything playing or recording is stopped before the panel and Document are destroyed.
        if (document) document->stop();
        PanelFileExplorerTest::TearDown();
        platform::reset_virtual_wave();
    }
    void play(const std::string& name) {
        select({name});
        // The current row is set as well as the selection before play_selected.
        panel->get_shown_list().set_current_row(row_of(name));
        ASSERT_TRUE(panel->play_selected(false, 0));
        ASSERT_EQ(narrow(document->get_play_file().path), "\\My Documents\\" + name);
    }

    // Sends the Document's sound to the virtual device for the fixture's lifetime.
    testing_support::ScopedEnvironment audio{"SONBRIX_AUDIO", "virtual"};
};

// A file in use cannot be removed on the device: the playback of a file that is deleted,
// moved or renamed stops first, and nothing writes its bookmarks under the old name later.
TEST_F(PanelWithSoundTest, DeletingMovingOrRenamingThePlayingFileStopsItFirst) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> gone;
    };
    // delete also takes the bookmarks; rename and move carry them along, so only the old sound
    // path must be gone.
    Case const cases[] = {
        {"delete", [&] { answers = {CONFIRM_YES}; panel->run_command(u"Delete"); },
         {"My Documents/a.wav", "My Documents/a.wav.bm"}},
        {"rename", [&] { typed = {u"renamed"}; run_typed(u"Rename"); }, {"My Documents/a.wav"}},
        {"move",
         [&] {
             panel->run_command(u"Cut");
             tap_row("Music");
             panel->run_command(u"Paste");
         },
         {"My Documents/a.wav"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A minute at 8000 samples a second (960044 bytes), long enough to be still playing when
        // the act runs.
        put("My Documents/a.wav", wav_file(8000 * 60));
        put("My Documents/a.wav.bm", "bookmarks of a");
        // Reopened because the move case leaves the panel in Music.
        panel->open_folder(u"\\My Documents", false);
        play("a.wav");
        c.act();
        EXPECT_FALSE(document->is_playing());
        // A bookmark added after the stop must not bring back a file at the old path.
        document->add_bookmark(u"late");
        for (const std::string& path : c.gone) EXPECT_FALSE(has(path)) << path;
        // Clears what the move case put in Music before the next case.
        std::filesystem::remove_all(device.host_path("My Documents/Music/a.wav"));
        std::filesystem::remove_all(device.host_path("My Documents/Music/a.wav.bm"));
    }
    put("My Documents/a.wav", wav_file(8000 * 60));
    panel->open_folder(u"\\My Documents", false);
    play("a.wav");
    answers = {CONFIRM_YES};
    // Deleting another file leaves playback running.
    select({"c.wav"});
    panel->run_command(u"Delete");
    EXPECT_TRUE(document->is_playing()) << "another file went";
}

// The record operations: Overwrite records over the selected file without asking, so a
// wrong gate destroys a file.
class RecordOperationTest : public PanelWithSoundTest {
protected:
    void SetUp() override {
        PanelWithSoundTest::SetUp();
        // A playlist, so a selected playlist can be checked as a target.
        put("My Documents/list.m3u", "\\My Documents\\a.wav\n");
        panel->refresh_file_list();
        // Switches the panel into record operation mode.
        panel->run_command(u"RecordOperation");
        ASSERT_TRUE(panel->is_record_operation_mode());
    }
};

TEST_F(RecordOperationTest, OverwriteAndAppendOnlyWhenIdleWithOneFileSelectedInsertOnlyWhilePlaying) {
    enum State { idle, playing, recording };
    struct Case {
        State state;
        Names selected;
        bool record_into_file;  // Overwrite and Append
        bool insert;
    };
    // Overwrite and Append need idle with exactly one sound file selected; Insert needs playing,
    // whatever is selected; while recording none is enabled.
    Case const cases[] = {
        {idle, {"a.wav"}, true, false},
        {idle, {}, false, false},
        {idle, {"a.wav", "b.wav"}, false, false},
        {idle, {"Music"}, false, false},
        {idle, {"list.m3u"}, false, false},
        {playing, {"a.wav"}, false, true},
        {playing, {}, false, true},
        {recording, {"a.wav"}, false, false},
    };
    // Kept to restore a.wav after each case, since Overwrite and Append record into it.
    std::string const original = content("My Documents/a.wav");
    for (Case const& c : cases) {
        // state prints as its number: 0 idle, 1 playing, 2 recording.
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", " << c.selected.size() << " selected");
        if (c.state == playing) {
            select({"c.wav"});
            ASSERT_TRUE(panel->play_selected(false, 0));
        } else if (c.state == recording) {
            ASSERT_TRUE(document->record_new_file(u"\\My Documents\\Music"));
        }
        select(c.selected);
        EXPECT_EQ(menu_enabled(u"Overwrite"), c.record_into_file);
        EXPECT_EQ(menu_enabled(u"Append"), c.record_into_file);
        EXPECT_EQ(menu_enabled(u"Insert"), c.insert);

        // The commands keep the same gate whatever runs them.
        for (const char16_t* command : {u"Overwrite", u"Append", u"Insert"}) {
            bool const allowed = std::u16string(command) == u"Insert" ? c.insert : c.record_into_file;
            bool const was_recording = document->is_recording();
            panel->run_command(command);
            // started counts only a recording this command began, not one already running.
            bool const started = document->is_recording() && !was_recording;
            EXPECT_EQ(started, allowed) << narrow(command);
            if (started) document->stop();
            // A command may stop the playback; it is restarted so the next command still sees the
            // playing state.
            if (c.state == playing && !document->is_playing()) {
                select({"c.wav"});
                ASSERT_TRUE(panel->play_selected(false, 0));
                select(c.selected);
            }
        }
        document->stop();
        document->stop();
        put("My Documents/a.wav", original);
        EXPECT_FALSE(document->is_playing() || document->is_recording());
    }
}

TEST_F(RecordOperationTest, OverwriteThatCannotStartSaysSoAndLeavesTheFileAsItWas) {
    std::string const original = content("My Documents/a.wav");
    select({"a.wav"});
    // The virtual device refuses, so Overwrite must end in an error form; the refusal is lifted
    // afterwards.
    platform::set_virtual_wave_refusals(true, false);
    run_closing_error(u"Overwrite");
    platform::set_virtual_wave_refusals(false, false);
    EXPECT_FALSE(document->is_recording());
    EXPECT_EQ(content("My Documents/a.wav"), original);
}

class PanelFileExplorerLargeTest : public PanelFileExplorerTest {
protected:
    // The same fixture on the 480x640 screen, so scale() is 2.
    PanelFileExplorerLargeTest() : PanelFileExplorerTest("480x640") {}
};

TEST_F(PanelFileExplorerLargeTest, ThePanelLooksRightOnTheLargeScreen) {
    select({"b.wav"});
    form->set_visible(true);
    show_fixed_dates(panel->get_shown_list());
    expect_looks_like("explorer_panel_480x640");
    painted();
    expect_context_menu_looks_like("b.wav", "explorer_menu_480x640");
}

}  // namespace
}  // namespace screens_test
