// The canvas, pictures and texts drawn through the drawing layer into a 32-bit DIB section.
#include "skin/gfx/canvas.h"

#include <gtest/gtest.h>

#include "skin/gfx/font_ref.h"
#include "skin/gfx/picture_ref.h"
#include "tests/skin/picture_fixture.h"

namespace {

using skinner::Canvas;
using skinner::CanvasImpl;

// A memory context with a top-down 32-bit DIB section selected, pixels reachable.
class Surface {
public:
    // The negative height makes the DIB top-down, so row y starts at bits_[y * width_]. At 32 bits
    // with BI_RGB each pixel is one uint32 with blue in the low byte. Selecting the bitmap into a
    // memory context lets GDI drawing land in bits_, and previous_ keeps the context's old object
    // for the destructor.
    Surface(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    // The old object is selected back before the context and bitmap are deleted, so the bitmap is
    // no longer in the context when it is deleted.
    ~Surface() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    // The top byte is masked off, so only colour is compared. A pixel reads as 0x00RRGGBB, which
    // is the reverse byte order of a COLORREF.
    std::uint32_t at(int x, int y) const { return bits_[y * width_ + x] & 0x00FFFFFF; }
    void fill(std::uint32_t value) { std::fill(bits_, bits_ + width_ * height_, value); }
    void set(int x, int y, std::uint32_t value) { bits_[y * width_ + x] = value; }
    // Pixels in the rectangle whose colour differs from the other surface's.
    int count_different(const Surface& other, RECT r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) != other.at(x, y);
        return n;
    }
    // Pixels in the rectangle that differ from the value.
    int count_not(std::uint32_t value, RECT r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) != value;
        return n;
    }

private:
    int width_, height_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ previous_;
    std::uint32_t* bits_ = nullptr;
};

// A COLORREF keeps red in its low byte, while a DIB pixel keeps blue there. So the COLORREF
// 0x0000FF reads back from the surface as 0xFF0000.
constexpr COLORREF red = 0x0000FF;  // red | green << 8 | blue << 16
constexpr std::uint32_t red_pixel = 0xFF0000;

// The CanvasImpl's own clip runs from 2 to 17 on both axes, so a fill of the whole 20 x 20 surface
// only reaches {2, 2, 18, 18}, and (1, 1) and (18, 18) stay black.
TEST(CanvasTest, FillsAndLinesStayInsideTheClip) {
    Surface surface(20, 20);
    CanvasImpl impl(surface.dc(), {2, 2}, {16, 16});
    Canvas canvas(&impl);
    canvas.fill_rect({0, 0}, {20, 20}, red);
    EXPECT_EQ(surface.count_not(red_pixel, {2, 2, 18, 18}), 0);
    EXPECT_EQ(surface.at(1, 1), 0u);
    EXPECT_EQ(surface.at(18, 18), 0u);
    // A rectangle of zero width paints nothing, so the red area stays whole.
    canvas.fill_rect({5, 5}, {0, 4}, 0xFFFFFF);
    EXPECT_EQ(surface.count_not(red_pixel, {2, 2, 18, 18}), 0);

    // A pushed clip is intersected with the one in force: {10, 10} sized 20 x 20 ends at the base
    // clip's right edge of 18, not at 30.
    canvas.push_clip({10, 10}, {20, 20});
    EXPECT_EQ(canvas.get_clip().right, 18);
    // The line from x 0 to x 20 is cut to 10..17: (9, 12) keeps the earlier red and (18, 12) lies
    // outside every clip.
    canvas.draw_line({0, 12}, {20, 12}, 0xFFFFFF);
    EXPECT_EQ(surface.at(9, 12), red_pixel);
    EXPECT_EQ(surface.at(10, 12), 0xFFFFFFu);
    EXPECT_EQ(surface.at(17, 12), 0xFFFFFFu);
    EXPECT_EQ(surface.at(18, 12), 0u);
    // This rectangle lies wholly outside the clip in force (10..17), so the intersection is empty
    // and get_clip gives a zero width.
    canvas.push_clip({30, 30}, {5, 5});
    EXPECT_EQ(canvas.get_clip().right, canvas.get_clip().left);
    canvas.fill_rect({0, 0}, {20, 20}, 0x00FF00);
    // With the clip empty nothing is painted, so all 400 pixels of the 20 x 20 surface still
    // differ from green.
    EXPECT_EQ(surface.count_not(0x00FF00, {0, 0, 20, 20}), 400);
    canvas.pop_clip();
    canvas.pop_clip();
    // A third pop follows only two pushes; the fill after it shows that the CanvasImpl's base clip
    // of {2, 2, 18, 18} still holds.
    canvas.pop_clip();
    canvas.fill_rect({0, 0}, {20, 20}, 0x00FF00);
    EXPECT_EQ(surface.count_not(0x00FF00, {2, 2, 18, 18}), 0);
    EXPECT_EQ(surface.at(1, 1), 0u);
}

