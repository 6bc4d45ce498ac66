// Skin pictures loaded from a skin on the test device, drawn into in-memory pictures, and
// shared through the picture cache.
#include "skin/gfx/picture_ref.h"

#include <gtest/gtest.h>

#include "tests/skin/picture_fixture.h"

namespace {

using picture_fixture::image_of;
using skinner::PictureCache;
using skinner::PictureRef;
using skinner::PixelImage;
using testing_support::ZipEntry;

class PictureTest : public testing_support::DeviceTest {
protected:
    // Pictures in this fixture are decoded through the stb loader, which these hooks keep
    // installed for the test.
    void SetUp() override { picture_fixture::use_stb_loader(hooks); }

    skin_test::ScopedSkinHooks hooks;

    // Stores the ref in held_ so the cached picture stays alive. The returned pointer is only
    // valid until the next call replaces held_. Loads always use stretch true and the given scale.
    const skinner::Picture* load(const std::u16string& name, int scale = 1) {
        held_ = PictureRef(picture_fixture::skin_path, name, true, scale);
        return held_.get_picture();
    }

    PictureRef held_;
};

const PixelImage red = image_of(4, 3, [](int, int) { return 0xFF0000; });
const PixelImage green = image_of(4, 3, [](int, int) { return 0x00FF00; });
// Mask whose column 0 is black and all other columns white; as a "_1" companion it hides column 0.
const PixelImage mask = image_of(4, 3, [](int x, int) { return x == 0 ? 0 : 0xFFFFFF; });

std::uint32_t colour_at(const skinner::Picture* picture, int x, int y) {
    // The alpha byte is masked off so that colours can be compared whatever alpha the loader
    // stored.
    return picture->get_images().colour.at(x, y) & 0x00FFFFFF;
}

TEST_F(PictureTest, ArchiveEntriesWithMaskOrAlphaCompanion) {
    using picture_fixture::bmp_of;
    // The platform decoder reads pictures by their content, so bitmap data serves as ".gif".
    picture_fixture::write_skin(device, {ZipEntry("Button.gif", bmp_of(red)), ZipEntry("Button_1.gif", bmp_of(mask)),
                                         ZipEntry("Knob.bmp", bmp_of(green)), ZipEntry("Knob_8.bmp", bmp_of(mask))});
    const skinner::Picture* button = load(u"Button");
    ASSERT_TRUE(button && button->is_loaded());
    EXPECT_TRUE(button->has_mask());
    EXPECT_EQ(colour_at(button, 1, 1), 0xFF0000u);
    EXPECT_TRUE(button->is_transparent_at(0, 1));
    EXPECT_FALSE(button->is_transparent_at(1, 1));
    const skinner::Picture* knob = load(u"Knob");
    ASSERT_TRUE(knob && knob->is_loaded());
    EXPECT_TRUE(knob->has_alpha());
    // For the picture with an "_8" companion, is_transparent_at reports false at (0, 0), even
    // though the companion is black there.
    EXPECT_FALSE(knob->is_transparent_at(0, 0));
}

TEST_F(PictureTest, FilesBesideTheSkin) {
    // The second list puts plain files next to the skin archive instead of entries inside it.
    // Names are looked up without any extension.
    picture_fixture::write_skin(device, {},
                                {{"Back.png", picture_fixture::png_of(red)},
                                 {"Photo.jpg", picture_fixture::jpeg_of(green)},
                                 {"Plain.bmp", picture_fixture::bmp_of(green)}});
    const skinner::Picture* back = load(u"Back");
    ASSERT_TRUE(back && back->is_loaded());
    EXPECT_EQ(colour_at(back, 3, 2), 0xFF0000u);
    EXPECT_FALSE(back->has_mask());
    const skinner::Picture* photo = load(u"Photo");
    ASSERT_TRUE(photo && photo->is_loaded());
    // Only the green channel is checked, with a tolerance of 4, because JPEG encoding is lossy.
    EXPECT_NEAR(int(colour_at(photo, 1, 1) >> 8 & 0xFF), 255, 4);
    ASSERT_TRUE(load(u"Plain")->is_loaded());
    // A name with no match still gives a picture object, only one that is not loaded.
    EXPECT_FALSE(load(u"Missing")->is_loaded());
}

TEST_F(PictureTest, OrderArchiveBeforeFilesAndARejectedEntryEndsIt) {
    picture_fixture::write_skin(device, {ZipEntry("Both.gif", picture_fixture::bmp_of(green)), ZipEntry("Broken.gif", "GIF89a junk")},
                                {{"Both.png", picture_fixture::png_of(red)}, {"Broken.png", picture_fixture::png_of(red)}});
    // "Both" exists as a green archive entry and as a red file, and the green archive entry wins.
    EXPECT_EQ(colour_at(load(u"Both"), 0, 0), 0x00FF00u);
    // The bad archive entry ends the search, so the valid "Broken.png" beside the skin is never
    // tried.
    EXPECT_FALSE(load(u"Broken")->is_loaded());
}

TEST_F(PictureTest, ScaledVariantOrStretchedPlainPicture) {
    PixelImage big = image_of(8, 6, [](int, int) { return 0x0000FF; });
    picture_fixture::write_skin(device, {ZipEntry("Pre.bmp", picture_fixture::bmp_of(red)),
                                         ZipEntry("Pre_x2.bmp", picture_fixture::bmp_of(big)),
                                         ZipEntry("Plain.bmp", picture_fixture::bmp_of(red)),
                                         ZipEntry("Plain_1.bmp", picture_fixture::bmp_of(mask))});
    // At scale 2 the "_x2" entry is used as it is: it is 8 x 6 and blue, not the red 4 x 3 base
    // picture doubled.
    const skinner::Picture* pre = load(u"Pre", 2);
    ASSERT_TRUE(pre->is_loaded());
    EXPECT_EQ(colour_at(pre, 0, 0), 0x0000FFu);
    EXPECT_EQ(pre->get_width(), 8);
    // "Plain" has no "_x2" entry, so the 4 x 3 picture and its mask are both doubled to 8 x 6.
    const skinner::Picture* plain = load(u"Plain", 2);
    ASSERT_TRUE(plain->is_loaded());
    EXPECT_EQ(plain->get_width(), 8);
    EXPECT_EQ(plain->get_height(), 6);
    EXPECT_EQ(colour_at(plain, 7, 5), 0xFF0000u);
    // Mask column 0 becomes picture columns 0 and 1 after doubling, so column 1 is transparent and
    // column 2 is not.
    EXPECT_TRUE(plain->is_transparent_at(1, 0));
    EXPECT_FALSE(plain->is_transparent_at(2, 0));
}

TEST_F(PictureTest, BitmapEntryThePlatformRejectsIsReadAsABitmapFile) {
    picture_fixture::use_stb_loader(hooks, true);
    std::string bmp = picture_fixture::bmp_of(red);
    // 40 bytes stop inside the bitmap header, which is the 14-byte file header followed by the
    // 40-byte info header, so no pixel data follows.
    std::string damaged = bmp.substr(0, 40);
    picture_fixture::write_skin(device, {ZipEntry("Good.bmp", bmp), ZipEntry("Damaged.bmp", damaged)});
    const skinner::Picture* good = load(u"Good");
    ASSERT_TRUE(good->is_loaded());
    EXPECT_EQ(colour_at(good, 2, 2), 0xFF0000u);
    EXPECT_FALSE(load(u"Damaged")->is_loaded());
}

// Every destination pixel of a drawn frame shows the picture pixel that map_point names.
void expect_drawn_as_mapped(const PictureRef& ref, POINT size) {
    // The target has a 2-pixel margin on every side, filled with a marker, so stray writes around
    // the frame are caught.
    PixelImage target(size.x + 4, size.y + 4, 0x12345678);
    ref.draw(target, {2, 2}, size);
    const PixelImage& colour = ref.get_picture()->get_images().colour;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            // map_point gives a negative coordinate for a pixel the frame does not cover, and such
            // pixels must keep the marker.
            POINT p = ref.map_point({x, y}, {2, 2}, {2 + size.x, 2 + size.y});
            std::uint32_t expected = p.x < 0 || p.y < 0 ? 0x12345678 : colour.at(p.x, p.y);
            ASSERT_EQ(target.at(x, y), expected) << x << "," << y << " of " << size.x << "x" << size.y;
        }
}

