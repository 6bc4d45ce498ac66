// A conversion from the main form that fails half way: once its error is answered, the main
// form is in front again with its menu bar, as the user left it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "screens/convert_form.h"
#include "screens/panel_file_explorer.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager_impl.h"
#include "tests/audio/wav_fixture.h"
#include "tests/screens/main_form_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"

namespace {

using screens_test::MainFormTest;
using testing_support::write_host_file;

// 20 s of a 440 Hz tone, 16-bit stereo at 44100 Hz: long enough to be converted over many
// of the progress form's ticks.
std::string tone_file() {
    std::string samples;
    samples.reserve(44100 * 20 * 4);
    for (int i = 0; i < 44100 * 20; ++i) {
        auto const value = static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 44100)));
        samples += wav_fixture::le16(value) + wav_fixture::le16(value);
    }
    return wav_fixture::pcm_file(2, 16, 44100, samples);
}

std::uint64_t bytes_below(const std::string& host_folder) {
    std::uint64_t total = 0;
    for (auto const& entry : std::filesystem::directory_iterator(host_folder))
        if (entry.is_regular_file()) total += entry.file_size();
    return total;
}

// Once the progress form runs, the folder may hold only a little more than it holds then,
// as a card that fills up: the MP3 file's writes soon fail.
const testing_support::TestDevice* card_device = nullptr;

LRESULT fill_card_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_TIMER) return DefWindowProcW(window, message, wparam, lparam);
    if (card_device && dynamic_cast<screens::ConvertForm*>(skinner::Form::get_current_modal())) {
        card_device->set_write_budget("\\My Documents", bytes_below(card_device->host_path("My Documents")) + 1000);
        card_device = nullptr;
    }
    return 0;
}

class MainFormConvertTest : public MainFormTest {
protected:
    ~MainFormConvertTest() override {
        if (filler_) DestroyWindow(filler_);
        card_device = nullptr;
    }

    void fill_card_during_conversion() {
        card_device = &device;
        filler_ = make_ticking_window(u"MainFormConvertTestFiller", fill_card_procedure, 1);
    }

    HWND filler_ = nullptr;
};

TEST_F(MainFormConvertTest, AfterTheConvertErrorTheMainFormIsInFrontWithItsMenuBar) {
    std::filesystem::create_directories(device.host_path("My Documents"));
    write_host_file(device.host_path("My Documents/tone.wav"), tone_file());
    make_form();
    form().show(true);
    ASSERT_TRUE(testing_support::eventually([&] { return GetForegroundWindow() == form().get_window(); }));
    auto* const menus = dynamic_cast<skinner::MenuManagerImplPocket*>(form().get_impl()->get_menu_manager());
    ASSERT_NE(menus, nullptr);
    ASSERT_TRUE(testing_support::pump_messages_until([&] { return IsWindowVisible(menus->get_bar()); }, 60000));

    answer_error_forms();
    fill_card_during_conversion();
    form().get_explorer().select_file(u"\\My Documents\\tone.wav");
    form().on_command(u"WavToMp3");
    EXPECT_EQ(errors_shown,
              std::vector<std::string>{"Not converted / The MP3 file could not be written. Nothing was kept of it."});
    EXPECT_FALSE(std::filesystem::exists(device.host_path("My Documents/tone.mp3")));

    // What the user's next look at the screen finds, the program's messages served meanwhile.
    EXPECT_TRUE(testing_support::pump_messages_until([&] {
        return GetForegroundWindow() == form().get_window() && IsWindowVisible(menus->get_bar());
    }, 60000)) << "foreground " << GetForegroundWindow() << ", the main form " << form().get_window();
}

}  // namespace
