// Windows of this process on the device's screen: painting into the picture, the stylus and
// keys from the screen as messages at the right windows and coordinates, hot keys, sizes.
#include <signal.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/module.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/windows.h"
#include "tests/platform/screen/screen_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"

namespace screen_tests {
namespace {

using testing_support::expected_picture;
using testing_support::picture_difference;
using testing_support::pump_messages_until;

// One message as a window procedure of this file received it; the defaulted equality lets whole
// expected sequences be compared with EXPECT_EQ, which prints both sides on a mismatch.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Seen&) const = default;
};

// Appended to by record in the order the procedure ran. SetUp and seen_after clear it, so each
// check sees only the messages of its own action.
std::vector<Seen> seen;

// Keeps input, hot key, setting, size and paint messages and drops every other message the windows
// get, so the expected lists name only what the tests check.
bool is_recorded(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_MOUSEWHEEL:
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_HOTKEY: case WM_SETTINGCHANGE:
    case WM_SIZE: case WM_PAINT:
        return true;
    default: return false;
    }
}

// Passing every message on to DefWindowProcW keeps the default handling the tests rely on, such as
// the background being filled from the class brush and a wheel turn being handed from a child to
// its parent.
LRESULT record(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_recorded(message)) seen.push_back({window, message, wparam, lparam});
    return DefWindowProcW(window, message, wparam, lparam);
}

// Packs two coordinates as a mouse message's lparam, with x in the low 16 bits and y in the high
// 16. Each is cut to 16 bits first, so negatives keep their two's-complement form: at(80, -60)
// gives 0xFFC40050.
LPARAM at(int x, int y) { return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | (x & 0xFFFF)); }

// Fixture for windows of this process. It needs a connected screen, registers two classes that
// share the recording procedure, and destroys the windows, classes and brushes afterwards.
class WindowsOnScreen : public ScreenTest {
protected:
    // The classes differ in colour, red without double clicks and blue with CS_DBLCLKS, so a
    // screenshot shows which window lies on top.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(screen.connected());
        seen.clear();
        add_class(u"JoinPlain", 0, RGB(255, 0, 0));
        add_class(u"JoinDouble", CS_DBLCLKS, RGB(0, 0, 255));
    }

    // Windows go before their classes are unregistered, and the brushes go only after both,
    // because each class's background refers to its brush.
    void TearDown() override {
        for (HWND window : made_) DestroyWindow(window);
        UnregisterClassW(u"JoinPlain", nullptr);
        UnregisterClassW(u"JoinDouble", nullptr);
        for (HBRUSH brush : brushes_) DeleteObject(brush);
        ScreenTest::TearDown();
    }

    // The brush is kept in brushes_ so TearDown can delete it. The first class added is the red
    // one, and one test reuses brushes_.front() for a class of its own.
    void add_class(LPCWSTR name, UINT style, COLORREF colour) {
        brushes_.push_back(CreateSolidBrush(colour));
        WNDCLASSW window_class{};
        window_class.style = style;
        window_class.lpfnWndProc = record;
        window_class.hbrBackground = brushes_.back();
        window_class.lpszClassName = name;
        RegisterClassW(&window_class);
    }

    // A child gets WS_CHILD added and its rect is read in the parent's client coordinates. Only
    // top-level windows go into made_, at the front, so TearDown destroys the newest first and
    // each child goes with its parent.
    HWND make(LPCWSTR class_name, RECT rect, HWND parent = nullptr, DWORD style = WS_VISIBLE) {
        HWND const window = CreateWindowExW(0, class_name, u"", style | (parent ? WS_CHILD : 0), rect.left, rect.top,
                                            rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr,
                                            nullptr);
        if (!parent) made_.insert(made_.begin(), window);
        return window;
    }

    // Paints what needs painting, then waits until the screen has composed it.
    platform::screen::ScreenPicture painted_picture() {
        // The predicate never holds, so this pumps for the full 50 and dispatches the WM_PAINT
        // messages that are due before the screen is synced.
        pump_messages_until([] { return false; }, 50);
        EXPECT_TRUE(platform::detail::sync_screen());
        EXPECT_TRUE(screen.wait_idle());
        return screen.screenshot();
    }

    // Runs the action, then pumps until count input messages have come. WM_PAINT and WM_SIZE are
    // left out of the result because moves and repaints produce them at times the cases don't fix.
    // With count 0 the wait ends at once, and only the quiet pump afterwards can catch a stray
    // message.
    std::vector<Seen> seen_after(const std::function<bool()>& action, std::size_t count) {
        seen.clear();
        EXPECT_TRUE(action());
        auto const input = [] {
            std::vector<Seen> found;
            for (auto const& entry : seen) {
                if (entry.message != WM_PAINT && entry.message != WM_SIZE) found.push_back(entry);
            }
            return found;
        };
        EXPECT_TRUE(pump_messages_until([&] { return input().size() >= count; })) << input().size() << " messages";
        pump_messages_until([] { return false; }, 30);  // nothing more comes
        return input();
    }

    std::vector<HWND> made_;
    std::vector<HBRUSH> brushes_;
};

