// A tap on the item while the program is stopped: the tap's steps (status requests, a command,
// the refresh after it) each look for the program, and a stopped program answers no look. The
// tap waits for it once, not once a step (the start screen would freeze for each).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/testing.h"
#include "platform/today.h"
#include "skin/forms/form.h"
#include "tests/support/channel_peer.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"
#include "todayplugin/main_form.h"
#include "todayplugin/today_plugin.h"

namespace tap_waits_test {
namespace {

LRESULT start_screen_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == TODAYM_GETCOLOR) return RGB(0x12, 0x34, 0x56);
    if (message == TODAYM_DRAWWATERMARK) return TRUE;
    return DefWindowProcW(window, message, wparam, lparam);
}

class TapWaitsTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        // The test screen must be connected before anything else is set up; without it the test
        // stops here.
        ASSERT_TRUE(screen.connected());
        platform::host_path(u"\\");
        // Every file staged under the data folder's Windows folder is copied into the device's own
        // Windows folder before the item is started.
        for (auto const& file : std::filesystem::directory_iterator(std::string(SONBRIX_DATA_STAGE) + "/Windows"))
            std::filesystem::copy_file(file.path(), device.host_path("Windows/" + file.path().filename().string()));
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = start_screen_procedure;
        window_class.lpszClassName = u"TapWaitsStartScreen";
        RegisterClassW(&window_class);
        parent = CreateWindowExW(0, u"TapWaitsStartScreen", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                 nullptr, nullptr);
        TODAYLISTITEM item{};
        item.fEnabled = TRUE;
        // The item reports the window it made, and the loop looks through all live skinner forms
        // for the one owning that window. dynamic_cast gives null if that form is no MainForm, and
        // the assert then stops the test.
        HWND const window = todayplugin::initialize_custom_item(&item, parent);
        for (skinner::Form* candidate : skinner::Form::get_forms()) {
            if (candidate->get_window() == window) form = dynamic_cast<todayplugin::MainForm*>(candidate);
        }
        ASSERT_NE(form, nullptr);
    }

    void TearDown() override {
        // The program is resumed before it is released, so a stopped child is never left behind
        // when the pointer is reset.
        if (program) program->resume();
        program.reset();
        if (IsWindow(parent)) DestroyWindow(parent);
        todayplugin::detach_plugin();
        UnregisterClassW(u"TapWaitsStartScreen", nullptr);
    }

    testing_support::TestScreen screen;
    HWND parent = nullptr;
    todayplugin::MainForm* form = nullptr;
    std::unique_ptr<testing_support::ChildProcess> program;
};

TEST_F(TapWaitsTest, ATapWaitsForAStoppedProgramOnceAtMost) {
    program = testing_support::channel_peer_child({"serve"});
    ASSERT_TRUE(testing_support::wait_for_channel_peer_note("ready"));
    // From here on, the program answers nothing that looks for it.
    ASSERT_TRUE(program->stop());
    for (const char16_t* button : {u"btnActivate", u"btnPlay", u"btnStop", u"btnRec", u"btnNext", u"btnPrev"}) {
        std::uint64_t const before = platform::window_link_waits_given_up();
        form->on_click(form->find_control(button));
        // Each tap may add at most one given-up wait to the platform's count. Two would mean the
        // tap waited again in a later step. The button's name is carried into the failure message.
        EXPECT_LE(platform::window_link_waits_given_up() - before, 1u)
            << std::string(button, button + std::char_traits<char16_t>::length(button));
    }
    auto const notes = testing_support::channel_peer_notes();
    // No peer note may read "start:-hide", which shows that no tap started a second program.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "start:-hide"), 0) << "no second program";
}

}  // namespace
}  // namespace tap_waits_test
