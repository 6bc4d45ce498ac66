// The recording page: the format table's matching, the folder controls and what the page
// writes back.
#include <gtest/gtest.h>

#include "screens/settings_recording.h"
#include "screens/turn_off_combo.h"
#include "skin/controls/check_box.h"
#include <filesystem>

#include "skin/controls/combo_box_folder_tree.h"
#include "skin/controls/tree_folder.h"
#include "skin/controls/edit.h"
#include "tests/screens/settings_fixture.h"

namespace settings_test {
namespace {

using SettingsRecordingTest = SettingsFormTest;

// One check: a stored codec, bit depth, sample rate and bit rate, and the row of the format table
// the page is expected to select for them.
struct FormatCase {
    const char16_t* codec;
    int bits;
    int sample_rate;
    int bit_rate;
    int expected_row;
};

// For each case the record is set, the page opened, and the combo's row and label checked; after
// the close the record must hold that row's values, so a format with no exact row is replaced by
// row 4's.
TEST_F(SettingsRecordingTest, TheStoredFormatSelectsTheRowEqualInAllFiveValues) {
    FormatCase const cases[] = {
        {u"GSM", 16, 8000, 13000, 0},
        {u"PCM", 8, 22050, 176000, 12},   // not 11 or 13: every value counts
        {u"PCM", 16, 44100, 688000, 14},
        {u"ADPCM", 16, 22050, 88000, 8},
        {u"mp3", 16, 16000, 32000, 4},    // no such row: the default
        {u"MP3", 16, 44100, 64000, 4},    // the codec name is compared exactly
        {u"PCM", 16, 22050, 176000, 4},
    };
    for (FormatCase const& format : cases) {
        // Failures are tagged with the expected row and sample rate, since all cases share one
        // loop.
        SCOPED_TRACE(testing::Message() << format.expected_row << " " << format.sample_rate);
        settings.record.codec = format.codec;
        settings.record.bits = format.bits;
        settings.record.samples = format.sample_rate;
        settings.record.bitrate = format.bit_rate;
        // Each case opens a fresh form, and close() at the end of the loop writes back before the
        // next case changes the record.
        SettingsRecording& page = open().get_recording();
        EXPECT_EQ(page.get_formats().get_selected_index(), format.expected_row);
        EXPECT_EQ(page.get_formats().get_text_frame().get_text(),
                  SettingsRecording::format_table()[static_cast<std::size_t>(format.expected_row)].label);
        close();
        auto const& row = SettingsRecording::format_table()[static_cast<std::size_t>(format.expected_row)];
        EXPECT_EQ(settings.record.codec, row.codec);
        EXPECT_EQ(settings.record.bits, row.bits);
        EXPECT_EQ(settings.record.samples, row.sample_rate);
        EXPECT_EQ(settings.record.bitrate, row.bit_rate);
        // Channels come out as 1 in every case, though no case sets them.
        EXPECT_EQ(settings.record.channels, 1);
    }
}

// Shows prefix, folder, flags and turn-off in their controls, then changes some and checks the
// write-back; the untouched turn-off keeps the row it was shown on.
TEST_F(SettingsRecordingTest, ThePageShowsAndWritesBackTheRecordingValues) {
    settings.record.prefix = u"take";
    settings.record.folder = u"\\My Documents\\Voice";
    settings.record.default_folder = true;
    settings.record.date_folder = true;
    settings.record.include_date = false;
    settings.record.turn_off = 7;  // between two choices: the next longer one
    SettingsRecording& page = open().get_recording();
    EXPECT_EQ(page.get_prefix().get_text(), u"take");
    EXPECT_EQ(page.get_folder_text(), u"\\My Documents\\Voice");
    EXPECT_TRUE(page.get_default_folder().is_checked());
    EXPECT_TRUE(page.get_date_folder().is_checked());
    EXPECT_FALSE(page.get_include_date().is_checked());
    // Seven seconds lands on row 3, which reads back as 10 after the close, so row 3 is the
    // 10-second choice.
    EXPECT_EQ(page.get_turn_off().get_selected_index(), 3);

    page.get_prefix().set_text(u"memo");
    page.set_folder_text(u"\\Storage Card");
    page.get_include_date().set_checked(true);
    // Row 0 is the GSM row, as the first format case shows.
    page.get_formats().set_selected_index(0);
    close();
    EXPECT_EQ(settings.record.prefix, u"memo");
    EXPECT_EQ(settings.record.folder, u"\\Storage Card");
    EXPECT_TRUE(settings.record.include_date);
    EXPECT_EQ(settings.record.codec, u"GSM");
    EXPECT_EQ(settings.record.turn_off, 10);
}

// With the own-folder box clear, the folder combo and the date-folder box are disabled, yet their
// values still come back unchanged on close.
TEST_F(SettingsRecordingTest, WithoutTheOwnFolderTheFolderControlsAreDisabledButStillWritten) {
    settings.record.default_folder = false;
    settings.record.date_folder = true;
    settings.record.folder = u"\\Records";
    SettingsRecording& page = open().get_recording();
    EXPECT_FALSE(page.get_folder().is_enabled());
    EXPECT_FALSE(page.get_date_folder().is_enabled());

    // A real tap goes through the message loop, so the test pumps until the box is checked before
    // it looks at the enabled states.
    tap(page.get_default_folder());
    ASSERT_TRUE(pump_until([&] { return page.get_default_folder().is_checked(); }));
    EXPECT_TRUE(page.get_folder().is_enabled());
    EXPECT_TRUE(page.get_date_folder().is_enabled());
    // set_checked is followed by a direct on_click call so the page's click handler runs as it
    // does after a tap.
    page.get_default_folder().set_checked(false);
    page.on_click(&page.get_default_folder());
    EXPECT_FALSE(page.get_folder().is_enabled());
    close();
    EXPECT_FALSE(settings.record.default_folder);
    EXPECT_TRUE(settings.record.date_folder);
    EXPECT_EQ(settings.record.folder, u"\\Records");
}

TEST_F(SettingsRecordingTest, TheFolderIsPickedFromTheDevicesFolderTree) {
    // Folders made under the device's file system, which the folder tree shows from the root "\".
    std::filesystem::create_directories(device.fs() + "/My Documents/Voice");
    std::filesystem::create_directories(device.fs() + "/Records");
    settings.record.default_folder = true;
    settings.record.folder = u"\\My Documents";
    SettingsRecording& page = open().get_recording();
    show_page(page);
    skinner::ControlComboBoxFolderTree& folder = page.get_folder();
    EXPECT_EQ(folder.get_root_folder(), u"\\");

    bool picked = false;
    // open_dropdown_window does not return while the dropdown is open, so the pick is made from a
    // tick check that polls until the dropdown and its tree exist, then selects a folder and
    // closes the dropdown; returning true ends the polling.
    TickCheck pick;
    pick.start([&] {
        auto* const tree = folder.get_tree();
        if (!folder.is_dropdown_open() || !tree) return false;
        // Opened on the way to the folder shown; the user picks another one.
        EXPECT_NE(tree->get_current_folder(), nullptr);
        picked = tree->select_folder(u"\\Records");
        folder.close_dropdown_window();
        return true;
    });
    folder.open_dropdown_window();
    EXPECT_TRUE(picked);
    // The picked folder shows in the page's folder text at once and reaches the record only on
    // close.
    EXPECT_EQ(page.get_folder_text(), u"\\Records");
    close();
    EXPECT_EQ(settings.record.folder, u"\\Records");
}

}  // namespace
}  // namespace settings_test