// The windows overlap in 60..120 by 60..90, where the blue one, made later, lies on top. After the
// move nothing covers the red one, and the blue one stands alone at 100..220 by 200..300.
TEST_F(WindowsOnScreen, WindowsPaintTheirBackgroundsAndMovingOneShowsWhatItUncovered) {
    make(u"JoinPlain", {20, 30, 120, 90});
    HWND const over = make(u"JoinDouble", {60, 60, 160, 140});
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, {{20, 30, 120, 90, 0xFF0000}, {60, 60, 160, 140, 0x0000FF}}),
                                 painted_picture()),
              "");

    // seen is cleared without pumping, so whatever lands in it during MoveWindow was sent to the
    // procedure directly. WM_SIZE must come first, with width 120 and height 100 packed as at(120,
    // 100).
    seen.clear();
    ASSERT_TRUE(MoveWindow(over, 100, 200, 120, 100, TRUE));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Seen{over, WM_SIZE, SIZE_RESTORED, at(120, 100)})) << "WM_SIZE inside MoveWindow";
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, {{20, 30, 120, 90, 0xFF0000}, {100, 200, 220, 300, 0x0000FF}}),
                                 painted_picture()),
              "");
}

// Client coordinates subtract each window's screen origin. Top starts at (20, 30) and the child at
// (30, 40), so the tap at (35, 45) is (5, 5) in the child and (170, 40) is (150, 10) in top. The
// double-click child starts at (30, 130), so (40, 140) and (42, 141) become (10, 10) and (12, 11).
TEST_F(WindowsOnScreen, TapsReachTheWindowUnderTheStylusInItsClientCoordinates) {
    HWND const top = make(u"JoinPlain", {20, 30, 200, 230});
    HWND const child = make(u"JoinPlain", {10, 10, 60, 50}, top, WS_VISIBLE);
    HWND const disabled = make(u"JoinPlain", {100, 100, 150, 150}, top, WS_VISIBLE | WS_DISABLED);
    HWND const doubles = make(u"JoinDouble", {10, 100, 60, 150}, top, WS_VISIBLE);
    painted_picture();
    auto& control = screen.control();

    struct Case {
        const char* name;
        std::function<bool()> action;
        std::vector<Seen> expected;
    };
    // The disabled child covers (120, 130) to (170, 180) on the screen, so the tap at (145, 145)
    // lands on it. The tap that follows on top gives the case two messages to wait for, and any
    // message from the first tap would already have come before them.
    std::vector<Case> const cases = {
        {"a tap on a child", [&] { return control.tap(35, 45); },
         {{child, WM_LBUTTONDOWN, 1, at(5, 5)}, {child, WM_LBUTTONUP, 0, at(5, 5)}}},
        {"a tap on the top-level window", [&] { return control.tap(170, 40); },
         {{top, WM_LBUTTONDOWN, 1, at(150, 10)}, {top, WM_LBUTTONUP, 0, at(150, 10)}}},
        {"a double tap on a class with double clicks",
         [&] { return control.tap(40, 140) && control.tap(42, 141); },
         {{doubles, WM_LBUTTONDOWN, 1, at(10, 10)}, {doubles, WM_LBUTTONUP, 0, at(10, 10)},
          {doubles, WM_LBUTTONDBLCLK, 1, at(12, 11)}, {doubles, WM_LBUTTONUP, 0, at(12, 11)}}},
        {"a double tap on a class without", [&] { return control.tap(35, 45) && control.tap(35, 45); },
         {{child, WM_LBUTTONDOWN, 1, at(5, 5)}, {child, WM_LBUTTONUP, 0, at(5, 5)},
          {child, WM_LBUTTONDOWN, 1, at(5, 5)}, {child, WM_LBUTTONUP, 0, at(5, 5)}}},
        {"a disabled child gets nothing, nor does its parent",
         [&] { return control.tap(145, 145) && control.tap(170, 40); },
         {{top, WM_LBUTTONDOWN, 1, at(150, 10)}, {top, WM_LBUTTONUP, 0, at(150, 10)}}},
    };
    for (auto const& test : cases) {
        Sleep(600);  // past the double-tap time of the case before
        EXPECT_EQ(seen_after(test.action, test.expected.size()), test.expected) << test.name;
    }
    (void)disabled;
}

