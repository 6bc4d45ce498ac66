/*
 * Tests liba::Thread, whose subclasses supply run(). LambdaThread runs a function given by the
 * test and, on destruction, asks it to stop, resumes it and joins it, in that order, so that a
 * suspended or polling body can end before the object goes. The tests cover restarting once a body
 * has ended, clearing of the stop flag, clamping of priority levels, and how suspend and resume
 * meet across threads. QueueWorker suspends itself whenever its queue is empty and must miss no
 * wake-up, and it must also end when stopped at any moment.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/atomic.h"
#include "foundation/critical_section.h"
#include "foundation/event.h"
#include "foundation/thread.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "tests/support/eventually.h"

namespace {

// What suspend and resume return on an idle object, as one test below checks.
constexpr std::uint32_t no_thread = 0xFFFFFFFFu;

// A thread whose body is a function given by the test.
class LambdaThread : public liba::Thread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    // Resume comes after the stop request so that a body suspended in a loop wakes, sees the flag
    // and returns before join waits.
    ~LambdaThread() override {
        request_stop();
        resume();
        join();
    }

protected:
    void run() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

using testing_support::eventually;

bool is_suspended(std::uint32_t thread_id) { return platform::thread_is_suspended(thread_id); }

// A thread has ended once the platform no longer knows its id.
bool has_ended(std::uint32_t thread_id) { return !platform::thread_is_known(thread_id); }

TEST(Thread, StartWhileRunningFailsAndLeavesTheFirstThreadAlone) {
    liba::Event release;
    std::atomic<int> runs{0};
    LambdaThread thread([&](LambdaThread&) {
        ++runs;
        release.wait();
    });
    ASSERT_TRUE(thread.start());
    std::uint32_t const first_id = thread.get_id();
    EXPECT_NE(first_id, 0u);
    // A second start while the body runs fails and leaves the id and the run count alone.
    EXPECT_FALSE(thread.start());
    EXPECT_EQ(thread.get_id(), first_id);
    release.set();
    thread.join();
    EXPECT_EQ(runs, 1);
}

TEST(Thread, BodyThatEndsByItselfLeavesTheObjectIdleAndRestartable) {
    std::atomic<int> runs{0};
    LambdaThread thread([&](LambdaThread&) { ++runs; });
    // The id is 0 before the first start.
    EXPECT_EQ(thread.get_id(), 0u);
    ASSERT_TRUE(thread.start());
    // Once the first body has returned and let go of its handle, a start succeeds again.
    ASSERT_TRUE(eventually([&] { return thread.start(); }));
    thread.join();
    EXPECT_EQ(runs, 2);
    // get_id still gives the last thread's id after its body has ended.
    ASSERT_TRUE(eventually([&] { return has_ended(thread.get_id()); }));
    thread.join();  // idle: returns at once
    // Once idle, suspend and resume return no_thread and set_priority fails.
    EXPECT_EQ(thread.suspend(), no_thread);
    EXPECT_EQ(thread.resume(), no_thread);
    EXPECT_FALSE(thread.set_priority(0));
}

TEST(Thread, JoinMeetingTheEndOfTheBodyReleasesOnceAndReturnsAfterIt) {
    std::atomic<int> ended{0};
    std::atomic<int> spins{0};
    LambdaThread thread([&](LambdaThread&) {
        // Vary the moment at which the body ends relative to the join: every step of the
        // range in turn, from at once to well after the join has begun to wait.
        for (int spin = spins; spin != 0; --spin) liba::sleep(0);
        ++ended;
    });
    constexpr int steps = 64;
    // 256 rounds; round % 64 cycles the spin count through 1 to 63 and then 0.
    for (int round = 1; round <= steps * 4; ++round) {
        spins = round % steps;
        ASSERT_TRUE(thread.start()) << "round " << round;
        thread.join();
        ASSERT_EQ(ended, round);
    }
}

TEST(Thread, StopFlagIsClearedByEachStart) {
    std::atomic<bool> saw_stop{true};
    LambdaThread thread([&](LambdaThread& self) { saw_stop = self.is_stop_requested(); });
    // A stop requested before start must not reach the new body.
    thread.request_stop();
    EXPECT_TRUE(thread.is_stop_requested());
    ASSERT_TRUE(thread.start());
    thread.join();
    EXPECT_FALSE(saw_stop);
    EXPECT_FALSE(thread.is_stop_requested());
}

TEST(Thread, StopRequestEndsAPollingBody) {
    std::atomic<int> units{0};
    LambdaThread thread([&](LambdaThread& self) {
        while (!self.is_stop_requested()) {
            ++units;
            liba::sleep(0);
        }
    });
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return units > 0; }));
    thread.request_stop();
    thread.join();
    EXPECT_TRUE(has_ended(thread.get_id()));
}

// Its body touches no member: the object is destroyed while the body runs.
class Detachable : public liba::Thread {
public:
    // Static because the body runs on after its object has been destroyed.
    static inline liba::Event* running = nullptr;
    static inline liba::Event* release = nullptr;

protected:
    void run() override {
        running->set();
        release->wait();
    }
};

TEST(Thread, DestroyingAThreadThatStillRunsDoesNotWaitForIt) {
    liba::Event running;
    liba::Event release;
    Detachable::running = &running;
    Detachable::release = &release;
    auto thread = std::make_unique<Detachable>();
    ASSERT_TRUE(thread->start());
    std::uint32_t const id = thread->get_id();
    running.wait();
    thread.reset();  // would hang here if it waited
    EXPECT_FALSE(has_ended(id));
    release.set();
    // The end of the body must not touch the destroyed object.
    EXPECT_TRUE(eventually([&] { return has_ended(id); }));
}

TEST(Thread, PriorityLevelsAreClampedToThePlatformTable) {
    struct Case { int level; int expected; };
    // Levels from -2 to 2 map to the five platform priorities; 7 clamps to the highest and -9 to
    // the lowest.
    for (auto const& c : {Case{7, THREAD_PRIORITY_HIGHEST}, Case{2, THREAD_PRIORITY_HIGHEST},
                          Case{1, THREAD_PRIORITY_ABOVE_NORMAL}, Case{0, THREAD_PRIORITY_NORMAL},
                          Case{-1, THREAD_PRIORITY_BELOW_NORMAL}, Case{-2, THREAD_PRIORITY_LOWEST},
                          Case{-9, THREAD_PRIORITY_LOWEST}}) {
        bool accepted = false;
        DWORD error = 0;
        int observed = 0;
        LambdaThread thread([&](LambdaThread& self) {
            // The body sets its own priority and reads it back on its own thread.
            accepted = self.set_priority(c.level);
            error = GetLastError();
            observed = GetThreadPriority(GetCurrentThread());
        });
        ASSERT_TRUE(thread.start());
        thread.join();
        if (accepted) {
            EXPECT_EQ(observed, c.expected) << "level " << c.level;
        } else {  // only raising may be refused, by an unprivileged host user
            EXPECT_LT(c.expected, THREAD_PRIORITY_NORMAL) << "level " << c.level;
            EXPECT_EQ(error, ERROR_ACCESS_DENIED);
            EXPECT_EQ(observed, THREAD_PRIORITY_NORMAL);
        }
    }
}

TEST(Thread, OwnerSetsThePriorityOfARunningThread) {
    liba::Event release;
    int observed = 0;
    LambdaThread thread([&](LambdaThread&) {
        release.wait();
        observed = GetThreadPriority(GetCurrentThread());
    });
    ASSERT_TRUE(thread.start());
    // Set from the owner while the body waits, so the change applies to a running thread; -1 maps
    // to below normal.
    EXPECT_TRUE(thread.set_priority(-1));
    release.set();
    thread.join();
    EXPECT_EQ(observed, THREAD_PRIORITY_BELOW_NORMAL);
}

TEST(Thread, ResumeBeforeTheSelfSuspendIsNotLost) {
    liba::Event go;
    std::uint32_t result = 1234;
    LambdaThread thread([&](LambdaThread& self) {
        go.wait();
        result = self.suspend();
    });
    ASSERT_TRUE(thread.start());
    // Resuming a thread that is not suspended returns 0, and the later self-suspend then returns 0
    // at once instead of blocking, so the body ends.
    EXPECT_EQ(thread.resume(), 0u);
    go.set();
    ASSERT_TRUE(eventually([&] { return has_ended(thread.get_id()); }));
    EXPECT_EQ(result, 0u);
}

TEST(Thread, ResumeAfterTheSelfSuspendWakesIt) {
    std::uint32_t result = 1234;
    LambdaThread thread([&](LambdaThread& self) { result = self.suspend(); });
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return is_suspended(thread.get_id()); }));
    // 1 is the suspend count before this resume, and the body's suspend returns 0.
    EXPECT_EQ(thread.resume(), 1u);
    ASSERT_TRUE(eventually([&] { return has_ended(thread.get_id()); }));
    EXPECT_EQ(result, 0u);
}

// The queue worker of the audio engine in small: it sleeps when its queue is empty and
// every accepted item wakes it.
class QueueWorker : public liba::Thread {
public:
    // Same order as LambdaThread, so a worker suspended on an empty queue wakes and sees the stop.
    ~QueueWorker() override {
        request_stop();
        resume();
        join();
    }

    // The item is queued under the lock and the lock is released before resume, so the woken
    // worker can take the item.
    void add(int item) {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(item);
        }
        resume();
    }
    int handled() const { return handled_; }

protected:
    void run() override {
        // Waits for the first add before looking at the queue.
        suspend();
        while (!is_stop_requested()) {
            bool took = false;
            {
                std::lock_guard guard(lock_);
                if (!queue_.empty()) {
                    queue_.pop_front();
                    took = true;
                }
            }
            // handled_ is raised outside the lock. An empty queue sends the worker back to sleep
            // until the next add or stop.
            if (took) ++handled_;
            else suspend();
        }
    }

private:
    liba::CriticalSection lock_;
    std::deque<int> queue_;
    std::atomic<int> handled_{0};
};

TEST(Thread, SelfSuspendingWorkerMissesNoWakeUp) {
    QueueWorker worker;
    ASSERT_TRUE(worker.start());
    // Each item is awaited before the next add, so the adds land at different moments of the
    // worker's loop.
    for (int item = 1; item <= 3000; ++item) {
        worker.add(item);
        // A lost wake-up leaves the item in the queue for good.
        ASSERT_TRUE(eventually([&] { return worker.handled() == item; })) << "item " << item;
    }
}

TEST(Thread, StopProtocolEndsASelfSuspendingWorkerAtAnyMoment) {
    for (int round = 0; round < 500; ++round) {
        QueueWorker worker;
        ASSERT_TRUE(worker.start());
        // Odd rounds leave an item queued, so the stop can meet the worker either idle or busy.
        if (round % 2) worker.add(round);
        worker.request_stop();
        // Stopping by hand here, before the destructor, shows the request and resume alone end the
        // thread.
        worker.resume();
        ASSERT_TRUE(eventually([&] { return has_ended(worker.get_id()); })) << "round " << round;
    }
}

}  // namespace
