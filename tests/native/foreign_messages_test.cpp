// Another process may send or post any message number to any window of ours, with arguments
// that would be addresses here. The controls refuse their own messages from another process and
// the platform lets no system message that carries an address cross: nothing is read or
// written through such an argument (the sanitizer would stop the test at the first).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "native/edit_control.h"
#include "native/message_box.h"
#include "native/native_controls.h"
#include "native/static_control.h"
#include "platform/dialogs.h"
#include "platform/linux/user/message_queue.h"
#include "platform/menu_bar.h"
#include "platform/menus.h"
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
    void SetUp() override {
        DateControlsTest::SetUp();
        native::start_native_controls();
    }

    // The owner (a form), the program's menu bar, the date controls, a text field and a label.
    std::vector<HWND> windows_of_every_class() {
        SHMENUBARINFO info{};
        info.cbSize = sizeof info;
        info.hwndParent = owner;
        info.nToolBarId = 121;
        EXPECT_TRUE(SHCreateMenuBar(&info));
        HWND const field = create(native::edit_class_name, 0, 10, 230, 100, 20, 10);
        SetWindowTextW(field, u"some text");
        SendMessageW(field, native::EM_SETSEL, 2, 5);
        return {owner,
                info.hwndMB,
                create(MONTHCAL_CLASSW, 0, 0, 0, 0, 0, 8),
                create(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, 10, 200, 150, 20, 9),
                field,
                create(native::static_class_name, 0, 10, 260, 100, 20, 11)};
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
    std::snprintf(messages, sizeof messages, "%x,%x,%x,%x,%x,%x", TB_GETITEMRECT, MCM_GETCURSEL, DTM_GETSYSTEMTIME,
                  WM_NOTIFY, TODAYM_DRAWWATERMARK, native::EM_GETSEL);
    std::vector<std::string> arguments{"send", messages};
    for (HWND window : windows) arguments.push_back(handle_text(window));
    testing_support::ChildProcess sender(arguments);
    serve_until([&] { return sender.exit_code_if_ended().has_value(); });
    testing_support::serve_posted_messages();
    EXPECT_EQ(sender.read_line(), "sent");
    EXPECT_EQ(sender.wait_for_exit(), 0);
    for (HWND window : windows) EXPECT_TRUE(IsWindow(window));
}

// A text field answers another process's question for its selection with the result alone:
// the places that the arguments name are that process's, not ours.
TEST_F(ForeignMessagesTest, ATextFieldTellsAnotherProcessItsSelectionInTheResultAlone) {
    HWND const field = create(native::edit_class_name, 0, 10, 230, 100, 20, 10);
    SetWindowTextW(field, u"some text");
    SendMessageW(field, native::EM_SETSEL, 2, 5);
    DWORD start = 99;
    DWORD end = 99;
    LRESULT const from_here =
        SendMessageW(field, native::EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(from_here, LRESULT{(5 << 16) | 2});
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 5u);

    LRESULT from_other_process = 0;
    DWORD untouched_start = 99;
    DWORD untouched_end = 99;
    std::thread link([&] {
        platform::detail::SendingForOtherProcess const for_other_process;
        from_other_process = SendMessageW(field, native::EM_GETSEL, reinterpret_cast<WPARAM>(&untouched_start),
                                          reinterpret_cast<LPARAM>(&untouched_end));
    });
    serve_until([&] { return from_other_process != 0; });
    link.join();
    EXPECT_EQ(from_other_process, LRESULT{(5 << 16) | 2});
    EXPECT_EQ(untouched_start, 99u);
    EXPECT_EQ(untouched_end, 99u);
}

// The windows that live only while their own loop runs: an open menu and a message box.
TEST_F(ForeignMessagesTest, AnOpenMenuAndAMessageBoxHandleEveryMessageNumberFromAnotherProcess) {
    HMENU const menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"Open");
    AppendMenuW(menu, MF_STRING, 2, u"Close");
    // A tap outside the menu (where the sweep's coordinates lie) dismisses it, as it should.
    auto const tap = [](UINT message) { return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK; };
    UINT_PTR chosen = 99;
    testing_support::send_and_post_every_message_from_other_process_while(
        [&] { chosen = static_cast<UINT_PTR>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 20, 20, owner, nullptr)); },
        [] { return FindWindowW(u"sonbrix_popup_menu", nullptr); }, tap);
    EXPECT_EQ(chosen, 0u) << "ended by Escape";
    DestroyMenu(menu);

    int answer = 0;
    testing_support::send_and_post_every_message_from_other_process_while(
        [&] { answer = MessageBoxW(owner, u"Delete the file?", u"Files", MB_YESNO); },
        [] { return FindWindowW(native::message_box_class_name, nullptr); }, [](UINT) { return false; });
    EXPECT_EQ(answer, IDNO) << "ended by Escape";
}

}  // namespace
