// The shell on the device's screen, driven through the screen's stylus as a user drives it:
// the task bar with the foreground window's title and OK button, full screen, the input
// panel typing into the focus window, tap-and-hold, and broadcasts to every process.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/gdi.h"
#include "platform/linux/screen/shell_layout.h"
#include "platform/linux/screen/soft_keyboard.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/messages.h"
#include "platform/shell_ui.h"
#include "platform/testing.h"
#include "platform/windows.h"
#include "tests/support/expected_image.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using platform::screen::ScreenPicture;
using platform::screen::ScreenRect;
using testing_support::ChildProcess;
using testing_support::pump_messages_until;

// One message a test window received; the defaulted == lets whole expected lists be compared.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Seen&) const = default;
};

// Globals because record is a plain window procedure with nowhere else to keep what it saw; SetUp
// clears both so each test starts empty.
std::vector<Seen> seen;
std::vector<DWORD> gestures;

LRESULT record(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        seen.push_back({window, message, wparam, lparam});
        // The tap point is unpacked from lparam, x from the low 16 bits and y from the high: (10
        // << 16) | 10 gives (10, 10). SHRG_RETURNCMD makes the call return the gesture found, 0
        // for none.
        SHRGINFO info{sizeof(SHRGINFO), window, {static_cast<SHORT>(lparam & 0xFFFF), static_cast<SHORT>(lparam >> 16)},
                      SHRG_RETURNCMD};
        // Only windows with a nonzero GWL_USERDATA ask for gestures, which GestureTest turns on.
        if (GetWindowLongW(window, GWL_USERDATA) != 0) gestures.push_back(SHRecognizeGesture(&info));
        return 0;
    }
    // WM_SETTINGCHANGE has the same value as WM_WININICHANGE, so a broadcast WM_WININICHANGE is
    // recorded here too; unlisted messages go to DefWindowProcW.
    case WM_LBUTTONUP: case WM_MOUSEMOVE: case WM_KEYDOWN: case WM_CHAR: case WM_COMMAND: case WM_SETTINGCHANGE:
        seen.push_back({window, message, wparam, lparam});
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Keeps arrival order, so the first found is the first received.
std::vector<Seen> seen_of(UINT message) {
    std::vector<Seen> found;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(found), [&](const Seen& s) { return s.message == message; });
    return found;
}

