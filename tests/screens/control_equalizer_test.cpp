// The equalizer editor: its two scales, the skin values that would divide by zero, dragging
// bands and their handles with the stylus, the response curve and what is drawn on top.
#include "screens/control_equalizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/equalizer.h"
#include "tests/audio/filter_fixture.h"
#include "tests/skin/control_kinds_fixture.h"

namespace form_test {
namespace {

using screens::ControlEqualizer;

// At (10, 10), 120 x 100: the first cell 10 wide ends at 100 Hz, then 20 pixels an octave.
// Band Eq1: red icon, yellow handles (8 x 8); Eq2: green icon, yellow handles; Eq3: blue
// icon and no handle.
std::string editor_xml(const std::string& name, const std::string& scale) {
    // Every editor variant sits at the same place and size, so stylus points and pixel checks in
    // the tests mean the same thing for whichever variant is built. Only the Eq1 and Eq2 bands get
    // a handle picture.
    return control_xml(name, 10, 10, 120, 100,
                       scale + "<color name=\"Grid\" value=\"#00FF00\"/><color name=\"Line\" value=\"#FFFFFF\"/>" +
                           "<picture name=\"Eq1Icon\" image=\"red\"/><picture name=\"Eq1Handle\" image=\"yellow\"/>"
                           "<picture name=\"Eq2Icon\" image=\"green\"/><picture name=\"Eq2Handle\" image=\"yellow\"/>"
                           "<picture name=\"Eq3Icon\" image=\"blue\"/><color name=\"Eq1Color\" value=\"#0000FF\"/>");
}

// Passing an empty string instead, as the NoBase variant does, leaves all three values out of the
// skin. The control then falls back to a base of 1000 Hz and cells 10 wide.
std::string scale_xml(int cell, int first, int base) {
    return integer_xml("CellWidth", cell) + integer_xml("FirstCellWidth", first) + integer_xml("FrequencyBase", base);
}

// The panel holds one editor per skin variant, plus Flat, a control of height 0. SetUp only builds
// the well-formed "Equalizer"; the odd variants are built inside the test that checks them.
class EqualizerTest : public ControlKindsTest {
protected:
    void SetUp() override {
        use_kinds_skin(form_xml("EqualizerPanel", 200, 200,
                                editor_xml("Equalizer", scale_xml(20, 10, 100)) + editor_xml("NoBase", "") +
                                    editor_xml("ZeroBase", scale_xml(20, 10, 0)) +
                                    editor_xml("NegativeBase", scale_xml(20, 10, -50)) +
                                    editor_xml("ZeroCell", scale_xml(0, 0, 100)) +
                                    control_xml("Flat", 10, 10, 120, 0, scale_xml(20, 10, 100))));
        form = std::make_unique<EventForm>(properties.get(), u"EqualizerPanel", log);
        editor = std::make_unique<ControlEqualizer>(form.get(), u"Equalizer");
    }
    // The editor is built on the form, so it is destroyed first.
    void TearDown() override {
        editor.reset();
        form.reset();
    }

    // A single move between down and up is enough for a drag. The flag 0 on the down is an
    // ordinary tap; a 1 is sent in the test where the editor must ignore it.
    void drag(POINT from, POINT to) {
        form->on_stylus_down({from.x, from.y}, 0);
        form->on_stylus_move({to.x, to.y}, 0);
        form->on_stylus_up({to.x, to.y}, 0);
    }

