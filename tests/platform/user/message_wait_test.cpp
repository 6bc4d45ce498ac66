/*
 * Tests how MsgWaitForMultipleObjects ends a wait. A signalled handle returns WAIT_OBJECT_0 plus
 * its index, and queued input of the asked kinds returns WAIT_OBJECT_0 plus the handle count. A
 * thread blocked in the call still runs messages sent to its windows when it peeks between waits.
 * A time-out, a wait-all request and an unknown handle give WAIT_TIMEOUT or WAIT_FAILED with the
 * matching last error. Two small helpers close each handle and join the acting thread when a
 * test's scope ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/mutex.h"
#include "platform/windows.h"

namespace {

// Owns one kernel handle and closes it on destruction; copying is deleted so the handle is closed
// only once.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { CloseHandle(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Another thread acts once this one is waiting (or about to: the wait must see it either way).
class Later {
public:
    template <class Action>
    explicit Later(Action action) : thread_([action] { action(); }) {}
    // Joining here keeps the lambda's references to the test's locals valid until the thread has
    // finished.
    ~Later() { thread_.join(); }

private:
    std::thread thread_;
};

TEST(MsgWaitForMultipleObjects, IsWokenByAKernelObject) {
    Handle first(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Handle second(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE const both[] = {first.get(), second.get()};
    Later set([&] { SetEvent(second.get()); });
    // The second handle is index 1, so WAIT_OBJECT_0 + 1; the first event, which is manual-reset,
    // stays unset.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(second.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));  // auto-reset: taken
}

TEST(MsgWaitForMultipleObjects, IsWokenByAPostedMessage) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE const handles[] = {event.get()};
    DWORD const me = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists
    Later post([&] { PostThreadMessageW(me, WM_USER + 5, 7, 0); });
    // With one handle, WAIT_OBJECT_0 + 1 is the answer for input, because the handle count marks
    // the message result.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 5u);
    EXPECT_EQ(message.wParam, 7u);
}

LRESULT counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Answers 66 to the test message, so the sender can tell that this procedure ran.
    if (message == WM_USER + 6) return 66;
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(MsgWaitForMultipleObjects, AThreadWaitingForAMutexServesSendsToItsWindows) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = counting_proc;
    window_class.lpszClassName = u"MsgWaitServes";
    RegisterClassW(&window_class);
    HWND const window = CreateWindowExW(0, u"MsgWaitServes", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Handle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    HANDLE const handles[] = {mutex.get()};
    std::atomic<bool> holding{false};
    LRESULT answer = 0;
    // Takes the mutex first, then sends to the window owned by the main thread, and releases the
    // mutex only after that send has returned.
    std::thread holder([&] {
        WaitForSingleObject(mutex.get(), INFINITE);
        holding = true;
        // Released only once the waiting thread has answered: it must serve while it waits.
        answer = SendMessageW(window, WM_USER + 6, 0, 0);
        ReleaseMutex(mutex.get());
    });
    while (!holding) Sleep(1);
    DWORD result;
    // Each WAIT_OBJECT_0 + 1 means a sent message is pending. Peeking runs it, and the loop waits
    // again until the mutex itself is the result.
    while ((result = MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_SENDMESSAGE)) == WAIT_OBJECT_0 + 1) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // runs the sent message
    }
    // WAIT_OBJECT_0 means this thread took ownership of the mutex once the holder released it.
    EXPECT_EQ(result, WAIT_OBJECT_0);
    holder.join();
    EXPECT_EQ(answer, 66);
    // Releasing succeeds only for the owner, which proves the wait took ownership.
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
    DestroyWindow(window);
    UnregisterClassW(u"MsgWaitServes", nullptr);
}

TEST(MsgWaitForMultipleObjects, EndsAtTheTimeOutAndRefusesWhatItCannotDo) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE const handles[] = {event.get()};
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, 5, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    // With no handles and a zero time-out, an empty queue gives WAIT_TIMEOUT rather than an error.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

    SetLastError(ERROR_SUCCESS);
    // Waiting for all handles is refused with ERROR_INVALID_PARAMETER. The last error was cleared
    // first, so the check sees only what this call set.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE const unknown[] = {reinterpret_cast<HANDLE>(0x7777770)};
    EXPECT_EQ(MsgWaitForMultipleObjects(1, unknown, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
