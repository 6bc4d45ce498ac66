// Frames: the text split into lines (the typed line-break token and a real line feed, wrap,
// a word longer than the line), the size asked for by auto size, the ellipsis, and repaints.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/gfx/font_ref.h"
#include "skin/controls/frame.h"
#include "skin/gfx/text_fit.h"
#include "tests/skin/control_kinds_fixture.h"

namespace form_test {
namespace {

using skinner::ControlFrame;
using Lines = std::vector<std::u16string>;

// Builds one frame control per case on a fresh EventForm. The skin is a Frames form 240 by 200
// holding a font record plus the case's own records. The tests check the lines the frame splits
// its text into, the size it asks for, what it paints, and whether setting text marks the window
// for repainting. Expected widths are measured with a FontRef of the same description as the
// skin's font, so the cases hold for whatever widths that font gives each word. The frame helper
// destroys the previous form before loading the next skin, and TearDown drops the last one.
std::string font_xml() {
    return "<font name=\"Normal\" description=\"14 1 0 0 Tahoma\"/><color name=\"Normal\" value=\"#FFFFFF\"/>";
}

class FrameTest : public ControlKindsTest {
protected:
    // The same description as the Normal font in font_xml, so width_of measures as the frame does.
    FrameTest() { font.set_description(u"14 1 0 0 Tahoma"); }

    int width_of(const std::u16string& text) const { return font.measure_text(text).cx; }

    // One frame "frm" at (10, 10) of the width and height, with the font and the records.
    std::unique_ptr<ControlFrame> frame(int width, int height, const std::string& records) {
        // The previous form is destroyed before use_kinds_skin replaces the skin, so two Frames
        // forms never exist at once.
        form.reset();
        use_kinds_skin(form_xml("Frames", 240, 200, control_xml("frm", 10, 10, width, height, font_xml() + records)));
        form = std::make_unique<EventForm>(properties.get(), u"Frames", log);
        // The fixture keeps the form and the caller owns the frame. Callers drop the frame before
        // the next call to frame resets the form.
        return std::make_unique<ControlFrame>(form.get(), u"frm");
    }

    void TearDown() override { form.reset(); }

