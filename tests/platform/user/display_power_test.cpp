// Display power through the display driver's escapes, and the device-wide cursor, on a
// headless screen driven through its control link.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cursors.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

// Opaque red as the screenshot reports it, matching the RGB(0xC0, 0, 0) brush that paints the
// window.
constexpr std::uint32_t red = 0xFFC00000u;
// These are reset in each SetUp and counted by the window procedure, so a test can see which taps
// and keys reached the window.
std::atomic<int> taps{0};
std::atomic<int> keys{0};

// Counts taps and key presses that reach the window, then still passes every message to the
// default procedure.
LRESULT counting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN) ++taps;
    if (message == WM_KEYDOWN) ++keys;
    return DefWindowProcW(window, message, wparam, lparam);
}

// Takes a screen device context for just this call and releases it again. It returns the driver's
// answer unchanged: the tests expect positive for done, 0 for unsupported and -1 for a bad record.
int escape(int code, const void* input = nullptr, int input_size = 0, void* output = nullptr, int output_size = 0) {
    HDC const dc = GetDC(nullptr);
    int const answer = ExtEscape(dc, code, input_size, static_cast<LPCSTR>(input), output_size, static_cast<LPSTR>(output));
    ReleaseDC(nullptr, dc);
    return answer;
}

// QUERYESCSUPPORT takes the asked-for escape code as its input, so a non-zero answer means that
// escape is supported.
int supports(DWORD code) { return escape(QUERYESCSUPPORT, &code, sizeof code); }

// The length argument only fills the record's own size field. A caller can therefore send a
// full-sized record that claims to be shorter than it is.
int set_power(ULONG state, ULONG length = sizeof(VIDEO_POWER_MANAGEMENT)) {
    VIDEO_POWER_MANAGEMENT record{length, 1, state};
    return escape(SETPOWERMANAGEMENT, &record, sizeof record);
}

// 0 when the escape fails.
ULONG power_state() {
    // The size field carries the full record size so the driver accepts it; a shorter claim is
    // refused, as the bad-record cases show.
    VIDEO_POWER_MANAGEMENT record{sizeof record, 1, 0};
    return escape(GETPOWERMANAGEMENT, nullptr, 0, &record, sizeof record) > 0 ? record.PowerState : 0;
}

// Each test gets a connected headless screen and one visible 240x320 red window with focus, so
// pixel 120,160 (its centre) shows that window.
class DisplayPowerTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        taps = 0;
        keys = 0;
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = counting_procedure;
        window_class.hbrBackground = brush_;
        window_class.lpszClassName = u"PowerWatcher";
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, u"PowerWatcher", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // Foreground and focus send taps and keys to this window, so the counters can tell whether
        // an input reached it.
        SetForegroundWindow(window_);
        SetFocus(window_);
        // Pumps messages until the window's paint is on the screen, so every test starts from red.
        ASSERT_TRUE(screen_shows(red));
    }
    void TearDown() override {
        DestroyWindow(window_);
        UnregisterClassW(u"PowerWatcher", nullptr);
        DeleteObject(brush_);
    }

    // A picture of width 0 means no screenshot was had, and such a frame never counts as showing
    // the colour.
    bool screen_shows(std::uint32_t colour) {
        return testing_support::pump_messages_until([&] {
            auto const picture = screen.screenshot();
            return picture.width > 0 && picture.at(120, 160) == colour;
        });
    }
    // Asks the screen over its control link rather than the driver. A failed query counts as off.
    bool display_on() {
        bool on = false;
        return screen.control().display_on(on) && on;
    }

    testing_support::TestScreen screen;
    HBRUSH brush_ = CreateSolidBrush(RGB(0xC0, 0, 0));
    HWND window_ = nullptr;
};

TEST_F(DisplayPowerTest, OffDarkensTheScreenUntilATapWhichGoesToNoWindow) {
    EXPECT_GT(supports(SETPOWERMANAGEMENT), 0);
    EXPECT_GT(supports(GETPOWERMANAGEMENT), 0);
    EXPECT_EQ(power_state(), VideoPowerOn);

    ASSERT_EQ(set_power(VideoPowerOff), 1);
    EXPECT_EQ(power_state(), VideoPowerOff);
    EXPECT_FALSE(display_on());
    // Opaque black: the dark screen no longer shows the window's red.
    EXPECT_TRUE(screen_shows(0xFF000000u)) << "the screen is not dark";

    ASSERT_TRUE(screen.control().tap(120, 160));
    // This tap only has to wake the display; whether it was also delivered is checked after the
    // screen settles.
    EXPECT_TRUE(testing_support::eventually([&] { return display_on(); }));
    EXPECT_TRUE(screen_shows(red)) << "the screen stayed dark";
    // The screen tells every process that it woke; the answer follows once that is heard.
    EXPECT_TRUE(testing_support::eventually([] { return power_state() == VideoPowerOn; }));
    // Waiting for idle and then pumping briefly gives a wrongly delivered waking tap time to
    // arrive before taps is read.
    ASSERT_TRUE(screen.control().wait_idle(10000));
    testing_support::pump_messages_until([] { return false; }, 50);
    EXPECT_EQ(taps.load(), 0) << "the waking tap reached the window";

    ASSERT_TRUE(screen.control().tap(120, 160));
    // Once awake, the very next tap must reach the window exactly once.
    EXPECT_TRUE(testing_support::pump_messages_until([] { return taps == 1; })) << "the next tap is lost";
}