// A line from x 1 to x 6 on row 1 colours x 1..5, which is 5 pixels, and leaves its end point (6,
// 1) black.
TEST(CanvasTest, EndPointOfALineIsNotDrawn) {
    Surface surface(10, 3);
    CanvasImpl impl(surface.dc(), {0, 0}, {10, 3});
    impl.draw_line({1, 1}, {6, 1}, red);
    EXPECT_EQ(surface.count_not(0, {1, 1, 6, 2}), 5);
    EXPECT_EQ(surface.at(6, 1), 0u);
}

class CanvasPictureTest : public testing_support::DeviceTest {};

TEST_F(CanvasPictureTest, PicturesThroughThePlatformDecoderDrawOnTheCanvasWithinItsClip) {
    // The picture loader hook is set to null, which sends loading through the platform decoder
    // instead.
    skin_test::ScopedSkinHooks hooks([](skinner::SkinHooks& set) { set.picture_loader = nullptr; });
    skinner::PixelImage blue = picture_fixture::image_of(4, 4, [](int, int) { return 0x0000FF; });
    // The platform decoder reads pictures by their content: bitmap data serves as ".gif".
    picture_fixture::write_skin(device, {testing_support::ZipEntry("Tile.gif", picture_fixture::bmp_of(blue))});
    skinner::PictureRef tile(picture_fixture::skin_path, u"Tile", false);
    // Without a loaded picture the drawing checks below would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(tile.get_picture() && tile.get_picture()->is_loaded());
    Surface surface(12, 12);
    CanvasImpl impl(surface.dc(), {0, 0}, {12, 12});
    Canvas canvas(&impl);
    // The picture spans x 2..9 and y 2..9, but this clip ends at x 6. Only {2, 2, 6, 10} turns
    // blue, and the columns at 6 and beyond and left of 2 stay black.
    canvas.push_clip({0, 0}, {6, 12});
    tile.draw(canvas, {2, 2}, {8, 8});
    EXPECT_EQ(surface.count_not(0x0000FF, {2, 2, 6, 10}), 0);
    EXPECT_EQ(surface.count_not(0, {6, 0, 12, 12}), 0);
    EXPECT_EQ(surface.count_not(0, {0, 0, 2, 12}), 0);
}

// A bitmap as CreateCompatibleBitmap makes it (no bits to reach), which pictures reach
// through a copy of the pixels they cover.
class CompatibleSurface {
public:
    // The bitmap is made compatible with the new memory context and has no pixel pointer, so its
    // pixels are reached only by BitBlt.
    CompatibleSurface(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~CompatibleSurface() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    // Both copies move the whole width_ x height_ from the origin, so the other surface must be at
    // least as large.
    void copy_from(const Surface& other) { BitBlt(dc_, 0, 0, width_, height_, other.dc(), 0, 0, SRCCOPY); }
    void copy_to(Surface& other) const { BitBlt(other.dc(), 0, 0, width_, height_, dc_, 0, 0, SRCCOPY); }

private:
    int width_, height_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ previous_;
};

class CanvasInPlaceTest : public testing_support::DeviceTest {
protected:
    // The hooks member holds the loader that SetUp puts in while the test runs.
    void SetUp() override { picture_fixture::use_stb_loader(hooks); }

