/*
 * Implements GetTickCount as a steady host clock plus a skip that a test can add, plus a tick
 * offset. The offset is read once from SONBRIX_TICK_OFFSET, on the first call to GetTickCount or
 * set_tick_offset, and set_tick_offset overrides it. The test clock's mode sits under a mutex with
 * a condition variable, and the skip is an atomic that only grows. wait_on_test_clock sleeps until
 * the test clock reaches a due time: in fast mode it raises the skip up to a cap, in real mode it
 * waits on host time, and in held mode it waits only for a mode change.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/datetime.h"
#include "platform/linux/kernel/test_clock.h"
#include "platform/testing.h"

namespace {

using HostClock = std::chrono::steady_clock;

// Added to every tick count with DWORD arithmetic, so the sum wraps modulo 2^32 just as the 32-bit
// count itself does.
std::atomic<DWORD> tick_offset{0};
std::once_flag offset_read;

void read_offset_from_environment() {
    // call_once lets the environment be read at most once, so the environment can never overwrite
    // a value that set_tick_offset already stored.
    std::call_once(offset_read, [] {
        if (char const* text = std::getenv("SONBRIX_TICK_OFFSET")) {
            // Base 0 takes decimal, 0x hex or leading-0 octal: "0x10" gives 16, and a text with no
            // number in it gives 0.
            tick_offset = static_cast<DWORD>(std::strtoull(text, nullptr, 0));
        }
    });
}

// Time only moves forward: a skip stays when the clock returns to real time.
struct TestClockState {
    std::mutex lock;
    std::condition_variable mode_changed;
    platform::TestClock mode = platform::TestClock::real;
    // Raised only by skip_to, so test_clock_now never goes backwards.
    std::atomic<HostClock::rep> skipped{0};  // in HostClock ticks
    // An absolute bound on skipped, not an amount still left to skip.
    HostClock::rep most_skipped = 0;         // while fast: the skip it stops at
};

TestClockState& clock_state() {
    static auto* const instance = new TestClockState;  // lives to the process end
    return *instance;
}

HostClock::duration skipped() { return HostClock::duration(clock_state().skipped.load()); }

// Moves the clock on so that it shows at least `due`, skipping no more than `most` in all;
// true when it shows `due`.
bool skip_to(platform::detail::TestClockTime due, HostClock::rep most) {
    // The test clock shows now + skipped, so `needed` is the total skip that reaches `due`. It is
    // negative once due has passed, and then nothing changes and the call returns true.
    HostClock::rep const needed = (due - HostClock::now()).count();
    HostClock::rep const target = std::min(needed, most);
    HostClock::rep seen = clock_state().skipped.load();
    // A failed exchange reloads `seen`; the loop stops as soon as another thread has skipped at
    // least as far.
    while (seen < target && !clock_state().skipped.compare_exchange_weak(seen, target)) {
    }
    return needed <= most;
}

}  // namespace

DWORD GetTickCount() {
    read_offset_from_environment();
    auto const milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::detail::test_clock_now().time_since_epoch());
    // The milliseconds are truncated to 32 bits before the offset is added, so the count wraps
    // about every 49.7 days.
    return static_cast<DWORD>(static_cast<unsigned long long>(milliseconds.count())) + tick_offset.load();
}

namespace platform::detail {

TestClockTime test_clock_now() { return HostClock::now() + skipped(); }

void wait_on_test_clock(TestClockTime due) {
    auto& state = clock_state();
    std::unique_lock guard(state.lock);
    for (;;) {
        TestClock const mode = state.mode;
        // When the cap stops the skip short of due, the mode is still fast, so the wait below runs
        // on host time instead.
        if (mode == TestClock::fast && skip_to(due, state.most_skipped)) return;
        if (mode != TestClock::held) {
            if (test_clock_now() >= due) return;
            // due - skipped() is the host instant at which the test clock reaches due under the
            // current skip. Waking on a mode change or on timeout loops back, which rechecks the
            // mode and the time.
            state.mode_changed.wait_until(guard, due - skipped(), [&] { return state.mode != mode; });
        } else {
            // A held clock ignores time: only a change of mode wakes this wait.
            state.mode_changed.wait(guard, [&] { return state.mode != mode; });
        }
    }
}

}  // namespace platform::detail

namespace platform {

void set_tick_offset(DWORD offset) {
    // Reads the environment first so that this value cannot be replaced by it later.
    read_offset_from_environment();
    tick_offset = offset;
}

namespace {

void set_test_clock(TestClock mode, HostClock::rep most_skipped) {
    auto& state = clock_state();
    {
        std::lock_guard guard(state.lock);
        state.mode = mode;
        state.most_skipped = most_skipped;
    }
    // Notified after the lock is released; each waiter rereads the mode under the lock.
    state.mode_changed.notify_all();
}

}  // namespace

void set_test_clock(TestClock mode) {
    // No cap: a non-fast mode never skips, and a fast mode set this way may skip any amount.
    set_test_clock(mode, std::numeric_limits<HostClock::rep>::max());
}

void set_test_clock_fast(DWORD at_most) {
    auto const more = std::chrono::duration_cast<HostClock::duration>(std::chrono::milliseconds(at_most));
    // The cap counts from the current skip: with 2 s already skipped and at_most 500, waits may
    // skip at most 500 ms more.
    set_test_clock(TestClock::fast, clock_state().skipped.load() + more.count());
}

}  // namespace platform
