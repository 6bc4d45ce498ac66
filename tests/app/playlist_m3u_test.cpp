/*
 * Tests reading and saving M3U playlists through playlist::ListM3U and playlist::open, against
 * host files that the DeviceTest fixture maps to device paths. Each test writes raw bytes with
 * write_host_file, opens them by their device path, and compares the entries as (path, duration)
 * pairs built by items_of. The cases cover lists with and without the header, line ends, UTF-16
 * and UTF-8 byte order marks, the size and entry caps, text that falls across the reader's pieces,
 * saving in UTF-16 with whole seconds, relative paths, failed saves and the order in which open
 * tries formats.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include <string>
#include <vector>

#include "app/playlist/list_m3u.h"
#include "app/playlist/open.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::read_host_file;
using testing_support::write_host_file;

std::string utf16le(const std::u16string& text) {
    std::string bytes;
    for (char16_t const c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The parts of an entry that the tests compare. The defaulted == compares the durations as doubles
// exactly, so a parsed "12.7" must equal the literal 12.7.
struct Item {
    std::u16string path;
    double duration;
    bool operator==(const Item&) const = default;
};

// gtest finds this by argument-dependent lookup to print an Item in failure messages. Building the
// std::string keeps only one char from each char16_t, so paths outside ASCII print altered.
void PrintTo(const Item& item, std::ostream* out) {
    *out << "{" << std::string(item.path.begin(), item.path.end()) << ", " << item.duration << "}";
}

// Copies the entries in list order, so every comparison also checks their order.
std::vector<Item> items_of(const playlist::List& list) {
    std::vector<Item> items;
    for (auto const& entry : list.get_entries()) items.push_back({entry.path, entry.duration});
    return items;
}

// read overwrites the same host file behind \list.m3u on each call and returns a list built from
// its device path. The name ends in .m3u, which decides whether a list without the header is
// accepted (see APlainListIsOnlyTakenFromAFileNamedM3u).
class M3U : public testing_support::DeviceTest {
protected:
    playlist::ListM3U read(const std::string& bytes) {
        write_host_file(device.host_path("list.m3u"), bytes);
        return playlist::ListM3U(u"\\list.m3u");
    }
};

// A relative path is resolved from the list's folder, the root here, so "a.mp3" becomes "\a.mp3".
// A missing or unreadable number before the comma gives -1.0. An info line with no path after it
// gives an entry whose path is empty, not "\", as in "the text ends after an info line".
TEST_F(M3U, ReadsListsWithOrWithoutTheHeaderAndLeavesOutEntriesThatCannotBeRead) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loaded;
        std::vector<Item> items;
    };
    std::vector<Case> const cases = {
        {"the header alone", "#EXTM3U", true, {}},
        {"the header and a line end", "#EXTM3U\r\n", true, {}},
        {"one entry", "#EXTM3U\n#EXTINF:12.7,Any Title\n\\My Documents\\a.mp3\n", true,
         {{u"\\My Documents\\a.mp3", 12.7}}},
        {"no number before the comma", "#EXTM3U\n#EXTINF:abc,T\na.mp3\n#EXTINF:,T\nb.mp3", true,
         {{u"\\a.mp3", -1.0}, {u"\\b.mp3", -1.0}}},
        {"a negative duration", "#EXTM3U\n#EXTINF:-1,\na.mp3\n", true, {{u"\\a.mp3", -1.0}}},
        {"a comma in the title", "#EXTM3U\n#EXTINF:5,a, b\nc.mp3", true, {{u"\\c.mp3", 5.0}}},
        {"the text ends after an info line", "#EXTM3U\n#EXTINF:5,T\n", true, {{u"", 5.0}}},
        // Without the header, a file named ".m3u" is a plain list; other "#" lines are comments.
        {"a blank after the header", "#EXTM3U \n", true, {}},
        {"a lower-case header", "#extm3u\n", true, {}},
        {"no header", "#EXTINF:5,T\na.mp3\n", true, {{u"\\a.mp3", 5.0}}},
        {"paths alone", "\\Music\\a.mp3\r\nb.wav\r\n", true, {{u"\\Music\\a.mp3", -1.0}, {u"\\b.wav", -1.0}}},
        {"paths, comments and blank lines", "# my list\n\na.mp3\n\n#EXTINF:7,T\nb.mp3\nc.mp3", true,
         {{u"\\a.mp3", -1.0}, {u"\\b.mp3", 7.0}, {u"\\c.mp3", -1.0}}},
        {"an empty file", "", false, {}},
        {"control characters", std::string("a.mp3\0\x01\x02", 8), false, {}},
        // An entry that cannot be read is left out; the rest of the list stays.
        {"an empty line after the last pair", "#EXTM3U\n#EXTINF:5,T\na.mp3\n\n", true, {{u"\\a.mp3", 5.0}}},
        {"paths where an info line is due", "#EXTM3U\na.mp3\nb.mp3\n", true, {{u"\\a.mp3", -1.0}, {u"\\b.mp3", -1.0}}},
        {"no comma", "#EXTM3U\n#EXTINF:5\na.mp3\n", true, {}},
        {"another tag", "#EXTM3U\n#EXTINFO:5,T\na.mp3\n", true, {}},
        {"a good pair, then paths alone", "#EXTM3U\n#EXTINF:5,T\na.mp3\nb.mp3\nc.mp3\n", true,
         {{u"\\a.mp3", 5.0}, {u"\\b.mp3", -1.0}, {u"\\c.mp3", -1.0}}},
        {"one bad entry among good ones",
         "#EXTM3U\n#EXTINF:1,A\na.mp3\n#EXTINF:2\nbad.mp3\n\n# a comment\n#EXTINF:3,C\nc.mp3\nstray\n#EXTINF:4,D\nd.mp3\n",
         true, {{u"\\a.mp3", 1.0}, {u"\\c.mp3", 3.0}, {u"\\stray", -1.0}, {u"\\d.mp3", 4.0}}},
        {"an info line without its path before the next", "#EXTM3U\n#EXTINF:1,A\n#EXTINF:2,B\nb.mp3\n", true,
         {{u"", 1.0}, {u"\\b.mp3", 2.0}}},
    };
    // Every case reuses list.m3u, so each one replaces the bytes of the one before it.
    for (auto const& c : cases) {
        playlist::ListM3U const list = read(c.bytes);
        EXPECT_EQ(list.is_loaded(), c.loaded) << c.what;
        if (c.loaded) {
            EXPECT_EQ(items_of(list), c.items) << c.what;
        }
        // The extension is checked for every case, including the ones that fail to load.
        EXPECT_EQ(list.get_format_extension(), u"m3u");
    }
}

// A headerless list is refused under a .txt name both by ListM3U and by open. It is accepted as
// LIST.M3U, so the extension check ignores case.
TEST_F(M3U, APlainListIsOnlyTakenFromAFileNamedM3u) {
    write_host_file(device.host_path("list.txt"), "a.mp3\nb.mp3\n");
    EXPECT_FALSE(playlist::ListM3U(u"\\list.txt").is_loaded());
    EXPECT_EQ(playlist::open(u"\\list.txt"), nullptr);
    write_host_file(device.host_path("LIST.M3U"), "a.mp3\nb.mp3\n");
    auto const list = playlist::open(u"\\LIST.M3U");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(items_of(*list), (std::vector<Item>{{u"\\a.mp3", -1.0}, {u"\\b.mp3", -1.0}}));
}

// The bare "\r" and the reversed "\n\r" are included as well. Each of the four ends must keep each
// info line paired with its path, giving 1.0 and 2.0.
TEST_F(M3U, EveryKindOfLineEndSeparatesLines) {
    for (std::string const end : {"\n", "\r\n", "\r", "\n\r"}) {
        playlist::ListM3U const list =
            read("#EXTM3U" + end + "#EXTINF:1,A" + end + "a.mp3" + end + "#EXTINF:2,B" + end + "b.mp3" + end);
        EXPECT_TRUE(list.is_loaded()) << testing::PrintToString(end);
        EXPECT_EQ(items_of(list), (std::vector<Item>{{u"\\a.mp3", 1.0}, {u"\\b.mp3", 2.0}}))
            << testing::PrintToString(end);
    }
}

// After FF FE the rest is read as UTF-16LE, so ♫, which has no code page byte, survives. The
// narrow list is read in the code page the test runs with, where 0xE9 reads as U+00E9.
TEST_F(M3U, ReadsUtf16AfterTheByteOrderMarkAndTheCodePageOtherwise) {
    std::u16string const path = u"\\Musique\\\u00e9t\u00e9 \u266b.mp3";
    playlist::ListM3U const wide = read("\xFF\xFE" + utf16le(u"#EXTM3U\r\n#EXTINF:3,\r\n" + path + u"\r\n"));
    EXPECT_TRUE(wide.is_loaded());
    EXPECT_EQ(items_of(wide), (std::vector<Item>{{path, 3.0}}));

    playlist::ListM3U const narrow = read("#EXTM3U\n#EXTINF:3,\n\\Musique\\\xE9t\xE9.mp3\n");
    EXPECT_TRUE(narrow.is_loaded());
    EXPECT_EQ(items_of(narrow), (std::vector<Item>{{u"\\Musique\\\u00e9t\u00e9.mp3", 3.0}}));

    // A UTF-16 text without the mark is no M3U list.
    EXPECT_FALSE(read(utf16le(u"#EXTM3U\n")).is_loaded());
}

// A list that begins with the UTF-8 mark is read as UTF-8 without it, with or without the
// header; the mark is no part of the first line.
TEST_F(M3U, ReadsUtf8AfterItsByteOrderMark) {
    std::string const mark = "\xEF\xBB\xBF";
    std::string const summer = "\xC3\xA9t\xC3\xA9 \xE2\x99\xAB";  // "été ♫"
    struct Case {
        const char* what;
        std::string bytes;
        bool loaded;
        std::vector<Item> items;
    };
    // A byte that is not valid UTF-8, such as the lone 0xE9, becomes U+FFFD rather than failing
    // the list. A file holding only the mark is treated like the empty file and does not load.
    Case const cases[] = {
        {"paths alone", mark + "take1.wav\r\ntake2.wav\r\n", true,
         {{u"\\take1.wav", -1.0}, {u"\\take2.wav", -1.0}}},
        {"the header", mark + "#EXTM3U\n#EXTINF:3,\n\\Music\\" + summer + ".mp3\n", true,
         {{u"\\Music\\\u00e9t\u00e9 \u266b.mp3", 3.0}}},
        {"bytes that are no UTF-8", mark + "a\xE9.mp3\n", true, {{u"\\a\ufffd.mp3", -1.0}}},
        {"the mark alone, as an empty file", mark, false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        playlist::ListM3U const list = read(c.bytes);
        EXPECT_EQ(list.is_loaded(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(items_of(list), c.items);
        }
    }
}

// Durations run from 0 to 1999. Checking both the count and the last path shows that no entry was
// dropped or cut short.
TEST_F(M3U, ALongFileReadsWhole) {
    std::string bytes = "#EXTM3U\n";
    for (int i = 0; i < 2000; ++i) bytes += "#EXTINF:" + std::to_string(i) + ",\n\\Music\\" + std::to_string(i) + ".mp3\n";
    playlist::ListM3U const list = read(bytes);
    ASSERT_TRUE(list.is_loaded());
    ASSERT_EQ(list.get_entries().size(), 2000u);
    EXPECT_EQ(list.get_entries().back().path, u"\\Music\\1999.mp3");
}

// A file over the cap is no list, however it starts, and is not read: not as an M3U list, nor
// by the other formats that opening a playlist tries after it.
TEST_F(M3U, AFileOverTheSizeCapIsNoList) {
    std::string const entry = "#EXTM3U\n#EXTINF:1,\na.mp3\n";
    // The entry, then a comment that fills the file to its size.
    auto const of_size = [&](std::size_t size) { return entry + "#" + std::string(size - entry.size() - 2, 'x') + "\n"; };
    struct Case {
        const char* what;
        std::size_t size;
        bool loaded;
    };
    Case const cases[] = {{"at the cap", playlist::ListM3U::max_file_bytes, true},
                          {"a byte over it", playlist::ListM3U::max_file_bytes + 1, false}};
    for (auto const& c : cases) {
        write_host_file(device.host_path("big.m3u"), of_size(c.size));
        playlist::ListM3U const list(u"\\big.m3u");
        EXPECT_EQ(list.is_loaded(), c.loaded) << c.what;
        if (c.loaded) {
            EXPECT_EQ(items_of(list), (std::vector<Item>{{u"\\a.mp3", 1.0}})) << c.what;
        }
        EXPECT_EQ(playlist::open(u"\\big.m3u") != nullptr, c.loaded) << c.what;
    }
}

// The file is read a piece at a time: a line, a character and a line break that fall across
// two pieces are read as one, in both encodings.
TEST_F(M3U, LinesAcrossTheReadPiecesAreReadWhole) {
    constexpr std::size_t piece = 64 * 1024;  // the reader's piece, in bytes
    for (bool const wide : {false, true}) {
        SCOPED_TRACE(wide ? "UTF-16" : "code page");
        std::size_t const unit = wide ? 2 : 1;
        std::size_t const first_piece = wide ? piece / 2 : piece;  // characters, after the mark
        std::u16string const start = u"#EXTM3U\r\n#";
        std::u16string const info = u"#EXTINF:5,T\r";
        // A comment fills the first piece up to the info line, whose CR ends the piece.
        std::u16string text = start + std::u16string(first_piece - start.size() - 2 - info.size(), u'x') + u"\r\n";
        text += info + u"\n\\a.mp3\n\\b \u00e9t\u00e9.mp3\n";
        // Counted in bytes after any mark: narrow, 65536 characters × 1; wide, 32768 characters ×
        // 2 = 65536.
        ASSERT_EQ((text.find(info) + info.size()) * unit, piece);
        // The narrow bytes keep one byte per character, so é becomes 0xE9 and must read back as
        // U+00E9 through the code page.
        std::string const bytes = wide ? "\xFF\xFE" + utf16le(text) : std::string(text.begin(), text.end());
        playlist::ListM3U const list = read(bytes);
        ASSERT_TRUE(list.is_loaded());
        // The expected pair a.mp3 with 5.0 shows that the CR and LF split between the pieces still
        // end the info line only once.
        EXPECT_EQ(items_of(list), (std::vector<Item>{{u"\\a.mp3", 5.0}, {u"\\b \u00e9t\u00e9.mp3", -1.0}}));
    }
}

// A UTF-8 character of two bytes whose first byte ends the first piece is read whole.
TEST_F(M3U, AUtf8CharacterAcrossTheReadPiecesIsReadWhole) {
    constexpr std::size_t piece = 64 * 1024;  // the reader's piece, in bytes after the mark
    std::string const head = "#EXTM3U\r\n#";
    std::string const tail = "\r\n\\\xC3\xA9.mp3\n";  // "\\é.mp3"
    // The x's place 0xC3 at the last byte of the piece: head is 10 bytes, the x's are piece - 14
    // and the tail's "\r\n\\" is 3, so 10 + 65522 + 3 = 65535.
    std::string const text = head + std::string(piece - 1 - head.size() - 3, 'x') + tail;
    ASSERT_EQ(text.find('\xC3'), piece - 1);
    playlist::ListM3U const list = read("\xEF\xBB\xBF" + text);
    ASSERT_TRUE(list.is_loaded());
    EXPECT_EQ(items_of(list), (std::vector<Item>{{u"\\\u00e9.mp3", -1.0}}));
}

// Why no list came of a file, as the user is told: a file too large is read no further (an M3U
// list is not read again as XML), one no format takes is not understood.
TEST_F(M3U, OpenTellsWhyAFileGaveNoList) {
    // count copies of "a.mp3\n", a headerless plain list of count entries.
    auto const paths = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += "a.mp3\n";
        return text;
    };
    auto const asx_of_size = [](std::size_t size) {
        std::string const head = "<ASX version=\"3.0\"><ENTRY><REF HREF=\"a.mp3\"/></ENTRY><!--";
        // The 9 bytes of "--></ASX>" are subtracted so that the file is exactly size bytes, with
        // one real entry and comment padding.
        return head + std::string(size - head.size() - 9, 'x') + "--></ASX>";
    };
    auto const asx_entries = [](std::size_t count) {
        std::string text = "<ASX version=\"3.0\">";
        for (std::size_t i = 0; i < count; ++i) text += "<ENTRY><REF HREF=\"a.mp3\"/></ENTRY>";
        return text + "</ASX>";
    };
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;  // none: no file
        liba::FileRefusal refusal;
        std::size_t entries;
    };
    // An empty bytes field means no file is written, which gives the unreadable case. The M3U case
    // is max_file_bytes of x plus 10 more bytes, so it is over the cap.
    std::vector<Case> const cases = {
        {"no file", "missing.m3u", "", liba::FileRefusal::unreadable, 0},
        {"as many entries as a list may hold", "many.m3u", paths(playlist::List::max_entries),
         liba::FileRefusal::none, playlist::List::max_entries},
        {"one entry more", "more.m3u", paths(playlist::List::max_entries + 1), liba::FileRefusal::too_large, 0},
        {"an M3U list over the size", "big.m3u",
         "#EXTM3U\n#" + std::string(playlist::List::max_file_bytes, 'x') + "\n", liba::FileRefusal::too_large, 0},
        {"an ASX list at the size", "big.asx", asx_of_size(playlist::List::max_file_bytes), liba::FileRefusal::none,
         1},
        {"an ASX list over the size", "bigger.asx", asx_of_size(playlist::List::max_file_bytes + 1),
         liba::FileRefusal::too_large, 0},
        {"an ASX list of as many entries as a list may hold", "many.asx", asx_entries(playlist::List::max_entries),
         liba::FileRefusal::none, playlist::List::max_entries},
        {"an ASX list of one entry more", "more.asx", asx_entries(playlist::List::max_entries + 1),
         liba::FileRefusal::too_large, 0},
        {"other XML", "other.xml", "<Playlist/>", liba::FileRefusal::not_understood, 0},
        {"broken XML", "broken.asx", "<ASX><ENTRY></ASX>", liba::FileRefusal::not_understood, 0},
        {"noise", "noise", std::string("\0\x01\x02", 3), liba::FileRefusal::not_understood, 0},
    };
    // refusal starts at none, so a refused case passes only if open sets it. A list comes back
    // exactly when nothing was refused. Each file is removed after its case.
    for (auto const& c : cases) {
        if (!c.bytes.empty()) write_host_file(device.host_path(c.name), c.bytes);
        liba::FileRefusal refusal = liba::FileRefusal::none;
        auto const list = playlist::open(u"\\" + std::u16string(c.name.begin(), c.name.end()), refusal);
        EXPECT_EQ(refusal, c.refusal) << c.what;
        EXPECT_EQ(list != nullptr, c.refusal == liba::FileRefusal::none) << c.what;
        if (list) EXPECT_EQ(list->get_entries().size(), c.entries) << c.what;
        std::filesystem::remove(device.host_path(c.name));
    }
}

// Saving writes the FF FE mark, "\n" ends and an empty title after each comma. Durations are cut
// toward zero: 12.7 becomes 12, -0.5 becomes 0 and -1 stays -1. 1e300 and -1e300 are held to the
// 32-bit limits 2147483647 and -2147483648. Paths are written as held, so "c.ogg" reads back from
// the root as "\c.ogg".
TEST_F(M3U, SavesUtf16WithWholeSeconds) {
    playlist::ListM3U list;
    auto& entries = list.get_entries();
    for (auto const& [path, duration] : std::vector<std::pair<std::u16string, double>>{
             {u"\\a.mp3", 12.7}, {u"\\b \u00e9.wav", -1.0}, {u"c.ogg", -0.5}, {u"d.mp3", 1e300}, {u"e.mp3", -1e300}}) {
        playlist::Entry entry;
        entry.path = path;
        entry.duration = duration;
        entries.push_back(entry);
    }
    ASSERT_TRUE(list.save(u"\\saved.m3u"));
    EXPECT_EQ(read_host_file(device.host_path("saved.m3u")),
              "\xFF\xFE" + utf16le(u"#EXTM3U\n#EXTINF:12,\n\\a.mp3\n#EXTINF:-1,\n\\b \u00e9.wav\n#EXTINF:0,\nc.ogg\n"
                                   u"#EXTINF:2147483647,\nd.mp3\n#EXTINF:-2147483648,\ne.mp3\n"));

    playlist::ListM3U const read_back(u"\\saved.m3u");
    ASSERT_TRUE(read_back.is_loaded());
    EXPECT_EQ(items_of(read_back), (std::vector<Item>{{u"\\a.mp3", 12.0},
                                                      {u"\\b \u00e9.wav", -1.0},
                                                      {u"\\c.ogg", 0.0},
                                                      {u"\\d.mp3", 2147483647.0},
                                                      {u"\\e.mp3", -2147483648.0}}));

    // Saving again replaces the file.
    entries.resize(1);
    ASSERT_TRUE(list.save(u"\\saved.m3u"));
    EXPECT_EQ(items_of(playlist::ListM3U(u"\\saved.m3u")), (std::vector<Item>{{u"\\a.mp3", 12.0}}));
}

// Lists made on a desktop name their files from the list's own folder. Such an entry plays
// from there, and is written back as the list held it.
TEST_F(M3U, RelativeEntriesAreFoundFromTheListsFolderAndWrittenBackAsTheyWere) {
    struct Case {
        std::u16string written;
        std::u16string resolved;
    };
    // Relative paths are resolved from \My Documents\Lists. "/" becomes "\", "." is dropped and
    // ".." climbs one folder. Climbing stops at the root, so the four ".." of top.wav leave
    // "\top.wav". Paths that start with "\", "/", a drive, a URL scheme or "%" are kept as
    // written, so "/Music/slashes.wav" keeps its slashes.
    std::vector<Case> const cases = {
        {u"take1.wav", u"\\My Documents\\Lists\\take1.wav"},
        {u"sub\\take2.wav", u"\\My Documents\\Lists\\sub\\take2.wav"},
        {u"..\\other\\take3.wav", u"\\My Documents\\other\\take3.wav"},
        {u"sub/deeper/take4.wav", u"\\My Documents\\Lists\\sub\\deeper\\take4.wav"},
        {u"./take5.wav", u"\\My Documents\\Lists\\take5.wav"},
        {u"../../../../top.wav", u"\\top.wav"},
        {u"\\Music\\absolute.wav", u"\\Music\\absolute.wav"},
        {u"/Music/slashes.wav", u"/Music/slashes.wav"},
        {u"C:\\drive.wav", u"C:\\drive.wav"},
        {u"http://host/stream.mp3", u"http://host/stream.mp3"},
        {u"%my_documents%\\macro.wav", u"%my_documents%\\macro.wav"},
    };
    std::u16string text = u"#EXTM3U\n";
    std::vector<Item> expected;
    for (auto const& c : cases) {
        text += u"#EXTINF:3,\n" + c.written + u"\n";
        expected.push_back({c.resolved, 3.0});
    }
    // The text is already in the saved form (mark, UTF-16, "\n" ends, whole seconds), so an
    // unchanged save can match it byte for byte.
    std::string const bytes = "\xFF\xFE" + utf16le(text);
    std::filesystem::create_directories(device.host_path("My Documents/Lists"));
    write_host_file(device.host_path("My Documents/Lists/mix.m3u"), bytes);
    auto list = playlist::open(u"\\My Documents\\Lists\\mix.m3u");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(items_of(*list), expected);

    // Saved unchanged, the file stays byte for byte.
    ASSERT_TRUE(list->save(u"\\My Documents\\Lists\\mix.m3u"));
    EXPECT_TRUE(read_host_file(device.host_path("My Documents/Lists/mix.m3u")) == bytes);

    // An entry whose path was changed is written as it now stands; saved elsewhere, the
    // relative entries are written as the paths they name.
    list->get_entries()[0].path = u"\\Music\\new.wav";
    expected[0].path = u"\\Music\\new.wav";
    ASSERT_TRUE(list->save(u"\\My Documents\\Lists\\mix.m3u"));
    EXPECT_NE(read_host_file(device.host_path("My Documents/Lists/mix.m3u")).find(utf16le(u"\n\\Music\\new.wav\n")),
              std::string::npos);
    // Read back from the list's folder, the edited entry and the untouched relative ones resolve
    // as before.
    EXPECT_EQ(items_of(playlist::ListM3U(u"\\My Documents\\Lists\\mix.m3u")), expected);
    ASSERT_TRUE(list->save(u"\\elsewhere.m3u"));
    // Read from the root, a relative "take1.wav" would resolve to "\take1.wav". The expected paths
    // therefore show that the saved entries hold the paths they name.
    EXPECT_EQ(items_of(playlist::ListM3U(u"\\elsewhere.m3u")), expected);
}

// The first save fails because its folder does not exist.
TEST_F(M3U, SavingReportsFailures) {
    playlist::ListM3U list;
    list.get_entries().resize(3);
    EXPECT_FALSE(list.save(u"\\No Such Folder\\list.m3u"));
    // The file opens, but the write fails: files may not grow beyond 8 bytes.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto const previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 8;
    // Above the soft RLIMIT_FSIZE, writes fail. SIGXFSZ is ignored so that the write returns an
    // error instead of ending the process. The mark and the UTF-16 header alone take 2 + 16 = 18
    // bytes, which is more than 8.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool const saved = list.save(u"\\short.m3u");
    // The limit and the handler are restored before any expectation, so gtest's own output is not
    // held to 8 bytes.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_handler);
    EXPECT_FALSE(saved);
    // The file is created, so the save reports failure even when the file it leaves behind exists.
    EXPECT_TRUE(testing_support::host_file_exists(device.host_path("short.m3u")));
}

// The file is named "list" with no extension, so a plain list is not accepted, and a header with a
// trailing blank gives no list. get_format_extension tells which format took the file: <Log
// version="multitracker"/> gives mtr, and any other Log gives log.
TEST_F(M3U, OpenTriesTheFormatsInTurn) {
    struct Case {
        const char* what;
        std::string bytes;
        const char16_t* format;  // null: no format takes it
    };
    std::vector<Case> const cases = {
        {"M3U", "#EXTM3U\n#EXTINF:1,\na.mp3\n", u"m3u"},
        {"M3U header with a blank", "#EXTM3U \n", nullptr},
        {"ASX", "<ASX version=\"3.0\"><ENTRY><REF HREF=\"a.mp3\"/></ENTRY></ASX>", u"asx"},
        {"MultiTracker", "<Log version=\"multitracker\"/>", u"mtr"},
        {"OfflineRadio", "<Log/>", u"log"},
        {"Log of another version", "<Log version=\"2\"/>", u"log"},
        {"other XML", "<Playlist/>", nullptr},
        {"noise", std::string("\0\x01\x02", 3), nullptr},
    };
    for (auto const& c : cases) {
        write_host_file(device.host_path("list"), c.bytes);
        auto const list = playlist::open(u"\\list");
        if (!c.format) {
            EXPECT_EQ(list, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_TRUE(list->is_loaded()) << c.what;
        EXPECT_EQ(list->get_format_extension(), c.format) << c.what;
    }
    EXPECT_EQ(playlist::open(u"\\missing.m3u"), nullptr);
}

// A bare List counts as loaded, and its save reports success while creating no file. Its defaults
// are the name "new playlist", the header id "-1" and an empty extension, and its creation year is
// after 2000.
TEST(PlaylistList, ABareListIsLoadedSavesNothingAndHasTheDefaultHeader) {
    testing_support::TestDevice device;
    std::unique_ptr<playlist::List> list = std::make_unique<playlist::List>();
    EXPECT_TRUE(list->is_loaded());
    EXPECT_TRUE(list->save(u"\\bare.m3u"));
    EXPECT_FALSE(testing_support::host_file_exists(device.host_path("bare.m3u")));
    EXPECT_EQ(list->get_name(), u"new playlist");
    EXPECT_EQ(list->get_header_id(), u"-1");
    EXPECT_EQ(list->get_format_extension(), u"");
    EXPECT_GT(list->get_creation_time().get_year(), 2000);
    // Deleted through the base: an M3U list frees its entries too (checked by the sanitizer).
    list = std::make_unique<playlist::ListM3U>();
    // The three default entries give the sanitizer something to catch if they are not freed when
    // the pointer is reset at scope end.
    list->get_entries().resize(3);
}

}  // namespace
