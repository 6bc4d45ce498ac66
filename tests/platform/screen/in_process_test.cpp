// The screen used from the test's own process, as the window layer will: a surface drawn
// through a device context, resizing that keeps what was drawn, metrics and size changes.
#include <atomic>

#include "platform/gdi.h"
#include "platform/linux/gdi/surface_dc.h"
#include "platform/linux/screen/screen_client.h"
#include "tests/platform/screen/screen_fixture.h"
#include "tests/support/eventually.h"

namespace screen_tests {
namespace {

using platform::screen::ScreenClient;
using testing_support::expected_picture;
using testing_support::picture_difference;

// Turns a plain number into a window handle, so a test can name a surface by an arbitrary id;
// every later call about that surface must pass the same number.
HWND window_of(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

void fill(HDC dc, RECT rect, COLORREF colour) {
    // A new brush is made for each fill and deleted right after, so repeated fills leave no brush
    // behind.
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

TEST_F(ScreenTest, ADeviceContextOnASurfaceDrawsOnTheScreen) {
    ScreenClient client;
    platform::screen::SurfaceSettings settings;
    settings.rect = {40, 50, 140, 110};
    settings.visible = true;
    auto const surface = client.create_surface(window_of(0x51), settings);
    ASSERT_NE(surface, nullptr);
    // The device context starts at the surface's own origin and may draw over the whole 100x60
    // surface, so coordinates below are surface-local.
    HDC dc = platform::gdi::create_surface_dc(*surface, {0, 0}, {RECT{0, 0, 100, 60}});
    fill(dc, {0, 0, 100, 60}, RGB(255, 255, 255));
    fill(dc, {10, 10, 30, 20}, RGB(0, 128, 0));
    // The present is followed by a sync and a wait for idle, so that the screenshot is taken only
    // after the server has read the present and composed it.
    ASSERT_TRUE(client.present(window_of(0x51), {RECT{0, 0, 100, 60}}));
    ASSERT_TRUE(client.sync());
    ASSERT_TRUE(screen.wait_idle());
    // Surface point (10,10) lands at screen (50,60) because the surface sits at (40,50); the 20x10
    // green fill therefore covers (50,60)-(70,70) on the 240x320 black screen.
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0, {{40, 50, 140, 110, 0xFFFFFF}, {50, 60, 70, 70, 0x008000}}),
                                 screen.screenshot()),
              "");

    // Larger: what was drawn stays, the new part is drawn after the device context follows.
    ASSERT_TRUE(client.move_surface(window_of(0x51), {40, 50, 160, 130}));
    // The surface is fetched again after the move, and the context's clip grows to 120x80; the
    // strips filled next lie outside the old 100x60 clip.
    ASSERT_TRUE(platform::gdi::retarget_surface_dc(dc, *client.surface(window_of(0x51)), {0, 0}, {RECT{0, 0, 120, 80}}));
    // Only the new right strip (x 100-120) and bottom strip (y 60-80) are painted, so any white or
    // green in the result must have survived the resize.
    fill(dc, {100, 0, 120, 80}, RGB(0, 0, 255));
    fill(dc, {0, 60, 100, 80}, RGB(0, 0, 255));
    ASSERT_TRUE(client.present(window_of(0x51)));
    ASSERT_TRUE(client.sync());
    ASSERT_TRUE(screen.wait_idle());
    // Later rectangles lie over earlier ones, so blue shows only in the strips the surface gained.
    EXPECT_EQ(picture_difference(expected_picture(240, 320, 0,
                                                  {{40, 50, 160, 130, 0x0000FF}, {40, 50, 140, 110, 0xFFFFFF},
                                                   {50, 60, 70, 70, 0x008000}}),
                                 screen.screenshot()),
              "");
    DeleteDC(dc);
}

TEST_F(ScreenTest, MetricsFollowTheScreensSize) {
    ScreenClient client;
    EXPECT_EQ(client.metrics().width, 240);
    EXPECT_EQ(client.metrics().dpi, 96);
    // The counter is atomic because the handler and the polling check below may run on different
    // threads.
    std::atomic<int> changes{0};
    client.set_event_handler([&](const platform::screen::ScreenEvent& event) {
        if (event.kind == platform::screen::ScreenEventKind::size_changed && event.metrics.width == 480) ++changes;
    });
    ASSERT_TRUE(screen.control().set_size(480, 640));
    // Exactly one size change to width 480 must arrive; a repeated event would make the count 2
    // and fail.
    EXPECT_TRUE(testing_support::eventually([&] { return changes == 1; }));
    EXPECT_EQ(client.metrics().height, 640);
    // Doubling the screen from 240 to 480 wide doubles the dpi from 96 to 192.
    EXPECT_EQ(client.metrics().dpi, 192);
}

TEST_F(ScreenTest, SurfacesThatCannotBeAreRefusedByTheClient) {
    ScreenClient client;
    platform::screen::SurfaceSettings settings;
    settings.visible = true;
    // A zero-width rect, one whose right edge is left of its left edge, and one 5000 pixels wide
    // are each refused.
    for (RECT rect : {RECT{0, 0, 0, 10}, RECT{10, 10, 5, 20}, RECT{0, 0, 5000, 10}}) {
        settings.rect = rect;
        EXPECT_EQ(client.create_surface(window_of(0x60), settings), nullptr);
    }
    settings.rect = {0, 0, 10, 10};
    // A null window is refused even with a valid rect.
    EXPECT_EQ(client.create_surface(nullptr, settings), nullptr);
    ASSERT_NE(client.create_surface(window_of(0x60), settings), nullptr);
    // A second surface for window 0x60 is refused because that window already has one.
    EXPECT_EQ(client.create_surface(window_of(0x60), settings), nullptr);
    // Window 0x61 never got a surface, so it cannot be moved.
    EXPECT_FALSE(client.move_surface(window_of(0x61), {0, 0, 5, 5}));
    // Damage outside the surface is cut to it rather than refused by the screen.
    EXPECT_TRUE(client.present(window_of(0x60), {RECT{-100, -100, 2000000000, 5}}));
    EXPECT_TRUE(client.sync());
    // Only the one accepted surface reached the screen; none of the refused requests left a window
    // behind.
    EXPECT_EQ(screen.windows().size(), 1u);
}

}  // namespace
}  // namespace screen_tests