// Integer halves: a rect 0..240 by 26..294 gives (120, 160).
POINT middle(const ScreenRect& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

RECT rect_of(const ScreenRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text_of(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

// ---- Expected pictures ------------------------------------------------------------------

std::string compare_with_expected(const ScreenPicture& actual, const std::string& name) {
    // An empty result means the screenshot matches the stored picture of that name.
    return testing_support::compare_with_expected(actual, SONBRIX_SCREEN_EXPECTED, name);
}

// ---- The fixture ------------------------------------------------------------------------

class ShellTest : public testing_support::DeviceTest {
protected:
    explicit ShellTest(const char* size = "240x320") : screen(size, true) {}

    // The white brush makes any uncovered pixel of a test window read as white; the layout,
    // computed from the screen's metrics, lets taps aim at the OK button, input-panel button and
    // keys.
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        seen.clear();
        gestures.clear();
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = record;
        window_class.hbrBackground = brush_;
        window_class.lpszClassName = u"ShellPlain";
        RegisterClassW(&window_class);
        auto const metrics = screen.control().metrics();
        layout = platform::screen::shell_layout(metrics.width, metrics.height, metrics.dpi, true);
    }

    // Windows are destroyed before their class is unregistered, and the class's brush is deleted
    // last.
    void TearDown() override {
        for (HWND window : made_) DestroyWindow(window);
        UnregisterClassW(u"ShellPlain", nullptr);
        DeleteObject(brush_);
    }

    // A shown window in front; CW_USEDEFAULT places it on the work area.
    HWND make(LPCWSTR title, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = CW_USEDEFAULT,
              int height = CW_USEDEFAULT) {
        // Inserting at the front makes TearDown destroy the newest window first;
        // SetForegroundWindow makes the new one the shell's foreground window.
        HWND const window =
            CreateWindowExW(0, u"ShellPlain", title, WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
        made_.insert(made_.begin(), window);
        SetForegroundWindow(window);
        return window;
    }

    ScreenPicture painted_picture() {
        // A predicate that is never true just handles messages for the whole wait so windows
        // paint, before the screen is synced and settles.
        pump_messages_until([] { return false; }, 50);
        EXPECT_TRUE(platform::detail::sync_screen());
        EXPECT_TRUE(screen.wait_idle());
        return screen.screenshot();
    }

    void tap(POINT point) { ASSERT_TRUE(screen.control().tap(point.x, point.y)); }

    // The task bar with a title and the OK button, then with the input panel up.
    void expect_pictures(const std::string& size) {
        HWND const window = make(u"Notes");
        ASSERT_TRUE(SHDoneButton(window, SHDB_SHOW));
        EXPECT_EQ(compare_with_expected(painted_picture(), "task_bar_" + size), "");
        ASSERT_TRUE(SHSipPreference(window, SIP_UP));
        EXPECT_EQ(compare_with_expected(painted_picture(), "input_panel_" + size), "");
    }

    // Taps the window at a point of its own, then handles messages until that tap came: what
    // the taps before it sent has come by then.
    void tap_and_settle(POINT point, HWND window, POINT inside) {
        tap(point);
        ASSERT_TRUE(screen.control().tap(inside.x, inside.y));
        ASSERT_TRUE(pump_messages_until([&] {
            return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.window == window && s.message == WM_LBUTTONUP; });
        }));
    }

    testing_support::TestScreen screen;
    platform::screen::ShellLayout layout;
    HBRUSH brush_ = CreateSolidBrush(RGB(255, 255, 255));
    std::vector<HWND> made_;
};

class LargeShellTest : public ShellTest {
protected:
    LargeShellTest() : ShellTest("480x640") {}
};

// ---- The bars and the work area ---------------------------------------------------------

void expect_work_area_between_the_bars(HWND window, int bar, int width, int height) {
    // The work area spans the width between a top and bottom bar of equal height: at 240x320 with
    // bar 26 it is {0, 26, 240, 294}. A CW_USEDEFAULT window, SPI_GETWORKAREA and shell_bar_height
    // must all agree.
    RECT const area{0, bar, width, height - bar};
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_TRUE(same(placed, area)) << "CW_USEDEFAULT: " << text_of(placed);
    RECT asked{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &asked, 0));
    EXPECT_TRUE(same(asked, area)) << "SPI_GETWORKAREA: " << text_of(asked);
    EXPECT_EQ(shell_bar_height(), bar);
}

TEST_F(ShellTest, TheWorkAreaLiesBetweenTheBars) { expect_work_area_between_the_bars(make(u"Notes"), 26, 240, 320); }

// Twice the screen in each direction, twice the bar: 52 at 480x640.
TEST_F(LargeShellTest, TheWorkAreaLiesBetweenTheBars) { expect_work_area_between_the_bars(make(u"Notes"), 52, 480, 640); }