TEST_F(PictureTest, NinePartFramesTiledAndStretched) {
    PixelImage frame = image_of(30, 30, [](int x, int y) { return std::uint32_t(x * 8 + y * 2048 + 1); });
    picture_fixture::write_skin(device, {}, {{"Frame.png", picture_fixture::png_of(frame)}});
    for (bool stretch : {false, true}) {
        PictureRef ref(picture_fixture::skin_path, u"Frame", stretch);
        ref.set_points({0, 0}, {10, 10}, {20, 20}, {30, 30});
        // The sizes cover bigger, equal, smaller in one axis, and mixed against the 30 x 30
        // picture with 10-pixel borders.
        for (POINT size : {POINT{50, 50}, POINT{30, 30}, POINT{21, 45}, POINT{97, 23}}) expect_drawn_as_mapped(ref, size);
        // A ref without set_points draws the whole picture as one piece.
        PictureRef whole(picture_fixture::skin_path, u"Frame", stretch);
        expect_drawn_as_mapped(whole, {64, 17});
    }
}

TEST_F(PictureTest, BordersLargerThanTheDestination) {
    PixelImage frame = image_of(16, 16, [](int x, int y) { return std::uint32_t(x + 16 * y + 1); });
    picture_fixture::write_skin(device, {}, {{"Frame.png", picture_fixture::png_of(frame)}});
    PictureRef ref(picture_fixture::skin_path, u"Frame", false);
    // The second and third points are equal, so the middle is empty and the two 8-pixel borders
    // together need 16 pixels in each direction.
    ref.set_points({0, 0}, {8, 8}, {8, 8}, {16, 16});
    PixelImage target(5, 1);
    ref.draw(target, {0, 0}, {5, 1});
    // Left corner keeps 3 columns, the right one 2 (the right loses the larger half); of the
    // rows the top keeps 1 and the bottom none.
    std::vector<std::uint32_t> row(target.pixels.begin(), target.pixels.end());
    // Only 5 columns fit the 16 border pixels: the left corner gets 3 and the right corner 2. With
    // height 1, the top gets the only row and the bottom gets none.
    EXPECT_EQ(row, (std::vector<std::uint32_t>{frame.at(0, 0), frame.at(1, 0), frame.at(2, 0), frame.at(14, 0), frame.at(15, 0)}));
    PixelImage nothing(4, 4, 7);
    // A zero width here and a zero height on the next line both leave the target untouched.
    ref.draw(nothing, {0, 0}, {0, 4});
    ref.draw(nothing, {0, 0}, {4, 0});
    EXPECT_EQ(nothing.pixels, std::vector<std::uint32_t>(16, 7));
}

