/*
 * Tests the platform's threads, thread priorities, self-suspension, critical sections, events,
 * interlocked counts and own-process calls through the same calls a program would make. TestThread
 * runs a std::function through CreateThread and waits for it in its destructor; TestEvent owns an
 * unnamed event. Most tests start threads that block on such an event, so the main thread can
 * check state before and after releasing them. Suspension tests poll platform::thread_is_suspended
 * through suspended to know when a thread really sleeps. The death tests run their exit paths in a
 * child process under gtest's threadsafe style.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "tests/support/eventually.h"

namespace {

// The DWORD value ResumeThread and SuspendThread return on failure.
constexpr DWORD failed_count = 0xFFFFFFFFu;
// Long enough for any thread of these tests to get going, even under the sanitizers.
constexpr DWORD patience_ms = 10000;

// A platform thread that runs a lambda; the destructor waits for it and closes the handle.
class TestThread {
public:
    // The body is kept in its own heap object owned by body_, and entry receives that object's
    // address; it must outlive the thread, which the destructor's wait ensures.
    explicit TestThread(std::function<DWORD()> body, DWORD flags = 0)
        : body_(std::make_unique<std::function<DWORD()>>(std::move(body))) {
        // If CreateThread fails, handle_ stays null and the destructor does nothing.
        handle_ = CreateThread(nullptr, 0, &TestThread::entry, body_.get(), flags, &id_);
    }
    ~TestThread() {
        if (!handle_) return;
        // Waits at most patience_ms for the thread to end before closing its handle.
        if (WaitForSingleObject(handle_, patience_ms) != WAIT_OBJECT_0) {
            // Its body still uses the test's locals: stop the whole program rather than hang.
            std::fprintf(stderr, "a test thread did not end\n");
            std::abort();
        }
        CloseHandle(handle_);
    }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    HANDLE handle() const { return handle_; }
    DWORD id() const { return id_; }
    // True as soon as the thread has ended; false once ms milliseconds pass first.
    bool ended_within(DWORD ms) const { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

private:
    // Has the signature CreateThread expects for a start routine: it runs the std::function whose
    // address came as the parameter and returns its result as the exit code.
    static DWORD entry(LPVOID body) { return (*static_cast<std::function<DWORD()>*>(body))(); }

    std::unique_ptr<std::function<DWORD()>> body_;
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// An unnamed event that closes itself.
class TestEvent {
public:
    explicit TestEvent(bool manual_reset, bool signalled = false)
        : handle_(CreateEventW(nullptr, manual_reset, signalled, nullptr)) {}
    ~TestEvent() { CloseHandle(handle_); }
    TestEvent(const TestEvent&) = delete;
    TestEvent& operator=(const TestEvent&) = delete;

    HANDLE handle() const { return handle_; }
    // The default INFINITE waits until the event is set.
    DWORD wait(DWORD ms = INFINITE) const { return WaitForSingleObject(handle_, ms); }

private:
    HANDLE handle_;
};

// Waits until the thread sleeps in SuspendThread.
bool suspended(DWORD thread_id) {
    return testing_support::eventually([&] { return platform::thread_is_suspended(thread_id); });
}

// getpriority with PRIO_PROCESS and a thread id from gettid reports that one Linux thread's nice
// value, not the whole process's; a larger nice value means lower priority.
int host_nice_value_of_caller() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// ---- Threads ----------------------------------------------------------------------------

TEST(Threads, EveryThreadHasItsOwnStableNonZeroId) {
    DWORD const main_id = GetCurrentThreadId();
    EXPECT_NE(main_id, 0u);
    EXPECT_EQ(GetCurrentThreadId(), main_id);

    DWORD seen_inside = 0;
    {
        // The thread's own view of its id must equal the id CreateThread reported.
        TestThread thread([&] {
            seen_inside = GetCurrentThreadId();
            return 0u;
        });
        ASSERT_NE(thread.handle(), nullptr);
        ASSERT_TRUE(thread.ended_within(patience_ms));
        EXPECT_EQ(seen_inside, thread.id());
    }
    DWORD host_thread_id = 0;
    // A thread started by std::thread, not by CreateThread, must still get a non-zero id of its
    // own.
    std::thread([&] { host_thread_id = GetCurrentThreadId(); }).join();

    EXPECT_NE(seen_inside, 0u);
    EXPECT_NE(host_thread_id, 0u);
    EXPECT_NE(seen_inside, main_id);
    EXPECT_NE(host_thread_id, main_id);
    EXPECT_NE(host_thread_id, seen_inside);
}

TEST(Threads, HandleIsSignalledWithTheExitCodeOnceTheRoutineReturns) {
    TestEvent go(true);
    TestThread thread([&] {
        go.wait();
        return 42u;
    });
    DWORD code = 0;
    // The thread cannot return before go is set, so its handle is unsignalled for both a zero and
    // a 5 ms wait, and the exit code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread.handle(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(thread.handle(), 5), WAIT_TIMEOUT);
    ASSERT_TRUE(GetExitCodeThread(thread.handle(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(go.handle());
    // A thread handle stays signalled after the thread ends: a second wait returns at once too,
    // and the routine's return value 42 becomes the exit code.
    EXPECT_EQ(WaitForSingleObject(thread.handle(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread.handle(), 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread.handle(), &code));
    EXPECT_EQ(code, 42u);
}

TEST(Threads, CreatedSuspendedRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    TestThread thread(
        [&] {
            ran = true;
            return 0u;
        },
        CREATE_SUSPENDED);
    // The 20 ms wait times out and ran stays false, so the body did not start while the thread was
    // suspended.
    EXPECT_EQ(WaitForSingleObject(thread.handle(), 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    // ResumeThread returns the suspend count before the call, 1 from CREATE_SUSPENDED, and the
    // thread now runs.
    EXPECT_EQ(ResumeThread(thread.handle()), 1u);
    ASSERT_TRUE(thread.ended_within(patience_ms));
    EXPECT_TRUE(ran);
}

TEST(Threads, ClosingTheHandleEarlyLetsTheThreadRunOn) {
    TestEvent go(true);
    TestEvent done(true);
    DWORD id = 0;
    // body is a local that the thread still uses after CloseHandle, so the test waits for done
    // before body goes out of scope.
    std::function<DWORD()> body = [&] {
        go.wait();
        SetEvent(done.handle());
        return 0u;
    };
    HANDLE const handle = CreateThread(nullptr, 0, [](LPVOID b) { return (*static_cast<std::function<DWORD()>*>(b))(); },
                                       &body, 0, &id);
    ASSERT_NE(handle, nullptr);
    // Closing the only handle must not stop a running thread; done being set after go shows the
    // body still ran.
    EXPECT_TRUE(CloseHandle(handle));
    SetEvent(go.handle());
    EXPECT_EQ(done.wait(patience_ms), WAIT_OBJECT_0);
    // The body has returned; its record goes with the end of the thread.
    testing_support::eventually([&] { return !platform::thread_is_known(id); });
}

TEST(Threads, RefusesMissingRoutineAndUnknownHandles) {
    SetLastError(0);
    // A null start routine is refused with ERROR_INVALID_PARAMETER, and no handle is returned.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    TestEvent not_a_thread(true);
    DWORD code = 0;
    // None of these is a thread handle, so each thread call must fail with its own failure value.
    for (HANDLE const handle : {HANDLE{nullptr}, INVALID_HANDLE_VALUE, not_a_thread.handle()}) {
        SetLastError(0);
        EXPECT_FALSE(GetExitCodeThread(handle, &code));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(ResumeThread(handle), failed_count);
        EXPECT_EQ(SuspendThread(handle), failed_count);
        EXPECT_EQ(GetThreadPriority(handle), THREAD_PRIORITY_ERROR_RETURN);
        EXPECT_FALSE(SetThreadPriority(handle, THREAD_PRIORITY_NORMAL));
    }
}

TEST(Threads, RecordsAreFoundByIdUntilTheThreadEnds) {
    TestEvent go(true);
    DWORD pseudo_handle_id = 0;
    TestThread thread([&] {
        pseudo_handle_id = GetCurrentThreadId();
        go.wait();
        return 0u;
    });
    // A record exists while the thread runs and is found by the id CreateThread gave.
    ASSERT_TRUE(platform::thread_is_known(thread.id()));
    SetEvent(go.handle());
    ASSERT_TRUE(thread.ended_within(patience_ms));
    EXPECT_EQ(pseudo_handle_id, thread.id());
    // Checked right after the handle is signalled, with no polling, so the record must be gone by
    // the time the thread's handle becomes signalled.
    EXPECT_FALSE(platform::thread_is_known(thread.id()));

    DWORD host_thread_id = 0;
    std::thread([&] { host_thread_id = GetCurrentThreadId(); }).join();
    // A std::thread that has ended and been joined is not known, while the still running main
    // thread is.
    EXPECT_FALSE(platform::thread_is_known(host_thread_id));
    EXPECT_TRUE(platform::thread_is_known(GetCurrentThreadId()));
}

// Static objects of the program (a lock of the log, say) are destroyed after the main
// thread's own records; they must still be able to use the platform.
struct UsesThePlatformAtExit {
    // Each _exit code names the check that failed, so the death test's exit code shows which one;
    // if all pass, std::exit(0) finishes with 0.
    ~UsesThePlatformAtExit() {
        if (GetCurrentThreadId() != id_at_start) _exit(3);
        CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        EnterCriticalSection(&section);
        // OwnerThread must hold the id the thread had during the test, so thread ids still work
        // after the main thread's records are gone.
        if (section.OwnerThread != id_at_start) _exit(4);
        LeaveCriticalSection(&section);
        DeleteCriticalSection(&section);
        // Suspending the own thread here must return the failure value 0xFFFFFFFF rather than
        // sleep, which would hang the child.
        if (SuspendThread(GetCurrentThread()) != 0xFFFFFFFFu) _exit(5);
    }
    DWORD id_at_start = 0;
};

TEST(ThreadsDeathTest, IdsStayUsableWhileTheProgramEnds) {
    // The threadsafe style starts the test binary again for the child, so the static object and
    // std::exit act only in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static UsesThePlatformAtExit user;
            user.id_at_start = GetCurrentThreadId();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Priorities -------------------------------------------------------------------------

TEST(ThreadPriority, IsSetOnTheHostThreadAndReadBack) {
    TestEvent ready(true);
    TestEvent go(true);
    int nice_before = 0;
    int nice_after = 0;
    int seen_from_inside = 0;
    // The nice value is read on the thread itself, since getpriority with a thread id reports only
    // that thread.
    TestThread thread([&] {
        nice_before = host_nice_value_of_caller();
        SetEvent(ready.handle());
        go.wait();
        nice_after = host_nice_value_of_caller();
        seen_from_inside = GetThreadPriority(GetCurrentThread());
        return 0u;
    });
    // A new thread starts at THREAD_PRIORITY_NORMAL.
    EXPECT_EQ(GetThreadPriority(thread.handle()), THREAD_PRIORITY_NORMAL);
    // Waiting for ready makes sure nice_before is read before the priority changes.
    ASSERT_EQ(ready.wait(patience_ms), WAIT_OBJECT_0);
    ASSERT_TRUE(SetThreadPriority(thread.handle(), THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(thread.handle()), THREAD_PRIORITY_LOWEST);
    SetEvent(go.handle());
    ASSERT_TRUE(thread.ended_within(patience_ms));
    EXPECT_EQ(seen_from_inside, THREAD_PRIORITY_LOWEST);
    // Lowering the priority must raise the host nice value.
    EXPECT_GT(nice_after, nice_before);
}

TEST(ThreadPriority, RaisingIsDoneOrRefusedCleanly) {
    // Created suspended so the thread cannot end before its priority is read back; an ended
    // thread's handle is refused, as a later test shows.
    TestThread thread([] { return 0u; }, CREATE_SUSPENDED);
    SetLastError(0);
    // Raising the priority is accepted either way, as long as a refusal reports
    // ERROR_ACCESS_DENIED and leaves the priority at normal.
    if (SetThreadPriority(thread.handle(), THREAD_PRIORITY_HIGHEST)) {
        EXPECT_EQ(GetThreadPriority(thread.handle()), THREAD_PRIORITY_HIGHEST);
    } else {  // an unprivileged host user
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetThreadPriority(thread.handle()), THREAD_PRIORITY_NORMAL);
    }
    // Lets the thread run to its end so the destructor's wait finishes.
    ResumeThread(thread.handle());
}

TEST(ThreadPriority, RefusesValuesOutsideTheRangeAndEndedThreads) {
    TestThread thread([] { return 0u; });
    // Each of these values is refused with ERROR_INVALID_PARAMETER, even for the calling thread.
    for (int const value : {-1, 8, 100}) {
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), value)) << value;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    ASSERT_TRUE(thread.ended_within(patience_ms));
    SetLastError(0);
    // The ended thread's handle is still open, yet setting its priority fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetThreadPriority(thread.handle(), THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// ---- Self-suspension --------------------------------------------------------------------

TEST(SuspendThread, AnotherThreadCannotBeSuspended) {
    // Suspending a thread other than the caller, here one held by CREATE_SUSPENDED, fails with
    // ERROR_INVALID_PARAMETER and leaves its count at 1.
    TestThread thread([] { return 0u; }, CREATE_SUSPENDED);
    SetLastError(0);
    EXPECT_EQ(SuspendThread(thread.handle()), failed_count);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ResumeThread(thread.handle()), 1u);
}

TEST(SuspendThread, ResumeBeforeTheSuspendIsKept) {
    TestEvent go(true);
    DWORD suspend_result = 1234;
    TestThread thread([&] {
        go.wait();
        suspend_result = SuspendThread(GetCurrentThread());
        return 0u;
    });
    // Resuming a thread that is not suspended returns 0 but is kept, so the later SuspendThread
    // returns 0 at once instead of sleeping.
    EXPECT_EQ(ResumeThread(thread.handle()), 0u);
    SetEvent(go.handle());
    ASSERT_TRUE(thread.ended_within(patience_ms));
    EXPECT_EQ(suspend_result, 0u);
}

TEST(SuspendThread, ResumeAfterTheSuspendWakesTheThread) {
    std::vector<DWORD> results;
    TestThread thread([&] {
        // Suspends once through GetCurrentThread directly and once through a stored copy of its
        // value, so both uses of the pseudo-handle are covered.
        results.push_back(SuspendThread(GetCurrentThread()));
        HANDLE const own_handle = GetCurrentThread();
        results.push_back(SuspendThread(own_handle));
        return 0u;
    });
    // Each round waits until the thread really sleeps; the resume then returns 1 and wakes it, and
    // each suspend later reports 0 as its earlier count.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(suspended(thread.id()));
        EXPECT_EQ(ResumeThread(thread.handle()), 1u);
    }
    ASSERT_TRUE(thread.ended_within(patience_ms));
    EXPECT_EQ(results, (std::vector<DWORD>{0, 0}));
}

TEST(SuspendThread, NoWakeUpIsLostWhateverTheOrder) {
    constexpr int rounds = 3000;
    TestEvent handed_on(false);
    std::atomic<int> turn{0};
    TestThread thread([&] {
        // The thread suspends again while turn has not moved, so an early or kept wake-up only
        // makes it check again; whether a resume lands before or after the suspend, the loop must
        // still reach SetEvent.
        for (int i = 0; i < rounds; ++i) {
            while (turn.load() == i) SuspendThread(GetCurrentThread());
            SetEvent(handed_on.handle());
        }
        return 0u;
    });
    for (int i = 0; i < rounds; ++i) {
        // turn moves before the resume so the woken thread sees the new round and leaves its inner
        // loop.
        turn = i + 1;
        ResumeThread(thread.handle());
        ASSERT_EQ(handed_on.wait(patience_ms), WAIT_OBJECT_0) << "round " << i;
    }
    ASSERT_TRUE(thread.ended_within(patience_ms));
}

TEST(SuspendThread, SeveralResumesLeaveOneWakeUp) {
    TestEvent go(true);
    TestEvent first_returned(true);
    TestThread thread([&] {
        go.wait();
        SuspendThread(GetCurrentThread());  // takes the kept wake-up
        SetEvent(first_returned.handle());
        SuspendThread(GetCurrentThread());  // sleeps
        return 0u;
    });
    // Two resumes while not suspended both return 0 and make a single kept wake-up, not two: the
    // first suspend uses it and the second really sleeps.
    EXPECT_EQ(ResumeThread(thread.handle()), 0u);
    EXPECT_EQ(ResumeThread(thread.handle()), 0u);
    SetEvent(go.handle());
    ASSERT_EQ(first_returned.wait(patience_ms), WAIT_OBJECT_0);
    ASSERT_TRUE(suspended(thread.id()));
    // The sleeping thread reports 1 and wakes to end.
    EXPECT_EQ(ResumeThread(thread.handle()), 1u);
}

// ---- Critical sections ------------------------------------------------------------------

class CriticalSectionTest : public ::testing::Test {
protected:
    CriticalSectionTest() { InitializeCriticalSection(&section); }
    ~CriticalSectionTest() override { DeleteCriticalSection(&section); }

    // Tries from a new thread, which does not block, and leaves at once on success so the section
    // is as it was; the thread is waited for before the result is returned.
    BOOL try_enter_on_other_thread() {
        BOOL entered = FALSE;
        TestThread thread([&] {
            entered = TryEnterCriticalSection(&section);
            if (entered) LeaveCriticalSection(&section);
            return 0u;
        });
        EXPECT_TRUE(thread.ended_within(patience_ms));
        return entered;
    }

    CRITICAL_SECTION section;
};

TEST_F(CriticalSectionTest, OwnerEntersAgainAndOthersWaitUntilItLeftAsOften) {
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_EQ(section.OwnerThread, GetCurrentThreadId());
    // LockCount counts the owner's entries: 2 after Enter plus TryEnter.
    EXPECT_EQ(section.LockCount, 2u);
    EXPECT_FALSE(try_enter_on_other_thread());

    LeaveCriticalSection(&section);
    EXPECT_EQ(section.LockCount, 1u);
    // After one leave the owner still holds it once, so other threads still cannot enter.
    EXPECT_FALSE(try_enter_on_other_thread());

    LeaveCriticalSection(&section);
    // The last leave clears OwnerThread to 0.
    EXPECT_EQ(section.OwnerThread, 0u);
    EXPECT_TRUE(try_enter_on_other_thread());
}

TEST_F(CriticalSectionTest, LeaveByAThreadThatDoesNotOwnItIsIgnored) {
    EnterCriticalSection(&section);
    TestThread intruder([&] {
        LeaveCriticalSection(&section);
        return 0u;
    });
    ASSERT_TRUE(intruder.ended_within(patience_ms));
    // The leave from a thread that does not own the section changed nothing: the owner is
    // unchanged and other threads are still kept out.
    EXPECT_EQ(section.OwnerThread, GetCurrentThreadId());
    EXPECT_FALSE(try_enter_on_other_thread());
    LeaveCriticalSection(&section);
}

TEST_F(CriticalSectionTest, KeepsThreadsOutOfEachOther) {
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    {
        std::vector<std::unique_ptr<TestThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(std::make_unique<TestThread>([&] {
                for (int i = 0; i < rounds; ++i) {
                    EnterCriticalSection(&section);
                    // Entering twice each round tests re-entry under contention; inside counts the
                    // threads between enter and leave, and any value other than 1 means two
                    // overlapped.
                    EnterCriticalSection(&section);
                    if (++inside != 1) overlapped = true;
                    ++counter;
                    --inside;
                    LeaveCriticalSection(&section);
                    LeaveCriticalSection(&section);
                }
                return 0u;
            }));
        }
    }
    EXPECT_FALSE(overlapped);
    // counter is a plain int guarded only by the section, so a lost update makes the total fall
    // short of 4 * 20000 = 80000.
    EXPECT_EQ(counter, threads * rounds);
}

TEST_F(CriticalSectionTest, DeletingASectionTheCallerHoldsLeavesItFirst) {
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    // Deletes while held twice; the fields read afterwards must show no owner and no count.
    DeleteCriticalSection(&section);
    EXPECT_EQ(section.OwnerThread, 0u);
    EXPECT_EQ(section.LockCount, 0u);
    InitializeCriticalSection(&section);  // for the fixture's delete
}

// ---- Events -----------------------------------------------------------------------------

TEST(Events, ManualResetReleasesEveryWaiterAndStaysSet) {
    TestEvent event(true);
    std::atomic<int> released{0};
    {
        std::vector<std::unique_ptr<TestThread>> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.push_back(std::make_unique<TestThread>([&] {
                if (event.wait() == WAIT_OBJECT_0) ++released;
                return 0u;
            }));
        }
        // The waiters block on the unset event; the 5 ms wait from here times out, so nothing has
        // set it yet.
        EXPECT_EQ(event.wait(5), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(event.handle()));
    }
    // The inner scope ended by waiting for all four threads, so released is final.
    EXPECT_EQ(released, 4);
    // A manual-reset event stays set through any number of waits until ResetEvent.
    EXPECT_EQ(event.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event.handle()));
    EXPECT_EQ(event.wait(0), WAIT_TIMEOUT);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
    TestEvent event(false);
    std::atomic<int> released{0};
    std::vector<std::unique_ptr<TestThread>> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.push_back(std::make_unique<TestThread>([&] {
            event.wait();
            ++released;
            return 0u;
        }));
    }
    for (int sets = 1; sets <= 3; ++sets) {
        SetEvent(event.handle());
        // Polls with up to 10000 sleeps of 1 ms for this set to release one waiter.
        for (int i = 0; i < 10000 && released < sets; ++i) Sleep(1);
        ASSERT_EQ(released, sets);
        Sleep(10);  // a second waiter would have been released by now
        EXPECT_EQ(released, sets);
    }
    // Each set was used up by exactly one waiter, so the event is left unset.
    EXPECT_EQ(event.wait(0), WAIT_TIMEOUT);
}

TEST(Events, InitialStateAndSingleWaitsWithoutWaiters) {
    TestEvent manual_set(true, true);
    EXPECT_EQ(manual_set.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual_set.wait(0), WAIT_OBJECT_0);

    TestEvent auto_set(false, true);
    // An auto-reset event set at creation satisfies one wait and then resets itself.
    EXPECT_EQ(auto_set.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(auto_set.wait(0), WAIT_TIMEOUT);
    // EventModify with EVENT_SET sets the event; setting an already set auto-reset event again
    // still lets only one wait through.
    EXPECT_TRUE(EventModify(auto_set.handle(), EVENT_SET));
    EXPECT_TRUE(EventModify(auto_set.handle(), EVENT_SET));
    EXPECT_EQ(auto_set.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(auto_set.wait(0), WAIT_TIMEOUT);
}

TEST(Events, PulseReleasesWaitersAndLeavesTheEventReset) {
    for (bool const manual_reset : {true, false}) {
        TestEvent event(manual_reset);
        EXPECT_TRUE(PulseEvent(event.handle()));  // nobody waits: nothing stays behind
        EXPECT_EQ(event.wait(0), WAIT_TIMEOUT) << manual_reset;

        // A pulse that comes before the waiter waits leaves nothing behind, so the event is pulsed
        // every 1 ms until the thread ends.
        TestThread waiter([&] { return event.wait(); });
        while (!waiter.ended_within(1)) PulseEvent(event.handle());
        DWORD code = 0;
        GetExitCodeThread(waiter.handle(), &code);
        // The thread's exit code is its wait's result, which must be WAIT_OBJECT_0.
        EXPECT_EQ(code, WAIT_OBJECT_0);
        // After a pulse even a manual-reset event is left reset.
        EXPECT_EQ(event.wait(0), WAIT_TIMEOUT) << manual_reset;
    }
}

TEST(Events, RefusalsAndHandleErrors) {
    SetLastError(0);
    // Named events are refused with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    TestEvent event(true);
    SetLastError(0);
    // Actions 0 and 4 are both refused; only the error from the second call is checked.
    EXPECT_FALSE(EventModify(event.handle(), 0));
    EXPECT_FALSE(EventModify(event.handle(), 4));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HANDLE const closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(closed, nullptr);
    CloseHandle(closed);
    SetLastError(0);
    // A closed handle fails both a set and a wait.
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
}

// ---- Interlocked counts -----------------------------------------------------------------

TEST(Interlocked, ConcurrentIncrementsHandOutEveryValueOnce) {
    constexpr int threads = 4;
    constexpr int rounds = 10000;
    LONG volatile count = 0;
    std::vector<std::vector<LONG>> seen(threads);
    {
        std::vector<std::unique_ptr<TestThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(std::make_unique<TestThread>([&, t] {
                // Each thread stores every value its increments returned; as each returns the new
                // count, the sorted values of all threads must be exactly 1 to 40000 with no gap
                // or repeat.
                for (int i = 0; i < rounds; ++i) seen[t].push_back(InterlockedIncrement(&count));
                return 0u;
            }));
        }
    }
    std::vector<LONG> all;
    for (auto const& values : seen) all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), std::size_t{threads * rounds});
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<LONG>(i + 1));

    {
        std::vector<std::unique_ptr<TestThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(std::make_unique<TestThread>([&] {
                // The decrements also run at once on four threads and must bring the count back to
                // exactly 0.
                for (int i = 0; i < rounds; ++i) InterlockedDecrement(&count);
                return 0u;
            }));
        }
    }
    EXPECT_EQ(count, 0);
}

TEST(Interlocked, ResultsAreTheNewOrTheFoundValue) {
    LONG volatile value = -1;
    // Increment and decrement return the new value; exchange returns the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 0);
    EXPECT_EQ(InterlockedDecrement(&value), -1);
    EXPECT_EQ(InterlockedExchange(&value, 7), -1);
    EXPECT_EQ(value, 7);

    struct Case { LONG start, exchange, comparand, found, after; };
    // The Case fields are start, value to store, comparand, returned value and final value: with
    // start 7 and comparand 8 nothing is stored and 7 is returned, and with a comparand equal to
    // the start the new value is stored.
    for (auto const& c : {Case{7, 9, 7, 7, 9}, Case{7, 9, 8, 7, 7}, Case{0, -5, 0, 0, -5}}) {
        value = c.start;
        EXPECT_EQ(InterlockedCompareExchange(&value, c.exchange, c.comparand), c.found);
        EXPECT_EQ(value, c.after);
    }
}

// ---- The own process --------------------------------------------------------------------

TEST(Process, PseudoHandleAndId) {
    EXPECT_NE(GetCurrentProcess(), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetCurrentProcess(), nullptr);
    // The process id is the host's pid.
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(Process, OtherProcessesCannotBeEndedYet) {
    TestEvent event(true);
    for (HANDLE const other : {HANDLE{nullptr}, INVALID_HANDLE_VALUE, event.handle()}) {
        SetLastError(0);
        EXPECT_FALSE(TerminateProcess(other, 3));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

struct ExitsWithCodeOnDestruction {
    // Ends with 98 if static destructors run.
    ~ExitsWithCodeOnDestruction() { _exit(98); }
};

TEST(ProcessDeathTest, TerminateProcessEndsAtOnceWithTheGivenCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An atexit handler would end with 99 and a static destructor with 98, so only an exit that
    // skips both gives the expected 7.
    EXPECT_EXIT(
        {
            std::atexit([] { _exit(99); });
            static ExitsWithCodeOnDestruction not_destroyed;
            TerminateProcess(GetCurrentProcess(), 7);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
