// A help page as the help viewer shows it: its title and a column of blocks (headings,
// paragraphs, list items), each a row of text runs. Made from the page's HTML by libxml2's
// HTML parser, which recovers from broken markup: whatever parses is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace help_viewer {

// A page file larger than this is shown up to here, with a note that it was cut.
constexpr std::size_t max_page_bytes = 1024 * 1024;

struct TextRun {
    std::u16string text;  // spaces collapsed as HTML does; u'\n' is a line break
    bool bold = false;

    bool operator==(const TextRun&) const = default;
};

enum class BlockKind { heading, paragraph, list_item };

struct Block {
    BlockKind kind = BlockKind::paragraph;
    int level = 0;         // a heading's level, 1 to 6
    int depth = 0;         // how many lists the block lies in
    std::u16string marker; // a list item's bullet or number ("•", "3.")
    std::vector<TextRun> runs;

    bool operator==(const Block&) const = default;
};

struct HelpPage {
    std::u16string title;  // the page's <title>, empty without one
    std::vector<Block> blocks;
};

// The page made of the HTML bytes; bytes beyond max_page_bytes are left out and a last
// paragraph says so.
HelpPage parse_help_page(std::string_view html);

// The whole text of a block, its runs joined (for tests and the window's text).
std::u16string block_text(const Block& block);

}  // namespace help_viewer
