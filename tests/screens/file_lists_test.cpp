// The folder and playlist lists with the program's own skin: what is listed, how the sort
// orders arrange it, the selection through a sort, painting past the last row, and a
// playlist written back with everything it held.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/playlist/list.h"
#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "screens/control_list_files.h"
#include "screens/control_list_playlist.h"
#include "skin/gfx/canvas.h"
#include "tests/screens/fixed_dates.h"
#include "tests/screens/screens_fixture.h"

namespace screens_test {
namespace {

using screens::ControlListFiles;
using Names = std::vector<std::string>;

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class FileListsTest : public ScreensTest {
protected:
    explicit FileListsTest(const char* size = "240x320") : ScreensTest(size) {}

    // The file list registers sound and playlist types plus the folder icon, so folders, playlists
    // and sounds all show. The playlist control is hidden and registers only sound types, so a
    // playlist's rows leave out entries of any other type.
    void SetUp() override {
        properties = load_skin(main_skin);
        form = std::make_unique<skinner::Form>(nullptr, properties.get(), u"ExplorerPanel", nullptr);
        files = std::make_unique<ControlListFiles>(form.get(), u"lstFilelist");
        add_sound_extensions(*files);
        add_playlist_extensions(*files);
        files->add_type_icon(ControlListFiles::folder_type);
        playlist = std::make_unique<screens::ControlListPlaylist>(form.get(), u"lstPlaylist");
        playlist->set_visible(false);
        add_sound_extensions(*playlist);
    }
    // Both lists were made on form.get(), so they are released first and the form last, the
    // reverse of the order in SetUp.
    void TearDown() override {
        playlist.reset();
        files.reset();
        form.reset();
    }

    // The names come back in row order, which is the order the current sort produced.
    Names names(const ControlListFiles& list) const {
        Names shown;
        for (const auto& row : list.get_rows()) shown.push_back(narrow(row.file_name));
        return shown;
    }

    // Files made one after another, so that their creation times follow the order given.
    void put_in_order(const std::vector<std::pair<std::string, std::size_t>>& files_and_sizes) {
        // Each file holds exactly `size` copies of 'x', so its byte count is the size given, and
        // the size orders depend on that.
        for (const auto& [name, size] : files_and_sizes) {
            put("music/" + name, std::string(size, 'x'));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // beyond the clock granularity of file times
        }
    }

    std::unique_ptr<skinner::Properties> properties;
    std::unique_ptr<skinner::Form> form;
    std::unique_ptr<ControlListFiles> files;
    std::unique_ptr<screens::ControlListPlaylist> playlist;
};

// Only folders and registered extensions are listed, with extensions matched regardless of case.
// notes.txt and README drop out, and a folder, then a playlist, then a sound lead whatever their
// names.
TEST_F(FileListsTest, ListsRegisteredTypesAndFoldersOnly) {
    put("music/song.MP3");
    put("music/notes.txt");
    put("music/README");
    put("music/list.M3U", "");
    put("music/sub/x.wav");
    files->set_folder(u"\\music");
    EXPECT_EQ(names(*files), (Names{"sub", "list.M3U", "song.MP3"}));
    EXPECT_TRUE(files->get_row(1).is_playlist);
    // The type is shown in lower case even though the name is written in upper case.
    EXPECT_EQ(narrow(files->get_row(2).type), "mp3");
    EXPECT_EQ(files->get_row(1).size_text, u"") << "an empty file shows no size";
    // Three rows means indexes 0 to 2, so index 3 throws rather than returning a default row.
    EXPECT_THROW(files->get_row(3), std::out_of_range);

    // Without the folder type icon, folders are no longer listed at all.
    files->remove_type_icon(ControlListFiles::folder_type);
    files->set_folder(u"\\music");
    EXPECT_EQ(names(*files), (Names{"list.M3U", "song.MP3"}));

    files->set_folder(u"\\nowhere");
    EXPECT_TRUE(names(*files).empty()) << "a missing folder lists nothing, quietly";
}

TEST_F(FileListsTest, EachSortOrderKeepsFoldersAndPlaylistsFirst) {
    // The files are created in the order b, A, c, z, d with sizes 30, 10, 30, 5 and 20. Because of
    // this, name, date and size each give a different order.
    put_in_order({{"b.wav", 30}, {"A.mp3", 10}, {"c.ogg", 30}, {"z.m3u", 5}, {"d.wma", 20}});
    std::filesystem::create_directories(device.host_path("music/folder"));
    struct Case {
        int order;
        Names expected;
    };
    // In every order the folder leads and z.m3u follows, even where its name z or its size 5 would
    // place it elsewhere. Name order ignores case, so A.mp3 comes before b.wav. b.wav and c.wav
    // both hold 30 bytes and stay b before c in both size orders.
    std::vector<Case> const cases{
        {screens::SORT_NAME, {"folder", "z.m3u", "A.mp3", "b.wav", "c.ogg", "d.wma"}},
        {screens::SORT_NAME_DESCENDING, {"folder", "z.m3u", "d.wma", "c.ogg", "b.wav", "A.mp3"}},
        {screens::SORT_DATE, {"folder", "z.m3u", "b.wav", "A.mp3", "c.ogg", "d.wma"}},
        {screens::SORT_DATE_DESCENDING, {"folder", "z.m3u", "d.wma", "c.ogg", "A.mp3", "b.wav"}},
        {screens::SORT_SIZE, {"folder", "z.m3u", "A.mp3", "d.wma", "b.wav", "c.ogg"}},
        {screens::SORT_SIZE_DESCENDING, {"folder", "z.m3u", "b.wav", "c.ogg", "d.wma", "A.mp3"}},
    };
    files->set_folder(u"\\music");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        files->set_sort(c.order);
        EXPECT_EQ(names(*files), c.expected);
    }
}

TEST_F(FileListsTest, TheSelectionFollowsTheRowsThroughASortAndTheCurrentIndexStays) {
    // Sizes rise against the names, from e at 1 byte to a at 5, with f at 6. Size descending
    // therefore gives f first, then a through e.
    put_in_order({{"e.wav", 1}, {"d.wav", 2}, {"c.wav", 3}, {"b.wav", 4}, {"a.wav", 5}, {"f.wav", 6}});
    files->set_sort(screens::SORT_NAME);
    files->set_folder(u"\\music");
    files->set_row_selected(2, true);  // c
    files->set_row_selected(5, true);  // f
    // In name order a b c d e f, rows 2 and 5 are c and f, and current row 1 is b.
    files->set_current_row(1);
    files->set_sort(screens::SORT_SIZE_DESCENDING);
    EXPECT_EQ(names(*files), (Names{"f.wav", "a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}));
    // After the sort, f is row 0 and c is row 3. The current index stays at 1, which now holds
    // a.wav rather than b.wav.
    EXPECT_EQ(files->get_selected_rows(), (std::set<int>{0, 3}));
    EXPECT_EQ(files->get_current_row(), 1);
    // Selected paths come in row order, f before c, each built from the folder and the listed
    // name.
    EXPECT_EQ(files->get_selected_paths(), (std::vector<std::u16string>{u"\\music\\f.wav", u"\\music\\c.wav"}));
    EXPECT_EQ(files->get_single_selected_path(), u"") << "two rows are selected";
}

TEST_F(FileListsTest, PathsFindTheirRowsAndAnEmptySelectionHasNoFirstRow) {
    put("music/a.wav");
    put("music/b.wav");
    files->set_sort(screens::SORT_NAME);
    files->set_folder(u"\\music");
    // With nothing selected there is no first row: the pointer is null and the index is -1.
    EXPECT_EQ(files->get_first_selected_row(), nullptr);
    EXPECT_EQ(files->get_first_selected_index(), -1);

    // A path in another case still finds its row, and the current path is reported in the listed
    // spelling.
    files->set_current_path(u"\\MUSIC\\B.WAV");
    EXPECT_EQ(files->get_current_row(), 1);
    EXPECT_EQ(files->get_current_path(), u"\\music\\b.wav");
    files->select_path(u"\\music\\a.wav");
    EXPECT_EQ(files->get_single_selected_path(), u"\\music\\a.wav");
    // An empty path clears the selection instead of selecting anything.
    files->select_path(u"");
    EXPECT_TRUE(files->get_selected_rows().empty());
    // A path with no row leaves no current row, so the current path becomes empty.
    files->find_current_row(u"\\music\\gone.wav");
    EXPECT_EQ(files->get_current_path(), u"");
}

TEST_F(FileListsTest, RowsShowTheCreationDateInTwoDigitFields) {
    // 2048 bytes is enough for the row to have a size text to compare.
    put("music/a.wav", std::string(2048, 'x'));
    files->set_folder(u"\\music");
    const auto& row = files->get_row(0);
    const os::DateTime& made = row.creation_time;
    // Day, month and the year's last two digits are each padded to two digits and joined by dots.
    EXPECT_EQ(row.date_text, two_digit_text(made.get_day()) + u"." + two_digit_text(made.get_month()) + u"." +
                                 two_digit_text(made.get_year() % 100));
    EXPECT_EQ(row.size_text, format_file_size(2048));
}

TEST_F(FileListsTest, PaintingPastTheLastRowDrawsNothing) {
    put("music/a.wav");
    files->set_folder(u"\\music");
    // A memory DC holding a 100x20 bitmap gives paint_item a real surface without a window.
    HDC const dc = CreateCompatibleDC(nullptr);
    HBITMAP const bitmap = CreateCompatibleBitmap(dc, 100, 20);
    HGDIOBJ const previous = SelectObject(dc, bitmap);
    {
        skinner::CanvasImpl impl(dc, {0, 0}, {100, 20});
        skinner::Canvas canvas(&impl);
        // Only row 0 exists, so rows 1 and 2 lie past the end and -1 lies before it. Every column
        // is tried for each of these rows.
        for (int row : {1, 2, -1})
            for (int column = 0; column < ControlListFiles::COLUMN_COUNT; ++column)
                EXPECT_NO_THROW(files->paint_item(column, row, canvas, {0, 0}, {100, 20}, false, false));
    }
    // The previous object goes back into the DC before the bitmap is deleted, since GDI must not
    // delete a bitmap still selected into a DC.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(FileListsTest, TheListLooksRight) {
    // b.ogg is empty, so its row shows no size, while the other two show sizes of very different
    // magnitude.
    put_in_order({{"Morning walk.wav", 120000}, {"Interview with a very long name.mp3", 3500000}, {"b.ogg", 0}});
    // Best of.m3u holds one line, so unlike the empty list.M3U earlier it has a size.
    put("music/Best of.m3u", "a.mp3\n");
    std::filesystem::create_directories(device.host_path("music/Archive"));
    files->set_sort(screens::SORT_NAME);
    files->set_folder(u"\\music");
    files->set_row_selected(2, true);
    files->set_current_path(u"\\music\\Morning walk.wav");
    form->set_visible(true);
    // Creation dates change from run to run, so show_fixed_dates is called on the list before its
    // picture is compared with the stored one.
    show_fixed_dates(*files);
    expect_looks_like("file_list_240x320");
}

// A name in characters that the list's font lacks (Chinese, Japanese) shows their glyphs
// from a font that has them, not the missing-glyph boxes that a name in characters no font
// has (unassigned code points) shows. The cells are compared by their ink (light text on the
// dark list), since the row's colours may change between the listings.
TEST_F(FileListsTest, NamesInCharactersTheFontLacksShowTheirGlyphs) {
    // Each call empties the music folder and puts a single file, so row 0 holds that name alone.
    auto const name_ink_with = [&](const std::string& name) {
        std::filesystem::remove_all(device.host_path("music"));
        put("music/" + name + ".wav");
        files->set_folder(u"\\music");
        form->set_visible(true);
        auto const picture = painted();
        skinner::Point cell;
        skinner::Size size;
        // The cell rectangle is relative to the window. Adding the window's corner gives the
        // screen coordinates at which picture is read.
        files->get_cell_rect(ControlListFiles::COLUMN_NAME, 0, cell, size);
        RECT window{};
        GetWindowRect(form->get_window(), &window);
        std::vector<bool> ink;
        for (int y = window.top + cell.y; y < window.top + cell.y + size.height; ++y)
            for (int x = window.left + cell.x; x < window.left + cell.x + size.width; ++x)
                ink.push_back((picture.at(x, y) & 0xFF) > 0x80);
        return ink;
    };
    // This name yields the missing-glyph boxes, and each of the two names below must paint
    // different ink from it.
    auto const boxes = name_ink_with("\u0378\u0379");
    EXPECT_NE(name_ink_with("\u97F3\u4E50"), boxes);
    EXPECT_NE(name_ink_with("\u3042\u30A2"), boxes);
}

class FileListsLargeTest : public FileListsTest {
protected:
    // The same fixture is laid out for the 480x640 screen.
    FileListsLargeTest() : FileListsTest("480x640") {}
};

TEST_F(FileListsLargeTest, TheListLooksRightOnTheLargeScreen) {
    put_in_order({{"Morning walk.wav", 120000}, {"Interview with a very long name.mp3", 3500000}, {"b.ogg", 0}});
    std::filesystem::create_directories(device.host_path("music/Archive"));
    files->set_sort(screens::SORT_NAME);
    files->set_folder(u"\\music");
    // Row 1 is selected and no current path is set, unlike the smaller screen's picture.
    files->set_row_selected(1, true);
    form->set_visible(true);
    show_fixed_dates(*files);
    expect_looks_like("file_list_480x640");
}

// --- the playlist list ---

constexpr const char* three_entries =
    "#EXTM3U\r\n#EXTINF:61,A\r\n\\music\\a.mp3\r\n#EXTINF:7,B\r\n\\music\\b.aac\r\n#EXTINF:30,C\r\n\\music\\c.wav\r\n";

TEST_F(FileListsTest, APlaylistShowsItsRegisteredEntriesInItsOrder) {
    // Only a.mp3 and c.wav are put. b.aac is left out of the rows for its type, since a missing
    // file such as gone.wav is still listed in a later test.
    put("music/a.mp3");
    put("music/c.wav");
    put("music/list.m3u", three_entries);
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    EXPECT_EQ(names(*playlist), (Names{"a.mp3", "c.wav"}));
    // The duration comes from the entry's EXTINF line, 61.
    EXPECT_EQ(playlist->get_row(0).entry.duration, 61.0);
    // A fresh load leaves no current row.
    EXPECT_EQ(playlist->get_current_row(), -1);

    // notes.txt has no registered type and is ignored. LOUD.WAV is taken despite its case, even
    // though no such file was put.
    playlist->add_file(u"\\music\\notes.txt");
    playlist->add_file(u"\\music\\LOUD.WAV");
    EXPECT_EQ(names(*playlist), (Names{"a.mp3", "c.wav", "LOUD.WAV"}));

    // A failed load keeps the earlier playlist path and its three rows.
    EXPECT_FALSE(playlist->load_playlist(u"\\music\\missing.m3u"));
    EXPECT_EQ(playlist->get_playlist_path(), u"\\music\\list.m3u") << "a failed load keeps what was shown";
    EXPECT_EQ(names(*playlist).size(), 3u);
}

// A list as long as a playlist may be is saved; one row more would make a file that no
// playlist reader takes, so its file is left as it was.
TEST_F(FileListsTest, APlaylistLongerThanAListMayBeIsNotWritten) {
    put("music/a.mp3");
    std::string list;
    // max_entries - 1 lines are loaded, and one added row reaches exactly max_entries, which still
    // saves. The second add makes max_entries + 1, and that save fails.
    for (std::size_t i = 0; i < playlist::List::max_entries - 1; ++i) list += "\\music\\a.mp3\r\n";
    put("music/list.m3u", list);
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    playlist->add_file(u"\\music\\a.mp3");
    ASSERT_TRUE(playlist->save_playlist());
    std::string const saved = testing_support::read_host_file(device.host_path("music/list.m3u"));
    playlist->add_file(u"\\music\\a.mp3");
    EXPECT_FALSE(playlist->save_playlist());
    // The file must still hold the bytes of the last successful save.
    EXPECT_TRUE(testing_support::read_host_file(device.host_path("music/list.m3u")) == saved);
}

// A playlist's rows show each file's size and date whether its folder was read once for all
// of them (most of its files listed) or each file was looked up (one file of a large folder),
// a name written in another case included; a file that is gone shows as such.
TEST_F(FileListsTest, PlaylistRowsShowTheDetailsOfTheirFiles) {
    // The music folder holds a, b and the list, two of which are listed. The many folder holds 13
    // files, of which the list names only z.wav at 300 bytes.
    put_in_order({{"a.wav", 100}, {"b.wav", 200}});
    for (int i = 0; i < 12; ++i) put("many/f" + std::to_string(i) + ".wav");
    put("many/z.wav", std::string(300, 'x'));
    // \MUSIC\B.WAV finds b.wav in another case, and its row keeps the spelling the list used.
    put("music/list.m3u", "#EXTM3U\r\n\\music\\a.wav\r\n\\MUSIC\\B.WAV\r\n\\music\\gone.wav\r\n"
                          "\\many\\z.wav\r\n");
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    ASSERT_EQ(names(*playlist), (Names{"a.wav", "B.WAV", "gone.wav", "z.wav"}));
    std::vector<std::int64_t> sizes;
    for (const auto& row : playlist->get_rows()) {
        os::FileInfo const file(row.entry.path);
        sizes.push_back(row.size);
        // Each row's date matches what FileInfo reports for its path. For gone.wav that is year 0,
        // which is why its date text is empty.
        EXPECT_EQ(row.creation_time, file.get_creation_time()) << narrow(row.file_name);
        EXPECT_EQ(row.date_text.empty(), file.get_creation_time().get_year() == 0) << narrow(row.file_name);
    }
    // The missing gone.wav counts as 0 bytes.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{100, 200, 0, 300}));
    EXPECT_EQ(playlist->get_row(0).size_text, format_file_size(100));
}

TEST_F(FileListsTest, LeavingAnUnchangedPlaylistWritesNothing) {
    put("music/list.m3u", three_entries);
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    // Nothing changed, so the save succeeds and the file keeps its exact bytes.
    EXPECT_TRUE(playlist->save_playlist());
    EXPECT_EQ(content("music/list.m3u"), three_entries) << "the hidden entry and the file's own form stay";
}

TEST_F(FileListsTest, SavingAChangedPlaylistKeepsItsHiddenEntries) {
    put("music/list.m3u", three_entries);
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    // The rows after loading are a.mp3 and c.wav. The hidden b.aac entry belongs after a.mp3.
    // Swapping the rows gives c, a.
    auto& rows = playlist->get_rows();
    std::swap(rows[0], rows[1]);
    // The rows were edited directly, so refresh is called before saving.
    playlist->refresh();
    ASSERT_TRUE(playlist->save_playlist());

    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    const auto& entries = playlist->get_playlist()->get_entries();
    std::vector<std::string> paths;
    for (const auto& entry : entries) paths.push_back(narrow(entry.path) + " " + std::to_string(int(entry.duration)));
    EXPECT_EQ(paths, (std::vector<std::string>{"\\music\\c.wav 30", "\\music\\a.mp3 61", "\\music\\b.aac 7"}))
        << "the unshown entry stays with the entry it followed";

    // After reloading, the rows are c.wav and a.mp3. Removing row 1 drops a.mp3, yet the hidden
    // b.aac stays in the file after c.wav.
    playlist->get_rows().erase(playlist->get_rows().begin() + 1);  // a.mp3 goes
    playlist->refresh();
    ASSERT_TRUE(playlist->save_playlist());
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    paths.clear();
    for (const auto& entry : playlist->get_playlist()->get_entries()) paths.push_back(narrow(entry.path));
    EXPECT_EQ(paths, (std::vector<std::string>{"\\music\\c.wav", "\\music\\b.aac"}));
}

// A list written by a tool that puts the UTF-8 mark first shows its first file by its own
// name and date. Left unchanged it keeps its bytes; changed, it is written as every changed
// list is (UTF-16) and reads back the same.
TEST_F(FileListsTest, APlaylistWithTheUtf8MarkShowsItsFirstFile) {
    put("music/take1.wav");
    put("music/t\xC3\xA9ke2.wav");
    // Names without a folder are read relative to the playlist's folder, giving \music\take1.wav.
    // The mark must not become part of the first name.
    std::string const list = "\xEF\xBB\xBFtake1.wav\r\nt\xC3\xA9ke2.wav\r\n";
    put("music/list.m3u", list);
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    ASSERT_EQ(playlist->get_rows().size(), 2u);
    EXPECT_EQ(playlist->get_row(0).file_name, u"take1.wav");
    EXPECT_EQ(playlist->get_row(0).entry.path, u"\\music\\take1.wav");
    EXPECT_EQ(playlist->get_row(0).creation_time, os::FileInfo(u"\\music\\take1.wav").get_creation_time());
    EXPECT_FALSE(playlist->get_row(0).date_text.empty());
    EXPECT_EQ(playlist->get_row(1).file_name, u"t\u00e9ke2.wav");
    // Saved unchanged, the file keeps its bytes, mark included.
    EXPECT_TRUE(playlist->save_playlist());
    EXPECT_EQ(content("music/list.m3u"), list);

    // The swap marks the list as changed, so it is written anew. It must still read back in the
    // swapped order with the second name intact.
    std::swap(playlist->get_rows()[0], playlist->get_rows()[1]);
    playlist->refresh();
    ASSERT_TRUE(playlist->save_playlist());
    ASSERT_TRUE(playlist->load_playlist(u"\\music\\list.m3u"));
    std::vector<std::u16string> paths;
    for (const auto& entry : playlist->get_playlist()->get_entries()) paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"\\music\\t\u00e9ke2.wav", u"\\music\\take1.wav"}));
}

// A control that never loaded a playlist has nothing to save.
TEST_F(FileListsTest, SavingWithoutAPlaylistFails) { EXPECT_FALSE(playlist->save_playlist()); }

}  // namespace
}  // namespace screens_test
