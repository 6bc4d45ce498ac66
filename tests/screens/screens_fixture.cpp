/*
 * Sets up the headless device screen with a fresh device folder filled from the build's staged
 * data, then lets screen tests load skins sized to that screen, drain and paint this thread's
 * windows, and compare screenshots with stored images. Input as a user is sent from a second
 * thread by `as_user` while this thread serves the forms' messages; `tap` and `wait_for_window`
 * are meant for that thread.
 */
#include "tests/screens/screens_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/linux/user/screen_windows.h"
#include "screens/system_colours.h"
#include "skin/form_impl.h"
#include "tests/support/eventually.h"
#include "tests/support/expected_image.h"

namespace screens_test {

const char16_t* const settings_skin = u"\\Program Files\\Sonbrix\\skins\\settings\\settings.skin";
const char16_t* const main_skin = u"\\Program Files\\Sonbrix\\skins\\Default\\Default.skin";

// Parses the size text at its 'x': "240x320" gives width 240 and height 320.
ScreensTest::ScreensTest(const char* screen_size) : screen(screen_size) {
    std::string const size = screen_size;
    width = std::stoi(size.substr(0, size.find('x')));
    height = std::stoi(size.substr(size.find('x') + 1));
    std::filesystem::create_directories(device.fs());
    // `overwrite_existing` lets the staged files replace any already in the device folder.
    std::filesystem::copy(SONBRIX_DATA_STAGE, device.fs(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

ScreensTest::~ScreensTest() = default;

std::unique_ptr<skinner::Properties> ScreensTest::load_skin(const std::u16string& skin_path) {
    // Runs before the skin is read, matching the program's start order.
    screens::match_system_colours_to_skins();  // as the program does at start
    auto properties = std::make_unique<skinner::Properties>(skin_path, skinner::Size{width, height});
    // Non-fatal checks: a failed load still returns the properties object, so the test goes on and
    // reports later differences.
    EXPECT_TRUE(properties->is_loaded());
    EXPECT_TRUE(properties->set_language(u"\\Program Files\\Sonbrix\\English.lng"));
    return properties;
}

bool ScreensTest::pump_until(const std::function<bool()>& done) { return form_test::pump_forms_until(done); }

void ScreensTest::post_action(std::function<void()> action) { actions_.post(std::move(action)); }

platform::screen::ScreenPicture ScreensTest::painted() {
    auto const nothing_to_paint = [] {
        for (skinner::Form* form : skinner::Form::get_forms()) {
            RECT rect;
            if (GetUpdateRect(form->get_window(), &rect, FALSE)) return false;
        }
        return true;
    };
    // At most 1000 rounds with a 1 ms sleep between them: each round dispatches every queued
    // message, then stops once no form has an update region left.
    for (int round = 0; round < 1000; ++round) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) skinner::dispatch_message(message);
        if (nothing_to_paint()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(nothing_to_paint());
    // After painting, the screen is synced and allowed to go idle, so the screenshot holds what
    // was just drawn.
    EXPECT_TRUE(platform::detail::sync_screen());
    EXPECT_TRUE(screen.wait_idle());
    return screen.screenshot();
}

void ScreensTest::expect_looks_like(const std::string& name) {
    // The comparison returns an empty string on a match, otherwise a text describing the
    // difference.
    EXPECT_EQ(testing_support::compare_with_expected(painted(), SONBRIX_SCREENS_EXPECTED, name), "");
}

void ScreensTest::as_user(const std::function<void()>& act, const std::function<void()>& serve) {
    // `act` runs on its own thread while `serve` runs here, because the forms' messages must be
    // handled on the thread that owns them; the join waits for the user thread only after `serve`
    // returns.
    std::thread user(act);
    serve();
    user.join();
}

void ScreensTest::tap(int x, int y) { EXPECT_TRUE(screen.control().tap(x, y)); }

platform::screen::ScreenRect ScreensTest::wait_for_window(int form_width, int form_height) {
    auto const limit = std::chrono::steady_clock::now() + testing_support::hang_guard;
    while (std::chrono::steady_clock::now() < limit) {
        for (const auto& window : screen.windows()) {
            // Chooses the first visible window, in the order `windows()` lists them, whose size
            // exactly matches the requested one.
            if (window.visible && window.rect.right - window.rect.left == form_width &&
                window.rect.bottom - window.rect.top == form_height) {
                return window.rect;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On timeout, the failure message lists every window with its class, position, size and flags,
    // and an empty rectangle is returned.
    std::string seen;
    for (const auto& window : screen.windows()) {
        seen += "\n  " + window.class_name + " " + std::to_string(window.rect.left) + "," +
                std::to_string(window.rect.top) + " " + std::to_string(window.rect.right - window.rect.left) + "x" +
                std::to_string(window.rect.bottom - window.rect.top) + (window.visible ? " visible" : "") +
                (window.foreground ? " foreground" : "");
    }
    ADD_FAILURE() << "no foreground window of " << form_width << " x " << form_height << "; there are:" << seen;
    return {};
}

void ScreensTest::put(const std::string& path, const std::string& bytes) {
    // Paths are relative to the device folder and are mapped to host paths.
    testing_support::write_host_file(device.host_path(path), bytes);
}

bool ScreensTest::has(const std::string& path) const { return std::filesystem::exists(device.host_path(path)); }

std::string ScreensTest::content(const std::string& path) const {
    return testing_support::read_host_file(device.host_path(path));
}

}  // namespace screens_test
