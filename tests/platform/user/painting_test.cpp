// Update regions and WM_PAINT, made when the thread looks for messages.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "tests/support/test_device.h"

namespace {

// One recorded call of painting_proc; for WM_ERASEBKGND the wparam carries the paint DC, which a
// test compares against BeginPaint's result.
struct Call {
    HWND window;
    UINT message;
    WPARAM wparam;
};
std::vector<Call> calls;
// What painting_proc answers to WM_ERASEBKGND; a nonzero answer is what makes BeginPaint report
// fErase false.
LRESULT erase_answer = 0;

// Records only WM_PAINT and WM_ERASEBKGND and leaves painting to DefWindowProcW, so a dispatched
// WM_PAINT validates the window.
LRESULT painting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT || message == WM_ERASEBKGND) calls.push_back(Call{window, message, wparam});
    if (message == WM_ERASEBKGND) return erase_answer;
    return DefWindowProcW(window, message, wparam, lparam);
}

std::vector<UINT> taken_messages() {
    std::vector<UINT> result;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        result.push_back(message.message);
        // WM_PAINT is made from a non-empty update region rather than a queued entry, so without
        // validating, the next peek would return it again and the loop would not end.
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
        // Likewise a repeating timer would keep coming back, so each due timer is counted once.
        if (message.message == WM_TIMER) KillTimer(message.hwnd, message.wParam);
    }
    return result;
}

class PaintingTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = painting_proc;
        window_class.lpszClassName = u"PaintingTest";
        RegisterClassW(&window_class);
        // calls and erase_answer are shared by all tests, so each starts from an empty record and
        // a 0 answer.
        calls.clear();
        erase_answer = 0;
    }
    void TearDown() override {
        // Reverse order of making destroys children before parents; IsWindow skips windows a test
        // or a parent's destruction already removed.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            if (IsWindow(*it)) DestroyWindow(*it);
        }
    }
    // A window with nothing left to paint.
    HWND make(DWORD style = WS_VISIBLE, HWND parent = nullptr) {
        HWND const window =
            CreateWindowExW(0, u"PaintingTest", u"", style, 0, 0, 100, 80, parent, nullptr, nullptr, nullptr);
        made.push_back(window);
        // A visible window is created needing a full paint, as the next test shows, so validating
        // here makes every later paint the test's own doing.
        ValidateRect(window, nullptr);
        return window;
    }
    std::vector<HWND> made;
};