TEST(ShellWithoutScreen, WrongWindowsAndSizesAreRefused) {
    // A cbSize of 12 is not sizeof(SIPINFO), and 0x4321 is a handle no window here was given.
    SIPINFO wrong{};
    wrong.cbSize = 12;
    SHRGINFO gesture{sizeof(SHRGINFO), reinterpret_cast<HWND>(0x4321), {1, 1}, SHRG_RETURNCMD};
    struct Case {
        const char* name;
        std::function<BOOL()> call;
        DWORD error;
    };
    std::vector<Case> const cases = {
        {"OK button for no window", [] { return SHDoneButton(reinterpret_cast<HWND>(0x4321), SHDB_SHOW); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"full screen for no window", [] { return SHFullScreen(nullptr, SHFS_HIDETASKBAR); }, ERROR_INVALID_WINDOW_HANDLE},
        {"input panel information of a wrong size", [&] { return SHSipInfo(SPI_GETSIPINFO, 0, &wrong, 0); },
         ERROR_INVALID_PARAMETER},
        {"no input panel information", [] { return SHSipInfo(SPI_GETSIPINFO, 0, nullptr, 0); }, ERROR_INVALID_PARAMETER},
        {"an unknown system parameter", [] { return SystemParametersInfoW(12345, 0, nullptr, 0); }, ERROR_INVALID_PARAMETER},
    };
    for (auto const& c : cases) {
        // Clearing the last error first shows each failing call set its error itself.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // SHRecognizeGesture reports failure only by returning 0.
    EXPECT_EQ(SHRecognizeGesture(&gesture), 0u) << "a gesture on no window";
    EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);
}

// ---- The OK button ----------------------------------------------------------------------

TEST_F(ShellTest, TheOkButtonSendsIdokToTheWindowInFrontWhileItIsShown) {
    HWND const window = make(u"Notes");
    POINT const inside{100, 100};
    ASSERT_TRUE(SHDoneButton(window, SHDB_SHOW));
    // Painting first puts the OK button on the task bar before it is tapped; its tap arrives as
    // WM_COMMAND with IDOK and lparam 0.
    painted_picture();
    tap_and_settle(middle(layout.ok_button), window, inside);
    EXPECT_EQ(seen_of(WM_COMMAND), (std::vector<Seen>{{window, WM_COMMAND, IDOK, 0}}));

    seen.clear();
    ASSERT_TRUE(SHDoneButton(window, SHDB_HIDE));
    painted_picture();
    // The same spot, once the button is hidden, sends no command.
    tap_and_settle(middle(layout.ok_button), window, inside);
    EXPECT_TRUE(seen_of(WM_COMMAND).empty()) << "a hidden button is only the task bar";

    // 3 is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(SHDoneButton(window, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ShellTest, TheOkButtonOfAnotherProgramsWindowReachesThatProgram) {
    HWND const local = make(u"Mine");
    // The helper's window fills the work area in green and reports "ready " then its handle in
    // hex, parsed from after those six characters.
    ChildProcess helper({"painted", "0", "26", "240", "294", "00ff00"});
    std::string const ready = helper.read_line();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    HWND const remote = reinterpret_cast<HWND>(std::strtoull(ready.c_str() + 6, nullptr, 16));
    EXPECT_EQ(SendMessageW(remote, WM_USER + 6, SHDB_SHOW, 0), TRUE);
    // The remote window is put in front so the OK button tapped is its own.
    ASSERT_TRUE(SetForegroundWindow(remote));
    painted_picture();
    tap(middle(layout.ok_button));
    std::string line;
    // Up to fifty helper lines are read until one starts with "command"; IDOK is 1, so the remote
    // window got the command and the local one nothing.
    for (int lines = 0; lines < 50 && line.rfind("command", 0) != 0; ++lines) line = helper.read_line();
    EXPECT_EQ(line, "command 1");
    EXPECT_TRUE(seen_of(WM_COMMAND).empty());
    PostMessageW(remote, WM_USER + 2, 0, 0);
    (void)local;
}

// ---- Full screen ------------------------------------------------------------------------

TEST_F(ShellTest, FullScreenHidesTheBarsWhileItsWindowIsInFront) {
    // The window covers the whole screen in white, so the task bar at (5, 5) and the input-panel
    // button show as non-white pixels.
    HWND const full = make(u"Full", 0, 0, 240, 320);
    POINT const in_task_bar{5, 5};
    POINT const in_button = middle(layout.input_panel_button);
    auto const white = 0xFFFFFFFFu;
    auto picture = painted_picture();
    EXPECT_NE(picture.at(in_task_bar.x, in_task_bar.y), white) << "the task bar is over the window";
    EXPECT_NE(picture.at(in_button.x, in_button.y), white) << "so is the input-panel button";

    // Hiding both bars leaves white at both points, and a tap where the task bar was reaches the
    // window.
    ASSERT_TRUE(SHFullScreen(full, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
    picture = painted_picture();
    EXPECT_EQ(picture.at(in_task_bar.x, in_task_bar.y), white);
    EXPECT_EQ(picture.at(in_button.x, in_button.y), white);
    seen.clear();
    tap(in_task_bar);
    ASSERT_TRUE(pump_messages_until([] { return !seen_of(WM_LBUTTONUP).empty(); }));
    EXPECT_EQ(seen_of(WM_LBUTTONDOWN).front().window, full) << "a tap where the bar was reaches the window";

    // The bars follow the foreground window: another window in front brings them back, and the
    // full-screen one in front again removes them.
    HWND const other = make(u"Other", 20, 60, 100, 100);
    picture = painted_picture();
    EXPECT_NE(picture.at(in_task_bar.x, in_task_bar.y), white) << "another window in front has the bars";
    ASSERT_TRUE(SetForegroundWindow(full));
    picture = painted_picture();
    EXPECT_EQ(picture.at(in_task_bar.x, in_task_bar.y), white) << "and they go again with the full-screen one";

    ASSERT_TRUE(SHFullScreen(full, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON));
    picture = painted_picture();
    EXPECT_NE(picture.at(in_task_bar.x, in_task_bar.y), white);
    EXPECT_NE(picture.at(in_button.x, in_button.y), white);
    (void)other;
}

// ---- The input panel --------------------------------------------------------------------

SIPINFO sip_info() {
    // cbSize must be set, since a wrong size is refused with ERROR_INVALID_PARAMETER.
    SIPINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    return info;
}

TEST_F(ShellTest, TheInputPanelTypesIntoTheFocusWindowAndNarrowsTheVisibleDesktop) {
    HWND const window = make(u"Notes");
    painted_picture();
    EXPECT_EQ(sip_info().fdwFlags & SIPF_ON, 0u);
    EXPECT_TRUE(same(sip_info().rcVisibleDesktop, rect_of(layout.work_area)));

    ASSERT_TRUE(SHSipPreference(window, SIP_UP));
    auto const raised = sip_info();
    EXPECT_EQ(raised.fdwFlags & SIPF_ON, SIPF_ON);
    // Raised, the panel takes the bottom 80 pixels of the 26..294 work area, 214..294, the visible
    // desktop shrinks to 26..214, and the focus window gets WM_SETTINGCHANGE with SPI_SETSIPINFO.
    EXPECT_TRUE(same(raised.rcVisibleDesktop, RECT{0, 26, 240, 214})) << text_of(raised.rcVisibleDesktop);
    EXPECT_TRUE(same(raised.rcSipRect, RECT{0, 214, 240, 294})) << text_of(raised.rcSipRect);
    ASSERT_TRUE(pump_messages_until([] { return !seen_of(WM_SETTINGCHANGE).empty(); }));
    EXPECT_EQ(seen_of(WM_SETTINGCHANGE), (std::vector<Seen>{{window, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0}}));
    painted_picture();

    // A keyboard laid out over the same rect as the shell's panel gives the key positions to tap.
    platform::screen::SoftKeyboard keyboard;
    keyboard.lay_out(layout.input_panel);
    // Plain keys are found by lower-case character, other kinds such as shift by kind alone; a
    // missing key fails the test and yields (0, 0).
    auto const key_of = [&](char16_t lower, platform::screen::SoftKey::Kind kind = platform::screen::SoftKey::Kind::plain) {
        for (auto const& key : keyboard.keys()) {
            if (key.kind == kind && (kind != platform::screen::SoftKey::Kind::plain || key.lower == lower))
                return middle(key.rect);
        }
        ADD_FAILURE() << "no key " << static_cast<int>(lower);
        return POINT{};
    };
    seen.clear();
    // Shift applies only to the next letter, so "hello" types "Hello"; the shift tap adds no
    // WM_KEYDOWN, leaving five, the first 'H' for the focus window.
    tap(key_of(0, platform::screen::SoftKey::Kind::shift));
    for (char16_t c : std::u16string(u"hello")) tap(key_of(c));
    ASSERT_TRUE(pump_messages_until([] { return seen_of(WM_CHAR).size() >= 5; }));
    std::u16string typed;
    for (auto const& s : seen_of(WM_CHAR)) typed += static_cast<char16_t>(s.wparam);
    EXPECT_EQ(typed, u"Hello");
    auto const keys = seen_of(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].wparam, static_cast<WPARAM>('H'));
    EXPECT_EQ(keys[0].window, window);

    seen.clear();
    tap(middle(layout.input_panel_button));
    ASSERT_TRUE(pump_messages_until([] { return !seen_of(WM_SETTINGCHANGE).empty(); }));
    EXPECT_EQ(sip_info().fdwFlags & SIPF_ON, 0u) << "the button lowers it";
    EXPECT_TRUE(same(sip_info().rcVisibleDesktop, rect_of(layout.work_area)));
    // After a short wait there is still one WM_SETTINGCHANGE: lowering a lowered panel sends none.
    ASSERT_TRUE(SHSipPreference(window, SIP_DOWN));
    pump_messages_until([] { return false; }, 30);
    EXPECT_EQ(seen_of(WM_SETTINGCHANGE).size(), 1u) << "lowering a lowered panel changes nothing";
}

TEST_F(ShellTest, TheInputPanelChangeReachesEveryProgram) {
    make(u"Mine");
    ChildProcess helper({"window", "ShellRemote"});
    ASSERT_EQ(helper.read_line().rfind("ready ", 0), 0u);
    // With no window given, raising and lowering both reach the helper in another process as the
    // same line.
    ASSERT_TRUE(SHSipPreference(nullptr, SIP_UP));
    EXPECT_EQ(helper.read_line(), "wininichange 224 0");
    ASSERT_TRUE(SHSipPreference(nullptr, SIP_DOWN));
    EXPECT_EQ(helper.read_line(), "wininichange 224 0");
}

// ---- Tap and hold -----------------------------------------------------------------------

// A window whose taps ask for the gesture; the tap at (50, 50) of the screen.
class GestureTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        window = make(u"Hold");
        // A nonzero GWL_USERDATA makes record ask for a gesture on each stylus down in this
        // window.
        SetWindowLongW(window, GWL_USERDATA, 1);
        painted_picture();
    }
    bool stylus(std::uint32_t kind, int x, int y) { return screen.control().stylus(kind, x, y); }
    static constexpr std::uint32_t down = 1, move = 2, up = 3;
    HWND window = nullptr;
};