    skin_test::ScopedSkinHooks hooks;
};

// A form's back buffer is a DIB section that pictures draw on in place; what they draw must
// be what the same drawing through a copy of the covered pixels gives, wherever the picture
// and the clip lie against the bitmap's edges.
TEST_F(CanvasInPlaceTest, PicturesDrawnInPlaceLookAsDrawnThroughACopy) {
    using picture_fixture::bmp_of;
    using picture_fixture::image_of;
    using testing_support::ZipEntry;
    // Colour, alpha and mask all change from pixel to pixel, so a pixel drawn at the wrong place
    // or with the wrong weight shows as a difference. Glow pairs the colour with an _8 image, Icon
    // with an _1 mask, and Plain has neither.
    skinner::PixelImage const colour = image_of(4, 3, [](int x, int y) { return 0x102030 * (x + 1) + 0x400000 * y; });
    skinner::PixelImage const alpha = image_of(4, 3, [](int x, int y) { return 0x404040 * x + 0x101010 * y; });
    skinner::PixelImage const mask = image_of(4, 3, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFF : 0; });
    picture_fixture::write_skin(device, {ZipEntry("Glow.bmp", bmp_of(colour)), ZipEntry("Glow_8.bmp", bmp_of(alpha)),
                                         ZipEntry("Icon.bmp", bmp_of(colour)), ZipEntry("Icon_1.bmp", bmp_of(mask)),
                                         ZipEntry("Plain.bmp", bmp_of(colour))});
    struct Case {
        const char* what;
        POINT clip_position, clip_size;
        POINT position, size;
    };
    // Each case places a clip and a picture against the 20 x 16 bitmap. For example, "over the
    // right and bottom edges" covers x 14..23 and y 10..17, past both far edges.
    Case const cases[] = {
        {"inside", {0, 0}, {20, 16}, {3, 2}, {9, 7}},
        {"over the left and top edges", {0, 0}, {20, 16}, {-3, -2}, {10, 8}},
        {"over the right and bottom edges", {0, 0}, {20, 16}, {14, 10}, {10, 8}},
        {"cut by the clip", {5, 4}, {7, 7}, {2, 2}, {14, 10}},
        {"clip larger than the bitmap", {-5, -5}, {40, 40}, {-2, 11}, {30, 8}},
        {"outside the clip", {0, 0}, {8, 8}, {10, 10}, {5, 5}},
    };
    // Each pixel of the background differs, so any skipped or wrongly blended pixel shows. The top
    // byte is set, but at() ignores it in the comparison.
    auto background = [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 0x0B0000 + y * 0x000D07 + 0x30); };
    struct Named {
        const char16_t* name;
        const char* what;
    };
    for (Named const picture_name : {Named{u"Glow", "alpha"}, Named{u"Icon", "masked"}, Named{u"Plain", "plain"}})
        for (bool stretch : {false, true})
            for (Case const& c : cases) {
                skinner::PictureRef picture(picture_fixture::skin_path, picture_name.name, stretch);
                ASSERT_NE(picture.get_picture(), nullptr);
                // Fresh surfaces for each combination keep one case's drawing out of the next.
                Surface in_place(20, 16), expected(20, 16);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 20; ++x) in_place.set(x, y, background(x, y));
                CompatibleSurface copied(20, 16);
                // Both bitmaps start from the same background before the same drawing.
                copied.copy_from(in_place);
                // The same picture, clip and place are drawn once straight on the DIB section and
                // once on the bitmap without reachable bits.
                for (HDC dc : {in_place.dc(), copied.dc()}) {
                    CanvasImpl impl(dc, c.clip_position, c.clip_size);
                    Canvas canvas(&impl);
                    picture.draw(canvas, c.position, c.size);
                }
                // The result of the copy is moved into a DIB section so that its pixels can be
                // read with at().
                copied.copy_to(expected);
                EXPECT_EQ(in_place.count_different(expected, {0, 0, 20, 16}), 0)
                    << c.what << ", " << (stretch ? "stretched" : "tiled") << ", " << picture_name.what;
            }
}

