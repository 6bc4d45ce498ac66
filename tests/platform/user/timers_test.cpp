/*
 * Checks window timers against the message queue: a timer repeats until killed, and a due timer
 * gives one WM_TIMER after posted messages however overdue it is. Setting an id again restarts it,
 * destroying a window ends its timers, timers due a few milliseconds apart are delivered on one
 * wake, and a timer with no window runs its procedure. recording_proc appends each WM_TIMER and
 * each message at or above WM_USER to the shared received list, which SetUp clears. The fixture
 * creates one hidden zero-size window per test and TearDown destroys it;
 * platform::window_timer_period reads back a timer's period, nullopt once there is none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"

namespace {

std::vector<std::pair<UINT, WPARAM>> received;

LRESULT recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER || message >= WM_USER) received.emplace_back(message, wparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

class TimersTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = recording_proc;
        window_class.lpszClassName = u"TimersTestClass";
        RegisterClassW(&window_class);
        // Style 0 keeps the window hidden, so no WM_PAINT mixes into the peek loops.
        window = CreateWindowExW(0, u"TimersTestClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        received.clear();
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

TEST_F(TimersTest, ATimerRepeatsUntilKilled) {
    ASSERT_TRUE(SetTimer(window, 3, 1, nullptr));
    EXPECT_TRUE(testing_support::pump_messages_until([] { return received.size() >= 3; }));
    EXPECT_EQ(received[0], std::make_pair(UINT{WM_TIMER}, WPARAM{3}));
    ASSERT_TRUE(KillTimer(window, 3));
    // A second KillTimer finds no timer and fails.
    EXPECT_FALSE(KillTimer(window, 3));
    EXPECT_EQ(platform::window_timer_period(window, 3), std::nullopt);
}

TEST_F(TimersTest, ADueTimerYieldsOneMessageAfterThePostedOnesAndNoneOnceKilled) {
    SetTimer(window, 1, 1, nullptr);
    Sleep(10);  // overdue many times over
    PostMessageW(window, WM_USER, 0, 0);
    MSG message;
    std::vector<UINT> order;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) order.push_back(message.message);
    // About ten periods passed, yet only one WM_TIMER is made, and it comes after the posted
    // WM_USER.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_TIMER}));

    Sleep(5);
    KillTimer(window, 1);
    // Killing discards the timer even though it was due again.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimersTest, SettingTheSameIdAgainRestartsItWithTheNewPeriod) {
    SetTimer(window, 7, 100000, nullptr);
    SetTimer(window, 7, 250, nullptr);
    EXPECT_EQ(platform::window_timer_period(window, 7), 250u);
}

TEST_F(TimersTest, DestroyingTheWindowEndsItsTimers) {
    SetTimer(window, 2, 1, nullptr);
    HWND const gone = window;
    DestroyWindow(window);
    // A new window is made so TearDown still has one to destroy; the old window's timer fires
    // nothing.
    window = CreateWindowExW(0, u"TimersTestClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Sleep(5);
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(platform::window_timer_period(gone, 2), std::nullopt);
}

TEST_F(TimersTest, TimersDueAFewMillisecondsApartWakeTheThreadTogether) {
    using Clock = std::chrono::steady_clock;
    auto const first_set = Clock::now();
    SetTimer(window, 1, 200, nullptr);
    Sleep(4);
    auto const second_set = Clock::now();
    SetTimer(window, 2, 200, nullptr);
    // The check holds only when both timers were set within 8 ms of each other; otherwise the test
    // skips.
    if (second_set - first_set > std::chrono::milliseconds(8)) {
        KillTimer(window, 1);
        KillTimer(window, 2);
        GTEST_SKIP() << "the timers were set too far apart to be due together";
    }
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    auto const woken = Clock::now();
    EXPECT_EQ(message.message, UINT{WM_TIMER});
    EXPECT_EQ(message.wParam, WPARAM{1}) << "the earlier one comes first";
    // Woken no sooner than 200 ms after the second was set: the thread waited so that one wake
    // covered both timers.
    EXPECT_GE(woken - second_set, std::chrono::milliseconds(200)) << "the thread woke for the first alone";
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "the second is due with it";
    EXPECT_EQ(message.wParam, WPARAM{2});
    KillTimer(window, 1);
    KillTimer(window, 2);
}

std::vector<UINT_PTR> procedure_calls;
void timer_procedure(HWND, UINT, UINT_PTR id, DWORD) { procedure_calls.push_back(id); }

TEST_F(TimersTest, ATimerWithoutAWindowCallsItsProcedureThroughDispatch) {
    procedure_calls.clear();
    // With no window, id 0 is passed, and the returned id is the one the procedure sees and
    // KillTimer uses.
    UINT_PTR const id = SetTimer(nullptr, 0, 1, timer_procedure);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(testing_support::pump_messages_until([] { return !procedure_calls.empty(); }));
    KillTimer(nullptr, id);
    EXPECT_EQ(procedure_calls.front(), id);
}

}  // namespace