TEST_F(PictureTest, OnePixelCentreIsFilledWithItsColour) {
    // The centre piece is the single pixel (1, 1), so drawing 10 x 10 must repeat it over the
    // whole 8 x 8 interior.
    PixelImage dot = image_of(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 0xABCDEF : 0x111111; });
    picture_fixture::write_skin(device, {}, {{"Dot.png", picture_fixture::png_of(dot)}});
    PictureRef ref(picture_fixture::skin_path, u"Dot", false);
    ref.set_points({0, 0}, {1, 1}, {2, 2}, {3, 3});
    PixelImage target(10, 10);
    ref.draw(target, {0, 0}, {10, 10});
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x) ASSERT_EQ(target.at(x, y) & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(target.at(0, 0) & 0xFFFFFF, 0x111111u);
}

TEST_F(PictureTest, MaskedDrawingKeepsTheBackgroundUnderTransparentPixels) {
    PixelImage colour = image_of(4, 3, [](int x, int) { return x == 0 ? 0xFFFFFF : 0x0000FF; });
    picture_fixture::write_skin(device, {ZipEntry("Icon.bmp", picture_fixture::bmp_of(colour)),
                                         ZipEntry("Icon_1.bmp", picture_fixture::bmp_of(mask))});
    PictureRef ref(picture_fixture::skin_path, u"Icon");
    PixelImage target(4, 3, 0x00445566);
    ref.draw(target, {0, 0}, {4, 3});
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(target.at(0, y) & 0xFFFFFF, 0x445566u);
        EXPECT_EQ(target.at(1, y) & 0xFFFFFF, 0x0000FFu);
    }
    // The arguments are a point, the frame's origin and its size. {10, 5} is picture pixel (0, 0),
    // under black mask, and {11, 5} is pixel (1, 0).
    EXPECT_TRUE(ref.is_transparent_at({10, 5}, {10, 5}, {4, 3}));
    EXPECT_FALSE(ref.is_transparent_at({11, 5}, {10, 5}, {4, 3}));
    // x = 14 is one past the 4-pixel width, and a point outside the frame counts as transparent.
    EXPECT_TRUE(ref.is_transparent_at({14, 5}, {10, 5}, {4, 3}));
    // A ref with no picture reports transparent.
    EXPECT_TRUE(PictureRef().is_transparent_at({0, 0}, {0, 0}, {4, 3}));
}