TEST_F(GestureTest, AHeldTapIsAContextMenuGesture) {
    // A down held with no up is recognized as GN_CONTEXTMENU; the up is then sent and handled so
    // the stylus ends lifted.
    ASSERT_TRUE(stylus(down, 50, 50));
    ASSERT_TRUE(pump_messages_until([] { return !gestures.empty(); }));
    EXPECT_EQ(gestures, (std::vector<DWORD>{GN_CONTEXTMENU}));
    ASSERT_TRUE(stylus(up, 50, 50));
    ASSERT_TRUE(pump_messages_until([] { return !seen_of(WM_LBUTTONUP).empty(); }));
}

TEST_F(GestureTest, AQuickTapOrAMoveIsNoGestureAndItsMessagesFollow) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> stylus;
        UINT last;
    };
    std::vector<Case> const cases = {
        {"a quick tap", {{down, 50, 50}, {up, 50, 50}}, WM_LBUTTONUP},
        {"a move away", {{down, 50, 50}, {move, 90, 50}}, WM_MOUSEMOVE},
    };
    for (auto const& c : cases) {
        seen.clear();
        gestures.clear();
        for (auto const& [kind, x, y] : c.stylus) ASSERT_TRUE(stylus(static_cast<std::uint32_t>(kind), x, y)) << c.name;
        // Both are queued before the gesture starts, so it sees them at once.
        MSG waiting{};
        // Peeking without removing waits until the last message is queued, so the gesture check at
        // the down sees it already there, answers 0, and hands the messages back to be delivered
        // after it.
        ASSERT_TRUE(testing_support::eventually([&] { return PeekMessageW(&waiting, nullptr, c.last, c.last, PM_NOREMOVE) != 0; }))
            << c.name;
        ASSERT_TRUE(pump_messages_until([&] { return !gestures.empty() && !seen_of(c.last).empty(); })) << c.name;
        EXPECT_EQ(gestures, (std::vector<DWORD>{0})) << c.name;
        EXPECT_EQ(seen.back().message, c.last) << c.name << ": delivered after the gesture";
        // After a move the stylus is still down, so it is lifted and the up handled, giving the
        // next case a clean start.
        if (c.last != WM_LBUTTONUP) {
            ASSERT_TRUE(stylus(up, 90, 50));
        }
        pump_messages_until([] { return !seen_of(WM_LBUTTONUP).empty(); });
    }
}

