/*
 * Checks how PictureSurface turns a skin picture into a 32-bit pixel buffer, and how
 * smooth_stretch_blit behaves on its own. Each fixture test writes a skin archive to the test
 * device and builds PictureRef objects that name entries in it. A PictureSurface is then built
 * from a ref and a size, and its rows are read back. The tests cover power-of-two padding, a "_1"
 * mask becoming alpha, the smoothing flag that lives on the shared picture, and border repetition
 * of pre-scaled "_x2" frames. The last test uses a GDI canvas: a surface is taken from it as a
 * snapshot and then blitted back onto it.
 */
#include "skin/gfx/picture_surface.h"

#include <gtest/gtest.h>

#include "tests/skin/picture_fixture.h"

namespace {

using testing_support::ZipEntry;

class PictureSurfaceTest : public testing_support::DeviceTest {
protected:
    // Every test in this fixture decodes skin entries through the stb loader installed into the
    // member hooks, so the hooks must outlive SetUp.
    void SetUp() override { picture_fixture::use_stb_loader(hooks); }

    skin_test::ScopedSkinHooks hooks;
};

// Solid 4 x 4 picture used as the colour image; the alpha byte is set by the surface, not by this
// image.
const skinner::PixelImage green = picture_fixture::image_of(4, 4, [](int, int) { return 0x00FF00; });
// Mask whose columns 0 and 1 are black and columns 2 and 3 white, so transparency changes halfway
// across each row.
const skinner::PixelImage mask = picture_fixture::image_of(4, 4, [](int x, int) { return x < 2 ? 0 : 0xFFFFFF; });

TEST_F(PictureSurfaceTest, PowerOfTwoSurfaceIsClearOutsideTheTarget) {
    picture_fixture::write_skin(device, {ZipEntry("Plain.bmp", picture_fixture::bmp_of(green))});
    skinner::PictureRef plain(picture_fixture::skin_path, u"Plain");
    // With the third argument true, each side is rounded up to a power of two: 10 becomes 16. The
    // picture fills only the requested 10 x 10, and the padding stays all zero, alpha included.
    skinner::PictureSurface surface(plain, {10, 10}, true);
    ASSERT_EQ(surface.get_width(), 16);
    ASSERT_EQ(surface.get_height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(surface.row(y)[x], x < 10 && y < 10 ? 0xFF00FF00u : 0u) << x << "," << y;
    // With false the surface keeps exactly the requested size, even an odd and non-square one.
    skinner::PictureSurface exact(plain, {10, 3}, false);
    EXPECT_EQ(exact.get_width(), 10);
    EXPECT_EQ(exact.get_height(), 3);
}

// A black mask pixel gives alpha 0 and a white one gives an opaque 0xFF alpha, while the colour
// comes from the main entry.
TEST_F(PictureSurfaceTest, MaskBecomesAlpha) {
    picture_fixture::write_skin(device, {ZipEntry("Icon.bmp", picture_fixture::bmp_of(green)),
                                         ZipEntry("Icon_1.bmp", picture_fixture::bmp_of(mask))});
    skinner::PictureRef icon(picture_fixture::skin_path, u"Icon");
    skinner::PictureSurface surface(icon, {4, 4}, false);
    EXPECT_EQ(surface.row(1)[0] >> 24, 0u);
    EXPECT_EQ(surface.row(1)[3], 0xFF00FF00u);
}

TEST_F(PictureSurfaceTest, AlternativeBlitSmoothsStretchedPieces) {
    // Two pixels, blue 0 and blue 255, stretched to eight.
    const skinner::PixelImage ramp = picture_fixture::image_of(2, 1, [](int x, int) { return x == 0 ? 0 : 0xFF; });
    picture_fixture::write_skin(device, {ZipEntry("Ramp.bmp", picture_fixture::bmp_of(ramp))});
    skinner::PictureRef picture(picture_fixture::skin_path, u"Ramp");
    // Stretching 2 pixels to 8 without smoothing takes the nearest source pixel, so each source
    // pixel covers 4 destination pixels.
    skinner::PictureSurface plain(picture, {8, 1}, false);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(plain.row(0)[x], x < 4 ? 0xFF000000u : 0xFF0000FFu) << x;

    picture.set_alternative_blit(true);
    skinner::PictureRef other(picture_fixture::skin_path, u"Ramp");
    // The second ref is built after the flag was set on the first, and it still sees the flag. So
    // both refs resolve to one cached picture.
    ASSERT_TRUE(other.get_picture()->has_alternative_blit());  // the flag belongs to the shared picture
    skinner::PictureSurface smooth(other, {8, 1}, false);
    // Smoothing interpolates between the two source pixels across the middle and clamps at both
    // ends, so the first two and last two pixels keep the pure source values.
    const std::uint32_t expected_blue[8] = {0, 0, 32, 96, 159, 223, 255, 255};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(smooth.row(0)[x], 0xFF000000u | expected_blue[x]) << x;
    // Cleared because the flag stays on the shared picture for as long as it is cached, not on
    // this ref.
    picture.set_alternative_blit(false);
}

// Where destination coordinate d of an extent lands in a pre-scaled picture axis whose first
// border is `first` long, middle one scale unit (2) long and last border `last` long: borders
// 1:1, the middle repeated two pixels at a time.
int repeated_axis(int d, int extent, int first, int last) {
    // Example for a width of 13 with borders of 2 and 2: d = 0 and d = 1 map to themselves.
    if (d < first) return d;
    // Width 13: d = 11 gives 11 - 13 + 2 + 2 + 2 = 4 and d = 12 gives 5, the last two picture
    // columns. Height 15 with top 4 and bottom 2: d = 13 gives 6 and d = 14 gives 7.
    if (d >= extent - last) return d - extent + first + 2 + last;
    // Middle pixels alternate between picture columns first and first + 1: for first = 2 they run
    // 2, 3, 2, 3 and so on.
    return first + (d - first) % 2;
}

TEST_F(PictureSurfaceTest, EdgesOneScaledPixelLongRepeatAndTheCentreIsOneColour) {
    // A "_x2" picture 6 x 8: corners 2 wide, top border 4 high, bottom border 2; the edge and
    // centre pieces are 2 pixels long, every pixel a different colour and mask value.
    const skinner::PixelImage colour =
        picture_fixture::image_of(6, 8, [](int x, int y) { return 0x100000 * (x + 1) + 0x1000 * (y + 1) + 7; });
    const skinner::PixelImage alpha_mask =
        picture_fixture::image_of(6, 8, [](int x, int y) { return 0x20 * x + 3 * y + 1; });
    picture_fixture::write_skin(device, {ZipEntry("Frame_x2.bmp", picture_fixture::bmp_of(colour)),
                                         ZipEntry("Frame_x2_1.bmp", picture_fixture::bmp_of(alpha_mask))});
    // Builds the expected pixel from the colour image's RGB and the mask's low byte used directly
    // as alpha, so any grey mask value carries over, not only black or white.
    auto expected = [&](int sx, int sy) {
        return (colour.at(sx, sy) & 0xFFFFFFu) | (alpha_mask.at(sx, sy) & 0xFFu) << 24;
    };
    const int width = 13, height = 15;
    for (bool stretch : {false, true}) {
        for (bool smooth : {false, true}) {
            // Scale 2 makes the ref load "Frame_x2", which is why the width is 6 and the points
            // are given in that picture's own pixels.
            skinner::PictureRef frame(picture_fixture::skin_path, u"Frame", stretch, 2);
            ASSERT_EQ(frame.get_picture()->get_width(), 6);
            frame.set_points({0, 0}, {2, 4}, {4, 6}, {6, 8});
            frame.set_alternative_blit(smooth);
            skinner::PictureSurface surface(frame, {width, height}, false);
            // Reset right after building the surface because the flag belongs to the cached
            // picture, which the next loop round loads again.
            frame.set_alternative_blit(false);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Whatever the stretch and smoothing settings, the whole centre area shows the
                    // single colour at picture pixel (2, 4).
                    bool centre = x >= 2 && x < width - 2 && y >= 4 && y < height - 2;
                    std::uint32_t want = centre ? expected(2, 4)
                                                : expected(repeated_axis(x, width, 2, 2),
                                                           repeated_axis(y, height, 4, 2));
                    ASSERT_EQ(surface.row(y)[x], want)
                        << x << "," << y << " stretch " << stretch << " smooth " << smooth;
                }
        }
    }
}

// Checks that smoothing never reads source pixels outside the given source rectangle, so the red
// border columns 0 and 3 never bleed into the result.
TEST(SmoothStretchTest, StaysInsideItsSourceRectangle) {
    // Columns 0 and 3 are red; the piece is the two green columns between them.
    const skinner::PixelImage source =
        picture_fixture::image_of(4, 2, [](int x, int) { return x == 0 || x == 3 ? 0xFF0000 : 0x00FF00; });
    // The target is pre-filled with a marker so that pixels outside the destination rectangle can
    // be checked as untouched.
    skinner::PixelImage target(9, 5, 0x12345678u);
    // Both rectangles are given as left, top, right, bottom: a 7 x 3 destination is filled from
    // source columns 1 and 2 of rows 0 and 1.
    skinner::smooth_stretch_blit(target, {1, 1, 8, 4}, source, {1, 0, 3, 2});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            bool inside = x >= 1 && x < 8 && y >= 1 && y < 4;
            EXPECT_EQ(target.at(x, y), inside ? source.at(1, 0) : 0x12345678u) << x << "," << y;
        }
    // A destination of zero width and, on the next line, a source of zero width both write
    // nothing.
    skinner::smooth_stretch_blit(target, {0, 0, 0, 5}, source, {1, 0, 3, 2});
    skinner::smooth_stretch_blit(target, {0, 0, 9, 5}, source, {1, 0, 1, 2});
    EXPECT_EQ(target.at(0, 0), 0x12345678u);
}

