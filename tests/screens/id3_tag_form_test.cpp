// The ID3v1 tag form on a real MP3 file: typed by keys, written by the caller and read back
// by ffprobe; the genre list; the track field's text rules; cancelling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "audio/id3_tag.h"
#include "platform/menu_bar.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "screens/id3_tag_form.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager_impl.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/support/shell_tools.h"

namespace dialog_test {
namespace {

using testing_support::command_output;

using screens::Id3TagForm;

// Each test starts from a fresh two-second MP3 that ffmpeg makes on the host with no ID3v2 tag, so
// any tag ffprobe reads back is the ID3v1 tag written by the code under test.
class Id3TagFormTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The same file as path, seen from the host side: ffmpeg and ffprobe use host, and the
        // form and audio code use path.
        host = device.host_path("My Documents/song.mp3");
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::string const command =
            "ffmpeg -v error -f lavfi -i sine=f=440:d=2 -c:a libmp3lame -b:a 64k -id3v2_version 0 '" + host + "'";
        // Standard input comes from /dev/null so ffmpeg reads no keys from the terminal; a
        // non-zero exit stops the test before any form is shown.
        ASSERT_EQ(std::system((command + " </dev/null").c_str()), 0);
    }

    // ffprobe's "key=value" lines of the file's tags.
    std::string tags_read_elsewhere() {
        // Prints one TAG:key=value line for each of the seven named tags that is present, with no
        // section wrapper lines, so the tests can search for whole lines that end in a newline.
        return command_output("ffprobe -v error -show_entries format_tags=title,artist,album,date,comment,track,genre -of "
                         "default=noprint_wrappers=1 '" +
                         host + "'");
    }

    void type(const std::u16string& text) {
        for (char16_t c : text) {
            // Lowercase letters press their uppercase virtual-key code, since letter key codes are
            // the uppercase ASCII values; any other character is its own key code. For example,
            // u'm' presses vk 'M' (0x4D) with the character 'm', and u'7' presses '7'.
            UINT const vk = c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
            EXPECT_TRUE(screen.control().press(vk, c));
        }
        // Settles once after all the presses, so the keys queue up and the field takes them in
        // order.
        settle();
    }

    std::u16string const path = u"\\My Documents\\song.mp3";
    std::string host;
};

TEST_F(Id3TagFormTest, TheGenreListHoldsEveryIdSortedByName) {
    auto const& genres = screens::id3_genres_by_name();
    ASSERT_EQ(genres.size(), 149u);
    EXPECT_EQ(genres.front().name, u"<none>");
    EXPECT_EQ(genres.front().id, 255);
    EXPECT_EQ(genres[1].name, u"A Cappella");
    for (std::size_t i = 1; i < genres.size(); ++i) EXPECT_LT(genres[i - 1].name, genres[i].name);
}

TEST_F(Id3TagFormTest, ATagTypedInIsReadBackByAnotherProgram) {
    audio::Id3Tag tag = audio::read_id3_tag(path);
    ASSERT_FALSE(tag.present);
    // The form is modal: post_action queues the lambda to run while edit() below shows the form,
    // and the lambda's click on OK is what lets edit() return.
    Id3TagForm form(nullptr, dialogs.get());
    post_action([&] {
        // An untagged file opens with track 0 and genre Blues.
        EXPECT_EQ(form.field(u"txtTrack").get_text(), u"0");
        EXPECT_EQ(form.genre().get_text_frame().get_text(), u"Blues");
        expect_looks_like("id3_empty");
        tap(form.field(u"txtTitle"));
        settle();
        type(u"Morning");
        expect_looks_like("id3_typed");
        tap(form.field(u"txtArtist"));
        type(u"Trio");
        tap(form.field(u"txtTrack"));
        // Selecting all first makes the typed 7 replace the 0, instead of joining it.
        form.field(u"txtTrack").select_all();
        type(u"7");
        // A title longer than the tag holds: the file keeps its first 30 characters.
        form.field(u"txtAlbum").set_text(u"An album whose name is forty chars long!");
        // select_id picks the genre by its id, not by its row in the name-sorted list.
        form.genre().select_id(8);
        EXPECT_EQ(form.genre().get_text_frame().get_text(), u"Jazz");
        form.on_click(form.find_control(u"btnOk"));
    });
    // edit() only fills tag; the file changes when write_id3_tag writes it.
    ASSERT_TRUE(form.edit(tag));
    ASSERT_TRUE(audio::write_id3_tag(tag, path));
    std::string const tags = tags_read_elsewhere();
    EXPECT_NE(tags.find("TAG:title=Morning\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:artist=Trio\n"), std::string::npos) << tags;
    // The 40-character album keeps its first 30 characters, "An album whose name is forty c",
    // because the ID3v1 album field holds 30 bytes.
    EXPECT_NE(tags.find("TAG:album=An album whose name is forty c\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:track=7\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:genre=Jazz\n"), std::string::npos) << tags;
}

