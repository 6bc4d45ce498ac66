/*
 * Checks the skin header from compiled images with chosen screen sizes and device letters, often
 * after damaging single bytes. Validity is judged on the length, the terminated text fields and
 * the magic value. The raw header check and a loaded skin must agree. The scale is chosen from the
 * declared sizes by exact fit, else by the least pixels left over, with the lower scale winning
 * ties. Suitability needs the device letters, the compatibility name and a size that fits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skin/file/skin_format.h"
#include "skin/file/skin_header.h"
#include "tests/skin/skin_fixture.h"

namespace {

using skinner::Size;
namespace format = skinner::format;

// The device letters default to "P", the letter this test device accepts in the suitability cases.
std::vector<std::uint8_t> image_with_screens(const std::string& screens, const std::string& devices = "P") {
    return skin_test::compile("<screens>" + screens + "</screens>",
                              "compatibility=\"Sonbrix_500\" devices=\"" + devices + "\"");
}

// Writes a 16-bit value low byte first, the order in which the header's units are stored.
void put16(std::vector<std::uint8_t>& image, std::uint32_t at, std::uint16_t value) {
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(SkinHeaderTest, ValidityFollowsLengthTextFieldsAndMagic) {
    std::vector<std::uint8_t> const good = image_with_screens("");
    struct Case {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
        bool valid;
    };
    // The name field holds 32 units and must end in a zero: 31 units pass, 32 fail, and any unit
    // after the terminator fails. The device letters field is checked the same way at its last
    // unit, 31. "wrong magic" overwrites bytes 6 and 7.
    Case const cases[] = {
        {"as compiled", [](std::vector<std::uint8_t>&) {}, true},
        {"539 bytes", [](std::vector<std::uint8_t>& i) { i.resize(539); }, false},
        {"exactly a header", [](std::vector<std::uint8_t>& i) { i.resize(540); }, true},
        {"unit after the name's terminator",
         [](std::vector<std::uint8_t>& i) { put16(i, format::compatibility_name_offset + 2 * 20, u'x'); }, false},
        {"name of 32 units without terminator",
         [](std::vector<std::uint8_t>& i) {
             for (std::uint32_t u = 0; u < 32; ++u) put16(i, format::compatibility_name_offset + 2 * u, u'n');
         },
         false},
        {"name of 31 units",
         [](std::vector<std::uint8_t>& i) {
             for (std::uint32_t u = 0; u < 31; ++u) put16(i, format::compatibility_name_offset + 2 * u, u'n');
         },
         true},
        {"unit after the device letters' terminator",
         [](std::vector<std::uint8_t>& i) { put16(i, format::device_letters_offset + 2 * 31, u'S'); }, false},
        {"wrong magic", [](std::vector<std::uint8_t>& i) { put16(i, 6, u'x'); }, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image = good;
        c.damage(image);
        // Both the raw check and a loaded skin must give the same answer for every damaged image.
        EXPECT_EQ(skinner::is_header_valid(skinner::SkinImage(image.data(), static_cast<std::uint32_t>(image.size()))),
                  c.valid);
        EXPECT_EQ(skin_test::load(image)->is_valid(), c.valid);
    }
}

TEST(SkinHeaderTest, ScaleIsTheExactFitElseTheLeastLeftOver) {
    struct Case {
        const char* screens;
        Size screen;
        int scale;
    };
    // Worked scores: on 480 x 800, 240 x 320 leaves 0 + 160 at scale 2 against 240 + 480 at scale
    // 1, so 2 wins. On 250 x 330, 240 x 320 at scale 1 and 120 x 160 at scale 2 both leave 20, and
    // the lower scale wins. On 720 x 970, 240 x 320 at 3 leaves 10. On 960 x 720, 320 x 240 at 3
    // fits exactly. An empty first entry gives 1 even with a good size after it.
    Case const cases[] = {
        {"", {480, 640}, 1},                                                        // no sizes declared
        {"<screen width=\"240\" height=\"320\"/>", {480, 640}, 2},                // exact at scale 2
        {"<screen width=\"240\" height=\"320\"/>", {480, 800}, 2},                // leftover score 160
        {"<screen width=\"240\" height=\"320\"/>", {200, 200}, 1},                // nothing fits
        {"<screen width=\"240\" height=\"320\"/>", {0, 0}, 1},                    // no screen given
        {"<screen width=\"0\" height=\"0\"/><screen width=\"240\" height=\"320\"/>", {480, 640}, 1},  // empty first
        // Ties: the same score at scales 1 and 2, the lower scale wins.
        {"<screen width=\"240\" height=\"320\"/><screen width=\"120\" height=\"160\"/>", {250, 330}, 1},
        {"<screen width=\"100\" height=\"100\"/><screen width=\"240\" height=\"320\"/>", {720, 970}, 3},
        {"<screen width=\"240\" height=\"320\"/><screen width=\"320\" height=\"240\"/>", {960, 720}, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.screens) + " on " + std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height));
        EXPECT_EQ(skin_test::load(image_with_screens(c.screens), c.screen)->get_scale(), c.scale);
    }
}

TEST(SkinHeaderTest, LeftoverScoreOf240By320On480By800Is160) {
    std::vector<std::uint8_t> image = image_with_screens("<screen width=\"240\" height=\"320\"/>");
    skinner::SkinImage view(image.data(), static_cast<std::uint32_t>(image.size()));
    // 480 x 800 is not suitable, yet choose_scale still gives 2, so the chosen scale alone does
    // not make a size suitable.
    EXPECT_FALSE(skinner::test_suitability(view, u"", {480, 800}).suitable);
    EXPECT_EQ(skinner::choose_scale(view, {480, 800}), 2);
    // One pixel less of height: the 160 left over at scale 2 is still the least.
    EXPECT_EQ(skinner::choose_scale(view, {480, 799}), 2);
}

TEST(SkinHeaderTest, EntriesThatOverflowWhenScaledNeverFit) {
    // (2^31 + 240, 2^31 + 320) read as negative sizes; times 2 in 32 bits they would wrap
    // to exactly 480 x 640.
    std::vector<std::uint8_t> image = image_with_screens("<screen width=\"1\" height=\"1\"/>");
    // Writes 240 and 0x8000 as the low and high halves of the first entry's width, and 320 and
    // 0x8000 as those of its height, giving the values the comment above names.
    put16(image, format::screen_table_offset, 240);
    put16(image, format::screen_table_offset + 2, 0x8000);
    put16(image, format::screen_table_offset + 4, 320);
    put16(image, format::screen_table_offset + 6, 0x8000);
    skinner::SkinImage view(image.data(), static_cast<std::uint32_t>(image.size()));
    EXPECT_FALSE(skinner::test_suitability(view, u"", {480, 640}).suitable);
    EXPECT_EQ(skinner::choose_scale(view, {480, 640}), 1);
}

TEST(SkinHeaderTest, SuitabilityNeedsDeviceNameAndSize) {
    struct Case {
        const char* devices;
        std::u16string name;
        Size screen;
        bool suitable;
        int scale;
    };
    // An empty device list or an empty name passes. Device "S" does not include "P". Names are
    // compared case by case, so "sonbrix_500" fails. A screen of 0 x 0 passes at scale 1. An
    // unsuitable 480 x 800 reports scale 1, not the 2 that choose_scale gives.
    Case const cases[] = {
        {"P", u"Sonbrix_500", {480, 640}, true, 2},
        {"", u"Sonbrix_500", {240, 320}, true, 1},
        {"PS", u"", {240, 320}, true, 1},
        {"S", u"Sonbrix_500", {240, 320}, false, 1},
        {"P", u"sonbrix_500", {240, 320}, false, 1},
        {"P", u"Sonbrix_500", {0, 0}, true, 1},
        {"P", u"Sonbrix_500", {480, 800}, false, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.devices) + " " + skin_test::narrow(c.name));
        // Each case compiles its own image with its own device letters.
        auto skin = skin_test::load(image_with_screens("<screen width=\"240\" height=\"320\"/>", c.devices));
        skinner::Suitability result = skin->is_suitable(c.name, c.screen);
        EXPECT_EQ(result.suitable, c.suitable);
        EXPECT_EQ(result.scale, c.scale);
    }
}

}  // namespace