    std::unique_ptr<EventForm> form;
    std::unique_ptr<ControlEqualizer> editor;
};

// The cell is 20 pixels an octave above 100 Hz, which sits at x 10. For example, 1600 Hz is four
// octaves up, so x is 10 + 4 × 20 = 90. Below 100 Hz the scale is linear, so 25 Hz gives 2.5,
// truncated to 2. Zero, negative and NaN frequencies give 0.
TEST_F(EqualizerTest, FrequenciesLieOnAnOctaveScaleAfterALinearFirstCell) {
    struct Case {
        double frequency;
        int x;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Case> const cases = {
        {100, 10}, {200, 30}, {400, 50}, {50, 5}, {25, 2}, {0, 0}, {-40, 0}, {nan, 0}, {1600, 90},
    };
    for (auto const& c : cases) EXPECT_EQ(editor->frequency_to_x(c.frequency), c.x) << c.frequency;

    struct Back {
        int x;
        double frequency;
    };
    // Going back, x 40 is 1.5 octaves up: 100 × 2^1.5 = 282.8 Hz, cut to whole Hz as 282. Anything
    // left of 0 reads as 0 Hz.
    std::vector<Back> const backs = {{10, 100}, {30, 200}, {50, 400}, {5, 50}, {-3, 0}, {40, 282}};
    for (auto const& c : backs) EXPECT_DOUBLE_EQ(editor->x_to_frequency(c.x), c.frequency) << c.x;
}

TEST_F(EqualizerTest, GainsRunFromTheTopEdgeToTheBottomEdge) {
    struct Case {
        double gain;
        int y;
    };
    // The height is 100 pixels for 40 dB, so 2.5 pixels a dB. For example, 10 dB lies 25 below the
    // top. Gains beyond ±20 dB are clamped to the edges.
    std::vector<Case> const cases = {{20, 0}, {-20, 100}, {0, 50}, {10, 25}, {45, 0}, {-300, 100}};
    for (auto const& c : cases) EXPECT_EQ(editor->gain_to_y(c.gain), c.y) << c.gain;
    EXPECT_DOUBLE_EQ(editor->y_to_gain(0), 20.0);
    EXPECT_DOUBLE_EQ(editor->y_to_gain(100), -20.0);
    EXPECT_DOUBLE_EQ(editor->y_to_gain(25), 10.0);
}

TEST_F(EqualizerTest, SkinValuesThatWouldDivideByZeroAreReplaced) {
    struct Case {
        const char16_t* name;
        int base;
        int cell;
    };
    // A missing or non-positive base becomes 1000 and a zero cell becomes 1; the other value of
    // each variant is kept. NoBase also lacks the cell width, so it gets 10.
    std::vector<Case> const cases = {
        {u"NoBase", 1000, 10}, {u"ZeroBase", 1000, 20}, {u"NegativeBase", 1000, 20}, {u"ZeroCell", 100, 1},
    };
    for (auto const& c : cases) {
        ControlEqualizer control(form.get(), c.name);
        std::string const name(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        EXPECT_EQ(control.get_frequency_base(), c.base) << name;
        EXPECT_EQ(control.get_cell_width(), c.cell) << name;
        // These x values go past both edges, so the replaced values must keep the logarithm and
        // the division finite everywhere.
        for (int x : {-5, 0, 1, 5, 60, 119, 120}) {
            EXPECT_TRUE(std::isfinite(control.x_to_frequency(x))) << name << " at " << x;
        }
        for (double f : {-1.0, 0.0, 1.0, 100.0, 1e9}) {
            int const x = control.frequency_to_x(f);
            EXPECT_TRUE(x >= 0 && x <= 1000000) << name << " of " << f;
        }
    }
    // With no height there is no gain scale, so every y maps to 0 dB. The curve is still one entry
    // per pixel column of the 120-wide control, all at 0.
    ControlEqualizer flat(form.get(), u"Flat");
    flat.set_band(u"Eq1", 100, 10, 1);
    EXPECT_EQ(flat.y_to_gain(0), 0.0) << "a control of height 0";
    EXPECT_EQ(flat.response_curve(), std::vector<int>(120, 0));
}

TEST_F(EqualizerTest, DraggingABandSetsItsFrequencyAndGain) {
    // The marker is in form coordinates: the origin (10, 10) plus x 10 for 100 Hz and y 50 for 0
    // dB, giving (20, 60).
    editor->set_band(u"Eq1", 100, 0, 1.0);
    POINT const marker = editor->find_band(u"Eq1")->position();
    EXPECT_EQ(marker.x, 20);
    EXPECT_EQ(marker.y, 60);
    // Relative to the control, (50, 25) is two octaves above 100 Hz and 10 dB.
    drag(marker, {10 + 50, 10 + 25});
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 400.0);
    EXPECT_EQ(editor->get_band_gain(u"Eq1"), 10.0);
    EXPECT_EQ(editor->get_band_width(u"Eq1"), 1.0);
    EXPECT_EQ(log, (Log{"click Equalizer"})) << "a finished drag is the owner's cue to read the bands";

    drag({60, 35}, {500, -40});
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 4525.0) << "the right edge: 100 x 2^5.5, whole Hz";
    EXPECT_EQ(editor->get_band_gain(u"Eq1"), 20.0) << "the top edge";
    // After the last drag, the band at 4525 Hz and 20 dB sits at x 10 + 119 and y 10. Dragging it
    // far down and left clamps it to the left edge (0 Hz) and the bottom (-20 dB).
    drag({129, 10}, {-30, 900});
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 0.0);
    EXPECT_EQ(editor->get_band_gain(u"Eq1"), -20.0);
}

TEST_F(EqualizerTest, TheHandlesSetTheWidthWithinItsLimits) {
    // Handles 8 wide: half-widths from 8 to 24; width 1 (0.5 inside) gives 16.
    editor->set_band(u"Eq1", 200, 0, 1.0);
    POINT const c = editor->find_band(u"Eq1")->position();
    // The half-width h maps to width as (h - 8) / 8. Moving the right handle from 16 to 20 gives
    // 1.5.
    drag({c.x + 16, c.y}, {c.x + 20, c.y});
    EXPECT_DOUBLE_EQ(editor->get_band_width(u"Eq1"), 1.5);
    drag({c.x + 20, c.y}, {c.x + 200, c.y});
    EXPECT_DOUBLE_EQ(editor->get_band_width(u"Eq1"), 2.0);
    // Width 2 puts the left handle 24 left of the centre. Dragged across to the right, its
    // distance is clamped to the minimum of 8, so the width becomes 0.
    drag({c.x - 24, c.y}, {c.x + 100, c.y});
    EXPECT_DOUBLE_EQ(editor->get_band_width(u"Eq1"), 0.0);
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 200.0) << "a handle leaves the centre alone";
    EXPECT_EQ(log, (Log{"click Equalizer", "click Equalizer", "click Equalizer"}));
}

