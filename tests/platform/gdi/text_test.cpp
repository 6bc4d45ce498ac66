// Text: the stand-in faces, measuring, alignment, clipping and FreeType's own rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_testing.h"
#include "surface_fixture.h"

using gdi_testing::Canvas;

namespace {

// The {} initialiser zero-fills lfFaceName, so copying the face without its terminator still
// leaves one, provided the face is shorter than the array.
HFONT make_font(std::u16string const& face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTW description{};
    description.lfHeight = height;
    description.lfWeight = weight;
    description.lfItalic = italic;
    std::copy(face.begin(), face.end(), description.lfFaceName);
    return CreateFontIndirectW(&description);
}

// For a path without '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
// returned.
std::string file_name(std::string const& path) { return path.substr(path.find_last_of('/') + 1); }

// A canvas, white, with a font selected and black text in transparent mode.
class TextCanvas : public Canvas {
public:
    // The previously selected object is kept so the destructor can restore it; transparent mode
    // leaves the white where a glyph has no ink.
    TextCanvas(int width, int height, HFONT font) : Canvas(width, height) {
        fill(0x00FFFFFF);
        previous_ = SelectObject(dc(), font);
        SetTextColor(dc(), RGB(0, 0, 0));
        SetBkMode(dc(), TRANSPARENT);
    }
    ~TextCanvas() { SelectObject(dc(), previous_); }

    SIZE extent(std::u16string const& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc(), text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }

    // Whether any pixel outside the rectangle is not white.
    bool ink_outside(RECT rect) const {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                bool const inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                if (!inside && pixel(x, y) != 0x00FFFFFF) return true;
            }
        }
        return false;
    }
    // An empty rectangle contains no pixel, so this asks whether anything on the canvas is inked.
    bool any_ink() const { return ink_outside(RECT{0, 0, 0, 0}); }
    // Returns height() when nothing is inked, so a caller scanning the rows above it covers the
    // whole canvas.
    int first_inked_row() const {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (pixel(x, y) != 0x00FFFFFF) return y;
            }
        }
        return height();
    }

private:
    HGDIOBJ previous_;
};

// FreeType's own glyphs composed black on white with the cell's corner at (x, y).
std::vector<std::uint32_t> expected_pixels(int width, int height, HFONT font, std::u16string const& text, int x, int y) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0x00FFFFFF);
    for (auto const& glyph : platform::render_with_freetype(font, text)) {
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                int const px = x + glyph.x + column;
                int const py = y + glyph.y + row;
                unsigned const coverage = glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column];
                // Pixels that fall off the canvas or have no coverage are skipped; glyph.x and
                // glyph.y are offsets from the cell's corner.
                if (px < 0 || py < 0 || px >= width || py >= height || coverage == 0) continue;
                std::uint32_t& pixel = pixels[static_cast<std::size_t>(py) * width + px];
                // Scales the current blue byte by the uncovered share, with rounding: white 255
                // under coverage 128 gives (255 × 127 + 127) / 255 = 127; overlapping glyphs
                // darken a pixel further because the blend starts from its current value.
                unsigned const channel = ((pixel & 0xFF) * (255 - coverage) + 127) / 255;
                pixel = channel << 16 | channel << 8 | channel;
            }
        }
    }
    return pixels;
}

// Each face name, weight and slant maps to a font file, and the empty face name takes the same
// file as the first case.
TEST(Fonts, FacesAreStoodInForByDejaVuFaces) {
    struct Case {
        std::u16string face;
        LONG weight;
        BYTE italic;
        char const* file;
    };
    Case const cases[] = {
        {u"Tahoma", FW_NORMAL, 0, "DejaVuSansCondensed.ttf"},
        {u"Tahoma", FW_BOLD, 0, "DejaVuSansCondensed-Bold.ttf"},
        {u"Tahoma", FW_NORMAL, 1, "DejaVuSansCondensed-Oblique.ttf"},
        {u"", FW_NORMAL, 0, "DejaVuSansCondensed.ttf"},
        {u"Arial", FW_NORMAL, 0, "DejaVuSans.ttf"},
        {u"Courier New", FW_NORMAL, 0, "DejaVuSansMono.ttf"},
        {u"Times New Roman", FW_BOLD, 0, "DejaVuSerif-Bold.ttf"},
    };
    for (Case const& c : cases) {
        HFONT font = make_font(c.face, -14, c.weight, c.italic);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(file_name(platform::font_face_file(font)), c.file);
        DeleteObject(font);
    }
}

