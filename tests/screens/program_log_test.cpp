// The program's log, switched on by the registry value "Log": the steps of a drop-down form,
// a skin picture read from a bitmap entry, and the beam form's search.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "screens/beam_form.h"
#include "screens/id3_tag_form.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/string_list.h"
#include "skin/gfx/picture.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/skin/picture_fixture.h"
#include "tests/support/scoped_environment.h"

namespace dialog_test {
namespace {

// Switches the log on and off through the registry and reads the file at log_path, which lies
// beside the module path that the environment sets.
class ProgramLogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The folder that holds the log file must exist before logging is switched on.
        std::filesystem::create_directories(device.host_path("Program Files/Sonbrix"));
    }
    // Logging goes off after each test so that later tests do not write to the log.
    void TearDown() override { switch_logging(false); }

    static void switch_logging(bool on) {
        ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Log", on ? 1 : 0));
        os::get_log();  // opens the file anew, or closes it
    }

    // The log's text so far (the lines are ASCII).
    std::string logged() const {
        os::get_log().flush();
        std::string const bytes = testing_support::read_host_file(log_path);
        std::string text;
        // Skips the first two bytes and keeps every second byte after them, which gives the text
        // when each ASCII character is stored as two bytes with its character byte first.
        for (std::size_t i = 2; i < bytes.size(); i += 2) text += bytes[i];
        return text;
    }

    testing_support::ScopedEnvironment module{"SONBRIX_MODULE", "\\Program Files\\Sonbrix\\Sonbrix.exe"};
    std::string const log_path = device.host_path("Program Files/Sonbrix/Sonbrix.exe.txt");
};

TEST_F(ProgramLogTest, TheDropDownABitmapEntryAndTheBeamSearchWriteTheirLines) {
    auto const open_and_close_a_drop_down = [&] {
        screens::Id3TagForm form(nullptr, dialogs.get());
        // A reference dynamic_cast throws if cbGenre is not a combo box.
        auto& combo = dynamic_cast<skinner::ControlComboBox&>(*form.find_control(u"cbGenre"));
        // Registered before the drop-down opens; once it is open, the callback checks can_close
        // and closes it again.
        when([&] { return combo.is_dropdown_open(); },
             [&] {
                 EXPECT_TRUE(combo.get_dropdown_form()->can_close());
                 combo.close_dropdown_window();
             });
        combo.open_dropdown_window();
    };
    auto const load_a_bitmap_the_platform_refuses = [&] {
        skin_test::ScopedSkinHooks hooks;
        picture_fixture::use_stb_loader(hooks, true);
        auto const image = picture_fixture::image_of(5, 3, [](int x, int y) { return std::uint32_t(x * 40 + y); });
        picture_fixture::write_skin(device, {testing_support::ZipEntry("Good.bmp", picture_fixture::bmp_of(image))});
        skinner::Picture const picture(picture_fixture::skin_path, u"Good", 1);
        EXPECT_TRUE(picture.is_loaded());
    };
    auto const search_for_devices = [&] {
        testing_support::write_host_file(device.host_path("My Documents/take.wav"), "RIFF");
        screens::BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
        auto const rows = [&] {
            return dynamic_cast<skinner::ControlListString&>(*form.find_control(u"lstDevices")).get_rows();
        };
        std::u16string const nobody = dialogs->translate(u"BEAM_NO_DEVICES");
        auto const progress_logged = [&] { return logged().find("connector.get_progress() = ") != std::string::npos; };
        // A search may end before a tick of the form's timer came; then the user searches
        // again, a few times at most.
        int searches_left = 5;
        // Held in a std::function so that the watch set after a refresh can call search again.
        std::function<void()> search = [&] {
            when([&] { return progress_logged() || rows() == std::vector<std::u16string>{nobody}; },
                 [&] {
                     // Stops at once when progress was logged; otherwise the counter goes 5 to 4,
                     // 3, 2, 1, 0, so at most four refreshes happen before the form is closed.
                     if (progress_logged() || --searches_left == 0) {
                         // Closing the form lets execute below return.
                         PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
                         return;
                     }
                     tap(*form.find_control(u"btnRefresh"));
                     // Watches again only after the list has left the single no-devices row, so
                     // the same empty result is not counted twice.
                     when([&] { return rows() != std::vector<std::u16string>{nobody}; }, search);
                 });
        };
        // The watch is set before execute so that it is in place while the form runs.
        search();
        form.execute();
    };
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> lines;  // in this order
    } const cases[] = {
        {"a drop-down opened, asked whether it may close, and closed",
         open_and_close_a_drop_down,
         {"FormCombo::FormCombo 1\n", "FormCombo::FormCombo 2\n", "FormCombo::FormCombo 3\n",
          "FormCombo::can_close 1\n"}},
        {"a skin picture from a bitmap entry", load_a_bitmap_the_platform_refuses,
         {"load_zipped_image: Good.bmp - 48\n"}},  // 3 rows of 5 pixels of 3 bytes, padded to 16
        {"the beam form searching", search_for_devices, {"connector.get_progress() = 0."}},
    };
    // Each case gets a fresh log: logging on, the action, a check of its lines, then logging off
    // and the file removed.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        switch_logging(true);
        c.action();
        std::string const text = logged();
        std::size_t at = 0;
        for (std::string const& line : c.lines) {
            // Each line is searched from where the previous one was found, so the lines must
            // appear in the listed order.
            at = text.find(line, at);
            if (at == std::string::npos) {
                ADD_FAILURE() << "no " << line << " in\n" << text;
                break;
            }
        }
        switch_logging(false);
        // Removing the file means the next case reads only its own lines.
        std::filesystem::remove(log_path);
    }
}

}  // namespace
}  // namespace dialog_test
