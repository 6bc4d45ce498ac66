// The help page laid out in lines for a column of a given width: words wrapped at spaces
// (a word wider than the column is broken), headings larger and bold, list items indented
// behind their markers, gaps between blocks. Measuring is left to the caller, so the layout
// holds for any font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/help_viewer/help_page.h"

namespace help_viewer {

enum class FontKind { body, body_bold, heading1, heading2, heading3, count };

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual int width(FontKind font, std::u16string_view text) = 0;
    virtual int line_height(FontKind font) = 0;
};

struct LaidPiece {
    int x = 0;
    FontKind font = FontKind::body;
    std::u16string text;
    bool marker = false;  // a list item's bullet or number
};

struct LaidLine {
    int y = 0;
    int height = 0;
    std::vector<LaidPiece> pieces;
};

struct PageLayout {
    std::vector<LaidLine> lines;
    std::vector<int> rules;  // y of the thin rules under top-level headings
    int height = 0;
};

// Distances at scale 1; the screen's scale (2 at 192 dpi) multiplies them.
struct LayoutMetrics {
    int margin = 6;
    int list_indent = 14;
    int block_gap = 6;
    int heading_gap = 8;

    LayoutMetrics scaled(int scale) const { return {margin * scale, list_indent * scale, block_gap * scale, heading_gap * scale}; }
};

PageLayout lay_out_page(const HelpPage& page, int width, const LayoutMetrics& metrics, TextMeasure& measure);

}  // namespace help_viewer
