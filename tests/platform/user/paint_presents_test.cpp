// What a window's paint tells the screen: the rectangle it painted when a pixel there changed,
// nothing when the paint drew what was there already; and the screen never keeps what a paint
// showed half done.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

COLORREF painted_colour = RGB(0xC0, 0, 0);
// Run between a paint's erase and its drawing, when set.
std::function<void()> while_erased;

void fill(HDC dc, HWND window, COLORREF colour) {
    HBRUSH const brush = CreateSolidBrush(colour);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

LRESULT filling_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    if (while_erased) {
        fill(dc, window, RGB(0, 0, 0));
        while_erased();
    }
    fill(dc, window, painted_colour);
    EndPaint(window, &paint);
    return 0;
}

LRESULT green_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    fill(dc, window, RGB(0, 0xC0, 0));
    EndPaint(window, &paint);
    return 0;
}

// Run with the paint's context between BeginPaint and EndPaint, when set.
std::function<void(HDC)> with_paint_context;

LRESULT handing_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    if (with_paint_context) with_paint_context(dc);
    EndPaint(window, &paint);
    return 0;
}

// What a program may do with a context it still holds: read a pixel, copy from it and onto
// it, draw.
void use_context(HDC dc) {
    HDC const memory = CreateCompatibleDC(nullptr);
    HBITMAP const bitmap = CreateCompatibleBitmap(memory, 40, 40);
    HGDIOBJ const previous = SelectObject(memory, bitmap);
    GetPixel(dc, 10, 10);
    BitBlt(memory, 0, 0, 40, 40, dc, 0, 0, SRCCOPY);
    BitBlt(dc, 0, 0, 40, 40, memory, 0, 0, SRCCOPY);
    HBRUSH const brush = CreateSolidBrush(RGB(0, 0, 0xC0));
    RECT const box{0, 0, 40, 40};
    FillRect(dc, &box, brush);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 40, 40);
    ExtTextOutW(dc, 0, 0, 0, nullptr, u"gone", 4, nullptr);
    DeleteObject(brush);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

class PaintPresentsTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        painted_colour = RGB(0xC0, 0, 0);
        while_erased = nullptr;
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = filling_procedure;
        window_class.lpszClassName = u"PaintPresents";
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, u"PaintPresents", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(testing_support::pump_messages_until([&] { return shown() == 0xFFC00000u; }));
    }
    void TearDown() override {
        while_erased = nullptr;
        with_paint_context = nullptr;
        if (IsWindow(window_)) DestroyWindow(window_);
        UnregisterClassW(u"PaintPresents", nullptr);
    }

    std::uint32_t shown() {
        auto const picture = screen.screenshot();
        return picture.width > 0 ? picture.at(120, 160) : 0;
    }
    // The presents the screen has had once everything this process did is on it (the
    // queue drained, so that the thread tells the screen it is idle).
    std::uint32_t presents() {
        std::uint32_t count = 0;
        EXPECT_TRUE(testing_support::pump_messages_until([&] { return screen.control().wait_idle(5); }));
        EXPECT_TRUE(screen.control().presents(count));
        return count;
    }
    void repaint(const RECT* rect) {
        InvalidateRect(window_, rect, FALSE);
        UpdateWindow(window_);
    }

    testing_support::TestScreen screen;
    HWND window_ = nullptr;
};

TEST_F(PaintPresentsTest, APaintThatChangesNoPixelSendsTheScreenNothing) {
    std::uint32_t const before = presents();
    RECT const part{10, 10, 50, 30};
    for (const RECT* rect : {static_cast<const RECT*>(nullptr), &part}) {
        repaint(rect);
        EXPECT_EQ(presents(), before) << (rect ? "a part" : "the whole window");
    }

    painted_colour = RGB(0, 0, 0xC0);
    repaint(&part);
    EXPECT_EQ(presents(), before + 1) << "a changed pixel is presented";
    EXPECT_EQ(screen.screenshot().at(20, 20), 0xFF0000C0u);
    EXPECT_EQ(shown(), 0xFFC00000u) << "only the painted part changed";
}

