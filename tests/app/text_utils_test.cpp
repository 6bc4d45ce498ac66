/*
 * Checks the text helpers against fixed inputs: two-digit numbers, file sizes, dates, durations,
 * recording file names, sound-file and bookmark paths, replacement, and escaping of control
 * characters. The numbered-name tests run on a DeviceTest fixture: they first create files through
 * the device's host_path, then call the helpers with device paths such as "\\t". RecordingSink
 * stands in for a TypeIconSink and keeps each registered type in call order.
 */
#include "app/text_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/type_icon_sink.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;

// Sets the date first, then the time, on a default DateTime.
os::DateTime at(int year, int month, int day, int hour, int minute, int second) {
    os::DateTime time;
    time.set_date(year, month, day);
    time.set_time(hour, minute, second);
    return time;
}

TEST(TextUtilsTest, TwoDigitText) {
    struct Case {
        int value;
        const char16_t* text;
    };
    // Values above 99 keep only their last two digits (123 gives 23, 2026 gives 26), values below
    // ten gain a leading zero, and -5 stays as it is.
    for (const Case& c : {Case{7, u"07"}, Case{0, u"00"}, Case{42, u"42"}, Case{123, u"23"}, Case{2026, u"26"},
                          Case{-5, u"-5"}})
        EXPECT_EQ(two_digit_text(c.value), c.text) << c.value;
}

TEST(TextUtilsTest, FileSizes) {
    struct Case {
        std::int64_t bytes;
        const char16_t* text;
    };
    // Zero gives empty text. Below 1024 the count is in bytes; below 1048576 it is whole K,
    // truncated (1048575/1024 is 1023.99, shown as 1023K). From there it is M with one decimal
    // after a comma, also truncated: 1153433 bytes is 1.0999M, shown as 1,0M, and 5000000000 bytes
    // is 4768.37M, shown as 4768,3M.
    for (const Case& c : {Case{0, u""}, Case{1, u"1B"}, Case{1023, u"1023B"}, Case{-7, u"-7B"}, Case{1024, u"1K"},
                          Case{1048575, u"1023K"}, Case{1048576, u"1,0M"}, Case{1572864, u"1,5M"},
                          Case{1153433, u"1,0M"}, Case{3221225472LL, u"3072,0M"}, Case{5000000000LL, u"4768,3M"}})
        EXPECT_EQ(format_file_size(c.bytes), c.text) << c.bytes;
}

TEST(TextUtilsTest, DatesAndDurations) {
    // Hours and minutes, a comma, two spaces, then month/day/two-digit year.
    EXPECT_EQ(format_short_date_time(at(2007, 3, 5, 9, 4, 0)), u"09:04,  03/05/07");
    struct Case {
        double seconds;
        const char16_t* text;
    };
    // Fractions of a second are dropped (59.9 gives 00:00:59), and 3725.5 is 1 h 2 min 5 s. 360000
    // seconds is 100 hours; its hours keep only their last two digits, so the result is 00:00:00.
    for (const Case& c : {Case{0.0, u"00:00:00"}, Case{59.9, u"00:00:59"}, Case{61.0, u"00:01:01"},
                          Case{3725.5, u"01:02:05"}, Case{360000.0, u"00:00:00"}})
        EXPECT_EQ(format_duration_text(c.seconds), c.text) << c.seconds;
}

TEST(TextUtilsTest, RecordingFileNamesAtAFixedTime) {
    os::DateTime const time = at(2026, 12, 9, 14, 5, 33);
    // The folder, a '/', then the prefix and a space, the day, the lower-case month and the
    // two-digit year, the time with dashes, then the extension.
    EXPECT_EQ(make_recording_file_name(u"\\My Documents", u"Memo", u"mp3", time),
              u"\\My Documents/Memo 09 dec 26 14-05-33.mp3");
    // A trailing backslash on the folder is not doubled, and an empty prefix leaves no leading
    // space.
    EXPECT_EQ(make_recording_file_name(u"\\My Documents\\", u"", u"wav", time),
              u"\\My Documents/09 dec 26 14-05-33.wav");
    // The root folder "\\" leaves only the '/' before the name.
    EXPECT_EQ(make_recording_file_name(u"\\", u"", u"wav", at(2027, 1, 31, 0, 0, 0)), u"/31 jan 27 00-00-00.wav");
}

TEST(TextUtilsTest, ExtensionsSoundFilesAndBookmarkFiles) {
    EXPECT_TRUE(is_sound_file(u"\\x\\A.WAV"));
    EXPECT_TRUE(is_sound_file(u"b.Ogg"));
    EXPECT_TRUE(is_sound_file(u"c.wma"));
    EXPECT_FALSE(is_sound_file(u"a.m3u"));
    // A bare "wav" has no dot, so it has no extension.
    EXPECT_FALSE(is_sound_file(u"wav"));
    // Only the part after the last backslash counts, so a folder named like a sound file does not
    // make its contents one.
    EXPECT_FALSE(is_sound_file(u"folder.mp3\\file"));
    EXPECT_EQ(get_file_extension_lower(u"\\a.b\\Name.MP3"), u"mp3");
    // The bookmark path is the sound file's full path with ".bm" appended.
    EXPECT_EQ(get_bookmark_file_path(u"\\My Documents\\a.wav"), u"\\My Documents\\a.wav.bm");
}

TEST(TextUtilsTest, ReplaceAll) {
    EXPECT_EQ(replace_all(u"copy %src% to %dst%", u"%src%", u"\\a"), u"copy \\a to %dst%");
    // Inserted text is not searched again, so a replacement that contains the pattern does not
    // repeat.
    EXPECT_EQ(replace_all(u"%src% and %src%", u"%src%", u"x%src%"), u"x%src% and x%src%");
    EXPECT_EQ(replace_all(u"aaa", u"a", u"aa"), u"aaaaaa");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(replace_all(u"text", u"", u"x"), u"text");
}