// upper is made last, so it starts in front. The point (30, 40) lies only on lower, which must
// come to the front and be drawn over upper.
TEST_F(WindowsOnScreen, ATapBringsItsWindowToTheFrontUnlessItAsksNotToBeActivated) {
    HWND const lower = make(u"JoinPlain", {20, 30, 120, 130});
    HWND const upper = make(u"JoinDouble", {60, 60, 160, 160});
    // aside is made directly because make takes no extended style. push_back puts it at the end of
    // made_, so it is destroyed after the other windows.
    HWND const aside = CreateWindowExW(WS_EX_NOACTIVATE, u"JoinDouble", u"", WS_VISIBLE, 150, 250, 60, 40, nullptr,
                                       nullptr, nullptr, nullptr);
    made_.push_back(aside);
    painted_picture();
    SetForegroundWindow(upper);

    ASSERT_TRUE(screen.control().tap(30, 40));
    EXPECT_TRUE(pump_messages_until([&] { return GetForegroundWindow() == lower; }));
    EXPECT_EQ(GetActiveWindow(), lower);
    // In the expected picture, later entries cover earlier ones, so lower is listed after upper to
    // be drawn over it.
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0,
                                                  {{60, 60, 160, 160, 0x0000FF},
                                                   {20, 30, 120, 130, 0xFF0000},
                                                   {150, 250, 210, 290, 0x0000FF}}),
                                 painted_picture()),
              "")
        << "the tapped window is on top";

    // aside starts at (150, 250), so the tap at (160, 260) reaches it at (10, 10), yet the
    // foreground stays with lower.
    EXPECT_EQ(seen_after([&] { return screen.control().tap(160, 260); }, 2),
              (std::vector<Seen>{{aside, WM_LBUTTONDOWN, 1, at(10, 10)}, {aside, WM_LBUTTONUP, 0, at(10, 10)}}));
    EXPECT_EQ(GetForegroundWindow(), lower) << "a window that asks not to be activated is only tapped";
}

// With the capture, the child takes the tap at (170, 200), which is outside the child but inside
// top, measured from the child's origin (30, 40): (140, 160). After ReleaseCapture the same tap
// goes to top, whose origin (20, 30) gives (150, 170).
TEST_F(WindowsOnScreen, TheCaptureTakesTheStylusOutsideItAndHearsWhenItLosesIt) {
    HWND const top = make(u"JoinPlain", {20, 30, 200, 230});
    HWND const child = make(u"JoinPlain", {10, 10, 60, 50}, top, WS_VISIBLE);
    painted_picture();
    SetCapture(child);
    EXPECT_EQ(seen_after([&] { return screen.control().tap(170, 200); }, 2),
              (std::vector<Seen>{{child, WM_LBUTTONDOWN, 1, at(140, 160)}, {child, WM_LBUTTONUP, 0, at(140, 160)}}));
    ReleaseCapture();
    EXPECT_EQ(seen_after([&] { return screen.control().tap(170, 200); }, 2),
              (std::vector<Seen>{{top, WM_LBUTTONDOWN, 1, at(150, 170)}, {top, WM_LBUTTONUP, 0, at(150, 170)}}));
}