    skinner::FontRef font;
    std::unique_ptr<EventForm> form;
};

TEST_F(FrameTest, TheTextIsSplitIntoLines) {
    // Guards the wrap cases: if both widths were equal, a width of two_words could not force a
    // break.
    ASSERT_GT(width_of(u"one two"), width_of(u"one"));
    struct Case {
        const char* name;
        std::u16string text;
        bool wrap;
        int width;
        Lines lines;
    };
    int const two_words = width_of(u"one two");
    // u"a\\nb" holds a backslash and an n, which break the line only with wrap on, as a real line
    // feed does. At two_words, "one two" fits exactly, so "six" moves down and the space before it
    // is dropped. A word wider than "xx" is kept whole on its own line.
    std::vector<Case> const cases = {
        {"the typed token, wrapped", u"a\\nb", true, 200, {u"a", u"b"}},
        {"the typed token, not wrapped", u"a\\nb", false, 200, {u"a\\nb"}},
        {"a real line feed, wrapped", u"a\nb", true, 200, {u"a", u"b"}},
        {"a real line feed, not wrapped", u"a\nb", false, 200, {u"a\nb"}},
        {"a token at the end", u"a\\n", true, 200, {u"a", u""}},
        {"the break's space is dropped", u"one two six", true, two_words, {u"one two", u"six"}},
        {"no wrap keeps a long line", u"one two six", false, two_words, {u"one two six"}},
        {"a long word stays whole", u"xx unbreakableword yy", true, width_of(u"xx"), {u"xx", u"unbreakableword", u"yy"}},
        {"a long word alone", u"unbreakableword", true, width_of(u"xx"), {u"unbreakableword"}},
        {"an empty text", u"", true, 200, {u""}},
    };
    for (auto const& c : cases) {
        // The height of 40 is the same for every case; only the width and Wrap change.
        auto const f = frame(c.width, 40, integer_xml("Wrap", c.wrap));
        f->set_text(c.text);
        EXPECT_EQ(f->get_lines(), c.lines) << c.name;
    }
}

TEST_F(FrameTest, WrapLeavesTheBordersFree) {
    // Wide enough for two words only with the borders left out of the count.
    int const width = width_of(u"one two") + 7 + 5;
    auto const f = frame(width, 40,
                         integer_xml("Wrap", 1) + "<point name=\"BorderMin\" x=\"7\" y=\"0\"/>"
                                                  "<point name=\"BorderMax\" x=\"6\" y=\"0\"/>");
    f->set_text(u"one two six");
    EXPECT_EQ(f->get_lines(), (Lines{u"one", u"two six"}));
}

TEST_F(FrameTest, AStretchingWrappedLabelIsWrappedAgainAtItsNewWidth) {
    // Anchored on both sides in a form 240 wide: the form's width decides the label's.
    int const two_words = width_of(u"one two");
    auto const f = frame(two_words, 40, integer_xml("Wrap", 1) + string_xml("AnchorX", "BOTH_SIDE"));
    f->set_text(u"one two six");
    ASSERT_EQ(f->get_lines(), (Lines{u"one two", u"six"}));
    // Widening the form by the extra width of "one two six" over "one two" widens the label by the
    // same amount, enough for the whole text on one line.
    form->Container::set_rect({0, 0}, {240 + width_of(u"one two six") - two_words, 200});
    EXPECT_EQ(f->get_lines(), (Lines{u"one two six"})) << "wider: one line";
    // The label's width becomes two_words + (new form width − 240), which equals the width of
    // "one", so each word gets its own line.
    form->Container::set_rect({0, 0}, {240 - two_words + width_of(u"one"), 200});
    EXPECT_EQ(f->get_lines(), (Lines{u"one", u"two", u"six"})) << "narrower: a word a line";
}

TEST_F(FrameTest, AutoSizeAsksForTheWidestLineAndAllLinesWithTheBorders) {
    // 2 on each side across and 3 on each side down, so the borders alone take 4 by 6.
    std::string const borders = "<point name=\"BorderMin\" x=\"2\" y=\"3\"/><point name=\"BorderMax\" x=\"2\" y=\"3\"/>";
    int const line_height = font.measure_text(u"ab").cy;
    ASSERT_GT(line_height, 0);
    struct Case {
        const char* name;
        int width, height;
        bool auto_size;
        skinner::Size size;
    };
    // "ab\\nabcdef" is two lines, the wider being "abcdef". Grown, the frame takes that width plus
    // 4 and two line heights plus 6. A larger skin size is kept, and without AutoSize the 1 by 1
    // frame grows only to its borders.
    std::vector<Case> const cases = {
        {"grown to the text", 1, 1, true, {width_of(u"abcdef") + 4, 2 * line_height + 6}},
        {"never below the skin's size", 300, 100, true, {300, 100}},
        {"without auto size, the borders only", 1, 1, false, {4, 6}},
    };
    for (auto const& c : cases) {
        auto const f = frame(c.width, c.height, borders + integer_xml("Wrap", 1) + integer_xml("AutoSize", c.auto_size));
        f->set_text(u"ab\\nabcdef");
        EXPECT_EQ(f->get_size(), c.size) << c.name;
    }
}

TEST_F(FrameTest, ATextTooWideEndsInAnEllipsisWhenAsked) {
    std::u16string const text = u"unbreakableword";
    // The box is as wide as "unbreak", narrower than the whole word, so the text cannot fit.
    int const width = width_of(u"unbreak");
    Surface with(260, 60);
    {
        auto const cut = frame(width, 30, integer_xml("Ellipsis", 1) + string_xml("HAlignment", "LEFT"));
        cut->set_text(text);
        with.paint(*cut);
    }
    ASSERT_GT(with.count_not(0, {0, 0, 260, 60}), 0) << "white text was drawn";

    // The same box drawn by hand with the text cut as the ellipsis cuts it.
    std::u16string const shown =
        skinner::fit_with_ellipsis(text, width, [&](const std::u16string& t) { return width_of(t); });
    ASSERT_NE(shown, text);
    Surface expected(260, 60);
    skinner::CanvasImpl impl(expected.dc(), {0, 0}, {260, 60});
    skinner::Canvas canvas(&impl);
    // Drawn at the frame's place (10, 10) and size, in white, the colour that font_xml names.
    font.draw_text(canvas, 0xFFFFFF, shown, {10, 10}, {width, 30}, 0, 1);
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 260; ++x) differing += with.at(x, y) != expected.at(x, y);
    EXPECT_EQ(differing, 0);

    // Without the Ellipsis record the same word is drawn uncut.
    auto const clipped = frame(width, 30, string_xml("HAlignment", "LEFT"));
    clipped->set_text(text);
    Surface without(260, 60);
    without.paint(*clipped);
    // Text shows inside the frame's box, and the next check finds nothing to the right of 10 +
    // width.
    EXPECT_GT(without.count_not(0, {10, 10, 10 + width, 40}), 0);
    EXPECT_EQ(without.count_not(0, {10 + width, 0, 260, 60}), 0) << "without the ellipsis the word is clipped";
}

TEST_F(FrameTest, TheSameTextAgainDoesNotRepaint) {
    ASSERT_TRUE(screen.connected());
    auto const f = frame(100, 20, "");
    f->set_text(u"one");
    // After painted() no update is pending, so GetUpdateRect below sees only what set_text marks.
    painted();
    f->set_text(u"one");
    RECT rect;
    EXPECT_FALSE(GetUpdateRect(form->get_window(), &rect, FALSE));
    f->set_text(u"two");
    EXPECT_TRUE(GetUpdateRect(form->get_window(), &rect, FALSE));
}

TEST_F(FrameTest, AFrameTakesNeitherTheFocusNorTheStylus) {
    auto const f = frame(100, 20, integer_xml("WantFocus", 1));
    // (20, 15) lies inside the frame at (10, 10), 100 by 20.
    EXPECT_FALSE(f->hit_test({20, 15}));
    // Even after reloading its records with WantFocus 1, the frame stays out of hit testing.
    f->load_properties();
    EXPECT_FALSE(f->hit_test({20, 15}));
}

}  // namespace
}  // namespace form_test