TEST(PictureSurfaceCanvasTest, SnapshotIsOpaqueAndBlitsBack) {
    BITMAPINFO info{};
    // A negative height gives a top-down 8 x 8 DIB, so bits[y * 8 + x] is the pixel at (x, y).
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::uint32_t* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    // The previous object is kept so it can be selected back before the DC and the bitmap are
    // deleted.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    {
        // The inner block ends the canvas and the snapshot before their DC is deselected and
        // deleted.
        skinner::CanvasImpl impl(dc, {0, 0}, {8, 8});
        skinner::Canvas canvas(&impl);
        canvas.fill_rect({2, 2}, {2, 2}, 0x123456);
        // Copies the 4 x 4 area starting at canvas (1, 1), so snapshot (1, 1) is canvas (2, 2),
        // inside the filled square.
        skinner::PictureSurface snapshot(canvas, {1, 1}, {4, 4});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(snapshot.row(y)[x] >> 24, 0xFFu);
        // The fill colour comes back with its outer bytes swapped: 0x123456 reads as 0x563412 in
        // the pixel.
        EXPECT_EQ(snapshot.row(1)[1] & 0xFFFFFF, 0x563412u);
        // Snapshot pixel (1, 1) lands at canvas (4 + 1, 4 + 1), which is why bits[5 * 8 + 5] is
        // checked.
        snapshot.blit_to(canvas, {4, 4});
        EXPECT_EQ(bits[5 * 8 + 5] & 0xFFFFFF, 0x563412u);
        snapshot.release();
        EXPECT_EQ(snapshot.get_bitmap(), nullptr);
        // Blitting after release, when the surface has no bitmap left, must still be allowed.
        snapshot.blit_to(canvas, {0, 0});
    }
    // Selecting the previous object back first means the bitmap is no longer selected into the DC
    // when both are deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

}  // namespace
