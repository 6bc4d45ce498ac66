// The page laid out in lines with a measure whose every character is as wide as its font
// says: wrapping at spaces, long words broken, list markers left of the indented text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unicode.h"
#include "tools/help_viewer/page_layout.h"

namespace {

using namespace help_viewer;

// 5 pixels a character (bold 6, headings 8), lines 10 high (headings 14).
class FixedMeasure : public TextMeasure {
public:
    int width(FontKind font, std::u16string_view text) override {
        return static_cast<int>(text.size()) * (font == FontKind::body ? 5 : font == FontKind::body_bold ? 6 : 8);
    }
    int line_height(FontKind font) override { return font == FontKind::body || font == FontKind::body_bold ? 10 : 14; }
};

Block paragraph(std::u16string text) { return Block{BlockKind::paragraph, 0, 0, {}, {{std::move(text), false}}}; }

// Each line as "y:x=text x=text".
std::vector<std::string> lines_of(const PageLayout& layout) {
    std::vector<std::string> lines;
    for (auto const& line : layout.lines) {
        std::string text = std::to_string(line.y) + ":";
        for (auto const& piece : line.pieces) text += " " + std::to_string(piece.x) + "=" + platform::utf16_to_utf8(piece.text);
        lines.push_back(text);
    }
    return lines;
}

constexpr LayoutMetrics metrics{4, 12, 6, 8};

TEST(PageLayoutTest, WordsWrapAtSpacesAndAWordWiderThanTheColumnIsBroken) {
    FixedMeasure measure;
    struct Case {
        const char* what;
        std::u16string text;
        int width;
        std::vector<std::string> lines;
    };
    // The column is width - 2 * 4 pixels wide: 8 characters at width 48.
    Case const cases[] = {
        {"fits", u"ab cd", 48, {"4: 4=ab cd"}},
        {"wraps before the word that does not fit", u"abc def ghi", 48, {"4: 4=abc def", "14: 4=ghi"}},
        {"exactly full", u"abcd efg", 48, {"4: 4=abcd efg"}},
        {"a long word is broken", u"abcdefghijkl mn", 48, {"4: 4=abcdefgh", "14: 4=ijkl mn"}},
        {"a line break", u"ab\ncd", 48, {"4: 4=ab", "14: 4=cd"}},
        {"an empty line between two breaks", u"ab\n\ncd", 48, {"4: 4=ab", "14:", "24: 4=cd"}},
        {"no room at all: a character a line", u"abc", 0, {"4: 4=a", "14: 4=b", "24: 4=c"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        HelpPage const page{{}, {paragraph(c.text)}};
        EXPECT_EQ(lines_of(lay_out_page(page, c.width, metrics, measure)), c.lines);
    }
}

TEST(PageLayoutTest, BoldRunsListMarkersHeadingsAndGapsArePlaced) {
    FixedMeasure measure;
    HelpPage page;
    page.blocks.push_back(Block{BlockKind::heading, 1, 0, {}, {{u"Top", false}}});
    page.blocks.push_back(Block{BlockKind::paragraph, 0, 0, {}, {{u"Open ", false}, {u"Marks", true}, {u" now", false}}});
    page.blocks.push_back(Block{BlockKind::list_item, 0, 1, u"\u2022", {{u"one", false}}});
    page.blocks.push_back(Block{BlockKind::list_item, 0, 2, u"10.", {{u"two", false}}});
    PageLayout const layout = lay_out_page(page, 200, metrics, measure);
    // The heading, its rule (2 below it, 2 high), the paragraph after half a gap; items are
    // indented 12 a list, their markers 4 left of the text.
    std::vector<std::string> const expected = {"4: 4=Top", "25: 4=Open  29=Marks  65=now", "41: 7=\u2022 16=one",
                                               "54: 9=10. 28=two"};
    EXPECT_EQ(lines_of(layout), expected);
    EXPECT_EQ(layout.rules, std::vector<int>{20});
    EXPECT_EQ(layout.height, 64 + 4);
}

}  // namespace