// The screen composes from a window's pixels whenever any window on it changes, here a
// window above closing while the one below is between its erase and its drawing. What the
// screen shows in the end is the finished paint, although it equals what was there before.
TEST_F(PaintPresentsTest, AWindowClosingDuringAPaintLeavesTheFinishedPaintOnTheScreen) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = green_procedure;
    window_class.lpszClassName = u"PaintPresentsAbove";
    RegisterClassW(&window_class);
    HWND above = CreateWindowExW(0, u"PaintPresentsAbove", u"", WS_VISIBLE, 60, 80, 120, 160, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(above, nullptr);
    ASSERT_TRUE(testing_support::pump_messages_until([&] { return shown() == 0xFF00C000u; }));

    bool uncovered = false;
    while_erased = [&] {
        DestroyWindow(above);
        above = nullptr;
        uncovered = testing_support::eventually([&] { return shown() != 0xFF00C000u; });
    };
    repaint(nullptr);
    EXPECT_TRUE(uncovered) << "the screen composed the window below during its paint";
    EXPECT_TRUE(testing_support::pump_messages_until([&] { return screen.control().wait_idle(5); }));
    EXPECT_EQ(shown(), 0xFFC00000u) << "the screen shows the finished paint";
    if (above) DestroyWindow(above);
    UnregisterClassW(u"PaintPresentsAbove", nullptr);
}

// A window made smaller while it paints takes what of the paint still fits it.
TEST_F(PaintPresentsTest, AWindowMadeSmallerDuringItsPaintKeepsWhatStillFits) {
    painted_colour = RGB(0, 0, 0xC0);
    while_erased = [&] { MoveWindow(window_, 0, 0, 100, 100, FALSE); };
    repaint(nullptr);
    while_erased = nullptr;
    EXPECT_TRUE(testing_support::pump_messages_until([&] { return screen.control().wait_idle(5); }));
    EXPECT_EQ(screen.screenshot().at(50, 50), 0xFF0000C0u);
    EXPECT_NE(shown(), 0xFF0000C0u) << "nothing is left where the window no longer is";
}

// A window may be destroyed during its own paint, or lose its own surface, as a nested loop
// or a message sent inside the paint may do: the paint's end then touches nothing of the
// pixels the window had, and the screen goes on showing the rest.
TEST_F(PaintPresentsTest, APaintOutlivingItsWindowsSurfaceEndsHarmlessly) {
    WNDCLASSW child_class{};
    child_class.lpfnWndProc = filling_procedure;
    child_class.lpszClassName = u"PaintPresentsChild";
    RegisterClassW(&child_class);
    WNDCLASSW other_class{};
    other_class.lpfnWndProc = green_procedure;
    other_class.lpszClassName = u"PaintPresentsOther";
    RegisterClassW(&other_class);

    struct Case {
        const char* what;
        bool child_paints;  // else the top-level window paints
        std::function<void(HWND top, HWND other)> during_paint;
    };
    Case const cases[] = {
        {"the window destroys itself", false, [](HWND top, HWND) { DestroyWindow(top); }},
        {"a child's top-level window is destroyed", true, [](HWND top, HWND) { DestroyWindow(top); }},
        {"the window is made another's child", false, [](HWND top, HWND other) { SetParent(top, other); }},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.what);
        if (!IsWindow(window_)) {
            window_ = CreateWindowExW(0, u"PaintPresents", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                      nullptr);
        }
        HWND const other = CreateWindowExW(0, u"PaintPresentsOther", u"", WS_VISIBLE, 0, 200, 240, 120, nullptr,
                                           nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        HWND const child = each.child_paints ? CreateWindowExW(0, u"PaintPresentsChild", u"", WS_CHILD | WS_VISIBLE, 20,
                                                                20, 100, 100, window_, nullptr, nullptr, nullptr)
                                             : nullptr;
        ASSERT_TRUE(testing_support::pump_messages_until(
            [&] { return screen.screenshot().at(120, 260) == 0xFF00C000u && shown() == 0xFFC00000u; }));

        HWND const top = window_;
        painted_colour = RGB(0, 0, 0xC0);
        bool done = false;
        while_erased = [&] {
            if (!std::exchange(done, true)) each.during_paint(top, other);
        };
        HWND const painting = child ? child : top;
        InvalidateRect(painting, nullptr, FALSE);
        UpdateWindow(painting);
        while_erased = nullptr;
        painted_colour = RGB(0xC0, 0, 0);
        EXPECT_TRUE(testing_support::pump_messages_until([&] { return screen.control().wait_idle(5); }));

        // The process lives on and its other window is still shown whole.
        EXPECT_EQ(screen.screenshot().at(120, 300), 0xFF00C000u);
        if (IsWindow(top)) DestroyWindow(top);
        DestroyWindow(other);
    }
    UnregisterClassW(u"PaintPresentsChild", nullptr);
    UnregisterClassW(u"PaintPresentsOther", nullptr);
}