// A negative height of -37 asks for a 37 px character height, so the cell, which adds internal
// leading, measures above 37 but below 50; a positive 30 asks for the cell itself and allows 2 px
// of rounding below.
TEST(Fonts, TheHeightIsTheCharacterHeightWhenNegativeAndTheCellWhenPositive) {
    HFONT em = make_font(u"Tahoma", -37, FW_BOLD);
    HFONT cell = make_font(u"Tahoma", 30);
    TextCanvas canvas(4, 4, em);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
    EXPECT_GT(metrics.tmHeight, 37);
    EXPECT_LT(metrics.tmHeight, 50);
    EXPECT_EQ(metrics.tmWeight, FW_BOLD);
    SelectObject(canvas.dc(), cell);
    GetTextMetricsW(canvas.dc(), &metrics);
    EXPECT_LE(metrics.tmHeight, 30);
    EXPECT_GE(metrics.tmHeight, 28);
    SelectObject(canvas.dc(), em);
    DeleteObject(em);
    DeleteObject(cell);
}

// DT_CALCRECT only resizes the rectangle from its top-left corner: the 1 × 1 rectangle grows to
// the extent, the height is returned, and nothing is drawn.
TEST(Text, MeasuringGivesTheExtentAndDrawsNothing) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(40, 40, font);
    SIZE const extent = canvas.extent(u"Record");
    EXPECT_GT(extent.cx, 20);
    EXPECT_GT(extent.cy, 16);
    RECT rect{0, 0, 1, 1};
    EXPECT_EQ(DrawTextW(canvas.dc(), u"Record", -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_VCENTER), extent.cy);
    EXPECT_EQ(rect.right, extent.cx);
    EXPECT_EQ(rect.bottom, extent.cy);
    EXPECT_FALSE(canvas.any_ink());

    RECT empty{5, 5, 6, 6};
    // Empty text measures with height 0 and leaves the right edge at 5.
    EXPECT_EQ(DrawTextW(canvas.dc(), u"", -1, &empty, DT_CALCRECT | DT_NOPREFIX | DT_VCENTER), 0);
    EXPECT_EQ(empty.right, 5);

    RECT two_lines{0, 0, 1, 1};
    // \r\n splits the text into two lines: the height doubles and the width is that of the wider
    // line, bb.
    EXPECT_EQ(DrawTextW(canvas.dc(), u"a\r\nbb", -1, &two_lines, DT_CALCRECT), 2 * extent.cy);
    EXPECT_EQ(two_lines.right, canvas.extent(u"bb").cx);
    DeleteObject(font);
}

TEST(Text, AnAmpersandIsAPrefixUnlessPrefixesAreOff) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(4, 4, font);
    // Returns the measured single-line width; prefix handling changes only which characters are
    // measured.
    auto width = [&](std::u16string const& text, UINT format) {
        RECT rect{0, 0, 1, 1};
        DrawTextW(canvas.dc(), text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE | format);
        return rect.right;
    };
    EXPECT_EQ(width(u"&Open", 0), canvas.extent(u"Open").cx);
    // && stands for one literal ampersand.
    EXPECT_EQ(width(u"A&&B", 0), canvas.extent(u"A&B").cx);
    EXPECT_EQ(width(u"&Open", DT_NOPREFIX), canvas.extent(u"&Open").cx);
    DeleteObject(font);
}

