// The help page made of HTML: headings, paragraphs and lists with their text as shown,
// entities and encodings, and pages that are broken, hostile or too large.
#include <gtest/gtest.h>

#include <string>

#include "platform/unicode.h"
#include "tools/help_viewer/help_page.h"

namespace {

using help_viewer::Block;
using help_viewer::BlockKind;
using help_viewer::HelpPage;
using help_viewer::parse_help_page;

// One line a block: "h2 text", "p text", "li<depth> <marker> text"; bold runs in *stars*.
std::string describe(const HelpPage& page) {
    std::string lines;
    for (const Block& block : page.blocks) {
        // Blocks are joined by |, so a page with no blocks gives an empty string.
        if (!lines.empty()) lines += "|";
        switch (block.kind) {
        case BlockKind::heading: lines += "h" + std::to_string(block.level) + " "; break;
        // A paragraph inside a list item carries its depth, as in p1; one at the top level is just
        // p.
        case BlockKind::paragraph: lines += block.depth ? "p" + std::to_string(block.depth) + " " : "p "; break;
        case BlockKind::list_item:
            // The marker is the bullet, or the item's number with its dot.
            lines += "li" + std::to_string(block.depth) + " " + platform::utf16_to_utf8(block.marker) + " ";
            break;
        }
        for (auto const& run : block.runs) {
            std::string const text = platform::utf16_to_utf8(run.text);
            lines += run.bold ? "*" + text + "*" : text;
        }
    }
    return lines;
}

struct Case {
    const char* what;
    std::string html;
    std::string expected;
};

TEST(HelpPageTest, BlocksAndTheirTextAreTakenFromTheMarkup) {
    // In the list case, start="3" numbers the nested items 3 and 4, while a new ordered list
    // starts again at 1.
    Case const cases[] = {
        {"headings and paragraphs, spaces collapsed",
         "<h1>Sonbrix</h1><p>One  two\n\tthree </p><h3> Sub </h3>text after",
         "h1 Sonbrix|p One two three|h3 Sub|p text after"},
        {"bullets and numbers, nested, an ordered list's start",
         "<ul><li>a<li>b<ol start=\"3\"><li>c</li><li>d</ol></ul><ol><li>e</ol>",
         "li1 \u2022 a|li1 \u2022 b|li2 3. c|li2 4. d|li1 1. e"},
        {"a paragraph opening an item is its text; a second one goes on under it",
         "<ul><li><p>x</p><p>y</p></li></ul><p>z</p>", "li1 \u2022 x|p1 y|p z"},
        {"bold runs keep their spaces", "<p>Open <b>Bookmarks</b> from a <strong>file</strong>'s menu</p>",
         "p Open *Bookmarks* from a *file*'s menu"},
        {"line breaks, and preformatted text as it stands", "<p>a <br> b</p><pre>x  y\n  z</pre>",
         "p a\nb|p x  y\n  z"},
        {"the head, scripts and styles show nothing",
         "<html><head><title>T</title><style>p{}</style></head><body><script>go()</script><p>t</p></body></html>",
         "p t"},
        {"entities", "<p>&amp; &lt;b&gt; &uuml; &#x263A; &#9731;&nbsp;x</p>",
         "p & <b> \u00FC \u263A \u2603\u00A0x"},
        {"control characters are left out", "<p>a\x01" "b&#1;c\x7F" "d</p>", "p abcd"},
        {"text that is no HTML", "plain words\nand more", "p plain words and more"},
        {"nothing", "", ""},
        {"only markup", "<html><body><p> </p><ul></ul></body></html>", ""},
        {"UTF-8 without a declared encoding", "<p>\xC3\x9C" "ber</p>", "p \u00DCber"},
        {"a declared single-byte encoding",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
         "<body><p>\xDC" "ber</p></body></html>",
         "p \u00DCber"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(parse_help_page(c.html)), c.expected);
    }
}

TEST(HelpPageTest, TheTitleIsTheFirstTitleOnOneLine) {
    HelpPage const page =
        parse_help_page("<title>\n Sonbrix\x02  help \n</title><title>second</title><h1>x</h1>");
    // Line breaks and runs of spaces collapse to one space, control characters are dropped, and
    // the second title is ignored.
    EXPECT_EQ(platform::utf16_to_utf8(page.title), "Sonbrix help");
    // The title makes no block of its own.
    EXPECT_EQ(describe(page), "h1 x");
}

// Whatever parses of a broken or hostile page is shown, in document order, and nothing breaks.
TEST(HelpPageTest, BrokenMarkupShowsWhatParses) {
    struct Broken {
        const char* what;
        std::string html;
        std::vector<std::string> shown;  // in this order
    };
    // The string holds a zero byte, so it is built with its length below; a std::string made from
    // the bare pointer would end at the zero.
    constexpr char binary[] = "<p>be\0fore</p><p>\xFF\xFE\xC3 after</p>";
    std::string deep = "<p>before</p>";
    // 40000 levels of div, ul, li and b put the nesting far beyond what the parser follows; only
    // the text before it must show.
    for (int i = 0; i < 40000; ++i) deep += "<div><ul><li><b>";
    deep += "bottom";
    Broken const cases[] = {
        {"unclosed and stray tags", "<h2>Un<b>closed<p>next</i></div></ul>text</li>end", {"Un", "closed", "next", "text", "end"}},
        {"a tag cut off at the end", "<p>start</p><p>middle<a href=\"x", {"start", "middle"}},
        {"unknown entities and bare ampersands", "<p>a &bogus; b & c &#xFFFFFFFF; d</p>", {"a", "b", "c", "d"}},
        {"zero bytes and invalid UTF-8", std::string(binary, sizeof binary - 1), {"be", "after"}},
        {"nesting deeper than the parser goes", deep, {"before"}},
    };
    for (Broken const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const text = describe(parse_help_page(c.html));
        // Each word is searched from the end of the previous match, so the words must appear in
        // the given order.
        std::size_t at = 0;
        for (auto const& word : c.shown) {
            std::size_t const found = text.find(word, at);
            EXPECT_NE(found, std::string::npos) << word << " in " << text.substr(0, 400);
            if (found != std::string::npos) at = found + word.size();
        }
    }
}

TEST(HelpPageTest, APageLargerThanTheLimitIsShownUpToItWithANote) {
    std::string html = "<h1>Big</h1><p>";
    while (html.size() <= help_viewer::max_page_bytes) html += "word ";
    html += "</p><p>beyond the limit</p>";
    HelpPage const page = parse_help_page(html);
    ASSERT_GE(page.blocks.size(), 3u);
    // A page holding only the first block checks that the heading comes first and whole.
    EXPECT_EQ(describe(HelpPage{{}, {page.blocks.front()}}), "h1 Big");
    std::string const text = describe(page);
    EXPECT_EQ(text.find("beyond the limit"), std::string::npos);
    // The page ends with a note saying the rest is left out; the failure message shows the last
    // 200 characters.
    EXPECT_NE(text.find("the rest of it is left out"), std::string::npos) << text.substr(text.size() - 200);
}

}  // namespace
