/*
 * Checks three things: how a drawn coordinate maps to a picture coordinate when the picture is cut
 * into a first border, a middle band and a last border along one axis; how two borders are fitted
 * into a smaller extent; and how frame pieces are clipped to the picture. map_band's last argument
 * selects tiling (false) or stretching (true) of the middle band.
 */
#include "skin/gfx/picture_bands.h"

#include <gtest/gtest.h>

namespace {

using skinner::BandAxis;
using skinner::map_band;

// Here the axis is 30 pixels, with borders 0 to 10 and 20 to 30, drawn over 0 to 50. Tiled, d = 25
// gives 10 + 15 % 10 = 15. The last border maps d = 40 to 49 back to 20 to 29. Anything outside 0
// to 50 gives -1, and a start of 100 shifts every d by 100.
TEST(PictureBandsTest, ThirtyPixelFrameDrawnFiftyWide) {
    const BandAxis axis{0, 10, 20, 30};
    for (int d = 0; d <= 10; ++d) EXPECT_EQ(map_band(d, 0, 50, axis, false), d);
    for (int d = 40; d < 50; ++d) EXPECT_EQ(map_band(d, 0, 50, axis, true), d - 20);
    for (int d = 11; d < 40; ++d) {
        EXPECT_EQ(map_band(d, 0, 50, axis, false), 10 + (d - 10) % 10) << d;
        int stretched = map_band(d, 0, 50, axis, true);
        EXPECT_GE(stretched, 10);
        EXPECT_LT(stretched, 20);
    }
    EXPECT_EQ(map_band(50, 0, 50, axis, false), -1);
    EXPECT_EQ(map_band(-1, 0, 50, axis, false), -1);
    EXPECT_EQ(map_band(104, 100, 150, axis, false), 4);
}

// With no borders the whole picture repeats or stretches. Tiled, 5 gives 5 % 4 = 1; stretching 8
// onto 4 maps 7 to 3 and 3 to 1.
TEST(PictureBandsTest, WholePictureAsMiddleBand) {
    const BandAxis axis{0, 0, 4, 4};
    EXPECT_EQ(map_band(0, 0, 8, axis, false), 0);
    EXPECT_EQ(map_band(5, 0, 8, axis, false), 1);
    EXPECT_EQ(map_band(7, 0, 8, axis, true), 3);
    EXPECT_EQ(map_band(3, 0, 8, axis, true), 1);
}

// Example: borders 5 and 5 in an extent of 7 must lose 3 pixels, 1 from the first and 2 from the
// last, giving 4 and 3. Negative borders count as 0, and a zero extent leaves both at 0.
TEST(PictureBandsTest, BordersShrinkWithTheRightTakingTheLargerLoss) {
    struct Case {
        int first, last, extent, fitted_first, fitted_last;
    };
    const Case cases[] = {
        {8, 8, 20, 8, 8},  {8, 8, 12, 6, 6},   {5, 5, 7, 4, 3},    {0, 10, 4, 0, 4},
        {10, 0, 4, 4, 0},  {-5, 3, 10, 0, 3},  {4, -9, 2, 2, 0},   {10, 10, 0, 0, 0},
        {1, 1, 1, 1, 0},   {7, 2, 5, 5, 0},
    };
    for (const Case& c : cases) {
        skinner::BorderPair fitted = skinner::fit_borders(c.first, c.last, c.extent);
        EXPECT_EQ(fitted.first, c.fitted_first) << c.first << " " << c.last << " in " << c.extent;
        EXPECT_EQ(fitted.last, c.fitted_last) << c.first << " " << c.last << " in " << c.extent;
    }
}

TEST(PictureBandsTest, FramePiecesStayInsideThePicture) {
    // Points that reach past a 10 x 10 picture: every source is clipped to it.
    const POINT points[4] = {{-5, -5}, {3, 3}, {7, 7}, {40, 40}};
    auto pieces = skinner::frame_pieces(points, {0, 0, 100, 100}, 10, 10);
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces) {
        EXPECT_GE(piece.source.left, 0);
        EXPECT_GE(piece.source.top, 0);
        EXPECT_LE(piece.source.right, 10);
        EXPECT_LE(piece.source.bottom, 10);
        EXPECT_LT(piece.source.left, piece.source.right);
        EXPECT_GE(piece.destination.left, 0);
        EXPECT_LE(piece.destination.right, 100);
    }
    // A destination of zero width gives no pieces at all.
    EXPECT_TRUE(skinner::frame_pieces(points, {0, 0, 0, 10}, 10, 10).empty());
}

}  // namespace