// A name typed with a line break or another control character shows on one line in a message.
TEST(TextUtilsTest, ControlCharactersAreWrittenOut) {
    struct Case {
        std::u16string text;
        std::u16string shown;
    };
    // The NUL case is built with an explicit length of 5 so the embedded zero stays in the string.
    // DEL and U+0085 are escaped as \x7F and \x85, while the no-break space U+00A0 and ü pass
    // through.
    Case const cases[] = {
        {u"plain \\My Documents\\\u00FCber.wav", u"plain \\My Documents\\\u00FCber.wav"},
        {u"two\nlines\r\n", u"two\\nlines\\r\\n"},
        {u"tab\there", u"tab\\there"},
        {std::u16string(u"nul\0x", 5), u"nul\\x00x"},
        {u"\x1B[31m\x7F\u0085\u00A0", u"\\x1B[31m\\x7F\\x85\u00A0"},
    };
    for (Case const& c : cases) EXPECT_EQ(with_controls_escaped(c.text), c.shown);
}

class NumberedNameTest : public DeviceTest {};

TEST_F(NumberedNameTest, TakesTheFirstFreeNumber) {
    testing_support::write_host_file(device.host_path("Rec1.wav"), "");
    testing_support::write_host_file(device.host_path("Rec2.wav"), "");
    testing_support::write_host_file(device.host_path("Rec3.mp3"), "");
    // Rec3.mp3 has another extension, so it does not take number 3 for wav.
    EXPECT_EQ(find_free_numbered_name(u"\\", u"Rec", u"wav"), u"Rec3");
    EXPECT_EQ(make_numbered_file_path(u"\\", u"Rec", u"wav"), u"\\Rec3.wav");
    EXPECT_EQ(make_numbered_file_path(u"\\", u"Rec", u"mp3"), u"\\Rec1.mp3");
}

TEST_F(NumberedNameTest, ANameIsTakenInAnyCaseByAFileOrAFolderAndGapsAreFilled) {
    struct Case {
        const char* what;
        std::vector<std::string> taken;  // below "t/"; a trailing '/' makes a folder, a '>' a link leading nowhere
        std::u16string free;
    };
    Case const cases[] = {
        {"empty folder", {}, u"take1"},
        {"other case", {"TAKE1.WAV", "Take2.Wav"}, u"take3"},
        {"a folder of that name", {"take1.wav/"}, u"take2"},
        {"a gap", {"take1.wav", "take3.wav", "take10.wav"}, u"take2"},
        {"other names beside", {"take1.wav", "take1.wav.bm", "take2.mp3", "mistake1.wav", "take 2.wav"}, u"take2"},
        {"a link leading nowhere", {"Take1.wav>"}, u"take2"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is cleared for each case, so no case sees another case's files.
        std::filesystem::remove_all(device.host_path("t"));
        std::filesystem::create_directories(device.host_path("t"));
        for (auto const& name : c.taken) {
            if (name.ends_with('/'))
                std::filesystem::create_directories(device.host_path("t/" + name));
            else if (name.ends_with('>'))
                std::filesystem::create_symlink("gone.wav", device.host_path("t/" + name.substr(0, name.size() - 1)));
            else
                testing_support::write_host_file(device.host_path("t/" + name), "");
        }
        // In the "a gap" case, 2 is free even though take10 exists. Names that only contain the
        // base, or add to it, do not count: take1.wav.bm, mistake1.wav and "take 2.wav".
        EXPECT_EQ(find_free_numbered_name(u"\\t", u"take", u"wav"), c.free);
    }
    // A folder that does not exist gives number 1.
    EXPECT_EQ(find_free_numbered_name(u"\\missing", u"take", u"wav"), u"take1");
}

// A base that leads into a folder below counts the names there; a dot in the base stays.
TEST_F(NumberedNameTest, TheNamesAreLookedUpWhereTheFileLands) {
    struct Case {
        std::u16string base;
        std::u16string path;
    };
    Case const cases[] = {
        {u"Memos\\take", u"\\t\\Memos\\take3.wav"},
        {u"Memos/take", u"\\t\\Memos/take3.wav"},
        {u"take.v", u"\\t\\take.v2.wav"},
    };
    // take.v1.wav makes the dotted base start at 2; the two Memos files (one upper-case) make
    // Memos start at 3.
    testing_support::write_host_file(device.host_path("t/take.v1.wav"), "");
    testing_support::write_host_file(device.host_path("t/Memos/take1.wav"), "");
    testing_support::write_host_file(device.host_path("t/Memos/Take2.WAV"), "");
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.base.begin(), c.base.end()));
        // The separator in the base is kept as written in the returned path.
        EXPECT_EQ(make_numbered_file_path(u"\\t", c.base, u"wav"), c.path);
    }
}

// Records each type name in the order it is registered.
class RecordingSink : public TypeIconSink {
public:
    void add_type_icon(const std::u16string& type_name) override { types.push_back(type_name); }
    std::vector<std::u16string> types;
};

TEST(TextUtilsTest, TypeIconsRegisteredInOrder) {
    RecordingSink sink;
    add_sound_extensions(sink);
    add_playlist_extensions(sink);
    // The sound extensions come first, then the playlist extension.
    EXPECT_EQ(sink.types, (std::vector<std::u16string>{u"wav", u"mp3", u"ogg", u"wma", u"m3u"}));
}

}  // namespace
