// The dialog forms on the high-density screen, where the skin is drawn at twice its size.
// One form a test: the screen's size is learnt once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "audio/active_buffer.h"
#include "audio/bookmarks.h"
#include "audio/file_reader_wav_pcm.h"
#include "audio/id3_tag.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "skin/controls/progress.h"
#include "screens/bookmarks_form.h"
#include "screens/convert_form.h"
#include "screens/id3_tag_form.h"
#include "screens/message_forms.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/screens/still_convert_form.h"

namespace dialog_test {
namespace {

// Each form runs its own modal loop, so every picture is taken by an action that is posted before
// the loop starts and runs from inside it.
class DialogLooks480x640Test : public DialogTest {
protected:
    DialogLooks480x640Test() : DialogTest("480x640") {}

    // Takes the screen from inside the form's modal loop, then closes it.
    void look_at(skinner::Form& form, const std::string& name) {
        // The form is captured by reference because the action runs inside the form's loop while
        // the form exists. WM_CLOSE after the comparison ends that loop, so the call that started
        // it returns.
        post_action([&form, name, this] {
            expect_looks_like(name);
            PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
        });
    }
};

TEST_F(DialogLooks480x640Test, TheConfirmation) {
    screens::ConfirmForm form(nullptr, dialogs.get(), u"Confirm5Way");
    screens::set_form_texts(form, u"Replace", u"Replace the file take.mp3?");
    look_at(form, "confirm_5way_480x640");
    form.run();
}

TEST_F(DialogLooks480x640Test, TheTagForm) {
    screens::Id3TagForm form(nullptr, dialogs.get());
    audio::Id3Tag tag;
    tag.title = u"Morning";
    tag.genre = 8;
    look_at(form, "id3_480x640");
    form.edit(tag);
}

TEST_F(DialogLooks480x640Test, TheBookmarksForm) {
    std::string const host = device.host_path("My Documents/talk.wav");
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    // Makes a 10-second 22050 Hz mono sine file on the host side of the device; ASSERT stops the
    // test if the command fails.
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 '" + host + "' synth 10 sine 440 2>/dev/null").c_str()), 0);
    audio::FileReaderWAVPCM reader(u"\\My Documents\\talk.wav");
    auto const main_skin = load_skin(main_skin_path);
    Bookmarks marks;
    // The positions are 3 × 44100 = 132300 and 6 × 44100 = 264600.
    marks.insert(3 * 44100, u"Verse", true);
    marks.insert(6 * 44100, u"Chorus", false);
    screens::BookmarksForm form(nullptr, main_skin.get(), u"Bookmarks", reader, u"\\My Documents\\talk.wav");
    post_action([&] {
        // The row is selected from inside the loop that run(marks) started, just before the
        // picture is taken.
        form.get_grid().set_row_selected(1, true);
        expect_looks_like("bookmarks_480x640");
        PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
    });
    form.run(marks);
}

TEST_F(DialogLooks480x640Test, TheConvertProgress) {
    std::string const host = device.host_path("My Documents/long.wav");
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + host + "' synth 120 sine 440 2>/dev/null").c_str()), 0);
    StillConvertForm form(nullptr, dialogs.get(), u"\\My Documents\\long.wav", u"\\My Documents\\long.mp3");
    post_action([&] {
        form.held = true;  // not left to the worker, for a picture that stays the same
        // A fixed 0.4 progress keeps the bar the same in every run.
        dynamic_cast<skinner::ControlProgress&>(*form.find_control(u"pbProgress")).set_progress(0.4);
        expect_looks_like("convert_progress_480x640");
        // Released before closing, so the worker can go on once the form ends.
        form.held = false;
        PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
    });
    // The close comes from WM_CLOSE and not from finishing, so the outcome expected is cancelled.
    EXPECT_EQ(form.execute(), screens::ConvertForm::Outcome::cancelled);
}

}  // namespace
}  // namespace dialog_test