struct Alignment {
    char const* name;
    UINT format;
    // Where the cell's corner goes in a 100 x 40 rectangle for a text of the extent.
    POINT (*place)(SIZE extent);
};

// Integer halving rounds down: a text 37 px wide is centred at (100 - 37) / 2 = 31; DT_TOP is 0,
// so a format without a vertical flag is placed at the top.
Alignment const alignments[] = {
    {"left, top", DT_LEFT | DT_TOP, [](SIZE) { return POINT{0, 0}; }},
    {"centre, centre", DT_CENTER | DT_VCENTER, [](SIZE e) { return POINT{(100 - e.cx) / 2, (40 - e.cy) / 2}; }},
    {"right, bottom", DT_RIGHT | DT_BOTTOM, [](SIZE e) { return POINT{100 - e.cx, 40 - e.cy}; }},
    {"centre, top", DT_CENTER, [](SIZE e) { return POINT{(100 - e.cx) / 2, 0}; }},
    {"right, centre", DT_RIGHT | DT_VCENTER, [](SIZE e) { return POINT{100 - e.cx, (40 - e.cy) / 2}; }},
};

class AlignmentTest : public ::testing::TestWithParam<Alignment> {};

// All 100 × 40 pixels must equal FreeType's composite placed at the predicted corner, so the
// position, the shading and the accented letter are checked together.
TEST_P(AlignmentTest, TextMatchesFreeTypesOwnRenderingInPlace) {
    Alignment const& alignment = GetParam();
    HFONT font = make_font(u"Tahoma", -15);
    std::u16string const text = u"Play \u00e9 Wg";
    TextCanvas canvas(100, 40, font);
    RECT rect{0, 0, 100, 40};
    DrawTextW(canvas.dc(), text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOPREFIX | alignment.format);
    POINT const corner = alignment.place(canvas.extent(text));
    std::vector<std::uint32_t> const expected = expected_pixels(100, 40, font, text, corner.x, corner.y);
    int differences = 0;
    // Each differing pixel adds 1 through the bool-to-int conversion.
    for (int i = 0; i < 100 * 40; ++i) differences += canvas.pixels()[i] != expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(differences, 0) << alignment.name;
    EXPECT_TRUE(canvas.any_ink());
    DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Alignments, AlignmentTest, ::testing::ValuesIn(alignments));

