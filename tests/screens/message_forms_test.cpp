// The error box, the confirmation answered each way, and the save progress that a stop
// shows while the recorded sound still held in the active buffer goes to the file.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/active_buffer.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "screens/complete_form.h"
#include "screens/message_forms.h"
#include "skin/controls/button.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/support/eventually.h"

namespace dialog_test {
namespace {

// The dialog fixture supplies the dialogs, the screen control, post_action, when and the look
// checks used here.
class MessageFormsTest : public DialogTest {};

skinner::Control& control_of(skinner::Form& form, const std::u16string& name) {
    skinner::Control* const control = form.find_control(name);
    // The failure message narrows the name char by char, so only ASCII names print faithfully.
    EXPECT_NE(control, nullptr) << std::string(name.begin(), name.end());
    return *control;
}

TEST_F(MessageFormsTest, EachButtonOfTheConfirmationGivesItsAnswer) {
    struct Case {
        const char16_t* form;
        const char16_t* button;
        std::int32_t answer;
    };
    // Each button of both confirmation forms, paired with the answer that run() must return for
    // it.
    for (Case const c : {Case{u"ConfirmYesNo", u"btnYes", screens::CONFIRM_YES},
                         Case{u"ConfirmYesNo", u"btnNo", screens::CONFIRM_NO},
                         Case{u"Confirm5Way", u"btnYes", screens::CONFIRM_YES},
                         Case{u"Confirm5Way", u"btnNo", screens::CONFIRM_NO},
                         Case{u"Confirm5Way", u"btnYesAll", screens::CONFIRM_YES_TO_ALL},
                         Case{u"Confirm5Way", u"btnNoAll", screens::CONFIRM_NO_TO_ALL},
                         Case{u"Confirm5Way", u"btnCancel", screens::CONFIRM_CANCEL}}) {
        // A new form is made for every case, and the tap is posted so it runs while run() is
        // waiting for an answer.
        screens::ConfirmForm form(nullptr, dialogs.get(), c.form);
        screens::set_form_texts(form, u"Replace", u"Replace a.mp3?");
        post_action([&] { tap(control_of(form, c.button)); });
        EXPECT_EQ(form.run(), c.answer) << std::string(c.button, c.button + 9);
    }
}

TEST_F(MessageFormsTest, TheConfirmationClosedWithoutAButtonAnswersNoAndItsTextsDoNotCloseIt) {
    screens::ConfirmForm form(nullptr, dialogs.get(), u"Confirm5Way");
    screens::set_form_texts(form, u"Delete", u"Delete the read-only file a.wav?");
    post_action([&] {
        // Taps on the message and caption texts must leave the form open; only the WM_CLOSE that
        // follows ends it, and it answers no.
        tap(control_of(form, u"frmMessage"));
        tap(control_of(form, u"frmCaption"));
        expect_looks_like("confirm_5way");
        EXPECT_TRUE(form.is_window_visible());
        PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(form.run(), screens::CONFIRM_NO);
}

TEST_F(MessageFormsTest, EscapeAnswersCancelWhereTheConfirmationOffersItElseNo) {
    struct Case {
        const char16_t* form;
        std::int32_t answer;
    };
    for (Case const c : {Case{u"ConfirmYesNo", screens::CONFIRM_NO}, Case{u"Confirm5Way", screens::CONFIRM_CANCEL}}) {
        screens::ConfirmForm form(nullptr, dialogs.get(), c.form);
        screens::set_form_texts(form, u"Delete", u"Delete a.wav?");
        post_action([&] {
            // Escape is pressed only once the form is in front, so the key goes to this form.
            ASSERT_TRUE(pump_until_in_front(form.get_window()));
            EXPECT_TRUE(screen.control().press(VK_ESCAPE));
        });
        EXPECT_EQ(form.run(), c.answer) << std::string(c.form, c.form + 12);
    }
}

TEST_F(MessageFormsTest, TheErrorBoxShowsItsTextsAndEndsWithOk) {
    screens::ErrorForm form(nullptr, dialogs.get());
    screens::set_form_texts(form, dialogs->translate(u"on_failed_to_beam_caption"),
                            dialogs->translate(u"on_failed_to_beam"));
    // shown proves that the posted action ran before do_modal returned.
    bool shown = false;
    post_action([&] {
        expect_looks_like("error");
        shown = true;
        tap(control_of(form, u"btnOk"));
    });
    form.do_modal();
    EXPECT_TRUE(shown);
}

TEST_F(MessageFormsTest, EscapeEndsTheErrorBoxAsItsOkDoes) {
    screens::ErrorForm form(nullptr, dialogs.get());
    screens::set_form_texts(form, u"Beam", u"The file could not be sent.");
    // The user presses Escape once the box is in front, and waits until it has been handled.
    std::atomic<bool> in_front{false};
    std::atomic<bool> handled{false};
    std::atomic<bool> ended{false};
    // Escape is pressed from another thread, which then waits until the modal loop has ended or
    // the screen control reports idle before it marks the key as handled.
    std::thread user([&] {
        if (!testing_support::eventually([&] { return in_front.load(); })) return;
        EXPECT_TRUE(screen.control().press(VK_ESCAPE));
        EXPECT_TRUE(testing_support::eventually([&] { return ended || screen.control().wait_idle(20); }));
        handled = true;
    });
    post_action([&] {
        ASSERT_TRUE(pump_until_in_front(form.get_window()));
        in_front = true;
    });
    bool left_open = false;
    // Once the key is handled, a box that is still open is closed with Ok so that do_modal
    // returns, and left_open records the failure.
    when([&] { return handled.load(); },
         [&] {
             left_open = form.is_window_visible();
             if (left_open) tap(control_of(form, u"btnOk"));
         });
    form.do_modal();
    // Setting ended lets the user thread stop waiting, and it is joined before the result is
    // checked.
    ended = true;
    user.join();
    EXPECT_FALSE(left_open) << "Escape left the error box open";
}

// Holds every block until let go, as a slow file would.
class GatedSink : public audio::Consumer<audio::PCMData> {
public:
    // Each block blocks the calling thread until open() is called; the predicated wait also
    // returns at once if open() came first.
    void on_data(const audio::PCMData&) override {
        std::unique_lock lock(mutex_);
        ++taken_;
        opened_.wait(lock, [&] { return open_; });
    }
    // Releases every waiting call, and every later block passes straight through.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int taken_ = 0;
};

audio::PCMData block_of(std::uint32_t bytes) {
    liba::SharedBuffer buffer(bytes);
    return audio::PCMData(buffer, 1, 16, 22050);
}

TEST_F(MessageFormsTest, TheSaveProgressShowsWhileTheBufferDrainsAndClosesWhenItIsEmpty) {
    GatedSink sink;
    audio::ActiveBuffer buffer;
    audio::connect(&buffer, &sink);
    // Forty blocks of 10000 bytes are queued, 400000 bytes in all, and the sink holds the first
    // one, so the buffer cannot drain before the posted action opens it.
    for (int i = 0; i < 40; ++i) buffer.on_data(block_of(10000));
    screens::ErrorForm owner(nullptr, dialogs.get());
    screens::CompleteForm progress(&owner, dialogs.get(), buffer);
    bool seen = false;
    post_action([&] {
        skinner::Form* const form = skinner::Form::get_current_modal();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->is_window_visible());
        expect_looks_like("save_progress");
        seen = true;
        sink.open();
    });
    progress.do_modal();
    EXPECT_TRUE(seen);
    // do_modal returns only once the buffer is empty, so no block is left.
    EXPECT_EQ(buffer.get_block_count(), 0u);
}

TEST_F(MessageFormsTest, AnEmptyBufferClosesTheSaveProgressAtTheFirstTick) {
    audio::ActiveBuffer buffer;
    screens::CompleteForm form(nullptr, dialogs.get(), buffer);
    // With nothing to save, do_modal returns at the first tick with no action posted, and the bar
    // is still at zero.
    form.do_modal();
    auto* const bar = dynamic_cast<skinner::ControlProgress*>(form.find_control(u"pbProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->get_progress(), 0.0);
}

}  // namespace
}  // namespace dialog_test
