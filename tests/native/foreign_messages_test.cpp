// Another process may send any message number to any window of ours, with arguments that
// would be addresses here. The controls refuse their own messages from another process and
// the platform lets no system message that carries an address cross: nothing is read or
// written through such an argument (the sanitizer would stop the test at the first).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/window_link_protocol.h"
#include "platform/menu_bar.h"
#include "platform/messages.h"
#include "platform/today.h"
#include "tests/native/date_controls_fixture.h"
#include "tests/support/child_process.h"

namespace {

// An address that is never mapped: a receiver that wrote through it would fault.
constexpr std::uintptr_t address = 0x1000;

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

// Every message number, as the window link delivers what another process sends: from
// another thread that serves the link, each marked as coming from another process. The
// system messages that the link itself refuses (they carry addresses) never get there.
TEST_F(ForeignMessagesTest, EveryMessageNumberFromAnotherProcessIsHandledWithoutHarm) {
    std::vector<HWND> const windows = windows_of_every_class();
    for (HWND window : windows) ASSERT_NE(window, nullptr);
    std::atomic<bool> done{false};
    std::thread link([&] {
        platform::detail::SendingForOtherProcess const for_other_process;
        for (HWND window : windows) {
            for (UINT message = 0; message <= 0xFFFF; ++message) {
                if (message == WM_CLOSE || message == WM_DESTROY || message == WM_NCDESTROY || message == WM_QUIT)
                    continue;
                if (platform::detail::carries_addresses(message, static_cast<std::int64_t>(address))) continue;
                SendMessageW(window, message, 0, static_cast<LPARAM>(address));
                SendMessageW(window, message, static_cast<WPARAM>(address), static_cast<LPARAM>(address));
            }
        }
        done = true;
    });
    serve_until([&] { return done.load(); });
    link.join();
    for (HWND window : windows) EXPECT_TRUE(IsWindow(window));
}

// The same through the real link from another process, for the messages that wrote through
// their argument before.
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
    EXPECT_EQ(sender.read_line(), "sent");
    EXPECT_EQ(sender.wait_for_exit(), 0);
    for (HWND window : windows) EXPECT_TRUE(IsWindow(window));
}

}  // namespace