// Without DT_NOCLIP the 20 × 20 rectangle clips the wide text; with it, the same drawing reaches
// past the rectangle.
TEST(Text, IsClippedToItsRectangleUnlessNoClipIsAsked) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(80, 30, font);
    RECT rect{10, 5, 30, 25};
    DrawTextW(canvas.dc(), u"Wide text here", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_FALSE(canvas.ink_outside(rect));
    EXPECT_TRUE(canvas.any_ink());
    DrawTextW(canvas.dc(), u"Wide text here", -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_TRUE(canvas.ink_outside(rect));
    DeleteObject(font);
}

TEST(Text, HonoursTheClipRegion) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(80, 30, font);
    // The clip region still limits text drawn with DT_NOCLIP, which lifts only the rectangle's own
    // clip.
    IntersectClipRect(canvas.dc(), 0, 0, 12, 30);
    RECT rect{0, 0, 80, 30};
    DrawTextW(canvas.dc(), u"Wide text here", -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_FALSE(canvas.ink_outside(RECT{0, 0, 12, 30}));
    EXPECT_TRUE(canvas.any_ink());
    DeleteObject(font);
}

// A character the face lacks (CJK here) is drawn from a face that has it, and measured as
// it is drawn; one that no face has (an unassigned code point) stays the face's own box.
TEST(Text, ACharacterTheFaceLacksIsDrawnFromAFaceThatHasIt) {
    // Three heights, so fallback is checked at a small, a middle and a large size.
    for (LONG height : {-11, -16, -32}) {
        SCOPED_TRACE(height);
        HFONT font = make_font(u"Tahoma", height);
        auto const drawn = [&](std::u16string const& text) {
            TextCanvas canvas(160, 60, font);
            RECT rect{0, 0, 160, 60};
            DrawTextW(canvas.dc(), text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            SIZE const extent = canvas.extent(text);
            // Fallback glyphs must stay within the measured extent, so measuring has to use the
            // same faces as drawing.
            EXPECT_FALSE(canvas.ink_outside(RECT{0, 0, extent.cx, extent.cy})) << "drawn beyond its measure";
            return std::vector<std::uint32_t>(canvas.pixels(), canvas.pixels() + canvas.width() * canvas.height());
        };
        // Each text keeps a and b around two middle characters, so the three pictures can differ
        // only through the way those characters are drawn.
        auto const boxes = drawn(u"a\u0378\u0379b");
        auto const chinese = drawn(u"a\u97F3\u4E50b");
        auto const japanese = drawn(u"a\u3042\u30A2b");
        EXPECT_NE(chinese, boxes);
        EXPECT_NE(japanese, boxes);
        EXPECT_NE(chinese, japanese);
        DeleteObject(font);
    }
}

// How dark each column of a character's accent is: the rows above its base letter's ink,
// drawn black on white (0 background, 255 full ink).
std::vector<int> accent_darkness(HFONT font, char16_t accented, char16_t base) {
    // Each character is drawn on its own fresh canvas, which is returned through a unique_ptr so
    // that the caller reads the very canvas that was drawn on.
    auto const drawn = [&](char16_t character) {
        auto canvas = std::make_unique<TextCanvas>(60, 60, font);
        RECT rect{0, 0, 60, 60};
        std::u16string const text(1, character);
        DrawTextW(canvas->dc(), text.c_str(), 1, &rect, DT_SINGLELINE | DT_NOPREFIX);
        return canvas;
    };
    // Rows above the base letter's first ink can hold only the accent, since both characters are
    // drawn at the same position.
    int const base_top = drawn(base)->first_inked_row();
    auto const with_accent = drawn(accented);
    std::vector<int> darkness(static_cast<std::size_t>(with_accent->width()), 0);
    for (int y = 0; y < base_top; ++y) {
        for (int x = 0; x < with_accent->width(); ++x) {
            // On black-on-white the blue byte gives the ink: 255 (white) gives 0, and 0 (black)
            // gives 255.
            int const ink = 255 - static_cast<int>(with_accent->pixel(x, y) & 0xFF);
            // Each column keeps its darkest pixel over those rows.
            darkness[static_cast<std::size_t>(x)] = std::max(darkness[static_cast<std::size_t>(x)], ink);
        }
    }
    return darkness;
}

// The runs of columns inked at least a quarter: a lighter column between two runs reads as
// background, so two runs are two dots.
int ink_blobs(std::vector<int> const& darkness) {
    // The threshold of 64 is a quarter of 255: the column profile 0 200 200 30 180 0 makes two
    // blobs, because the 30 breaks the run.
    int blobs = 0;
    bool in_blob = false;
    for (int ink : darkness) {
        bool const inked = ink >= 64;
        // A blob starts at an inked column that follows an uninked one.
        blobs += inked && !in_blob;
        in_blob = inked;
    }
    return blobs;
}

// The skins' fonts: 8 and 9 points, 9 and 10 points bold, at 96 and at 192 dots per inch. A
// German file name must not read "Ū" for "Ü". At 10 pixels "Ö" and "ü" are too narrow for two
// dots and a gap: FreeType's hinting joins them there (light hinting joins those of Ü, Ä, ü
// and ö), so that size asks only for the others.
TEST(Text, TheTwoDotsOfAnUmlautStaySeparateAtTheSkinsSizes) {
    struct Size {
        LONG height;
        LONG weight;
        std::u16string accented;
        std::u16string bases;
    };
    std::u16string const all = u"\u00dc\u00c4\u00d6\u00fc\u00e4\u00f6";
    std::u16string const all_bases = u"UAOuao";
    // Each accented character is paired by index with its base letter in bases; heights are
    // negative, so they are character heights in pixels.
    Size const sizes[] = {{-10, FW_NORMAL, u"\u00dc\u00c4\u00e4\u00f6", u"UAao"},
                          {-12, FW_NORMAL, all, all_bases},
                          {-12, FW_BOLD, all, all_bases},
                          {-13, FW_BOLD, all, all_bases},
                          {-21, FW_NORMAL, all, all_bases},
                          {-24, FW_NORMAL, all, all_bases},
                          {-24, FW_BOLD, all, all_bases},
                          {-26, FW_BOLD, all, all_bases}};
    for (Size const& size : sizes) {
        HFONT font = make_font(u"Tahoma", size.height, size.weight);
        for (std::size_t i = 0; i < size.accented.size(); ++i) {
            std::vector<int> const darkness = accent_darkness(font, size.accented[i], size.bases[i]);
            std::string profile;
            for (int ink : darkness) {
                // Only inked columns go into the failure message.
                if (ink > 0) profile += std::to_string(ink) + " ";
            }
            EXPECT_EQ(ink_blobs(darkness), 2) << "character U+" << std::hex << static_cast<int>(size.accented[i])
                                              << std::dec << " at " << -size.height << " px, weight " << size.weight
                                              << "; the accent's columns: " << profile;
        }
        DeleteObject(font);
    }
}

// Opaque mode fills the cell from (0, 0) to the text's extent; the checks take the cell's
// bottom-left pixel and the pixels just past its right and bottom edges.
TEST(Text, OpaqueModeFillsTheTextsCellWithTheBackground) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(80, 30, font);
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    RECT rect{0, 0, 80, 30};
    DrawTextW(canvas.dc(), u"ii", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
    SIZE const extent = canvas.extent(u"ii");
    EXPECT_EQ(canvas.pixel(0, extent.cy - 1), 0x000000FFu) << "inside the cell";
    EXPECT_EQ(canvas.pixel(extent.cx, 0), 0x00FFFFFFu) << "right of the cell";
    EXPECT_EQ(canvas.pixel(0, extent.cy), 0x00FFFFFFu) << "below the cell";
    DeleteObject(font);
}

TEST(Text, IsDrawnInTheTextColour) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(30, 30, font);
    // Pixels read as 0x00RRGGBB: red text on white keeps red at 0xFF everywhere, while green and
    // blue fall together with coverage and reach 0x00FF0000 where ink is full.
    SetTextColor(canvas.dc(), RGB(255, 0, 0));
    RECT rect{0, 0, 30, 30};
    DrawTextW(canvas.dc(), u"M", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
    int full = 0;
    for (int i = 0; i < 30 * 30; ++i) {
        std::uint32_t const pixel = canvas.pixels()[i];
        EXPECT_EQ(pixel >> 16, 0xFFu) << "red stays full and the alpha byte 0";
        EXPECT_EQ(pixel >> 8 & 0xFF, pixel & 0xFF) << "green and blue fade alike";
        full += pixel == 0x00FF0000;
    }
    EXPECT_GT(full, 0);
    DeleteObject(font);
}

TEST(Text, ColourAndModeAreKeptPerContext) {
    HFONT font = make_font(u"Tahoma", -16);
    TextCanvas canvas(4, 4, font);
    // Each setter returns the previous value: black and TRANSPARENT, which TextCanvas's
    // constructor set.
    EXPECT_EQ(SetTextColor(canvas.dc(), RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(1, 2, 3));
    EXPECT_EQ(SetBkMode(canvas.dc(), OPAQUE), TRANSPARENT);
    // 7 is no valid mode, so the call returns 0 and leaves OPAQUE in place.
    EXPECT_EQ(SetBkMode(canvas.dc(), 7), 0);
    EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
    DeleteObject(font);
}

}  // namespace