// The messages a gesture took and gives back go before those that came after them: a
// double tap queued at once stays down, up, down, up.
TEST_F(GestureTest, TwoQuickTapsKeepTheirOrder) {
    // lparam packs y into the high 16 bits and x into the low, here (10, 10).
    LPARAM const point = (10 << 16) | 10;
    for (UINT const message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP})
        ASSERT_TRUE(platform::post_input_message(MSG{window, message, 0, point, 0, {}}));
    ASSERT_TRUE(pump_messages_until([] { return seen_of(WM_LBUTTONUP).size() == 2; }));
    std::vector<UINT> order;
    for (auto const& s : seen) order.push_back(s.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(gestures, (std::vector<DWORD>{0, 0}));
}

// ---- Broadcasts -------------------------------------------------------------------------

TEST_F(ShellTest, ABroadcastReachesTheTopLevelWindowsOfEveryProcess) {
    HWND const local = make(u"Mine");
    ChildProcess first({"window", "BroadcastFirst"});
    ChildProcess second({"window", "BroadcastSecond"});
    ASSERT_EQ(first.read_line().rfind("ready ", 0), 0u);
    ASSERT_EQ(second.read_line().rfind("ready ", 0), 0u);

    // Helpers print wparam in decimal, so 0xF2 shows as 242; the local window records it under
    // WM_SETTINGCHANGE, which shares WM_WININICHANGE's value.
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0));
    EXPECT_EQ(first.read_line(), "wininichange 242 0");
    EXPECT_EQ(second.read_line(), "wininichange 242 0");
    ASSERT_TRUE(pump_messages_until([] { return !seen_of(WM_SETTINGCHANGE).empty(); }));
    EXPECT_EQ(seen_of(WM_SETTINGCHANGE), (std::vector<Seen>{{local, WM_WININICHANGE, 0xF2, 0}}));

    SendMessageW(HWND_BROADCAST, WM_WININICHANGE, 7, 0);
    EXPECT_EQ(first.read_line(), "wininichange 7 0") << "sent: handled before the call returned";
    EXPECT_EQ(second.read_line(), "wininichange 7 0");
}

// ---- Screenshots ------------------------------------------------------------------------

TEST_F(ShellTest, TheTaskBarAndTheInputPanelLookAsExpected) { expect_pictures("240x320"); }

// Each screen size is compared with its own stored pictures.
TEST_F(LargeShellTest, TheTaskBarAndTheInputPanelLookAsExpected) { expect_pictures("480x640"); }

}  // namespace