TEST_F(DisplayPowerTest, AKeyWakesTheDisplayAndTheNextKeyIsTyped) {
    ASSERT_EQ(set_power(VideoPowerOff), 1);
    ASSERT_TRUE(screen.control().press('A'));
    EXPECT_TRUE(testing_support::eventually([&] { return display_on(); }));
    ASSERT_TRUE(screen.control().press('B'));
    // Only the second key may arrive. The extra pumping afterwards gives a late waking key the
    // chance to show up in the count.
    EXPECT_TRUE(testing_support::pump_messages_until([] { return keys == 1; }));
    testing_support::pump_messages_until([] { return false; }, 50);
    EXPECT_EQ(keys.load(), 1) << "the waking key was typed too";
}

TEST_F(DisplayPowerTest, StandByAndSuspendDarkenTooAndOnComesBackWithoutATap) {
    for (ULONG state : {VideoPowerStandBy, VideoPowerSuspend}) {
        ASSERT_EQ(set_power(state), 1) << state;
        // Stand-by and suspend both read back as VideoPowerOff, so the driver reports only on or
        // off.
        EXPECT_EQ(power_state(), VideoPowerOff) << state;
        // Switching on by escape brings the red window back with no tap.
        ASSERT_EQ(set_power(VideoPowerOn), 1);
        EXPECT_TRUE(screen_shows(red)) << state;
    }
}

TEST_F(DisplayPowerTest, BadRecordsAndOtherEscapesAreRefused) {
    DWORD const code = SETPOWERMANAGEMENT;
    VIDEO_POWER_MANAGEMENT record{sizeof record, 1, VideoPowerOff};
    struct Case {
        const char* name;
        int answer;
        int expected;
    };
    // Every answer is taken while the list is built, so all escapes have run before any check. The
    // query case sends 2 bytes instead of a whole DWORD. The first short-record case sends only 8
    // bytes, while the second sends the full record whose size field says 8.
    std::vector<Case> const cases = {
        {"query without its code", escape(QUERYESCSUPPORT, &code, 2), -1},
        {"query of an unknown escape", supports(4242), 0},
        {"the query itself", supports(QUERYESCSUPPORT), 1},
        {"a short record", escape(SETPOWERMANAGEMENT, &record, 8), -1},
        {"a record that says it is short", set_power(VideoPowerOff, 8), -1},
        {"no state of the four", set_power(7), -1},
        {"state zero", set_power(0), -1},
        {"get into a short record", escape(GETPOWERMANAGEMENT, nullptr, 0, &record, 8), -1},
        {"an unknown escape", escape(4242), 0},
    };
    for (auto const& c : cases) EXPECT_EQ(c.answer, c.expected) << c.name;
    // Several refused records above asked for VideoPowerOff, so the display must still be on.
    EXPECT_TRUE(display_on()) << "a refused escape switched the display off";

    // Deleting the context right away leaves a handle that no longer names a device context.
    HDC const gone = CreateCompatibleDC(nullptr);
    DeleteDC(gone);
    EXPECT_EQ(ExtEscape(gone, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), 0, nullptr), 0) << "no device context";
}

TEST_F(DisplayPowerTest, TheEnvironmentSwitchMakesTheEscapesUnsupported) {
    // While this object lives, the driver reports both escapes unsupported. As a result set_power
    // answers 0, power_state falls back to 0 and the display stays on.
    testing_support::ScopedEnvironment unsupported("SONBRIX_DISPLAY_POWER", "unsupported");
    EXPECT_EQ(supports(SETPOWERMANAGEMENT), 0);
    EXPECT_EQ(supports(GETPOWERMANAGEMENT), 0);
    EXPECT_EQ(set_power(VideoPowerOff), 0);
    EXPECT_EQ(power_state(), 0u);
    EXPECT_TRUE(display_on());
}

TEST_F(DisplayPowerTest, TheCursorTheProgramSetsIsTheScreens) {
    struct Case {
        LPCWSTR name;
        std::uint32_t id;
    };
    // Each stock cursor name is paired with the id the screen reports for it; setting no cursor
    // reports 0.
    std::vector<Case> const cases = {{IDC_WAIT, 32514}, {IDC_HAND, 32649}, {IDC_IBEAM, 32513}, {IDC_ARROW, 32512},
                                     {IDC_SIZEALL, 32646}, {IDC_APPSTARTING, 32650}, {nullptr, 0}};
    for (auto const& c : cases) {
        HCURSOR const cursor = c.name ? LoadCursorW(nullptr, c.name) : nullptr;
        if (c.name) {
            ASSERT_NE(cursor, nullptr) << c.id;
        }
        SetCursor(cursor);
        EXPECT_EQ(GetCursor(), cursor);
        // This starts at a value no case expects, so a failed cursor query cannot pass by chance,
        // and the failure message shows what was last read.
        std::uint32_t shown = 0xFFFFFFFFu;
        EXPECT_TRUE(testing_support::eventually([&] { return screen.control().cursor(shown) && shown == c.id; }))
            << "the screen shows " << shown << ", not " << c.id;
    }
    // A resource id outside the stock set loads no cursor.
    EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32700))), nullptr);
}

}  // namespace
