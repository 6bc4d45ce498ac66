/*
 * Tests CActiveScheduler, the scheduler that the Application provides. A Work object registers
 * with set_active, is completed with notify, and has run() called only once the message queue is
 * pumped. The tests cover how completions are ordered, what a cancel does with completions still
 * pending, the hidden window, and messages posted from another process. Death tests check that
 * each misuse ends the process with its message.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/active_scheduler.h"
#include "foundation/application.h"
#include "platform/linux/user/message_queue.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/windows.h"
#include "tests/support/foreign_messages.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"

namespace {

// Every run() appends its name here, in order. All objects share this list, and SetUp clears it
// before each test.
std::vector<std::string> runs;

// Completes when told to; its cancel notifies its own completion.
class Work : public CActive {
public:
    explicit Work(std::string name) : name_(std::move(name)) {}
    void start() {
        // Clearing the flag before registering lets a later cancel tell whether this round has
        // already been notified.
        notified_ = false;
        scheduler().set_active(this);
    }
    void complete() {
        // The flag is set before notify so that do_cancel never notifies a completion a second
        // time.
        notified_ = true;
        scheduler().notify(this);
    }
    void run() override { runs.push_back(name_); }
    void do_cancel() override {
        // When cancelled before it completed, the object supplies its own completion, since the
        // cancel waits for one.
        if (!notified_) complete();
    }
    // An Application must exist, as the fixture's member does, before this is called.
    static CActiveScheduler& scheduler() { return *os::Application::instance()->get_scheduler(); }

private:
    std::string name_;
    bool notified_ = false;
};

// Cancels another object from inside its completion.
class Canceller : public Work {
public:
    Canceller(std::string name, Work& victim) : Work(std::move(name)), victim_(victim) {}
    void run() override {
        // The canceller records itself before cancelling the victim, so runs shows it even when
        // the victim's completion is dropped.
        Work::run();
        victim_.cancel();
    }

private:
    Work& victim_;
};

class ActiveSchedulerTest : public testing_support::DeviceTest {
protected:
    void SetUp() override { runs.clear(); }
    bool settle() {
        // Messages are pumped until PeekMessage with PM_NOREMOVE finds the queue empty.
        return testing_support::pump_messages_until([] {
            MSG message;
            return !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        });
    }
    // Each fixture owns an Application, and with it the scheduler that Work::scheduler() returns.
    os::Application application{nullptr, u"SchedulerTest"};
};

TEST_F(ActiveSchedulerTest, CompletionsRunInNotificationOrderWithTheFlagCleared) {
    Work a("a"), b("b");
    a.start();
    b.start();
    EXPECT_TRUE(a.is_active());
    // Notifying queues a completion without running it, so the runs list stays empty until settle
    // pumps.
    b.complete();
    a.complete();
    EXPECT_TRUE(runs.empty());
    settle();
    EXPECT_EQ(runs, (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(a.is_active());
    EXPECT_FALSE(b.is_active());
}

TEST_F(ActiveSchedulerTest, CancelHoldsEarlierCompletionsAndRunsThemBeforeItReturns) {
    Work a("a"), b("b");
    a.start();
    b.start();
    b.complete();
    // a's cancel runs b's earlier completion before it returns, and a's own completion never runs.
    a.cancel();
    EXPECT_EQ(runs, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(a.is_active());
    settle();
    EXPECT_EQ(runs, (std::vector<std::string>{"b"}));
}

TEST_F(ActiveSchedulerTest, ACompletionCancelledInsideAnEnclosingCancelIsDropped) {
    Work victim("victim"), a("a");
    Canceller canceller("canceller", victim);
    a.start();
    canceller.start();
    victim.start();
    canceller.complete();
    victim.complete();  // held in the pending list by a's cancel, then cancelled by canceller
    // The cancel runs canceller first. Canceller then cancels victim, whose held completion is
    // dropped, so only "canceller" is recorded.
    a.cancel();
    EXPECT_EQ(runs, (std::vector<std::string>{"canceller"}));
    EXPECT_FALSE(victim.is_active());
    settle();
    EXPECT_EQ(runs, (std::vector<std::string>{"canceller"}));
}

TEST_F(ActiveSchedulerTest, CancelPostsAQuitItTookOutOfTheQueueAgain) {
    Work a("a");
    a.start();
    PostQuitMessage(6);
    // A cancel that takes the quit out of the queue while waiting posts it again, so GetMessageW
    // returns FALSE with the exit code 6.
    a.cancel();
    EXPECT_FALSE(a.is_active());
    MSG message;
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.wParam, 6u);
}

TEST_F(ActiveSchedulerTest, TheHiddenWindowExistsWithItsClassAndTitle) {
    HWND const window = FindWindowW(u"CActiveSchedulerClass", u"CActiveScheduler");
    ASSERT_TRUE(window);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_POPUP);
    EXPECT_FALSE(IsWindowVisible(window));
}

// The hidden window is a top-level window that other processes see. A completion names an
// object of this process: one that another process sends or posts (any message number, with
// arguments that would be addresses here) names nothing, neither to the window nor to a
// cancel that waits for its own completion.
TEST_F(ActiveSchedulerTest, MessagesFromAnotherProcessCompleteNothing) {
    HWND const window = FindWindowW(u"CActiveSchedulerClass", u"CActiveScheduler");
    ASSERT_TRUE(window);
    Work a("a");
    a.start();
    std::thread([&] {
        platform::detail::SendingForOtherProcess const for_other_process;
        // 0x1000 names no object here, so this post completes nothing, and the cancel below has to
        // rely on do_cancel.
        PostMessageW(window, CActiveScheduler::completion_message, 0x1000, 0);
    }).join();
    a.cancel();
    EXPECT_FALSE(a.is_active());

    a.start();
    testing_support::send_and_post_every_message_from_other_process({window});
    EXPECT_TRUE(a.is_active());
    a.cancel();
    EXPECT_TRUE(runs.empty());
}

using ActiveSchedulerDeathTest = ActiveSchedulerTest;

TEST_F(ActiveSchedulerDeathTest, MisuseEndsTheProcessWithItsText) {
    struct Case {
        const char* expected;
        void (*misuse)();
    };
    Case const cases[] = {
        {"CActiveScheduler::set_active: Object is already active",
         [] {
             Work w("w");
             w.start();
             w.start();
         }},
        {"CActiveScheduler::notify\\(\\): Active object is not active",
         [] {
             Work w("w");
             w.complete();
         }},
        {"CActiveScheduler::process_actives\\(\\): Active object is not in active list",
         [] {
             Work w("w");
             Work::scheduler().process_actives(&w);
         }},
        {"CActive::~CActive\\(\\): Active object is already active",
         [] {
             Work w("w");
             w.start();
         }},
    };
    // EXPECT_EXIT matches stderr against each expected text as a regex, which is why the
    // parentheses are escaped.
    for (auto const& c : cases) EXPECT_EXIT(c.misuse(), testing::ExitedWithCode(0), c.expected);
}

TEST(ActiveSchedulerEndDeathTest, DestroyingTheSchedulerWithActiveObjectsIsFatal) {
    // This test has no fixture, so it makes its own TestDevice. Deleting the Application while w
    // is still active must end the process.
    testing_support::TestDevice device;
    EXPECT_EXIT(
        {
            auto* application = new os::Application(nullptr, u"SchedulerEnd");
            auto* w = new Work("w");
            w->start();
            delete application;
        },
        testing::ExitedWithCode(0), ": Some active objects still live while scheduler is terminating");
}

}  // namespace