TEST_F(EqualizerTest, ABandWithoutAHandlePictureKeepsItsWidth) {
    editor->set_band(u"Eq3", 200, 0, 1.0);
    POINT const c = editor->find_band(u"Eq3")->position();
    // With no handle picture, taps anywhere near the centre grab the band itself. The frequency
    // moves and the width stays.
    for (int dx : {-8, -1, 0, 1, 8}) drag({c.x + dx, c.y}, {c.x + dx + 30, c.y});
    EXPECT_EQ(editor->get_band_width(u"Eq3"), 1.0);
    EXPECT_TRUE(std::isfinite(editor->get_band_frequency(u"Eq3")));
}

TEST_F(EqualizerTest, BandsByName) {
    // Setting Eq1 again replaces its values and moves it behind Eq2 in the list, as the check of
    // back() shows.
    editor->set_band(u"Eq1", 100, 5, 1.0);
    editor->set_band(u"Eq2", 400, -5, 0.5);
    editor->set_band(u"Eq1", 800, 3, 2.0);
    ASSERT_EQ(editor->get_bands().size(), 2u) << "a second band of a name replaces the first";
    EXPECT_EQ(editor->get_bands().back().name(), u"Eq1");
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 800.0);
    EXPECT_EQ(editor->get_band_width(u"Eq2"), 0.5);
    EXPECT_TRUE(editor->remove_band(u"Eq2"));
    // Removing a name that is not there returns false. An unknown or removed band reads 0 for its
    // gain and frequency.
    EXPECT_FALSE(editor->remove_band(u"Eq2"));
    EXPECT_EQ(editor->get_band_gain(u"Eq2"), 0.0);
    EXPECT_EQ(editor->get_band_frequency(u"None"), 0.0);
}

TEST_F(EqualizerTest, TheStylusTakesTheBandAddedFirst) {
    editor->set_band(u"Eq1", 200, 0, 1.0);
    editor->set_band(u"Eq2", 200, 0, 1.0);
    POINT const c = editor->find_band(u"Eq1")->position();
    // Both bands sit at the same point; the hit test gives the drag to Eq1.
    drag(c, {c.x + 20, c.y});
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 400.0);
    EXPECT_EQ(editor->get_band_frequency(u"Eq2"), 200.0);

    Surface surface(200, 200);
    // Eq2's green icon now lies exactly under Eq1's red one. The 8 × 8 square around them must be
    // all red.
    editor->set_band(u"Eq2", 400, 0, 1.0);  // now added after Eq1, on the same place
    surface.paint(*editor);
    EXPECT_EQ(surface.count_not(red, {c.x + 20 - 4, c.y - 4, c.x + 20 + 4, c.y + 4}), 0) << "the first band on top";
}

