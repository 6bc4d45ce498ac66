// Fast fingers on the main form, at both screen sizes: taps and keys that the screen gives
// before the form has taken the ones before them, while a drop-down or the settings form
// opens or closes, reach the window and the point the user aimed at, and a tap made on a
// window that closes before it is taken reaches no window beneath it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/windows.h"
#include "screens/panel_file_explorer.h"
#include "screens/settings_form.h"
#include "skin/controls/combo_box_folder_tree.h"
#include "skin/controls/tree_folder.h"
#include "skin/forms/form_impl.h"
#include "tests/screens/main_form_fixture.h"
#include "tests/skin/form_actions.h"
#include "tests/support/eventually.h"

namespace {

// Each race is lost only now and then on a slow path: a test gives it this many chances.
constexpr int rounds = 20;
// Where each chance opens a form or a drop-down anew, fewer: the fault they look for shows at
// nearly every one.
constexpr int form_rounds = 5;

class FastFingersTest;
struct Row {
    const char* name;
    void (FastFingersTest::*run)();
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FastFingersTest : public screens_test::MainFormTest,
                        public testing::WithParamInterface<std::tuple<const char*, Row>> {
public:
    // With the drop-down open, two quick taps on the drop button: the first closes it; the
    // second, which the screen may give the closing drop-down, opens it again, and no tap lands
    // where the form lay while it was laid out anew (the sort buttons below the combo).
    void second_tap_on_the_drop_button_opens_it_again() {
        int const sort = document().get_settings().file_explorer.sort;
        POINT const at = arrow();
        int reopened = 0;
        as_user([&] {
            ASSERT_TRUE(tap(at));
            ASSERT_TRUE(testing_support::eventually([&] { return screen_->wait_idle() && another_form_shown(); }));
            for (int round = 0; round < rounds; ++round) {
                ASSERT_TRUE(tap(at) && tap(at));
                ASSERT_TRUE(screen_->wait_idle());
                if (!another_form_shown()) break;
                ++reopened;
            }
        });
        EXPECT_EQ(reopened, rounds);
        EXPECT_EQ(document().get_settings().file_explorer.sort, sort) << "a tap reached a sort button";
    }

    // Escape given right after the tap that opens the drop-down closes it once it stands.
    void escape_right_after_the_opening_tap_closes_the_drop_down() {
        switch_logging(true);
        POINT const at = arrow();
        int closed = 0;
        as_user([&] {
            for (int round = 0; round < rounds; ++round) {
                ASSERT_TRUE(tap(at) && screen_->control().press(VK_ESCAPE));
                ASSERT_TRUE(screen_->wait_idle());
                if (another_form_shown()) break;
                ++closed;
            }
        });
        EXPECT_EQ(closed, rounds) << "the drop-down stayed open";
        EXPECT_EQ(logged("ControlComboBox::open_dropdown_window 1"), rounds) << "each tap opened it";
        EXPECT_EQ(logged("ControlComboBox::CBForm::on_keydown 1"), rounds) << "each Escape reached it";
    }

    // A folder of the open drop-down tapped twice: the first tap picks it and closes the
    // drop-down; the second, made on the drop-down, opens nothing of the list beneath it.
    void folder_tapped_twice_in_the_drop_down_is_the_one_shown() {
        POINT const at = arrow();
        POINT folder{};
        std::vector<std::string> shown;
        as_user([&] {
            for (int round = 0; round < form_rounds; ++round) {
                on_form_thread([&] { form().get_explorer().open_folder(u"\\My Documents", false); });
                ASSERT_TRUE(tap(at));
                ASSERT_TRUE(testing_support::eventually([&] { return screen_->wait_idle() && another_form_shown(); }));
                if (round == 0) on_form_thread([&] { folder = drop_down_row(u"Folder A"); });
                ASSERT_TRUE(tap_twice_before_the_form_takes_a_tap(folder));
                ASSERT_TRUE(testing_support::eventually([&] { return screen_->wait_idle() && !another_form_shown(); }));
                on_form_thread([&] {
                    std::u16string const path = form().get_explorer().get_folder();
                    shown.push_back(std::string(path.begin(), path.end()));
                });
            }
        });
        EXPECT_EQ(shown, std::vector<std::string>(form_rounds, "\\My Documents\\Folder A"))
            << "the second tap opened a folder of the list";
    }

    // Settings' Done tapped twice: the first closes the settings form; the second, made on
    // it, is taken by no button of the main form beneath it (Record lies there).
    void done_tapped_twice_on_the_settings_form_starts_nothing() {
        auto const recordings_before = recordings();
        POINT done{};
        std::atomic<bool> settings_closed{false};
        as_user([&] {
            for (int round = 0; round < form_rounds; ++round) {
                settings_closed = false;
                actions_->post([&] {
                    form().on_command(u"Settings");
                    settings_closed = true;
                });
                ASSERT_TRUE(testing_support::eventually([&] { return screen_->wait_idle() && another_form_shown(); }));
                if (round == 0) on_form_thread([&] { done = settings_done_button(); });
                ASSERT_TRUE(tap_twice_before_the_form_takes_a_tap(done));
                bool const closed = testing_support::eventually([&] { return settings_closed.load(); });
                if (!closed) tap(done);  // ends the form all the same, so that the failure holds nothing up
                ASSERT_TRUE(closed) << "the taps on Done closed no settings form";
                // Until the screen has let the form go: a form it still listed would pass for
                // the next round's, and the taps would reach the screen before that one.
                ASSERT_TRUE(testing_support::eventually([&] { return screen_->wait_idle() && !another_form_shown(); }));
            }
        });
        EXPECT_FALSE(document().is_recording());
        EXPECT_EQ(recordings(), recordings_before) << "a recording was made";
    }

protected:
    FastFingersTest() : MainFormTest(true, std::get<0>(GetParam())) {}

    void SetUp() override {
        // A folder full of folders, so that a stray tap on its list opens one.
        for (char inner = 'a'; inner <= 'l'; ++inner) {
            std::filesystem::create_directories(device.host_path(std::string("My Documents/Folder A/Inner ") + inner));
        }
        make_form();
        form().show(true);
        ASSERT_TRUE(form_test::pump_forms_until_in_front(*screen_, form().get_window()));
        RECT place{};
        GetWindowRect(form().get_window(), &place);
        beside_ = {place.right - 3, place.top + 3};
        actions_ = std::make_unique<form_test::ActionWindow>();
    }

    void TearDown() override {
        destroy_form();  // its timers would keep the actions' window from draining its queue
        actions_.reset();
        switch_logging(false);
    }

    skinner::ControlComboBoxFolderTree& combo() { return form().get_explorer().get_folder_combo(); }

    // The middle of the combo's drop button, on the screen.
    POINT arrow() {
        skinner::Control& button = *combo().get_drop_button();
        return middle_on_screen(button, form().get_window());
    }

    static POINT middle_on_screen(skinner::Control& control, HWND window) {
        POINT point{control.get_position().x + control.get_rect_size().width / 2,
                    control.get_position().y + control.get_rect_size().height / 2};
        ClientToScreen(window, &point);
        return point;
    }

    // The middle of the open drop-down's row of the folder, on the screen (on the form's thread).
    POINT drop_down_row(const std::u16string& name) {
        auto* const tree = combo().get_tree();
        EXPECT_NE(tree, nullptr) << "the drop-down is closed";
        if (!tree) return {};
        for (int row = 0; row < tree->get_row_count(); ++row) {
            auto* const node = static_cast<skinner::ControlTreeFolderNode*>(tree->get_node_at_row(row));
            if (!node || node->get_display_name() != name) continue;
            skinner::Point position;
            skinner::Size size;
            tree->get_cell_rect(0, row, position, size);
            POINT point{position.x + size.width / 2, position.y + size.height / 2};
            ClientToScreen(tree->get_form()->get_window(), &point);
            return point;
        }
        ADD_FAILURE() << "no row of the folder in the drop-down";
        return {};
    }

    // The middle of the settings form's Done button, on the screen (on the form's thread).
    static POINT settings_done_button() {
        auto* const shown = dynamic_cast<SettingsForm*>(skinner::Form::get_current_modal());
        EXPECT_NE(shown, nullptr) << "the settings form is not up";
        skinner::Control* const done = shown ? shown->find_control(u"btnOk") : nullptr;
        EXPECT_NE(done, nullptr);
        return done ? middle_on_screen(*done, shown->get_window()) : POINT{};
    }

    // The files of the recordings' folder and below it.
    std::vector<std::filesystem::path> recordings() const {
        std::vector<std::filesystem::path> files;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(device.host_path("My Documents"))) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Whether the screen shows a form window of this process besides the main form: a
    // drop-down or the settings form (asked of the screen, from the user's thread).
    bool another_form_shown() {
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

    // From the user's thread: runs the part on the form's thread, inside whatever loop it
    // runs, and waits for it.
    void on_form_thread(const std::function<void()>& part) {
        std::atomic<bool> done{false};
        actions_->post([&] {
            part();
            done = true;
        });
        EXPECT_TRUE(testing_support::eventually([&] { return done.load(); }));
    }

    // The user's part runs on a thread of its own while the form's loops run here; it ends
    // with the drop-down closed.
    void as_user(const std::function<void()>& part) {
        form_window_ = form().get_window();
        std::atomic<bool> done{false};
        std::thread user([&] {
            part();
            if (another_form_shown()) {
                EXPECT_TRUE(tap(beside_));
            }
            done = true;
        });
        EXPECT_TRUE(form_test::pump_forms_until([&] { return done && !combo().is_dropdown_open(); }));
        user.join();
    }

    bool tap(POINT point) { return screen_->control().tap(point.x, point.y); }

    // Two taps that both reach the screen before the form's thread takes the first, as on a
    // busy device: the thread is held until the screen has aimed them at what it shows.
    bool tap_twice_before_the_form_takes_a_tap(POINT point) {
        struct Hold {
            std::atomic<bool> holding{false};
            std::atomic<bool> released{false};
        };
        auto const hold = std::make_shared<Hold>();
        actions_->post([hold] {
            hold->holding = true;
            while (!hold->released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        bool const tapped = testing_support::eventually([&] { return hold->holding.load(); }) && tap(point) && tap(point);
        screen_->windows();  // a question on the taps' own link, answered once they were aimed
        hold->released = true;
        return tapped;
    }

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
    std::unique_ptr<form_test::ActionWindow> actions_;
};

TEST_P(FastFingersTest, TapsAndKeysGoWhereTheUserAimed) { (this->*std::get<1>(GetParam()).run)(); }

Row const rows[] = {
    {"SecondTapOnTheDropButton", &FastFingersTest::second_tap_on_the_drop_button_opens_it_again},
    {"EscapeAfterTheOpeningTap", &FastFingersTest::escape_right_after_the_opening_tap_closes_the_drop_down},
    {"FolderTappedTwice", &FastFingersTest::folder_tapped_twice_in_the_drop_down_is_the_one_shown},
    {"SettingsDoneTappedTwice", &FastFingersTest::done_tapped_twice_on_the_settings_form_starts_nothing},
};

INSTANTIATE_TEST_SUITE_P(Rows, FastFingersTest, testing::Combine(testing::Values("240x320", "480x640"), testing::ValuesIn(rows)),
                         [](const testing::TestParamInfo<FastFingersTest::ParamType>& info) {
                             return std::string(std::get<1>(info.param).name) + "_" + std::get<0>(info.param);
                         });

}  // namespace