// Input the screen aimed while the thread was busy goes where the thread finds the capture,
// the focus and the windows when it takes the input, as on the device: whatever the thread
// opened, closed, moved or captured between the screen's routing and its taking.
TEST_F(WindowsOnScreen, InputGoesWhereTheThreadFindsTheCaptureTheFocusAndTheWindowsWhenItTakesIt) {
    // form spans (20, 40) to (220, 240). Popups open over its lower part, from (20, 140) to (220,
    // 200), owned by form, and go to the front of made_ so that any popup still open is destroyed
    // in TearDown.
    HWND const form = make(u"JoinPlain", {20, 40, 220, 240});
    HWND popup = nullptr;
    auto const open_popup = [&] {
        popup = CreateWindowExW(0, u"JoinPlain", u"", WS_POPUP | WS_VISIBLE, 20, 140, 200, 60, form, nullptr,
                                nullptr, nullptr);
        made_.insert(made_.begin(), popup);
    };
    // The handle leaves made_ so that TearDown does not destroy it a second time.
    auto const close_popup = [&] {
        if (GetCapture() == popup) ReleaseCapture();
        DestroyWindow(popup);
        std::erase(made_, popup);
    };
    painted_picture();
    auto& control = screen.control();
    // A tap on the form beside the popup, given once the screen knows what came before: the
    // one input a row expects when the tap before it goes to no window.
    auto const tap_on_the_form_after = [&](const std::function<void()>& change) {
        return [&, change] {
            change();
            EXPECT_TRUE(platform::detail::sync_screen());
            EXPECT_TRUE(control.tap(160, 60));
        };
    };
    auto const only_the_tap_on_the_form = [&] {
        return std::vector<Seen>{{form, WM_LBUTTONDOWN, 1, at(140, 20)}, {form, WM_LBUTTONUP, 0, at(140, 20)}};
    };
    // before and after bracket the moment the input is queued but not yet taken. expected is a
    // function because popup is only known once before or after has run.
    struct Case {
        const char* name;
        std::function<void()> before;  // done, and known to the screen, before the input comes
        std::function<bool()> input;
        UINT last;                     // the input's last message, waited for in the queue
        std::function<void()> after;   // done once it waits, before the thread takes it
        std::function<std::vector<Seen>()> expected;
    };
    std::vector<Case> const cases = {
        {"a popup holding the capture closes before the tap it was given is taken: the window under it",
         [&] {
             open_popup();
             // The capture is set before the sync, so the screen routes the tap to the popup.
             // Closing the popup afterwards must send the tap to form, under the point, at (80,
             // 40).
             SetCapture(popup);
         },
         [&] { return control.tap(100, 80); }, WM_LBUTTONUP, close_popup,
         [&] { return std::vector<Seen>{{form, WM_LBUTTONDOWN, 1, at(80, 40)}, {form, WM_LBUTTONUP, 0, at(80, 40)}}; }},
        {"a popup tapped on closes before the tap is taken: no window, not the one beneath it", open_popup,
         [&] { return control.tap(100, 170); }, WM_LBUTTONUP, tap_on_the_form_after(close_popup),
         only_the_tap_on_the_form},
        {"a popup tapped on is hidden before the tap is taken: no window", open_popup,
         [&] { return control.tap(100, 170); }, WM_LBUTTONUP,
         tap_on_the_form_after([&] { ShowWindow(popup, SW_HIDE); }), only_the_tap_on_the_form},
        {"a popup holding the capture, tapped on, closes before the tap is taken: no window",
         [&] {
             open_popup();
             // Here the tap lands on the popup, which also holds the capture. With the popup gone
             // when the thread takes the tap, the tap reaches no window, not even form beneath.
             SetCapture(popup);
         },
         [&] { return control.tap(100, 170); }, WM_LBUTTONUP, tap_on_the_form_after(close_popup),
         only_the_tap_on_the_form},
        {"a press on a popup that closes, dragged off it onto the form: neither the press nor its moves and release",
         open_popup, [&] { return control.drag(100, 170, 100, 80); }, WM_LBUTTONUP, tap_on_the_form_after(close_popup),
         only_the_tap_on_the_form},
        {"the window is elsewhere for a moment as the tap comes: its point where the window is again",
         [&] { MoveWindow(form, 0, 0, 200, 200, TRUE); }, [&] { return control.tap(100, 80); }, WM_LBUTTONUP,
         [&] { MoveWindow(form, 20, 40, 200, 200, TRUE); },
         [&] { return std::vector<Seen>{{form, WM_LBUTTONDOWN, 1, at(80, 40)}, {form, WM_LBUTTONUP, 0, at(80, 40)}}; }},
        {"a popup takes the capture after the tap came: the popup, at its own coordinates", [] {},
         [&] { return control.tap(100, 80); }, WM_LBUTTONUP,
         [&] {
             // Nothing changed beforehand, so the screen aims the tap at form. The popup opens and
             // takes the capture while the tap waits in the queue.
             open_popup();
             SetCapture(popup);
         },
         [&] {
             // The popup starts at (20, 140), so the tap at (100, 80) is (80, -60) in its
             // coordinates: above its top edge, which the capture still allows.
             return std::vector<Seen>{{popup, WM_LBUTTONDOWN, 1, at(80, -60)}, {popup, WM_LBUTTONUP, 0, at(80, -60)}};
         }},
        {"a key comes before the focus moves to a popup that opens: the popup", [&] { SetFocus(form); },
         [&] { return control.press(VK_ESCAPE); }, WM_KEYUP,
         [&] {
             // The keys were queued while form had the focus, yet both are expected at the popup,
             // because the focus is read when the thread takes them.
             open_popup();
             SetFocus(popup);
         },
         [&] {
             return std::vector<Seen>{{popup, WM_KEYDOWN, VK_ESCAPE, 1},
                                      {popup, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u)}};
         }},
    };
    // Each case starts with form in front. The sync after before makes the screen route the input
    // with that change known.
    for (auto const& test : cases) {
        SetForegroundWindow(form);
        test.before();
        ASSERT_TRUE(platform::detail::sync_screen());
        ASSERT_TRUE(test.input()) << test.name;
        // PM_NOREMOVE only looks: once the last message of the input is waiting, the screen has
        // routed it, but no procedure has seen it when after runs.
        ASSERT_TRUE(testing_support::eventually([&] {
            MSG waiting{};
            return PeekMessageW(&waiting, nullptr, test.last, test.last, PM_NOREMOVE) != FALSE;
        })) << test.name;
        test.after();
        auto const expected = test.expected();
        // The action does nothing, since the input is already queued; seen_after only pumps and
        // collects. Any popup left open is closed before the next case.
        EXPECT_EQ(seen_after([] { return true; }, expected.size()), expected) << test.name;
        if (popup && IsWindow(popup)) close_popup();
        popup = nullptr;
    }
}

// The stylus messages and wheel turns a window was handed, and the thread that ran its
// procedure for each.
struct TakenOn {
    UINT message;
    DWORD thread_id;
    bool operator==(const TakenOn&) const = default;
};
// record_thread runs on the second thread while the test reads on the main one, so taken_on is
// touched only under this lock.
std::mutex taken_lock;
std::vector<TakenOn> taken_on;

