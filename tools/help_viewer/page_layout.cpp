/*
 * Lays out a help page's blocks from top to bottom. lay_out_page steps y down through the blocks,
 * adding the gap before each and a rule under each top-level heading, and hands each block to
 * lay_out_block. lay_out_block splits the block's runs into words at spaces and newlines and feeds
 * them to a LineFiller. The filler keeps one line in progress and shares the caller's y by
 * reference, so each line it flushes moves y down. Every width and height comes from the
 * TextMeasure, so the result is in the caller's units.
 */
#include "tools/help_viewer/page_layout.h"

#include <algorithm>

namespace help_viewer {
namespace {

// A heading's font depends only on its level, never on bold: a level of 1 or below gives heading1,
// 2 gives heading2, and any higher level gives heading3.
FontKind font_for(const Block& block, bool bold) {
    if (block.kind == BlockKind::heading) {
        return block.level <= 1 ? FontKind::heading1 : block.level == 2 ? FontKind::heading2 : FontKind::heading3;
    }
    return bold ? FontKind::body_bold : FontKind::body;
}

// One stretch of a word in a single font; a word whose boldness changes partway through holds
// several of these.
struct Fragment {
    std::u16string text;
    FontKind font;
};
using Word = std::vector<Fragment>;

// The leading half of a surrogate pair, checked so that a word broken between characters keeps
// each pair whole.
bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// Fills the lines of one block between left and right, from y down.
class LineFiller {
public:
    // right is raised to at least left + 1, so a column with no room still counts as one unit
    // wide; y is a reference to the caller's value.
    LineFiller(PageLayout& layout, TextMeasure& measure, int left, int right, int& y, FontKind base_font)
        : layout_(layout), measure_(measure), left_(left), right_(std::max(right, left + 1)), y_(y), base_font_(base_font),
          x_(left) {}

    // The marker ends gap units before the column's left edge and is flagged, so place never
    // appends word text to it. Example: left 20, gap 4 and a marker 6 wide give x = 10.
    void add_marker(const std::u16string& marker, int gap) {
        int const width = measure_.width(base_font_, marker);
        line_.pieces.push_back({left_ - gap - width, base_font_, marker, true});
    }

    // A word's width is the sum of its fragments' widths. On a line that already holds words, the
    // space is measured in the last piece's font and added only when the space and the word both
    // fit; otherwise the line is flushed and the word starts a new one.
    void add_word(const Word& word) {
        int width = 0;
        for (auto const& fragment : word) width += measure_.width(fragment.font, fragment.text);
        if (has_words_) {
            FontKind const font = line_.pieces.back().font;
            int const space = measure_.width(font, u" ");
            if (x_ + space + width <= right_) {
                line_.pieces.back().text += u' ';
                x_ += space;
            } else {
                flush();
            }
        }
        // Only a word that starts a line and still overflows is broken; a word that fits on a
        // fresh line after the flush is placed whole.
        if (!has_words_ && x_ + width > right_) {
            break_word(word);
            return;
        }
        for (auto const& fragment : word) place(fragment.text, fragment.font);
    }

    // Flushes even an empty line, so two newlines in a row make a blank line of the base font's
    // height.
    void line_break() { flush(true); }

    // The last line is kept if it holds a word, or if it holds only a marker.
    void finish() {
        if (has_words_ || !line_.pieces.empty()) flush();
    }

private:
    void place(const std::u16string& text, FontKind font) {
        // Text is appended to the last piece when that piece is in the same font and is not a
        // marker, so a line gets one piece per change of font. x then moves by the width of the
        // new text alone.
        if (!line_.pieces.empty() && !line_.pieces.back().marker && line_.pieces.back().font == font) {
            line_.pieces.back().text += text;
        } else {
            line_.pieces.push_back({x_, font, text, false});
        }
        x_ += measure_.width(font, text);
        has_words_ = true;
    }