TEST(FontRefTextTest, MeasuresAndDrawsThroughThePlatformFonts) {
    // A FontRef with no description measures any text as 0 x 0, and draw_text with it leaves the
    // surface untouched, as checked at the end.
    skinner::FontRef empty;
    EXPECT_EQ(empty.measure_text(u"text").cx, 0);
    EXPECT_EQ(empty.measure_text(u"text").cy, 0);
    skinner::FontRef font;
    ASSERT_TRUE(font.set_description(u"14 1 0 0 Tahoma"));
    ASSERT_NE(font.get_handle(), nullptr);
    SIZE none = font.measure_text(u"");
    EXPECT_EQ(none.cx, 0);
    SIZE play = font.measure_text(u"Play");
    SIZE longer = font.measure_text(u"Play all");
    EXPECT_GT(play.cx, 0);
    EXPECT_GT(play.cy, 0);
    EXPECT_GT(longer.cx, play.cx);

    Surface surface(200, 40);
    CanvasImpl impl(surface.dc(), {0, 0}, {200, 40});
    Canvas canvas(&impl);
    // The text box covers {10, 5, 110, 35}; some pixels there must change, and nothing may appear
    // left of x 10.
    font.draw_text(canvas, 0xFFFFFF, u"Play", {10, 5}, {100, 30}, 0, 0);
    EXPECT_GT(surface.count_not(0, {10, 5, 110, 35}), 0);
    EXPECT_EQ(surface.count_not(0, {0, 0, 10, 40}), 0);
    empty.draw_text(canvas, 0xFFFFFF, u"Play", {150, 5}, {40, 30}, 0, 0);
    EXPECT_EQ(surface.count_not(0, {150, 0, 200, 40}), 0);
}

TEST(FontRefTextTest, EllipsisTextsStayInTheirBox) {
    skinner::FontRef font;
    ASSERT_TRUE(font.set_description(u"12 0 0 0 Tahoma"));
    std::u16string text = u"A long recording name.wav";
    // The box is half the text's measured width, so the whole text cannot fit and must be cut with
    // an ellipsis. For example, a 180-pixel text gets a 90-pixel box.
    int box = font.measure_text(text).cx / 2;
    for (bool left : {false, true}) {
        Surface surface(300, 30);
        CanvasImpl impl(surface.dc(), {0, 0}, {300, 30});
        Canvas canvas(&impl);
        // A box as wide as the surface, so nothing is cut by clipping: only the fitted text.
        if (left)
            font.draw_text_left_ellipsis(canvas, 0xFFFFFF, text, {0, 0}, {box, 30}, 0, 0);
        else
            font.draw_text_ellipsis(canvas, 0xFFFFFF, text, {0, 0}, {box, 30}, 0, 0);
        EXPECT_GT(surface.count_not(0, {0, 0, box, 30}), 0);
        // One column past the box is allowed before the rest must stay black.
        EXPECT_EQ(surface.count_not(0, {box + 1, 0, 300, 30}), 0) << left;
    }
    Surface surface(300, 30);
    CanvasImpl impl(surface.dc(), {0, 0}, {300, 30});
    Canvas canvas(&impl);
    // A text that fits must come out of draw_text_ellipsis pixel for pixel as draw_text draws it.
    font.draw_text_ellipsis(canvas, 0xFFFFFF, u"Fits", {0, 0}, {300, 30}, 0, 0);
    Surface plain(300, 30);
    CanvasImpl plain_impl(plain.dc(), {0, 0}, {300, 30});
    Canvas plain_canvas(&plain_impl);
    font.draw_text(plain_canvas, 0xFFFFFF, u"Fits", {0, 0}, {300, 30}, 0, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(surface.at(x, y), plain.at(x, y));
}

}  // namespace