// Input messages are logged and answered with 0 instead of going to DefWindowProcW, so a wheel
// turn is not handed to the parent. WM_DESTROY posts quit on the thread that made the window,
// which ends that thread's message loop.
LRESULT record_thread(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_MOUSEWHEEL: {
        std::lock_guard guard(taken_lock);
        taken_on.push_back({message, GetCurrentThreadId()});
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

// A child window that a second thread made inside this thread's window takes its taps and
// wheel turns on the thread that made it, as every window takes its input.
TEST_F(WindowsOnScreen, AChildMadeByAnotherThreadTakesItsInputOnThatThread) {
    // The class reuses the red brush from brushes_ and is unregistered only after the second
    // thread has been joined.
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = record_thread;
    window_class.hbrBackground = brushes_.front();
    window_class.lpszClassName = u"JoinOtherThread";
    RegisterClassW(&window_class);
    HWND const top = make(u"JoinPlain", {20, 30, 200, 230});
    std::atomic<HWND> child{nullptr};
    std::atomic<DWORD> child_thread{0};
    std::atomic<bool> made{false};
    // The loop also stops when creation failed and child is nullptr, so join does not wait for a
    // thread without a window.
    std::thread second([&] {
        child_thread = GetCurrentThreadId();
        child = CreateWindowExW(0, u"JoinOtherThread", u"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, top, nullptr,
                                nullptr, nullptr);
        made = true;
        MSG message;
        while (child && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    });
    // The main thread pumps while it waits, since making a child of top on another thread may need
    // top's thread to answer messages sent to it.
    EXPECT_TRUE(pump_messages_until([&] { return made.load(); }));
    EXPECT_NE(child.load(), nullptr);
    if (child) {
        painted_picture();
        {
            std::lock_guard guard(taken_lock);
            taken_on.clear();
        }
        // The child covers (30, 40) to (110, 100) on the screen, so (50, 60) lies in it for both
        // the tap and the wheel turn.
        EXPECT_TRUE(screen.control().tap(50, 60) && screen.control().wheel(50, 60, WHEEL_DELTA));
        // Copies under the lock, so each check reads a snapshot while the second thread may still
        // append.
        auto const taken = [] {
            std::lock_guard guard(taken_lock);
            return taken_on;
        };
        EXPECT_TRUE(pump_messages_until([&] { return taken().size() >= 3; }));
        EXPECT_EQ(taken(), (std::vector<TakenOn>{{WM_LBUTTONDOWN, child_thread}, {WM_LBUTTONUP, child_thread},
                                                 {WM_MOUSEWHEEL, child_thread}}));
        // WM_CLOSE is handled by DefWindowProcW on the child's own thread, which destroys the
        // window. Its WM_DESTROY then ends that thread's loop, so join returns.
        PostMessageW(child, WM_CLOSE, 0, 0);
    }
    second.join();
    UnregisterClassW(u"JoinOtherThread", nullptr);
}

TEST_F(WindowsOnScreen, TheWheelReachesTheWindowUnderThePointerAndAChildHandsItToItsParent) {
    HWND const top = make(u"JoinPlain", {20, 30, 200, 230});
    HWND const child = make(u"JoinPlain", {10, 10, 60, 50}, top, WS_VISIBLE);
    HWND const other = make(u"JoinDouble", {0, 250, 100, 300});
    painted_picture();
    auto& control = screen.control();
    // Builds the wParam of WM_MOUSEWHEEL, with the turn in the high 16 bits and no keys in the low
    // ones: turned(-120) is 0xFF880000.
    auto const turned = [](int turn) { return static_cast<WPARAM>(static_cast<std::uint16_t>(turn)) << 16; };
    struct Case {
        const char* name;
        std::function<bool()> action;
        std::vector<Seen> expected;
    };
    // Wheel points are screen coordinates, unlike taps, so the child and top both get at(35, 45).
    // (220, 10) lies outside every window here, since top ends at x 200 and other starts at y 250,
    // so that notch reaches no one.
    std::vector<Case> const cases = {
        {"a notch toward the user over a child: the child, then its parent, at screen coordinates",
         [&] { return control.wheel(35, 45, -WHEEL_DELTA); },
         {{child, WM_MOUSEWHEEL, turned(-120), at(35, 45)}, {top, WM_MOUSEWHEEL, turned(-120), at(35, 45)}}},
        {"two notches away over the top-level window", [&] { return control.wheel(170, 200, 2 * WHEEL_DELTA); },
         {{top, WM_MOUSEWHEEL, turned(240), at(170, 200)}}},
        {"a part of a notch over another window, none over the bare screen",
         [&] { return control.wheel(220, 10, WHEEL_DELTA) && control.wheel(50, 260, 40); },
         {{other, WM_MOUSEWHEEL, turned(40), at(50, 260)}}},
        {"the window holding the capture gets it wherever the pointer is",
         [&] {
             // The sync makes the screen route the wheel turn to the child even though the pointer
             // is over other.
             SetCapture(child);
             return platform::detail::sync_screen() && control.wheel(50, 260, -WHEEL_DELTA);
         },
         {{child, WM_MOUSEWHEEL, turned(-120), at(50, 260)}, {top, WM_MOUSEWHEEL, turned(-120), at(50, 260)}}},
    };
    for (auto const& test : cases) EXPECT_EQ(seen_after(test.action, test.expected.size()), test.expected) << test.name;
    // The capture set in the last case would otherwise outlast the test.
    ReleaseCapture();
}

// The child has the focus inside top, which is in front, so all three messages go to the child.
// The character comes from press's second argument and is expected between the key's down and up.
TEST_F(WindowsOnScreen, KeysGoToTheFocusAndTranslateMessagePostsTheCharacter) {
    HWND const top = make(u"JoinPlain", {0, 0, 200, 200});
    HWND const child = make(u"JoinPlain", {10, 10, 60, 50}, top, WS_VISIBLE);
    painted_picture();
    SetForegroundWindow(top);
    SetFocus(child);
    platform::detail::sync_screen();  // the screen knows before the key comes
    EXPECT_EQ(seen_after([&] { return screen.control().press('A', u'a'); }, 3),
              (std::vector<Seen>{{child, WM_KEYDOWN, 'A', 1},
                                 {child, WM_CHAR, u'a', 1},
                                 {child, WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001u)}}));
}

// Keys that wait in the queue keep their characters, whatever keys without one come between.
TEST_F(WindowsOnScreen, AKeyWithoutACharacterLeavesTheCharactersOfTheKeysAfterIt) {
    // VK_LEFT is pressed without a character and yields only its down and up, while a and b stay
    // between the down and up of their own keys.
    HWND const top = make(u"JoinPlain", {0, 0, 200, 200});
    painted_picture();
    SetForegroundWindow(top);
    platform::detail::sync_screen();
    auto const keys = [&] {
        return screen.control().press('A', u'a') && screen.control().press(VK_LEFT) && screen.control().press('B', u'b');
    };
    auto const up = static_cast<LPARAM>(0xC0000001u);
    EXPECT_EQ(seen_after(keys, 8), (std::vector<Seen>{{top, WM_KEYDOWN, 'A', 1},
                                                      {top, WM_CHAR, u'a', 1},
                                                      {top, WM_KEYUP, 'A', up},
                                                      {top, WM_KEYDOWN, VK_LEFT, 1},
                                                      {top, WM_KEYUP, VK_LEFT, up},
                                                      {top, WM_KEYDOWN, 'B', 1},
                                                      {top, WM_CHAR, u'b', 1},
                                                      {top, WM_KEYUP, 'B', up}}));
}

TEST_F(WindowsOnScreen, AHotKeyComesToItsHolderWhateverIsInFront) {
    // holder and other have no WS_VISIBLE, so front is the only window shown, and it takes the
    // foreground.
    HWND const holder = make(u"JoinPlain", {0, 0, 100, 100}, nullptr, 0);
    HWND const front = make(u"JoinPlain", {0, 0, 200, 200});
    HWND const other = make(u"JoinDouble", {0, 0, 10, 10}, nullptr, 0);
    painted_picture();
    SetForegroundWindow(front);
    platform::detail::sync_screen();
    // As a program takes a hardware button from the shell first.
    HMODULE const system = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(system, nullptr);
    auto const take_from_shell = reinterpret_cast<BOOL (*)(UINT, UINT)>(GetProcAddressW(system, u"UnregisterFunc1"));
    ASSERT_NE(take_from_shell, nullptr);
    // The button's key is first taken from the shell through an export looked up by name. A name
    // that is not exported gives nullptr.
    EXPECT_TRUE(take_from_shell(MOD_WIN, 0xC3));
    EXPECT_EQ(GetProcAddressW(system, u"NoSuchFunction"), nullptr);
    FreeLibrary(system);
    // Only one window may hold a given modifier and key, so the second registration fails even
    // with another id. In the hot key's lparam, at puts the modifiers low and the key high.
    ASSERT_TRUE(RegisterHotKey(holder, 7, MOD_WIN, 0xC3));
    EXPECT_FALSE(RegisterHotKey(other, 8, MOD_WIN, 0xC3)) << "held by another window";
    EXPECT_EQ(seen_after([&] { return screen.control().button(3); }, 1),
              (std::vector<Seen>{{holder, WM_HOTKEY, 7, at(MOD_WIN, 0xC3)}}));
    // Once unregistered, the same button arrives as plain key messages at the foreground window.
    ASSERT_TRUE(UnregisterHotKey(holder, 7));
    EXPECT_EQ(seen_after([&] { return screen.control().button(3); }, 2),
              (std::vector<Seen>{{front, WM_KEYDOWN, 0xC3, 1}, {front, WM_KEYUP, 0xC3, static_cast<LPARAM>(0xC0000001u)}}));
}

// A program chooses its skin by the screen's size before it makes its first window: it must
// learn the size of the screen that runs, not the one its environment would start.
TEST_F(ScreenTest, AProcessWithoutWindowsLearnsTheSizeOfTheRunningScreen) {
    // Uses ScreenTest rather than WindowsOnScreen, so no class is registered and no window exists
    // when the metrics are read.
    ASSERT_TRUE(screen.connected());
    ASSERT_TRUE(screen.control().set_size(480, 640));
    EXPECT_EQ((std::vector<int>{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}),
              (std::vector<int>{480, 640}));
}

TEST_F(WindowsOnScreen, MetricsComeFromTheScreenAndASizeChangeIsAnnounced) {
    // CW_USEDEFAULT is used for both position and size, and the window must fill the 240 by 320
    // screen.
    HWND const window = CreateWindowExW(0, u"JoinPlain", u"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(window);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{0, 0, 240, 320}))
        << "CW_USEDEFAULT gives the work area";
    painted_picture();
    // One screen DC is taken before the size change and read again after it. Its HORZRES and
    // LOGPIXELSX follow the new size: 240 becomes 480 and 96 becomes 192.
    HDC const screen_dc = GetDC(nullptr);
    EXPECT_EQ((std::vector<int>{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                GetDeviceCaps(screen_dc, HORZRES), GetDeviceCaps(screen_dc, LOGPIXELSX),
                                GetDeviceCaps(screen_dc, BITSPIXEL)}),
              (std::vector<int>{240, 320, 240, 96, 32}));
    // The change must reach the one window of this process as a single WM_SETTINGCHANGE.
    EXPECT_EQ(seen_after([&] { return screen.control().set_size(480, 640); }, 1),
              (std::vector<Seen>{{window, WM_SETTINGCHANGE, 0x3002, 0}}));
    EXPECT_EQ((std::vector<int>{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                GetDeviceCaps(screen_dc, HORZRES), GetDeviceCaps(screen_dc, LOGPIXELSX)}),
              (std::vector<int>{480, 640, 480, 192}));
    ReleaseDC(nullptr, screen_dc);
}


// A window of another process on the same screen (the helper's "painted" mode).
class PaintedProcess {
public:
    // The helper is started with "painted", the four edges and the colour, and its first line
    // carries the window handle after "ready". If the line does not scan, window_ stays nullptr,
    // which the tests check.
    PaintedProcess(RECT rect, const char* colour)
        : child_({"painted", std::to_string(rect.left), std::to_string(rect.top), std::to_string(rect.right),
                  std::to_string(rect.bottom), colour}) {
        void* handle = nullptr;
        std::sscanf(child_.read_line().c_str(), "ready %p", &handle);
        window_ = static_cast<HWND>(handle);
    }
    // SIGCONT lets a process that a test stopped with SIGSTOP run again before child_ is destroyed
    // after this body.
    ~PaintedProcess() {
        kill(child_.pid(), SIGCONT);
    }
    HWND window() const { return window_; }
    testing_support::ChildProcess& child() { return child_; }
    // The lines the process printed until it handled a mark posted now.
    std::vector<std::string> lines_until_mark() {
        // The mark is queued behind whatever the window already has, so the lines before "mark"
        // are what it printed while working through them. An empty line, at the end of output,
        // also ends the loop.
        PostMessageW(window_, WM_USER + 5, 0, 0);
        std::vector<std::string> lines;
        for (std::string line = child_.read_line(); !line.empty() && line != "mark"; line = child_.read_line()) {
            lines.push_back(line);
        }
        return lines;
    }
    // The next line that starts with prefix.
    std::string next(const std::string& prefix) {
        // Lines that don't start with prefix are read and dropped. rfind from 0 tests the start
        // only, and "" is returned when the output ends.
        for (std::string line = child_.read_line(); !line.empty(); line = child_.read_line()) {
            if (line.rfind(prefix, 0) == 0) return line;
        }
        return "";
    }

private:
    testing_support::ChildProcess child_;
    HWND window_ = nullptr;
};

bool has_paint(const std::vector<std::string>& lines) {
    return std::find(lines.begin(), lines.end(), "paint") != lines.end();
}

TEST_F(WindowsOnScreen, AnotherProcessesWindowUnderOursIsRecomposedNotRepaintedWhenUncovered) {
    PaintedProcess under({20, 20, 120, 120}, "ff0000");
    ASSERT_NE(under.window(), nullptr);
    // Its first paint comes when its queue is empty, so a mark posted at once can overtake it.
    ASSERT_EQ(under.next("paint"), "paint");
    under.lines_until_mark();
    // Its coming to the front travels on its own link, which the screen may read after ours:
    // ours is made once the screen has it in front.
    ASSERT_TRUE(testing_support::eventually([&] {
        auto const windows = screen.windows();
        return !windows.empty() && windows.front().window == reinterpret_cast<std::uintptr_t>(under.window());
    }));
    HWND const over = make(u"JoinDouble", {60, 60, 160, 160});
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, {{20, 20, 120, 120, 0xFF0000}, {60, 60, 160, 160, 0x0000FF}}),
                                 painted_picture()),
              "");
    // composed_area fills composed; it is called once before the move, with its result unchecked,
    // and again after the move.
    std::vector<platform::screen::ScreenRect> composed;
    screen.control().composed_area(composed);

    // The move uncovers the part of the red window from (60, 60) to (120, 120), which must
    // reappear without the other process painting.
    ASSERT_TRUE(MoveWindow(over, 130, 130, 100, 100, TRUE));
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, {{20, 20, 120, 120, 0xFF0000}, {130, 130, 230, 230, 0x0000FF}}),
                                 painted_picture()),
              "");
    EXPECT_FALSE(has_paint(under.lines_until_mark())) << "the uncovered part comes from the other process's surface";
    ASSERT_TRUE(screen.control().composed_area(composed));
    // Counts every composed pixel that lies outside both the old square at (60, 60) and the new
    // one at (130, 130), each 100 wide. For example, (30, 30) lies on the red window but away from
    // both squares, so it would add one.
    auto const inside = [](int x, int y, int left, int top) { return x >= left && y >= top && x < left + 100 && y < top + 100; };
    int outside = 0;
    for (auto const& rect : composed) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) outside += inside(x, y, 60, 60) || inside(x, y, 130, 130) ? 0 : 1;
        }
    }
    EXPECT_EQ(outside, 0) << "pixels composed outside where the window was and is";
}