TEST_F(PaintingTest, AShownWindowNeedsPaintingAndValidatingEndsIt) {
    HWND const window =
        CreateWindowExW(0, u"PaintingTest", u"", WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
    made.push_back(window);
    RECT bounds;
    // Not validated, the new window needs painting over its whole 100 by 80 client area.
    EXPECT_TRUE(GetUpdateRect(window, &bounds, FALSE));
    EXPECT_EQ(bounds.right, 100);
    EXPECT_EQ(bounds.bottom, 80);
    EXPECT_EQ(taken_messages(), std::vector<UINT>{WM_PAINT});
    EXPECT_FALSE(GetUpdateRect(window, &bounds, FALSE));
    EXPECT_EQ(taken_messages(), std::vector<UINT>{});
}

TEST_F(PaintingTest, ManyInvalidationsMakeOnePaintOfTheirUnion) {
    HWND const window = make();
    RECT const first{10, 10, 20, 20};
    RECT const second{30, 5, 40, 15};
    InvalidateRect(window, &first, FALSE);
    InvalidateRect(window, &second, FALSE);
    // Repeating first changes nothing: the update region is a union, not a list.
    InvalidateRect(window, &first, FALSE);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    EXPECT_EQ(message.hwnd, window);
    DispatchMessageW(&message);  // DefWindowProcW paints (validates)
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "a second WM_PAINT";

    InvalidateRect(window, &first, FALSE);
    PAINTSTRUCT paint;
    // Only looked at, the paint stays pending, and the invalidation that follows still joins the
    // region BeginPaint reads.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    InvalidateRect(window, &second, FALSE);
    ASSERT_TRUE(BeginPaint(window, &paint));
    // Union of {10,10,20,20} and {30,5,40,15}: left 10, top 5, right 40, bottom 20.
    EXPECT_EQ((std::vector<LONG>{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom}),
              (std::vector<LONG>{10, 5, 40, 20}));
    EndPaint(window, &paint);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PaintingTest, PaintComesAfterPostedInputAndQuitButBeforeDueTimers) {
    HWND const window = make();
    SetTimer(window, 1, 0, nullptr);
    InvalidateRect(window, nullptr, FALSE);
    PostQuitMessage(0);
    platform::post_input_message(MSG{window, WM_KEYDOWN, VK_SHIFT, 0, 0, {}});
    PostMessageW(window, WM_USER, 0, 0);
    Sleep(1);  // the timer is due
    // Posted first, then input, then quit although it was asked for earlier, then paint, and the
    // due timer last.
    EXPECT_EQ(taken_messages(), (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(PaintingTest, HiddenWindowsAndWindowsOfHiddenParentsGetNoPaint) {
    HWND const hidden = make(0);
    // A hidden window keeps its invalid region but yields no WM_PAINT until ShowWindow makes it
    // visible.
    InvalidateRect(hidden, nullptr, FALSE);
    EXPECT_EQ(taken_messages(), std::vector<UINT>{});
    ShowWindow(hidden, SW_SHOW);
    EXPECT_EQ(taken_messages(), std::vector<UINT>{WM_PAINT});

    HWND const parent = make(0);
    HWND const child = make(WS_CHILD | WS_VISIBLE, parent);
    // The child has WS_VISIBLE, but its parent is hidden, so it gets no paint either.
    InvalidateRect(child, nullptr, FALSE);
    EXPECT_EQ(taken_messages(), std::vector<UINT>{});
    ShowWindow(parent, SW_SHOW);
    MSG message;
    std::vector<HWND> painted;
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        painted.push_back(message.hwnd);
        ValidateRect(message.hwnd, nullptr);
    }
    // Showing the parent makes both need painting, and the parent's paint is taken first.
    EXPECT_EQ(painted, (std::vector<HWND>{parent, child}));
}

TEST_F(PaintingTest, FiltersDecideWhosePaintIsTaken) {
    HWND const first = make();
    HWND const second = make();
    HWND const child = make(WS_CHILD | WS_VISIBLE, second);
    InvalidateRect(first, nullptr, FALSE);
    MSG message;
    // A filter on second does not match first's paint, and a range without WM_PAINT excludes it.
    EXPECT_FALSE(PeekMessageW(&message, second, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
    // Under the Win32 convention a -1 filter takes only messages with no window, so a window's
    // paint does not match.
    EXPECT_FALSE(PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
    InvalidateRect(child, nullptr, FALSE);
    // A filter on a parent also takes its children's paint.
    ASSERT_TRUE(PeekMessageW(&message, second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.hwnd, child);
}

TEST_F(PaintingTest, BeginPaintErasesWhenAskedAndClipsToWhatNeedsPainting) {
    HWND const window = make();
    RECT const part{5, 6, 25, 16};
    InvalidateRect(window, &part, TRUE);
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    ASSERT_TRUE(dc);
    // Erasing was asked for, so BeginPaint sends WM_ERASEBKGND once, with the paint DC as wparam.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, WM_ERASEBKGND);
    EXPECT_EQ(calls[0].wparam, reinterpret_cast<WPARAM>(dc));
    EXPECT_TRUE(paint.fErase);  // the procedure did not erase
    RECT box;
    ASSERT_NE(GetClipBox(dc, &box), ERROR);
    // The DC is clipped to the invalidated part, not the whole client area.
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{5, 6, 25, 16}));
    EndPaint(window, &paint);

    calls.clear();
    erase_answer = 1;
    InvalidateRect(window, &part, TRUE);
    BeginPaint(window, &paint);
    EXPECT_FALSE(paint.fErase);
    EndPaint(window, &paint);
    calls.clear();
    InvalidateRect(window, &part, FALSE);
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    // Invalidating with FALSE asks for no erase, so BeginPaint sends no WM_ERASEBKGND.
    EXPECT_TRUE(calls.empty());
}

TEST_F(PaintingTest, UpdateWindowPaintsAtOnceOnlyWhenSomethingNeedsIt) {
    HWND const window = make();
    ASSERT_TRUE(UpdateWindow(window));
    // With nothing to paint, UpdateWindow succeeds without calling the procedure.
    EXPECT_TRUE(calls.empty());
    InvalidateRect(window, nullptr, FALSE);
    ASSERT_TRUE(UpdateWindow(window));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, WM_PAINT);
    // UpdateWindow sent WM_PAINT straight to the procedure, and DefWindowProcW validated, so
    // nothing is left in the queue.
    EXPECT_EQ(taken_messages(), std::vector<UINT>{});
}

TEST_F(PaintingTest, ASizeChangeInvalidatesAndAMoveDoesNot) {
    HWND const window = make();
    MoveWindow(window, 10, 10, 100, 80, TRUE);
    EXPECT_EQ(taken_messages(), std::vector<UINT>{});
    MoveWindow(window, 10, 10, 120, 80, TRUE);
    EXPECT_EQ(taken_messages(), std::vector<UINT>{WM_PAINT});
    MoveWindow(window, 10, 10, 140, 80, FALSE);
    // A size change with repaint FALSE leaves nothing to paint.
    EXPECT_EQ(taken_messages(), std::vector<UINT>{});
}

TEST_F(PaintingTest, CallsOnNoWindowFail) {
    HWND const none = reinterpret_cast<HWND>(0x4321);
    PAINTSTRUCT paint;
    RECT rect;
    // Each paint call on a handle that names no window fails.
    EXPECT_FALSE(InvalidateRect(none, nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(ValidateRect(none, nullptr));
    EXPECT_FALSE(GetUpdateRect(none, &rect, FALSE));
    EXPECT_FALSE(UpdateWindow(none));
    EXPECT_EQ(BeginPaint(none, &paint), nullptr);
    // BeginPaint also fails on a real window when given no PAINTSTRUCT.
    EXPECT_EQ(BeginPaint(make(), nullptr), nullptr);
}

TEST_F(PaintingTest, AnInvalidationFromAnotherThreadWakesAWaitForPaint) {
    HWND const window = make();
    std::thread later([&] {
        Sleep(5);
        InvalidateRect(window, nullptr, FALSE);
    });
    // No handles are waited on, so WAIT_OBJECT_0 is the QS_PAINT wake from the other thread's
    // invalidation.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_PAINT), WAIT_OBJECT_0);
    later.join();
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_PAINT);
}

}  // namespace
