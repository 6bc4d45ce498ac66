// What a window's paint tells the screen: the rectangle it painted when a pixel there changed,
// nothing when the paint drew what was there already.
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

COLORREF painted_colour = RGB(0xC0, 0, 0);

LRESULT filling_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    HBRUSH const brush = CreateSolidBrush(painted_colour);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
}

class PaintPresentsTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        painted_colour = RGB(0xC0, 0, 0);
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
        DestroyWindow(window_);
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

}  // namespace
