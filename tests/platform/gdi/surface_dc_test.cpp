// A device context on a surface that is not a bitmap, as a window's will be: its origin
// and visible area.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/linux/gdi/surface_dc.h"
#include "surface_fixture.h"

namespace {

// A surface that starts white (0x00FFFFFF in every pixel), with no padding between rows; picture()
// shows white as '.' and any other value as '#'.
class PlainSurface : public platform::gdi::PixelSurface {
public:
    PlainSurface(int width, int height) : width_(width), height_(height), pixels_(width * height, 0x00FFFFFF) {}
    std::uint32_t* pixels() override { return pixels_.data(); }
    int width() const override { return width_; }
    int height() const override { return height_; }
    // The stride is counted in pixels and equals the width, so row y starts at y * width_, which
    // is how picture() indexes.
    int stride() const override { return width_; }
    std::vector<std::string> picture() const {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) row.push_back(pixels_[y * width_ + x] == 0x00FFFFFF ? '.' : '#');
            rows.push_back(row);
        }
        return rows;
    }

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

TEST(SurfaceDc, DrawsAtItsOriginWithinTheVisibleAreaAndTheClip) {
    PlainSurface surface(6, 4);
    // Origin (2, 1) maps context point (0, 0) to surface column 2, row 1, and the visible area {0,
    // 0, 5, 4} cuts off surface columns 5 and beyond: filling 0..10 × 0..2 inks columns 2 to 4 of
    // rows 1 and 2.
    HDC dc = platform::gdi::create_surface_dc(surface, POINT{2, 1}, {RECT{0, 0, 5, 4}});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    RECT rect{0, 0, 10, 2};
    FillRect(dc, &rect, brush);
    EXPECT_EQ(surface.picture(), (std::vector<std::string>{"......", "..###.", "..###.", "......"}));
    // The clip is in context coordinates: x 0..1, y 2..3 is surface column 2, row 3, the one pixel
    // the next fill adds.
    IntersectClipRect(dc, 0, 2, 1, 3);
    RECT all{-5, -5, 10, 10};
    FillRect(dc, &all, brush);
    EXPECT_EQ(surface.picture(), (std::vector<std::string>{"......", "..###.", "..###.", "..#..."}));
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr) << "only memory contexts take bitmaps";
    DeleteObject(bitmap);
    PlainSurface moved(3, 1);
    // Moved to a 3 × 1 surface at origin (0, 0); the clip is cleared next so that the old
    // one-pixel clip cannot hide the fill.
    EXPECT_TRUE(platform::gdi::retarget_surface_dc(dc, moved, POINT{0, 0}, {RECT{0, 0, 3, 1}}));
    SelectClipRgn(dc, nullptr);
    FillRect(dc, &all, brush);
    EXPECT_EQ(moved.picture(), std::vector<std::string>{"###"});
    DeleteObject(brush);
    DeleteDC(dc);
}

// A context given a shared surface holds it while the surface's owner lets it go, and lets it
// go itself once deleted or moved to another surface.
TEST(SurfaceDc, HoldsASharedSurfaceUntilDeletedOrMovedToAnother) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    RECT all{0, 0, 10, 10};
    for (bool const moved_away : {false, true}) {
        SCOPED_TRACE(moved_away ? "moved to another surface" : "deleted");
        auto owned = std::make_shared<PlainSurface>(3, 1);
        std::weak_ptr<PlainSurface> const watched = owned;
        // Given the shared_ptr, the context keeps its own reference, so resetting owned leaves the
        // surface alive.
        HDC dc = platform::gdi::create_surface_dc(owned, POINT{0, 0}, {RECT{0, 0, 3, 1}});
        ASSERT_NE(dc, nullptr);
        owned.reset();
        ASSERT_FALSE(watched.expired());
        FillRect(dc, &all, brush);
        EXPECT_EQ(watched.lock()->picture(), std::vector<std::string>{"###"});
        PlainSurface other(3, 1);
        if (moved_away) {
            EXPECT_TRUE(platform::gdi::retarget_surface_dc(dc, other, POINT{0, 0}, {RECT{0, 0, 3, 1}}));
            EXPECT_TRUE(watched.expired());
            FillRect(dc, &all, brush);
            EXPECT_EQ(other.picture(), std::vector<std::string>{"###"});
        }
        DeleteDC(dc);
        EXPECT_TRUE(watched.expired());
    }
    DeleteObject(brush);
}

}  // namespace