TEST_F(WindowsOnScreen, AKilledProcessesWindowVanishesAndAStoppedOneDoesNotStopOurPainting) {
    PaintedProcess killed({20, 20, 120, 120}, "ff0000");
    PaintedProcess stopped({140, 20, 220, 100}, "00ff00");
    killed.lines_until_mark();
    stopped.lines_until_mark();
    ASSERT_TRUE(screen.wait_idle());
    // The stopped process can no longer answer, and the killed one ends at once. Our window, made
    // afterwards, must still be painted, and the red area must go back to the background.
    kill(stopped.child().pid(), SIGSTOP);
    killed.child().kill_hard();
    HWND const ours = make(u"JoinDouble", {20, 200, 100, 280});
    // Retried because the screen drops the killed window only once it notices the process ended.
    EXPECT_TRUE(testing_support::eventually([&] {
        pump_messages_until([] { return false; }, 5);
        return picture_difference(expected_picture(240, 320, 0, {{140, 20, 220, 100, 0x00FF00}, {20, 200, 100, 280, 0x0000FF}}),
                                  screen.screenshot())
            .empty();
    }));
    (void)ours;
}

TEST_F(WindowsOnScreen, TheForegroundGoesAcrossProcessesAndTakesTheKeysAndTapsWithIt) {
    PaintedProcess other({100, 100, 200, 200}, "00ff00");
    HWND const ours = make(u"JoinPlain", {0, 0, 90, 90});
    painted_picture();
    SetForegroundWindow(ours);
    seen.clear();
    ASSERT_TRUE(SetForegroundWindow(other.window()));
    // The other process prints "activate" with a value when its window is activated.
    EXPECT_EQ(other.next("activate"), "activate 1");
    EXPECT_TRUE(testing_support::eventually([&] {
        for (auto const& line : screen.windows()) {
            if (line.foreground) return line.window == reinterpret_cast<std::uintptr_t>(other.window());
        }
        return false;
    })) << "the screen has the other process's window in front";
    // With count 0, only the quiet pump after seen_after's wait can catch a key sent to our
    // window.
    EXPECT_EQ(seen_after([&] { return screen.control().press('K'); }, 0), std::vector<Seen>{}) << "ours gets no key";
    // The other process prints the key code, and 75 is the code of 'K'.
    EXPECT_EQ(other.next("key"), "key 75");
    ASSERT_TRUE(screen.control().tap(130, 150));
    // The other window starts at (100, 100), so the tap at (130, 150) is (30, 50) in its client
    // area.
    EXPECT_EQ(other.next("down"), "down 30 50");
    PostMessageW(other.window(), WM_USER + 2, 0, 0);
}


