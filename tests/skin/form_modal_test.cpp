// Forms run modally inside each other: the private message and WM_QUIT ending loops, the
// forms disabler, a picture failure deep inside, closing refused, and a form's destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/forms/form_impl.h"
#include "tests/skin/form_fixture.h"

namespace form_test {
namespace {

// Tests nested modal loops of TestForm on a skin with four forms, one of which carries an
// automatic button. Each test queues work with post_action so that, once a form's do_modal loop is
// pumping messages, the queued lambda runs inside that loop and either opens a further form's loop
// or ends one. The log records the order in which loops start and end. Loops are ended by posting
// WM_END_MODAL, by PostQuitMessage, by closing, or by a picture load failure. Afterwards the tests
// check which loops ended, which windows are enabled, and what get_current_modal reports.
class FormModalTest : public FormTest {
protected:
    void SetUp() override {
        // The Timed form is the only one with a control: one automatic control of kind
        // Auto.Button, whose record gives it a size of 20 by 20. The timer test relies on it being
        // the form's single automatic control.
        use_skin(form_xml("Main", 200, 200, "") + form_xml("Child", 100, 100, "") + form_xml("Grandchild", 50, 50, "") +
                 form_xml("Timed", 100, 100, "<auto name=\"btnTimed\" kind=\"Auto.Button\"/>") +
                 "<kind name=\"Auto.Button\"><point name=\"Size\" x=\"20\" y=\"20\"/></kind>");
    }

    // Runs the form modally and logs when its loop has ended.
    void run(TestForm& form, const std::string& name) {
        log.push_back(name + " runs");
        form.do_modal();
        // The ended entry is pushed only once do_modal returns, so its place in the log shows
        // which loop ended while the others were still running.
        log.push_back(name + " ended");
    }
};

TEST_F(FormModalTest, TheEndMessageEndsOnlyTheInnermostLoop) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    TestForm child(&main, properties.get(), u"Child", log);
    // Runs inside main's loop, so main must be the current modal form here.
    post_action([&] {
        EXPECT_EQ(skinner::Form::get_current_modal(), &main);
        // Queued before child's loop starts, so child's loop takes the end message and main's loop
        // keeps running; the check after run confirms the current modal falls back to main.
        post_action([&] { PostMessageW(child.get_window(), skinner::WM_END_MODAL, 0, 0); });
        run(child, "child");
        EXPECT_EQ(skinner::Form::get_current_modal(), &main);
        // Queued only after child's loop has returned, so main's loop ends last.
        post_action([&] { PostMessageW(main.get_window(), skinner::WM_END_MODAL, 0, 0); });
    });
    run(main, "main");
    EXPECT_EQ(log, (Log{"main runs", "child runs", "child ended", "main ended"}));
    // With both loops gone, no form is modal any more.
    EXPECT_EQ(skinner::Form::get_current_modal(), nullptr);
}

// The task bar shows the title of the window in front: an owned form goes by its owner's.
TEST_F(FormModalTest, AnOwnedFormTakesItsOwnersTitle) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    // The owner's title is set before the child is created, and the child's text is read right
    // after construction without any loop running.
    SetWindowTextW(main.get_window(), u"Recorder");
    TestForm child(&main, properties.get(), u"Child", log);
    // 32 characters including the terminating zero leave room for the eight-letter title.
    char16_t text[32] = {};
    GetWindowTextW(child.get_window(), text, 32);
    EXPECT_EQ(std::u16string(text), u"Recorder");
}

TEST_F(FormModalTest, AQuitTakenByAnInnerLoopEndsTheOuterLoopsToo) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    TestForm child(&main, properties.get(), u"Child", log);
    TestForm grandchild(&child, properties.get(), u"Grandchild", log);
    post_action([&] {
        post_action([&] {
            // Queued from inside child's loop just before grandchild's loop starts, so
            // grandchild's loop is the one that takes WM_QUIT with exit code 3.
            post_action([] { PostQuitMessage(3); });
            run(grandchild, "grandchild");
        });
        run(child, "child");
    });
    // Should a loop wait for ever, a guard ends the loops after ten seconds (not a timing check).
    std::atomic<bool> finished{false};
    // Polls the flag every 10 ms for at most 1000 rounds. If the loops are still running then, it
    // posts WM_END_MODAL to child and main so that run(main) returns and join cannot hang.
    std::thread guard([&] {
        for (int waited = 0; waited < 1000 && !finished; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (finished) return;
        for (HWND window : {child.get_window(), main.get_window()}) PostMessageW(window, skinner::WM_END_MODAL, 0, 0);
    });
    run(main, "main");
    // Set before join so the guard stops at its next poll instead of waiting out its rounds.
    finished = true;
    guard.join();
    EXPECT_EQ(log, (Log{"main runs", "child runs", "grandchild runs", "grandchild ended", "child ended", "main ended"}));
    MSG message;
    // A WM_QUIT still queued here would end any later loop on this thread at once, so none may
    // remain after the outermost loop returns.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the outermost loop took the quit";
}

