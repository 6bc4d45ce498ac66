// Picture controls: a picture larger than the control is shrunk to fit with its proportions kept,
// a smaller one is never enlarged, the two alignments place it, and no picture draws nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/controls/picture_control.h"
#include "tests/skin/control_kinds_fixture.h"

namespace form_test {
namespace {

using skinner::ControlPicture;

// Each call rebuilds the skin with one picture control at (10, 20) of the given size and records,
// on a new form.
class PictureControlTest : public ControlKindsTest {
protected:
    std::unique_ptr<ControlPicture> picture(int width, int height, const std::string& records) {
        // The old form is dropped before the skin it was built from is replaced.
        form.reset();
        use_kinds_skin(form_xml("Pictures", 240, 200, control_xml("pic", 10, 20, width, height, records)));
        form = std::make_unique<EventForm>(properties.get(), u"Pictures", log);
        return std::make_unique<ControlPicture>(form.get(), u"pic");
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<EventForm> form;
};

TEST_F(PictureControlTest, ThePictureIsShrunkToFitAndPlacedByItsAlignments) {
    struct Case {
        const char* name;
        int width, height;
        std::string records;
        ControlPicture::Placement placement;
    };
    // The control lies at (10, 20); "wide" is 200 x 100, "square" 40 x 40.
    std::vector<Case> const cases = {
        {"too wide, centred", 100, 100, picture_xml("Picture", "wide"), {{10, 45}, {100, 50}}},
        {"smaller, right and bottom", 100, 60,
         picture_xml("Picture", "square") + string_xml("PictureHAlignment", "RIGHT") +
             string_xml("PictureVAlignment", "BOTTOM"),
         {{70, 40}, {40, 40}}},
        {"smaller, left and top", 100, 60,
         picture_xml("Picture", "square") + string_xml("PictureHAlignment", "LEFT") +
             string_xml("PictureVAlignment", "TOP"),
         {{10, 20}, {40, 40}}},
        {"an unknown alignment keeps centring", 100, 60,
         picture_xml("Picture", "square") + string_xml("PictureHAlignment", "Right") +
             string_xml("PictureVAlignment", "middle"),
         {{40, 30}, {40, 40}}},
        {"too high and too wide", 50, 20, picture_xml("Picture", "wide"), {{15, 20}, {40, 20}}},
    };
    // Worked: "wide" (200 x 100) in 100 x 100 scales by 0.5 to 100 x 50, centred at y 20 + 25 =
    // 45. In 50 x 20 it scales by the smaller factor, 0.2, to 40 x 20, at x 10 + 5 = 15. "Right"
    // and "middle" are not matched, so they fall back to centring: (10 + 30, 20 + 10).
    for (auto const& c : cases) {
        auto const control = picture(c.width, c.height, c.records);
        EXPECT_EQ(control->placement(), c.placement) << c.name;
    }
}

TEST_F(PictureControlTest, TheShrunkPictureIsDrawnWhereItIsPlaced) {
    auto const control = picture(100, 100, picture_xml("Picture", "wide"));
    Surface surface(140, 140);
    surface.paint(*control);
    // The picture fills exactly its placed rectangle; the bands above and below it inside the
    // control stay black.
    EXPECT_EQ(surface.count_not(green, {10, 45, 110, 95}), 0);
    EXPECT_EQ(surface.count_not(0, {10, 20, 110, 45}), 0);
    EXPECT_EQ(surface.count_not(0, {10, 95, 110, 120}), 0);
}

TEST_F(PictureControlTest, WithoutAPictureNothingIsDrawnNotEvenAButtonFace) {
    // Only a Normal look is given, no Picture, and focus is turned off.
    auto const control = picture(100, 100, picture_xml("Normal", "red") + integer_xml("WantFocus", 0));
    Surface surface(140, 140);
    surface.paint(*control);
    EXPECT_EQ(surface.count_not(0, {0, 0, 140, 140}), 0);
    EXPECT_FALSE(control->can_focus());

    // The Normal look's 8 x 8 picture becomes the control's picture. Centred in 100 x 100 at (10,
    // 20), it covers (56, 66) to (64, 74).
    control->set_picture(control->get_looks().looks[skinner::StateLooks::NORMAL].picture);
    surface.paint(*control);
    EXPECT_EQ(surface.count_not(red, {56, 66, 64, 74}), 0) << "a picture set later, 8 x 8, centred unscaled";
    // The pixel just above and to the left of the picture stays black, so the picture was not
    // enlarged.
    EXPECT_EQ(surface.at(55, 65), 0u);
}

TEST(ScaleSizeTest, EachSideIsTruncated) {
    // 101 * 0.5 = 50.5 becomes 50; the width 200 * 0.5 stays exactly 100.
    EXPECT_EQ(skinner::scale_size({200, 101}, 0.5), (skinner::Size{100, 50}));
}

}  // namespace
}  // namespace form_test
