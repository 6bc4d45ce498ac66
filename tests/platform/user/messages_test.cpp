/*
 * Tests how messages are posted, peeked, got, dispatched and sent. Posted messages keep their
 * order, and filters by window (children included), thread only, or message range leave the rest
 * queued. WM_QUIT comes only after what was posted before it and passes every filter. A send on
 * the window's own thread calls the procedure directly, while a send from another thread runs on
 * the owner's thread when it retrieves messages, even while that thread waits in a send of its
 * own. Recorder keeps shared static state that the fixture clears before each test, and the
 * fixture destroys its windows and drains the queue after.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tests/support/test_device.h"

namespace {

// Makes the calling thread's queue.
void make_queue() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

// Removes every queued message that passes the window and range filters and returns their numbers
// in arrival order; a range of 0 to 0 means no range filter.
std::vector<UINT> drain(HWND window = nullptr, UINT first = 0, UINT last = 0) {
    std::vector<UINT> numbers;
    MSG message;
    while (PeekMessageW(&message, window, first, last, PM_REMOVE)) numbers.push_back(message.message);
    return numbers;
}

// A window class whose procedure records what it receives and answers wParam + 1.
struct Recorder {
    // Static, so it collects from every Recorder window in the process until SetUp clears it.
    static inline std::vector<UINT> received;
    // The thread that last ran the procedure, so a test can see where a cross-thread send was
    // served.
    static inline std::atomic<DWORD> last_thread{0};
    static LRESULT proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Only WM_USER and above are recorded and answered with wParam + 1; lower messages go to
        // the default procedure.
        if (message >= WM_USER) {
            received.push_back(message);
            last_thread = GetCurrentThreadId();
            return static_cast<LRESULT>(wparam + 1);
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

// Makes a zero-sized window of the given class with Recorder::proc as its procedure.
HWND make_window(const char16_t* class_name = u"MessagesTestRecorder", HWND parent = nullptr, DWORD style = 0) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = Recorder::proc;
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class);
    return CreateWindowExW(0, class_name, u"", style, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
}

using ThreadMessagesTest = testing_support::DeviceTest;

class MessagesTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        // Empties anything queued by earlier tests, so drained lists hold only this test's
        // messages.
        drain();
        Recorder::received.clear();
    }
    void TearDown() override {
        // Destroys every window the test made, then drains whatever is still queued.
        for (HWND window : windows) DestroyWindow(window);
        drain();
    }
    HWND window(HWND parent = nullptr, DWORD style = 0) {
        windows.push_back(make_window(u"MessagesTestRecorder", parent, style));
        return windows.back();
    }
    std::vector<HWND> windows;
};

TEST_F(MessagesTest, PostedMessagesArriveInOrderAndFiltersLeaveTheRestQueued) {
    HWND const a = window();
    HWND const b = window();
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    PostMessageW(a, WM_USER + 4, 0, 0);
    PostMessageW(a, WM_USER + 5, 0, 0);

    // Only a's messages inside the range come out; WM_USER + 1 to a lies below the range and stays
    // queued.
    EXPECT_EQ(drain(a, WM_USER + 4, WM_USER + 9), (std::vector<UINT>{WM_USER + 4, WM_USER + 5}));
    // A window filter of -1 takes only messages posted to the thread itself, none posted to a
    // window.
    EXPECT_EQ(drain(reinterpret_cast<HWND>(-1)), (std::vector<UINT>{WM_USER + 3}));
    // What remains comes out in posting order.
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessagesTest, WindowFilterTakesChildWindowsToo) {
    HWND const parent = window();
    HWND const child = window(parent, WS_CHILD);
    HWND const other = window();
    PostMessageW(other, WM_USER + 1, 0, 0);
    PostMessageW(child, WM_USER + 2, 0, 0);
    // Filtering by the parent also takes messages posted to its child and leaves the other
    // window's message queued.
    EXPECT_EQ(drain(parent), (std::vector<UINT>{WM_USER + 2}));
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(MessagesTest, PeekWithoutRemovalLeavesTheMessage) {
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 7, 8);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, 8);
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_USER}));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, GetMessageWithAWindowFilterThatIsNoWindowFails) {
    MSG message;
    // -1 reports the error, which keeps it apart from the FALSE that GetMessageW returns for
    // WM_QUIT.
    EXPECT_EQ(GetMessageW(&message, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessagesTest, DispatchCallsTheWindowProcedure) {
    HWND const a = window();
    PostMessageW(a, WM_USER + 3, 41, 0);
    MSG message;
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    // Dispatch returns the procedure's answer: wParam 41 plus one.
    EXPECT_EQ(DispatchMessageW(&message), 42);
    EXPECT_EQ(Recorder::received, (std::vector<UINT>{WM_USER + 3}));
}

TEST_F(ThreadMessagesTest, PostingToAThreadWithoutAQueueFails) {
    std::atomic<DWORD> id{0};
    std::atomic<bool> go_on{false};
    std::thread worker([&] {
        id = GetCurrentThreadId();
        while (!go_on) std::this_thread::yield();
    });
    while (id == 0) std::this_thread::yield();
    // The worker never called a message function, so it has no queue and the post fails with
    // ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    go_on = true;
    worker.join();
}

TEST_F(ThreadMessagesTest, QuitPostedToAThreadComesAfterTheMessagesPostedBeforeIt) {
    std::atomic<DWORD> id{0};
    std::vector<UINT> seen;
    int exit_code = -1;
    std::thread worker([&] {
        // The queue must exist before the id is published, or the posts below would fail as in the
        // previous test.
        make_queue();
        id = GetCurrentThreadId();
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) seen.push_back(message.message);
        // On WM_QUIT, GetMessageW returns 0 and the message carries the exit code as wParam.
        exit_code = static_cast<int>(message.wParam);
    });
    while (id == 0) std::this_thread::yield();
    for (UINT n = 1; n <= 50; ++n) ASSERT_TRUE(PostThreadMessageW(id, WM_USER + n, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(id, WM_QUIT, 9, 0));
    // This is posted after the quit, so it must never be seen: the loop stops at WM_QUIT, which
    // leaves exactly 50 in seen.
    PostThreadMessageW(id, WM_USER + 99, 0, 0);
    worker.join();
    ASSERT_EQ(seen.size(), 50u);
    for (UINT n = 1; n <= 50; ++n) EXPECT_EQ(seen[n - 1], WM_USER + n);
    EXPECT_EQ(exit_code, 9);
}

TEST_F(MessagesTest, PostQuitMessageWaitsForPostedMessagesAndPassesEveryFilter) {
    HWND const a = window();
    // The quit is requested before the post, yet the posted message is still retrieved first.
    PostQuitMessage(4);
    PostMessageW(a, WM_USER + 1, 0, 0);
    MSG message;
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, WM_USER + 1u);

    PostQuitMessage(5);
    // The quit arrives even though the window and range filter would not match WM_QUIT, and
    // GetMessageW returns FALSE.
    EXPECT_EQ(GetMessageW(&message, a, WM_USER + 5, WM_USER + 5), FALSE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 5u);
    // Nothing is left, so the two PostQuitMessage calls gave a single WM_QUIT, carrying the later
    // code 5.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, SendOnTheOwnThreadCallsDirectly) {
    HWND const a = window();
    EXPECT_EQ(SendMessageW(a, WM_USER, 1, 0), 2);
    EXPECT_EQ(Recorder::received, (std::vector<UINT>{WM_USER}));
    // A handle that names no window returns 0.
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 1, 0), 0);
}

TEST_F(MessagesTest, SendFromAnotherThreadRunsOnTheWindowsThreadInsideItsMessageRetrieval) {
    HWND const a = window();
    LRESULT answer = 0;
    // The sender stays blocked until this thread serves the message.
    std::thread sender([&] { answer = SendMessageW(a, WM_USER + 2, 10, 0); });
    // Pumps until the procedure has run; received is written on this same thread, inside the peek.
    while (Recorder::received.empty()) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // serves the send
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(answer, 11);
    // The procedure ran on the window's thread, the main one, not on the sender's.
    EXPECT_EQ(Recorder::last_thread.load(), GetCurrentThreadId());
}

// The other thread's window answers by sending to the main thread's window, while the
// main thread still waits in its own send.
struct Forwarder {
    static inline std::atomic<HWND> target{nullptr};
    static LRESULT proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Adds 100 to the answer of a nested send back to the main thread's window.
        if (message == WM_USER + 1) return SendMessageW(target, WM_USER + 2, wparam, 0) + 100;
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

TEST_F(MessagesTest, AThreadWaitingInSendServesSendsToItsOwnWindows) {
    Forwarder::target = window();
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> finished{false};
    std::thread other([&] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = Forwarder::proc;
        window_class.lpszClassName = u"MessagesTestForwarder";
        RegisterClassW(&window_class);
        HWND const own = CreateWindowExW(0, u"MessagesTestForwarder", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                         nullptr, nullptr);
        theirs = own;
        MSG message;
        // Serves sends to its window by peeking until the main thread is done with it.
        while (!finished) {
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            std::this_thread::yield();
        }
        DestroyWindow(own);
    });
    while (!theirs) std::this_thread::yield();
    // Recorder answers 1 + 1 = 2 and Forwarder adds 100, giving 102. This works only because the
    // main thread, blocked in its own send, runs the nested send to its own window.
    EXPECT_EQ(SendMessageW(theirs, WM_USER + 1, 1, 0), 102);
    EXPECT_EQ(Recorder::received, (std::vector<UINT>{WM_USER + 2}));
    finished = true;
    other.join();
}

TEST_F(ThreadMessagesTest, ASendToAWindowWhoseThreadEndsReturnsZero) {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> end{false};
    std::thread owner([&] {
        window = make_window(u"MessagesTestRecorder");
        while (!end) std::this_thread::yield();
    });
    while (!window) std::this_thread::yield();
    LRESULT answer = -1;
    std::thread sender([&] { answer = SendMessageW(window, WM_USER, 1, 0); });
    // The pause gives the sender a chance to be blocked in its send when the owner ends; the
    // answer must be 0 either way.
    Sleep(20);
    end = true;
    owner.join();
    sender.join();
    // The owning thread ended without serving the send, so it returned 0, and the window went with
    // that thread.
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