// The form is busy while the letters come: every one waits, in order, for its turn.
TEST_F(Id3TagFormTest, LettersTypedFasterThanTheFormTakesThemAreAllKeptInOrder) {
    std::u16string const alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    audio::Id3Tag tag;
    Id3TagForm form(nullptr, dialogs.get());
    post_action([&] {
        tap(form.field(u"txtAlbum"));
        settle();
        // Each letter is pressed with no settle in between, so all 26 keys queue while the form is
        // still busy. An uppercase letter is its own virtual-key code, so c serves as both key and
        // character.
        for (char16_t c : alphabet) EXPECT_TRUE(screen.control().press(c, c));
        settle();
        EXPECT_EQ(form.field(u"txtAlbum").get_text(), alphabet);
        form.on_click(form.find_control(u"btnOk"));
    });
    ASSERT_TRUE(form.edit(tag));
    EXPECT_EQ(tag.album, alphabet);
}

TEST_F(Id3TagFormTest, TheTrackFieldGivesItsLeadingNumber) {
    struct Case {
        const char16_t* text;
        std::uint32_t track;
    };
    // Traced: "7a" stops at 'a' and gives 7; "x" has no leading digit and gives 0; an empty field
    // leaves the stored 12; the leading space of " 3" is skipped; "-5" is stored as its unsigned
    // 32-bit wrap, 4294967291.
    for (Case const c : {Case{u"7a", 7}, Case{u"x", 0}, Case{u"", 12}, Case{u" 3", 3},
                         Case{u"-5", static_cast<std::uint32_t>(-5)}}) {
        audio::Id3Tag tag;
        // Starting from 12, not 0, lets the empty case show that the track is left as it was.
        tag.track = 12;
        Id3TagForm form(nullptr, dialogs.get());
        post_action([&] {
            form.field(u"txtTrack").set_text(c.text);
            form.on_click(form.find_control(u"btnOk"));
        });
        EXPECT_TRUE(form.edit(tag));
        EXPECT_EQ(tag.track, c.track) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

TEST_F(Id3TagFormTest, AnUnknownGenreShowsNoneAndIsWrittenAsNone) {
    audio::Id3Tag tag;
    tag.genre = 200;
    Id3TagForm form(nullptr, dialogs.get());
    post_action([&] {
        EXPECT_EQ(form.genre().get_text_frame().get_text(), u"<none>");
        form.on_click(form.find_control(u"btnOk"));
    });
    EXPECT_TRUE(form.edit(tag));
    EXPECT_EQ(tag.genre, 255u);
}

TEST_F(Id3TagFormTest, ClosingWithoutSaveIsNotAccepted) {
    struct Case {
        const char* what;
        std::function<void(Id3TagForm&)> close;
    };
    Case const cases[] = {
        {"the platform's close", [](Id3TagForm& form) { PostMessageW(form.get_window(), WM_CLOSE, 0, 0); }},
        {"Escape while typing in a field",
         [this](Id3TagForm& form) {
             tap(form.field(u"txtTitle"));
             // Escape must reach the focused field, so the form has to be in front before the key
             // is pressed.
             ASSERT_TRUE(pump_until_in_front(form.get_window()));
             EXPECT_TRUE(screen.control().press(VK_ESCAPE));
         }},
        {"a tap on the menu bar's Cancel",
         [this](Id3TagForm& form) {
             ASSERT_TRUE(pump_until_in_front(form.get_window()));
             auto* const menus = dynamic_cast<skinner::MenuManagerImplPocket*>(form.get_impl()->get_menu_manager());
             ASSERT_NE(menus, nullptr);
             menus->update();
             HWND const bar = menus->get_bar();
             ASSERT_TRUE(IsWindow(bar));
             // The bar holds only Cancel, so item 0 is the button to tap.
             ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 1) << "Cancel alone";
             RECT place{};
             GetWindowRect(bar, &place);
             RECT item{};
             SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
             // The item rectangle is relative to the bar, so the bar's screen corner is added to
             // turn its centre into screen coordinates.
             tap_at(place.left + (item.left + item.right) / 2, place.top + (item.top + item.bottom) / 2);
         }},
    };
    for (const Case& c : cases) {
        audio::Id3Tag tag;
        tag.title = u"Old";
        Id3TagForm form(nullptr, dialogs.get());
        post_action([&] {
            form.field(u"txtTitle").set_text(u"New");
            c.close(form);
        });
        // Every way of closing other than OK makes edit() return false, even though the title was
        // changed to New.
        EXPECT_FALSE(form.edit(tag)) << c.what;
    }
}

}  // namespace
}  // namespace dialog_test