TEST_F(EqualizerTest, MissesDoubleTapsAndRemovedBandsRaiseNothing) {
    editor->set_band(u"Eq1", 200, 0, 1.0);
    POINT const c = editor->find_band(u"Eq1")->position();
    // The drag starts away from the band and only ends on it, so it grabs nothing.
    drag({100, 100}, {c.x, c.y});
    // The down carries flag 1 here, the double tap of the test's name, and it must not start a
    // drag.
    form->on_stylus_down({c.x, c.y}, 1);
    form->on_stylus_move({c.x + 20, c.y}, 0);
    form->on_stylus_up({c.x + 20, c.y}, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(editor->get_band_frequency(u"Eq1"), 200.0);

    form->on_stylus_down({c.x, c.y}, 0);
    // The band goes away between the down and the move, so the move and the up find nothing to
    // update or report.
    editor->remove_band(u"Eq1");
    form->on_stylus_move({c.x + 20, c.y}, 0);
    form->on_stylus_up({c.x + 20, c.y}, 0);
    EXPECT_TRUE(log.empty()) << "the band went away under the stylus";
}

// The gain in dB that a band gives a sine of the frequency, measured on its output.
double heard_decibels(double centre, double gain, double octaves, double tone) {
    constexpr std::uint32_t rate = 44100;
    // A single band is run through the audio filter itself, independently of the editor's curve
    // arithmetic.
    audio::EqualizerPCM band;
    band.set_frequency(centre);
    band.set_gain(gain);
    band.set_bandwidth(octaves);
    std::vector<std::int32_t> out;
    // The input is a sine of amplitude 2000 at the tone frequency. It is fed in blocks of 4410
    // samples, a tenth of a second each at 44100 Hz, as the player would feed it.
    std::vector<std::int32_t> const in = filter_test::sine(rate, tone, 2000.0, rate);
    for (std::size_t start = 0; start < in.size(); start += 4410) {
        std::vector<std::int32_t> const part(in.begin() + static_cast<std::ptrdiff_t>(start),
                                             in.begin() + static_cast<std::ptrdiff_t>(start + 4410));
        auto const got = filter_test::values16(band.process(filter_test::pcm16(part, 1, rate)));
        out.insert(out.end(), got.begin(), got.end());
    }
    // After the band's delay of a tenth of a second and the filter's settling.
    std::int32_t peak = 0;
    // Samples before half a second (22050) are skipped.
    for (std::size_t i = rate / 2; i < out.size(); ++i) peak = std::max(peak, std::abs(out[i]));
    // A peak of 2000 is 0 dB; a peak of about 6325 is 10 dB.
    return 20.0 * std::log10(peak / 2000.0);
}

TEST_F(EqualizerTest, TheCurveIsWhatTheBandDoesToTheSound) {
    // The band at 200 Hz (x 30), 10 dB up; the gain scale is 20 dB to half the height (50).
    for (double const width : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        editor->set_band(u"Eq1", 200, 10, width);
        std::vector<int> const curve = editor->response_curve();
        ASSERT_EQ(curve.size(), 120u);
        for (int const x : {10, 20, 30, 40, 50, 70}) {  // 100, 141, 200, 282, 400 and 800 Hz
            double const heard = heard_decibels(200, 10, width, editor->x_to_frequency(x));
            // The drawn height is truncated to whole pixels.
            EXPECT_NEAR(curve[static_cast<std::size_t>(x)], 50 - heard / 20.0 * 50, 1.5) << "x " << x;
        }
    }
    editor->set_band(u"Eq1", 200, 10, 0.0);
    EXPECT_EQ(editor->response_curve(), std::vector<int>(120, 50)) << "a band of width 0 changes nothing";

    editor->set_band(u"Eq1", 200, 10, 1.0);
    editor->set_band(u"Eq2", 200, 10, 1.0);
    // Eq1 and Eq2 at +10 dB each sum to 20 dB at their common 200 Hz (x 30), which is the top
    // edge, y 0.
    EXPECT_EQ(editor->response_curve()[30], 0) << "two equal bands add up";
}

TEST_F(EqualizerTest, PaintsTheGridTheCurveAndTheBands) {
    // With the band at 200 Hz and 10 dB, the icon is centred at (10 + 30, 10 + 25) = (40, 35). The
    // centre line is at 10 + 50 = 60.
    editor->set_band(u"Eq1", 200, 10, 1.0);
    Surface surface(200, 200);
    surface.paint(*editor);
    EXPECT_EQ(surface.at(40, 60), green) << "the centre line, under the band's bump";
    EXPECT_EQ(surface.at(10 + 20, 100), green) << "the first vertical line, at a sixth";
    // Just above the centre line and away from the band, nothing is drawn, so the pixel keeps the
    // surface's initial 0.
    EXPECT_EQ(surface.at(100, 59), 0u);
    EXPECT_EQ(surface.at(10 + 80, 60), white) << "the flat curve over the centre line";
    EXPECT_EQ(surface.at(40, 35 - 1), red) << "the curve under the icon";
    EXPECT_EQ(surface.count_not(red, {36, 31, 44, 39}), 0) << "the icon at (40, 35)";
    EXPECT_EQ(surface.count_not(yellow, {52, 31, 60, 39}), 0) << "the right handle, 16 to the right";
    // At width 1 the half-width is 16, so the left handle is centred at x 24 and covers 20 to 28.
    EXPECT_EQ(surface.count_not(yellow, {20, 31, 28, 39}), 0) << "the left handle";
}

}  // namespace
}  // namespace form_test