TEST_F(PictureTest, AlphaCompanionBlends) {
    PixelImage half = image_of(4, 3, [](int x, int) { return x < 2 ? 0x808080 : 0xFFFFFF; });
    picture_fixture::write_skin(device, {ZipEntry("Glow.bmp", picture_fixture::bmp_of(red)),
                                         ZipEntry("Glow_8.bmp", picture_fixture::bmp_of(half))});
    PictureRef ref(picture_fixture::skin_path, u"Glow");
    ASSERT_TRUE(ref.get_picture()->has_alpha());
    // The picture is red and the background blue, so each channel shows one side of the blend.
    PixelImage target(4, 3, 0x000000FF);
    ref.draw(target, {0, 0}, {4, 3});
    std::uint32_t blended = target.at(0, 0);
    // Alpha 0x80 (128) gives red (255 * 128) >> 8 = 127 and blue the same, which is why the
    // tolerance is 2.
    EXPECT_NEAR(int(blended >> 16 & 0xFF), 128, 2);
    EXPECT_NEAR(int(blended & 0xFF), 127, 2);
    // Opaque pixels come out within one step of the picture (the blend divides by 256).
    EXPECT_NEAR(int(target.at(3, 0) >> 16 & 0xFF), 255, 1);
    EXPECT_NEAR(int(target.at(3, 0) & 0xFF), 0, 1);
}

TEST_F(PictureTest, APartOfAnAlphaStripBlendsWithItsOwnAlpha) {
    // Three 4 x 3 icons side by side: alpha 0x80, 0xFF, and beyond the narrower companion (0).
    PixelImage strip = image_of(12, 3, [](int x, int) { return x < 4 ? 0xFF0000 : 0x00FF00; });
    PixelImage alpha = image_of(8, 3, [](int x, int) { return x < 4 ? 0x808080 : 0xFFFFFF; });
    picture_fixture::write_skin(device, {ZipEntry("Strip.bmp", picture_fixture::bmp_of(strip)),
                                         ZipEntry("Strip_8.bmp", picture_fixture::bmp_of(alpha))});
    struct Case {
        int left;
        std::uint32_t red, green, blue;
    };
    // The first case has alpha 128 and shows a half mix. The second has alpha 255 and shows green.
    // The third lies past the 8-pixel alpha companion, reads alpha 0, and shows only the blue
    // background.
    for (Case const c : {Case{0, 128, 0, 127}, Case{4, 0, 255, 0}, Case{8, 0, 0, 255}}) {
        SCOPED_TRACE(c.left);
        PictureRef icon(picture_fixture::skin_path, u"Strip", false);
        // The first and second points are equal, and so are the third and fourth, so the borders
        // are empty and the chosen 4 x 3 part is drawn as one centre piece.
        icon.set_points({c.left, 0}, {c.left, 0}, {c.left + 4, 3}, {c.left + 4, 3});
        PixelImage target(6, 5, 0x000000FF);
        icon.draw(target, {1, 1}, {4, 3});
        // Target (2, 2) is picture pixel (1, 1) of the part, because the part is drawn at (1, 1).
        std::uint32_t const drawn = target.at(2, 2);
        EXPECT_NEAR(int(drawn >> 16 & 0xFF), int(c.red), 2);
        EXPECT_NEAR(int(drawn >> 8 & 0xFF), int(c.green), 2);
        EXPECT_NEAR(int(drawn & 0xFF), int(c.blue), 2);
        EXPECT_EQ(target.at(0, 0), 0x000000FFu) << "nothing outside the destination";
    }
}