    // A word wider than the column goes on in the next lines, broken between characters.
    void break_word(const Word& word) {
        for (auto const& fragment : word) {
            for (std::size_t at = 0; at < fragment.text.size();) {
                // A high surrogate that has a unit after it is taken together with that unit; at
                // the end of the text it goes alone. A piece that would overflow starts a new
                // line, but the first piece on a line is always placed.
                std::size_t const length = is_high_surrogate(fragment.text[at]) && at + 1 < fragment.text.size() ? 2 : 1;
                std::u16string const piece = fragment.text.substr(at, length);
                if (has_words_ && x_ + measure_.width(fragment.font, piece) > right_) flush();
                place(piece, fragment.font);
                at += length;
            }
        }
    }

    // An empty line is skipped unless even_empty is set. A line's height is that of its tallest
    // font, or the base font's height when the line has no pieces.
    void flush(bool even_empty = false) {
        if (!even_empty && !has_words_ && line_.pieces.empty()) return;
        int height = line_.pieces.empty() ? measure_.line_height(base_font_) : 0;
        for (auto const& piece : line_.pieces) height = std::max(height, measure_.line_height(piece.font));
        line_.y = y_;
        line_.height = height;
        y_ += height;
        layout_.lines.push_back(std::move(line_));
        line_ = LaidLine{};
        x_ = left_;
        has_words_ = false;
    }

    PageLayout& layout_;
    TextMeasure& measure_;
    int left_;
    int right_;
    int& y_;
    FontKind base_font_;
    int x_;
    LaidLine line_;
    bool has_words_ = false;
};

void lay_out_block(const Block& block, PageLayout& layout, int left, int right, int& y, const LayoutMetrics& metrics,
                   TextMeasure& measure) {
    LineFiller filler(layout, measure, left, right, y, font_for(block, false));
    // The marker ends a third of the list indent before the text: 14 / 3 = 4 units at scale 1.
    if (!block.marker.empty()) filler.add_marker(block.marker, metrics.list_indent / 3);
    Word word;
    auto const end_word = [&] {
        if (!word.empty()) filler.add_word(word);
        word.clear();
    };
    for (auto const& run : block.runs) {
        FontKind const font = font_for(block, run.bold);
        for (char16_t const c : run.text) {
            // Spaces are not kept in words; add_word puts back exactly one space between two words
            // that share a line.
            if (c == u' ' || c == u'\n') {
                end_word();
                if (c == u'\n') filler.line_break();
                continue;
            }
            // A new fragment starts wherever the font changes, so one word can span runs of
            // differing boldness.
            if (word.empty() || word.back().font != font) word.push_back({{}, font});
            word.back().text += c;
        }
        // A word may go on in the next run, in another font.
    }
    end_word();
    filler.finish();
}

// The first block gets no gap and a heading gets heading_gap. A block after a heading, or a list
// item after another list item, gets half the block gap, and any other block gets the full gap. At
// scale 1 these are 0, 8, 3 and 6.
int gap_before(const Block& block, const Block* previous, const LayoutMetrics& metrics) {
    if (!previous) return 0;
    if (block.kind == BlockKind::heading) return metrics.heading_gap;
    if (previous->kind == BlockKind::heading) return metrics.block_gap / 2;
    if (block.kind == BlockKind::list_item && previous->kind == BlockKind::list_item) return metrics.block_gap / 2;
    return metrics.block_gap;
}

}  // namespace

PageLayout lay_out_page(const HelpPage& page, int width, const LayoutMetrics& metrics, TextMeasure& measure) {
    PageLayout layout;
    int y = metrics.margin;
    Block const* previous = nullptr;
    for (auto const& block : page.blocks) {
        y += gap_before(block, previous, metrics);
        // Each depth level moves a block right by list_indent; the right edge is the width less
        // the margin for every block.
        int const left = metrics.margin + block.depth * metrics.list_indent;
        lay_out_block(block, layout, left, width - metrics.margin, y, metrics, measure);
        // Under a level-1 heading the rule sits a third of block_gap below the heading's last
        // line, followed by at least one more unit. At scale 1 that is 2 units, the rule, then 2
        // more.
        if (block.kind == BlockKind::heading && block.level <= 1) {
            y += metrics.block_gap / 3;
            layout.rules.push_back(y);
            y += std::max(1, metrics.block_gap / 3);
        }
        previous = &block;
    }
    // The bottom margin is added below the last block to give the page's total height.
    layout.height = y + metrics.margin;
    return layout;
}

}  // namespace help_viewer
