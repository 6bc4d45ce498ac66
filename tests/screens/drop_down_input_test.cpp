// Fast fingers on the explorer's folder drop-down, at both screen sizes: taps and keys that
// the screen gives before the form has taken the ones before them, while the drop-down
// opens or closes, reach the window and the point the user aimed at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/windows.h"
#include "screens/panel_file_explorer.h"
#include "skin/controls/combo_box_folder_tree.h"
#include "tests/screens/main_form_fixture.h"
#include "tests/skin/form_actions.h"
#include "tests/support/eventually.h"

namespace {

// Each race is lost only now and then on a slow path: a test gives it this many chances.
constexpr int rounds = 20;

class ExplorerFastInputTest : public screens_test::MainFormTest, public testing::WithParamInterface<const char*> {
protected:
    ExplorerFastInputTest() : MainFormTest(true, GetParam()) {}

    void SetUp() override {
        make_form();
        form().show(true);
        ASSERT_TRUE(form_test::pump_forms_until_in_front(*screen_, form().get_window()));
        RECT place{};
        GetWindowRect(form().get_window(), &place);
        beside_ = {place.right - 3, place.top + 3};
    }

    void TearDown() override { switch_logging(false); }

    skinner::ControlComboBoxFolderTree& combo() { return form().get_explorer().get_folder_combo(); }

    // The middle of the combo's drop button, on the screen.
    POINT arrow() {
        skinner::Control& button = *combo().get_drop_button();
        POINT point{button.get_position().x + button.get_rect_size().width / 2,
                    button.get_position().y + button.get_rect_size().height / 2};
        ClientToScreen(form().get_window(), &point);
        return point;
    }

    // Whether the screen shows a form window of this process besides the main form: the
    // drop-down (asked of the screen, from the user's thread).
    bool drop_down_shown() {
        auto const main = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(form_window_));
        auto const windows = screen_->windows();
        std::string form_class;
        for (auto const& window : windows) {
            if (window.window == main) form_class = window.class_name;
        }
        for (auto const& window : windows) {
            if (window.pid == ::getpid() && window.visible && window.window != main && window.class_name == form_class)
                return true;
        }
        return false;
    }

    // The user's part runs on a thread of its own while the form's loops run here; it ends
    // with the drop-down closed.
    void as_user(const std::function<void()>& part) {
        form_window_ = form().get_window();
        std::atomic<bool> done{false};
        std::thread user([&] {
            part();
            if (drop_down_shown()) {
                EXPECT_TRUE(tap(beside_));
            }
            done = true;
        });
        EXPECT_TRUE(form_test::pump_forms_until([&] { return done && !combo().is_dropdown_open(); }));
        user.join();
    }

    bool tap(POINT point) { return screen_->control().tap(point.x, point.y); }

    static void switch_logging(bool on) {
        ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Log", on ? 1 : 0));
        os::get_log();  // opens the file anew, or closes it
    }

    // How often the log has the line so far (its lines are ASCII in UTF-16).
    int logged(const std::string& line) {
        os::get_log().flush();
        std::string const bytes = testing_support::read_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.exe.txt"));
        std::string text;
        for (std::size_t i = 2; i < bytes.size(); i += 2) text += bytes[i];
        int count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
        return count;
    }

    HWND form_window_ = nullptr;
    POINT beside_{};  // a tap here closes the drop-down and does nothing else
};

// With the drop-down open, two quick taps on the drop button: the first closes it; the second,
// which the screen may give the closing drop-down, opens it again, and no tap lands where the
// form lay while it was laid out anew (the sort buttons below the combo).
TEST_P(ExplorerFastInputTest, ASecondTapOnTheDropButtonAsTheDropDownClosesOpensItAgain) {
    int const sort = document().get_settings().file_explorer.sort;
    POINT const at = arrow();
    int reopened = 0;
    as_user([&] {
        ASSERT_TRUE(tap(at));
        ASSERT_TRUE(testing_support::eventually([&] { return screen_->wait_idle() && drop_down_shown(); }));
        for (int round = 0; round < rounds; ++round) {
            ASSERT_TRUE(tap(at) && tap(at));
            ASSERT_TRUE(screen_->wait_idle());
            if (!drop_down_shown()) break;
            ++reopened;
        }
    });
    EXPECT_EQ(reopened, rounds);
    EXPECT_EQ(document().get_settings().file_explorer.sort, sort) << "a tap reached a sort button";
}

// Escape given right after the tap that opens the drop-down closes it once it stands.
TEST_P(ExplorerFastInputTest, EscapeRightAfterTheTapThatOpensTheDropDownClosesIt) {
    switch_logging(true);
    POINT const at = arrow();
    int closed = 0;
    as_user([&] {
        for (int round = 0; round < rounds; ++round) {
            ASSERT_TRUE(tap(at) && screen_->control().press(VK_ESCAPE));
            ASSERT_TRUE(screen_->wait_idle());
            if (drop_down_shown()) break;
            ++closed;
        }
    });
    EXPECT_EQ(closed, rounds) << "the drop-down stayed open";
    EXPECT_EQ(logged("ControlComboBox::open_dropdown_window 1"), rounds) << "each tap opened it";
    EXPECT_EQ(logged("ControlComboBox::CBForm::on_keydown 1"), rounds) << "each Escape reached it";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExplorerFastInputTest, testing::Values("240x320", "480x640"));

}  // namespace