TEST_F(WindowsOnScreen, AThreadsEndTakesItsWindowsOffTheScreen) {
    // The thread never destroys its window, so ending the thread must take the window off the
    // screen. while_running is read after join, which orders the read after the thread's write.
    std::size_t while_running = 0;
    std::thread([&] {
        CreateWindowExW(0, u"JoinPlain", u"gone", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        platform::detail::sync_screen();
        while_running = screen.windows().size();
    }).join();
    EXPECT_EQ(while_running, 1u);
    platform::detail::sync_screen();
    EXPECT_TRUE(screen.windows().empty());
}


TEST_F(WindowsOnScreen, WhereAChildWasIsPaintedAgainWhenItLeaves) {
    using testing_support::PaintedRect;
    struct Case {
        const char* name;
        std::function<void(HWND child)> leave;
        std::vector<PaintedRect> expected;
    };
    // The parent sits at the screen's origin, so the child's coordinates are also screen
    // coordinates: the child moved to (50, 50), 30 wide, covers 50..80.
    PaintedRect const parent{0, 0, 100, 100, 0xFF0000};
    std::vector<Case> const cases = {
        {"hidden", [](HWND child) { ShowWindow(child, SW_HIDE); }, {parent}},
        {"moved", [](HWND child) { MoveWindow(child, 50, 50, 30, 30, TRUE); }, {parent, {50, 50, 80, 80, 0x0000FF}}},
        {"destroyed", [](HWND child) { DestroyWindow(child); }, {parent}},
        {"made top-level",
         [](HWND child) {
             // Once the child has no parent, MoveWindow places it by screen coordinates, outside
             // the red window.
             SetParent(child, nullptr);
             MoveWindow(child, 150, 150, 30, 30, TRUE);
         },
         {parent, {150, 150, 180, 180, 0x0000FF}}},
    };
    // Each case gets fresh windows, and made_ is cleared after both are destroyed by hand so
    // TearDown does not destroy them again.
    for (auto const& test : cases) {
        HWND const top = make(u"JoinPlain", {0, 0, 100, 100});
        HWND const child = make(u"JoinDouble", {10, 10, 40, 40}, top, WS_VISIBLE);
        EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, {parent, {10, 10, 40, 40, 0x0000FF}}), painted_picture()),
                  "")
            << test.name;
        test.leave(child);
        EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, test.expected), painted_picture()), "") << test.name;
        DestroyWindow(child);
        DestroyWindow(top);
        made_.clear();
    }
}

}  // namespace
}  // namespace screen_tests