TEST_F(PictureTest, AnAlphaFrameDrawnIntoAWindowOfItsPlaceShowsWhatTheWholeShowsThere) {
    // A lamp's rectangle repaints the part of the form's background under it: the pixels must
    // be those of the background drawn whole.
    PixelImage const colour = image_of(12, 12, [](int x, int y) { return std::uint32_t(x * 20 + y * 4000 + 7); });
    PixelImage const alpha = image_of(12, 12, [](int x, int y) { return std::uint32_t((x * 21 + y * 9) % 256 * 0x010101); });
    picture_fixture::write_skin(device, {ZipEntry("Back.bmp", picture_fixture::bmp_of(colour)),
                                         ZipEntry("Back_8.bmp", picture_fixture::bmp_of(alpha))});
    auto const ground = [](int x, int y) { return std::uint32_t(0xFF000000u | (x * 7 + y * 300)); };
    struct Window {
        int left, top, width, height;
    };
    for (bool stretch : {false, true}) {
        PictureRef ref(picture_fixture::skin_path, u"Back", stretch);
        ref.set_points({0, 0}, {4, 4}, {8, 8}, {12, 12});
        PixelImage whole = image_of(40, 30, ground);
        ref.draw(whole, {0, 0}, {40, 30});
        for (Window const w : {Window{0, 0, 40, 30}, Window{13, 7, 5, 4}, Window{35, 25, 5, 5}, Window{0, 20, 40, 3},
                               Window{17, 0, 1, 1}}) {
            // Each window starts with its own share of the same ground, so the blend sees the
            // background the whole drawing saw.
            PixelImage part = image_of(w.width, w.height, [&](int x, int y) { return ground(x + w.left, y + w.top); });
            // A negative origin places the frame as if the window were a view into the full 40 x
            // 30 surface.
            ref.draw(part, {-w.left, -w.top}, {40, 30});
            for (int y = 0; y < w.height; ++y)
                for (int x = 0; x < w.width; ++x)
                    ASSERT_EQ(part.at(x, y), whole.at(x + w.left, y + w.top))
                        << (stretch ? "stretched" : "tiled") << ", window at " << w.left << "," << w.top << ": " << x
                        << "," << y;
        }
    }
}

TEST(PixelBlendTest, EachChannelIsWeighedByTheSourcesAlphaOutOf256) {
    // A fixed seed for a simple linear congruential generator keeps the random pixels the same on
    // every run.
    std::uint32_t seed = 12345;
    auto const next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // Rows of 1 to 11 pixels, so that pixels taken four at a time and one at a time both come.
    for (int width = 1; width <= 11; ++width) {
        PixelImage const source = image_of(width, 2, [&](int x, int) {
            // Alphas include the ends 0, 1, 254 and 255 and the middle values 128 and 77 at fixed
            // columns, so every row width meets several of them.
            std::uint32_t const alphas[] = {0, 255, 128, 1, 0, 0, 0, 0, 254, 77, 0};
            return (next() & 0x00FFFFFFu) | alphas[x] << 24;
        });
        PixelImage target = image_of(width + 2, 3, [&](int, int) { return next(); });
        PixelImage expected = target;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint32_t const s = source.at(x, y), d = expected.at(x + 1, y + 1), a = s >> 24;
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    out |= (((s >> shift & 0xFF) * a + (d >> shift & 0xFF) * (256 - a)) >> 8) << shift;
                expected.at(x + 1, y + 1) = out;
            }
        // The rectangle is left, top, right, bottom. Target is one pixel wider on each side and
        // one row taller, so comparing all pixels also checks the untouched margin.
        skinner::blend(target, {1, 1, 1 + width, 3}, source);
        EXPECT_EQ(target.pixels, expected.pixels) << width << " pixels a row";
    }
}