TEST_F(FormModalTest, TheDisablerReEnablesExactlyTheFormsItDisabled) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    // Held by a unique_ptr so the form can be destroyed while child's loop is still running.
    auto other = std::make_unique<TestForm>(nullptr, properties.get(), u"Main", log);
    TestForm already_off(nullptr, properties.get(), u"Main", log);
    // Disabled before the child runs, so the disabler must find it already off and leave it off.
    EnableWindow(already_off.get_window(), FALSE);
    TestForm child(&main, properties.get(), u"Child", log);
    post_action([&] {
        // While child is modal, the other top-level forms are off whether or not they own it, and
        // only the modal form stays enabled.
        EXPECT_FALSE(IsWindowEnabled(main.get_window()));
        EXPECT_FALSE(IsWindowEnabled(other->get_window()));
        EXPECT_TRUE(IsWindowEnabled(child.get_window()));
        other.reset();  // deleted while the child runs
        // Closing ends child's loop, and the disabler then restores the forms even though one of
        // those it disabled no longer exists.
        child.close();
    });
    child.do_modal();
    EXPECT_TRUE(IsWindowEnabled(main.get_window()));
    EXPECT_FALSE(IsWindowEnabled(already_off.get_window())) << "it was not the disabler's to enable";
    EXPECT_EQ(GetForegroundWindow(), main.get_window()) << "the owner comes to the front";
}

TEST_F(FormModalTest, APictureFailureThreeFormsDeepClosesThemAllWithOneMessageAtTheOutermost) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    TestForm child(&main, properties.get(), u"Child", log);
    TestForm grandchild(&child, properties.get(), u"Grandchild", log);
    // Only a name and a base path handed to the failure handler; nothing loads this picture.
    skinner::PictureRef const broken(u"\\skins\\Test\\Test.skin", u"back");
    post_action([&] {
        post_action([&] {
            // The failure is raised inside grandchild's loop, three loops deep.
            post_action([&] { grandchild.on_picture_failed_to_load(broken); });
            run(grandchild, "grandchild");
        });
        run(child, "child");
    });
    // The failure's report goes to standard error here. Capturing it around all three loops lets
    // the check count how many reports were made.
    testing::internal::CaptureStderr();
    run(main, "main");
    std::string const boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, (Log{"main runs", "child runs", "grandchild runs", "grandchild ended", "child ended", "main ended"}));
    // The text holds the picture's name, scale and base path exactly once; a report from each loop
    // would repeat it.
    EXPECT_EQ(boxes, "Out of memory: name=back\nscale=1\nbase_path=\\skins\\Test\\Test.skin\n");
}

TEST_F(FormModalTest, AFormThatRefusesToCloseStaysOpenAndModal) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    main.closable = false;
    post_action([&] {
        // SendMessageW delivers WM_CLOSE at once, inside main's loop, so the refusal is settled
        // before the next queued action runs.
        SendMessageW(main.get_window(), WM_CLOSE, 0, 0);
        post_action([&] {
            // Runs on a later pass of main's loop, after the refused close.
            log.push_back(main.is_window_visible() && main.is_modal() ? "still open" : "closed");
            main.closable = true;
            // Without allowing close again, run(main) would never return.
            main.close();
        });
    });
    run(main, "main");
    EXPECT_EQ(log, (Log{"main runs", "still open", "main ended"}));
    EXPECT_FALSE(main.is_window_visible()) << "closing hides the window";
}

TEST_F(FormModalTest, AnAutomaticControlStopsItsTimerWhileItsFormIsWhole) {
    auto form = std::make_unique<TestForm>(nullptr, properties.get(), u"Timed", log);
    // The skin gives Timed exactly one automatic control, so front() is that button.
    ASSERT_EQ(form->get_auto_controls().size(), 1u);
    skinner::Control* const timed = form->get_auto_controls().front();
    timed->start_timer(10);
    HWND const window = form->get_window();
    UINT_PTR const id = timed->get_timer_id();
    // window_timer_period reports a live timer's period by window and id, and has no value when no
    // such timer exists.
    ASSERT_TRUE(platform::window_timer_period(window, id).has_value());
    timed->start_timer(20);
    // The first id is read before the restart. After the restart that id has no timer, so the
    // first timer was removed rather than left running beside the new one.
    EXPECT_FALSE(platform::window_timer_period(window, id).has_value()) << "a second start replaces the first";
    // The id is read again after the restart; the argument 20 is reported as a period of 20000.
    EXPECT_EQ(platform::window_timer_period(window, timed->get_timer_id()), 20000u);
    form.reset();  // the sanitizers see any use of the form part after its destructor
    // Destroying the form also destroyed its window.
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace form_test
