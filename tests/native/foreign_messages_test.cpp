// Another process may send or post any message number to any window of ours, with arguments
// that would be addresses here. The controls refuse their own messages from another process and
// the platform lets no system message that carries an address cross: nothing is read or
// written through such an argument (the sanitizer would stop the test at the first).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/menu_bar.h"
#include "platform/messages.h"
#include "platform/today.h"
#include "tests/native/date_controls_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/foreign_messages.h"

namespace {

std::string handle_text(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(window));
    return text;
}

class ForeignMessagesTest : public date_controls::DateControlsTest {
protected:
    // The owner (a form), the program's menu bar and the date controls.
    std::vector<HWND> windows_of_every_class() {
        SHMENUBARINFO info{};
        info.cbSize = sizeof info;
        info.hwndParent = owner;
        info.nToolBarId = 121;
        EXPECT_TRUE(SHCreateMenuBar(&info));
        return {owner, info.hwndMB, create(MONTHCAL_CLASSW, 0, 0, 0, 0, 0, 8),
                create(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, 10, 200, 150, 20, 9)};
    }

    // Serves the windows' messages until done (without naps: sends come one after another).
    void serve_until(const std::function<bool()>& done) {
        while (!done()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
};

// Every message number, sent and posted, as the window link delivers what another process
// sends and posts: from another thread that serves the link, each marked as coming from
// another process.
TEST_F(ForeignMessagesTest, EveryMessageNumberFromAnotherProcessIsHandledWithoutHarm) {
    std::vector<HWND> const windows = windows_of_every_class();
    for (HWND window : windows) ASSERT_NE(window, nullptr);
    testing_support::send_and_post_every_message_from_other_process(windows);
    for (HWND window : windows) EXPECT_TRUE(IsWindow(window));
}

// The same through the real link from another process, sent and posted, for the messages
// that wrote through their argument before.
TEST_F(ForeignMessagesTest, AnotherProcessGetsNoWriteThroughItsArguments) {
    std::vector<HWND> const windows = windows_of_every_class();
    for (HWND window : windows) ASSERT_NE(window, nullptr);
    char messages[96];
    std::snprintf(messages, sizeof messages, "%x,%x,%x,%x,%x", TB_GETITEMRECT, MCM_GETCURSEL, DTM_GETSYSTEMTIME,
                  WM_NOTIFY, TODAYM_DRAWWATERMARK);
    std::vector<std::string> arguments{"send", messages};
    for (HWND window : windows) arguments.push_back(handle_text(window));
    testing_support::ChildProcess sender(arguments);
    serve_until([&] { return sender.exit_code_if_ended().has_value(); });
    testing_support::serve_posted_messages();
    EXPECT_EQ(sender.read_line(), "sent");
    EXPECT_EQ(sender.wait_for_exit(), 0);
    for (HWND window : windows) EXPECT_TRUE(IsWindow(window));
}

}  // namespace