TEST_F(PictureTest, CacheSharesOnePicturePerSourceNameAndScale) {
    picture_fixture::write_skin(device, {ZipEntry("A.bmp", picture_fixture::bmp_of(red))});
    // Releases the fixture's own ref so the counts below see only the refs made in this test.
    held_.release();
    const auto* map = PictureCache::get_map();
    ASSERT_NE(map, nullptr);
    {
        PictureRef first(picture_fixture::skin_path, u"A");
        // Stretch differs from the first ref yet the picture is shared, so stretch is not part of
        // the cache key.
        PictureRef second(picture_fixture::skin_path, u"A", false);
        EXPECT_EQ(first.get_picture(), second.get_picture());
        EXPECT_EQ(map->size(), 1u);
        EXPECT_EQ(map->begin()->second.uses, 2u);
        // A different scale gives a second cache entry and a second picture.
        PictureRef scaled(picture_fixture::skin_path, u"A", true, 2);
        EXPECT_NE(scaled.get_picture(), first.get_picture());
        EXPECT_EQ(map->size(), 2u);

        second.set_points({1, 1}, {2, 2}, {3, 3}, {4, 3});
        second.set_stretch(false);
        // Assignment copies the points and the stretch setting. Both refs already held the same
        // picture, so the use count stays 2.
        first = second;
        EXPECT_EQ(map->begin()->second.uses, 2u);
        EXPECT_EQ(first.get_points()[3].x, 4);
        EXPECT_FALSE(first.get_stretch());
        PictureRef& same = first;
        // Self-assignment must not drop and re-take the reference, so the count still reads 2.
        first = same;
        EXPECT_EQ(map->begin()->second.uses, 2u);
        PictureRef empty, empty_copy(empty);
        empty_copy = empty;
        EXPECT_EQ(empty_copy.get_picture(), nullptr);
        // Assigning an empty ref gives up first's reference and lowers the count to 1.
        first = empty;
        EXPECT_EQ(map->begin()->second.uses, 1u);
        empty.release();
    }
    // Once every ref is gone, the cache entries are removed, which leaves the map empty.
    EXPECT_TRUE(map->empty());
}

TEST(PictureCacheTest, TheLastReferenceDeletesTheCache) {
    // No PictureRef exists at this point, so there is no cache map.
    EXPECT_EQ(PictureCache::get_map(), nullptr);
    {
        PictureRef first;
        // Even a default-constructed ref with no picture creates the map.
        EXPECT_NE(PictureCache::get_map(), nullptr);
        EXPECT_EQ(first.get_size().x, 0);
    }
    EXPECT_EQ(PictureCache::get_map(), nullptr);
    EXPECT_EQ(PictureCache::get_users(), 0u);
}

TEST(PictureCacheTest, SizesOfThePicturePart) {
    PictureRef ref;
    // The size is the last point minus the first: 30 - 2 = 28 and 12 - 3 = 9. The minimum size is
    // the two borders added together: (6 - 2) + (30 - 20) = 14 and (5 - 3) + (12 - 9) = 5.
    ref.set_points({2, 3}, {6, 5}, {20, 9}, {30, 12});
    EXPECT_EQ(ref.get_size().x, 28);
    EXPECT_EQ(ref.get_size().y, 9);
    EXPECT_EQ(ref.get_min_size().x, 14);
    EXPECT_EQ(ref.get_min_size().y, 5);
    PixelImage target(4, 4, 9);
    // Drawing a ref that has no picture leaves every target pixel as it was.
    ref.draw(target, {0, 0}, {4, 4});
    EXPECT_EQ(target.pixels, std::vector<std::uint32_t>(16, 9));
}

}  // namespace