// A context on a window's surface may be used until it is released, also once its window
// and that window's top-level window are gone: it touches no freed pixels, and the screen
// goes on showing the rest.
TEST_F(PaintPresentsTest, AContextOutlivingItsWindowIsStillSafeToUse) {
    WNDCLASSW child_class{};
    child_class.lpfnWndProc = handing_procedure;
    child_class.lpszClassName = u"PaintPresentsHanding";
    RegisterClassW(&child_class);
    WNDCLASSW other_class{};
    other_class.lpfnWndProc = green_procedure;
    other_class.lpszClassName = u"PaintPresentsOther";
    RegisterClassW(&other_class);

    enum class Context { paint, child_dc, top_level_dc };
    struct Case {
        const char* what;
        Context context;
        POINT child_at;  // in the top-level window's client area
    };
    Case const cases[] = {
        {"a paint wholly off the surface", Context::paint, {-200, -200}},
        {"a paint on the surface", Context::paint, {20, 20}},
        {"GetDC of a child off the surface", Context::child_dc, {-200, -200}},
        {"GetDC of a child", Context::child_dc, {20, 20}},
        {"GetDC of the top-level window", Context::top_level_dc, {20, 20}},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.what);
        if (!IsWindow(window_)) {
            window_ = CreateWindowExW(0, u"PaintPresents", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                      nullptr);
        }
        HWND const other = CreateWindowExW(0, u"PaintPresentsOther", u"", WS_VISIBLE, 0, 200, 240, 120, nullptr,
                                           nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        HWND const child = CreateWindowExW(0, u"PaintPresentsHanding", u"", WS_CHILD | WS_VISIBLE, each.child_at.x,
                                           each.child_at.y, 100, 100, window_, nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(testing_support::pump_messages_until(
            [&] { return screen.screenshot().at(120, 260) == 0xFF00C000u && shown() == 0xFFC00000u; }));

        HWND const top = window_;
        bool used = false;
        auto const use_after_the_end = [&](HDC dc) {
            DestroyWindow(top);
            use_context(dc);
            used = true;
        };
        if (each.context == Context::paint) {
            with_paint_context = [&](HDC dc) {
                if (!used) use_after_the_end(dc);
            };
            InvalidateRect(child, nullptr, FALSE);
            UpdateWindow(child);
            with_paint_context = nullptr;
        } else {
            HWND const holder = each.context == Context::child_dc ? child : top;
            HDC const dc = GetDC(holder);
            ASSERT_NE(dc, nullptr);
            use_after_the_end(dc);
            ReleaseDC(holder, dc);
        }
        EXPECT_TRUE(used);
        EXPECT_FALSE(IsWindow(top));
        EXPECT_TRUE(testing_support::pump_messages_until([&] { return screen.control().wait_idle(5); }));

        EXPECT_EQ(screen.screenshot().at(120, 300), 0xFF00C000u) << "the other window is still shown whole";
        EXPECT_NE(screen.screenshot().at(30, 30), 0xFF0000C0u) << "what was drawn after the end is not shown";
        DestroyWindow(other);
    }
    UnregisterClassW(u"PaintPresentsHanding", nullptr);
    UnregisterClassW(u"PaintPresentsOther", nullptr);
}

}  // namespace
