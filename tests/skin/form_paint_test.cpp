// Painting a form: the whole form the first time, only the dirty rectangle afterwards, the
// colour under everything with and without Flicker, and a screenshot of a small test form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/registry.h"
#include "skin/controls/button.h"
#include "tests/skin/form_fixture.h"
#include "tests/skin/picture_fixture.h"

namespace form_test {
namespace {

using platform::screen::ScreenPicture;

// Paints test forms through the shared screen fixture and reads them back with painted(),
// comparing single points or whole pictures. at drops the top byte so that checks compare only the
// 24-bit colour. differing_pixels counts pixels with any channel off by more than 24, so small
// blending differences pass. Each test needs a connected screen, loads a skin built from form_xml
// and control_xml, and places ProbeControl objects that fill their area with one colour and log
// their paints. One test writes the Flicker value to the registry before each of two forms.
std::uint32_t at(const ScreenPicture& picture, int x, int y) { return picture.at(x, y) & 0xFFFFFF; }

// How many pixels of the rectangle differ from the expected picture by more than a small
// amount in some channel.
int differing_pixels(const ScreenPicture& expected, const ScreenPicture& actual) {
    int count = 0;
    // Only the shorter of the two pixel lists is compared; a difference in size is not itself
    // counted.
    for (std::size_t index = 0; index < expected.pixels.size() && index < actual.pixels.size(); ++index) {
        for (int shift : {0, 8, 16}) {
            int const a = static_cast<int>((expected.pixels[index] >> shift) & 0xFF);
            int const b = static_cast<int>((actual.pixels[index] >> shift) & 0xFF);
            // The limit is 24 of 255 per channel. One channel over it is enough, and break keeps
            // each pixel to one count. Example: 0x0000FF against 0x0010F0 differs by 15 and 16, so
            // that pixel is not counted.
            if (std::abs(a - b) > 24) {
                ++count;
                break;
            }
        }
    }
    return count;
}

class FormPaintTest : public FormTest {
protected:
    // Every test here reads painted pixels back, so without a screen it stops at once.
    void SetUp() override { ASSERT_TRUE(screen.connected()); }
};

TEST_F(FormPaintTest, ASmallFormLooksAsDrawn) {
    use_skin(form_xml("Shot", 100, 80,
                      "<picture name=\"Background\" image=\"back\" outer=\"0 0 16 16\" inner=\"0 0 16 16\" stretch=\"1\"/>" +
                          control_xml("probe", 10, 10, 30, 20) +
                          control_xml("btn", 50, 40, 40, 20,
                                      "<picture name=\"Normal\" image=\"half\" outer=\"0 0 20 20\" inner=\"0 0 20 20\" "
                                      "stretch=\"1\"/>"),
                      20, 40) +
             "<kind name=\"Auto.Button\"/>");
    TestForm form(nullptr, properties.get(), u"Shot", log);
    // The probe at (10, 10), 30 by 20 in a form placed at (20, 40), covers (30, 50) to (60, 70) in
    // the expected picture.
    ProbeControl probe(&form, "probe", log, 0x00FF00);
    // The button at (50, 40), 40 by 20, covers (70, 80) to (110, 100); only its right half, from x
    // 90, is expected red.
    skinner::ControlButton button(&form, u"btn");
    ScreenPicture const shot = painted();
    // Set the variable SONBRIX_SAVE_SCREENSHOTS to a folder to get the shot written there as
    // small-form.png, with every pixel given a full alpha byte first.
    if (const char* folder = std::getenv("SONBRIX_SAVE_SCREENSHOTS")) {
        skinner::PixelImage image(shot.width, shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) image.at(x, y) = shot.at(x, y) | 0xFF000000u;
        std::ofstream(std::string(folder) + "/small-form.png", std::ios::binary) << picture_fixture::png_of(image);
    }
    // The form at (20, 40): blue; the probe green; the button's picture red on its right
    // half, see-through on its left.
    ScreenPicture const expected = testing_support::expected_picture(
        240, 320, 0,
        {{20, 40, 120, 120, 0x0000FF}, {30, 50, 60, 70, 0x00FF00}, {90, 80, 110, 100, 0xFF0000}});
    // The form is 100 by 80, or 8000 pixels, so the limit is 80 differing pixels.
    EXPECT_LE(differing_pixels(expected, shot), 100 * 80 / 100) << "within one per cent of the form";
}

TEST_F(FormPaintTest, OnlyTheDirtyRectangleIsRepainted) {
    use_skin(form_xml("Dirty", 100, 80, control_xml("left", 0, 0, 40, 40) + control_xml("right", 50, 0, 40, 40)));
    TestForm form(nullptr, properties.get(), u"Dirty", log);
    ProbeControl left(&form, "left", log, 0xFF0000);
    ProbeControl right(&form, "right", log, 0x00FF00);
    // The first paint covers the whole form, so both probes show their colours.
    ScreenPicture const first = painted();
    EXPECT_EQ(at(first, 10, 10), 0xFF0000u);
    EXPECT_EQ(at(first, 60, 10), 0x00FF00u);
    left.colour = 0xFFFF00;
    right.colour = 0xFFFFFF;
    // Cleared so the log holds only the paints caused by the repaint below.
    log.clear();
    // Only left is marked dirty. Right's colour changed too, but it keeps showing green because
    // its area is not redrawn.
    left.repaint();
    ScreenPicture const second = painted();
    EXPECT_EQ(at(second, 10, 10), 0xFFFF00u);
    EXPECT_EQ(at(second, 60, 10), 0x00FF00u) << "outside the dirty rectangle the buffer keeps its content";
    EXPECT_EQ(log, (Log{"left paint"}));
}

TEST_F(FormPaintTest, WhatNoControlCoversIsCyanOrWithFlickerMagenta) {
    use_skin(form_xml("Bare", 100, 80, control_xml("probe", 0, 0, 40, 40)));
    // Flicker is written before each form is created, one pass for each value.
    for (DWORD flicker : {0u, 1u}) {
        ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Flicker", flicker));
        TestForm form(nullptr, properties.get(), u"Bare", log);
        ProbeControl probe(&form, "probe", log, 0xFF0000);
        ScreenPicture const shot = painted();
        EXPECT_EQ(at(shot, 10, 10), 0xFF0000u);
        // (70, 60) lies outside the 40 by 40 probe, where no control paints.
        EXPECT_EQ(at(shot, 70, 60), flicker ? 0xFF00FFu : 0x00FFFFu) << flicker;
        if (flicker) {
            // repaint comes before the colour change, yet the next picture shows the new colour,
            // so the drawing happens when painted() runs rather than at repaint.
            probe.repaint();
            probe.colour = 0x0000FF;
            EXPECT_EQ(at(painted(), 10, 10), 0x0000FFu);
        }
    }
}

}  // namespace
}  // namespace form_test
