/*
 * Turns a help page's HTML into a title and a list of styled blocks. parse_help_page cuts the
 * input to max_page_bytes, has libxml2 parse it, and hands the root to a PageBuilder. The
 * builder's walk calls enter and leave for each node in document order. These two keep counters
 * for head, bold and preformatted nesting and a stack of open lists, and they open, fill and close
 * one block at a time. take closes the last block and hands over the page.
 */
#include "tools/help_viewer/help_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/unicode.h"

namespace help_viewer {
namespace {

constexpr char16_t bullet[] = u"\u2022";
constexpr char16_t cut_note[] = u"The page is longer than the viewer shows: the rest of it is left out.";
constexpr std::size_t max_title_length = 200;

bool is_html_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
// C0 and C1 control characters and DEL draw as boxes or move the pen: they are left out.
bool is_control(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool named(const xmlNode* node, std::initializer_list<const char*> names) {
    auto const* name = reinterpret_cast<const char*>(node->name);
    return name && std::any_of(names.begin(), names.end(), [&](const char* n) { return std::strcmp(name, n) == 0; });
}

int heading_level(const xmlNode* node) {
    auto const* name = reinterpret_cast<const char*>(node->name);
    // Only two-character names count, an h followed by 1 to 6: "h3" gives 3, while "h7", "hr" and
    // "h10" give 0.
    if (!name || name[0] != 'h' || name[1] < '1' || name[1] > '6' || name[2] != '\0') return 0;
    return name[1] - '0';
}

std::u16string text_of(const xmlChar* utf8) {
    return utf8 ? platform::utf8_to_utf16(reinterpret_cast<const char*>(utf8)) : std::u16string();
}

std::u16string attribute(const xmlNode* node, const char* name) {
    xmlChar* const value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::u16string text = text_of(value);
    xmlFree(value);
    return text;
}

// Whitespace collapsed to single spaces, controls left out, trimmed and cut to a length.
std::u16string plain_line(std::u16string_view text, std::size_t max_length) {
    std::u16string line;
    for (char16_t const c : text) {
        if (line.size() >= max_length) break;
        if (is_html_space(c)) {
            // A space is added only after some text and never twice, so "a \t\n b" becomes "a b"
            // and leading whitespace vanishes.
            if (!line.empty() && line.back() != u' ') line += u' ';
        } else if (!is_control(c)) {
            line += c;
        }
    }
    while (!line.empty() && line.back() == u' ') line.pop_back();
    return line;
}

struct ListState {
    bool ordered = false;
    long next_number = 1;
};

// Walks the parsed tree once, in document order, and gathers the blocks.
class PageBuilder {
public:
    // Closes the block still open, so text at the very end of the page is kept; the page is moved
    // out, leaving the builder's own page empty.
    HelpPage take() {
        close_block();
        return std::move(page_);
    }

    // Walks without recursion. A node whose children are entered descends to its first child.
    // Otherwise leave closes the node (if it was entered), then each parent whose last child is
    // done, and the walk moves to the next sibling, stopping once it is back at root.
    void walk(xmlNode* root) {
        xmlNode* node = root;
        while (node) {
            bool const entered = enter(node);
            if (entered && node->children) {
                node = node->children;
                continue;
            }
            if (entered) leave(node);
            while (node != root && !node->next) {
                node = node->parent;
                leave(node);
            }
            if (node == root) break;
            node = node->next;
        }
    }

private:
    // Whether the node's children are to be walked (leave follows them).
    bool enter(xmlNode* node) {
        if (node->type == XML_TEXT_NODE) {
            // Text inside the head is skipped; the title element is read whole instead.
            if (head_ == 0) add_text(text_of(node->content));
            return false;
        }
        if (node->type != XML_ELEMENT_NODE) return false;
        if (named(node, {"title"})) {
            if (page_.title.empty()) {
                xmlChar* const content = xmlNodeGetContent(node);
                page_.title = plain_line(text_of(content), max_title_length);
                xmlFree(content);
            }
            return false;
        }
        // These elements are skipped along with all their contents.
        if (named(node, {"script", "style", "template", "iframe", "object", "select"})) return false;
        // The head shows nothing but gives the title.
        if (named(node, {"head"})) {
            ++head_;
            return true;
        }
        // Elements inside the head are still walked, so that leaving the head lowers the counter
        // again.
        if (head_ > 0) return true;
        if (int const level = heading_level(node)) {
            start_block(BlockKind::heading, level);
        } else if (named(node, {"ul", "ol", "menu", "dir"})) {
            close_block();
            // A list ends the text before it and pushes its numbering; only ol is numbered, from
            // its start attribute.
            lists_.push_back({named(node, {"ol"}), first_number(node)});
        } else if (named(node, {"li"})) {
            start_list_item();
        } else if (named(node, {"pre", "listing", "xmp", "plaintext"})) {
            start_block(BlockKind::paragraph, 0);
            ++preformatted_;
        } else if (is_block(node)) {
            start_block(BlockKind::paragraph, 0);
        } else if (named(node, {"br"})) {
            add_line_break();
        } else if (named(node, {"b", "strong"})) {
            ++bold_;
        } else if (named(node, {"td", "th"})) {
            add_text(u" ");
        } else if (named(node, {"img"})) {
            add_text(attribute(node, "alt"));
        }
        return true;
    }

    void leave(xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE) return;
        if (named(node, {"head"})) {
            --head_;
            return;
        }
        if (head_ > 0) return;
        if (named(node, {"ul", "ol", "menu", "dir"})) {
            if (!lists_.empty()) lists_.pop_back();
            close_block();
        } else if (named(node, {"pre", "listing", "xmp", "plaintext"})) {
            --preformatted_;
            close_block();
        } else if (heading_level(node) || named(node, {"li"}) || is_block(node)) {
            close_block();
        } else if (named(node, {"b", "strong"})) {
            --bold_;
        }
    }

    static bool is_block(const xmlNode* node) {
        return named(node, {"p", "div", "blockquote", "dd", "dt", "dl", "tr", "table", "caption", "section",
                            "article", "aside", "header", "footer", "main", "nav", "address", "center", "figure",
                            "figcaption", "form", "fieldset", "hr", "body", "html"});
    }

    static long first_number(const xmlNode* node) {
        std::string const start = platform::utf16_to_utf8(attribute(node, "start"));
        char* end = nullptr;
        long const number = std::strtol(start.c_str(), &end, 10);
        // A start that is empty or has anything after the digits, such as "3a", gives 1; other
        // values are held within -99999 to 99999, so "1000000" gives 99999.
        return start.empty() || *end != '\0' ? 1 : std::clamp(number, -99999L, 99999L);
    }

    int depth() const { return static_cast<int>(lists_.size()); }

    void start_block(BlockKind kind, int level) {
        // A paragraph at the start of a list item is the item's own text.
        if (kind == BlockKind::paragraph && open_ && block_.kind == BlockKind::list_item && block_.runs.empty()) return;
        // Any other start ends the block before it, so a heading inside a paragraph becomes a
        // block of its own.
        close_block();
        block_ = Block{kind, level, depth(), {}, {}};
        open_ = true;
    }

    void start_list_item() {
        close_block();
        std::u16string marker = bullet;
        if (!lists_.empty() && lists_.back().ordered) {
            // Each item of an ordered list takes the next number and raises it: with start="4" the
            // items read "4.", "5.", "6.". The characters are ASCII, so copying them one by one
            // into UTF-16 is exact.
            std::string const number = std::to_string(lists_.back().next_number++) + ".";
            marker = std::u16string(number.begin(), number.end());
        }
        // An li outside any list still gets depth 1 and a bullet.
        block_ = Block{BlockKind::list_item, 0, std::max(depth(), 1), std::move(marker), {}};
        open_ = true;
    }

    // Text outside any block goes into a paragraph of its own.
    Block& current() {
        if (!open_) {
            block_ = Block{BlockKind::paragraph, 0, depth(), {}, {}};
            open_ = true;
        }
        return block_;
    }

    void close_block() {
        if (!open_) return;
        open_ = false;
        // Trailing spaces and line breaks are trimmed first, so a block that held only whitespace
        // is dropped.
        trim_end(block_);
        if (!block_.runs.empty()) page_.blocks.push_back(std::move(block_));
        block_ = Block{};
    }

    static void trim_end(Block& block) {
        while (!block.runs.empty()) {
            std::u16string& text = block.runs.back().text;
            while (!text.empty() && (text.back() == u' ' || text.back() == u'\n')) text.pop_back();
            if (!text.empty()) return;
            block.runs.pop_back();
        }
    }

    char16_t last_char() const {
        // With no open block or no runs it reports a line break, so whitespace at the start of a
        // block adds no space.
        return open_ && !block_.runs.empty() ? block_.runs.back().text.back() : u'\n';
    }

    void append(char16_t c) {
        Block& block = current();
        bool const bold = bold_ > 0;
        // A new run starts whenever boldness changes: "a<b>b</b>c" gives three runs, "a", a bold
        // "b", and "c".
        if (block.runs.empty() || block.runs.back().bold != bold) block.runs.push_back({{}, bold});
        block.runs.back().text += c;
    }

    void add_text(const std::u16string& text) {
        for (char16_t const c : text) {
            if (preformatted_ > 0) {
                // In preformatted text carriage returns vanish, so CR LF makes one break; tabs
                // become one space each, and other spaces stay as written.
                if (c == u'\r') continue;
                if (c == u'\n' || c == u'\t') {
                    append(c == u'\t' ? u' ' : u'\n');
                } else if (!is_control(c)) {
                    append(c);
                }
            } else if (is_html_space(c)) {
                char16_t const last = last_char();
                // Elsewhere a stretch of whitespace adds at most one space, and none right after a
                // space or a line break.
                if (last != u' ' && last != u'\n') append(u' ');
            } else if (!is_control(c)) {
                append(c);
            }
        }
    }

    void add_line_break() {
        Block& block = current();
        if (!block.runs.empty()) {
            std::u16string& text = block.runs.back().text;
            // A space just before the break is dropped, and a run left empty by that is removed.
            if (!text.empty() && text.back() == u' ') text.pop_back();
            if (text.empty()) block.runs.pop_back();
        }
        append(u'\n');
    }

    HelpPage page_;
    Block block_;
    bool open_ = false;
    int head_ = 0;
    int bold_ = 0;
    int preformatted_ = 0;
    std::vector<ListState> lists_;
};

struct FreeDocument {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

}  // namespace

HelpPage parse_help_page(std::string_view html) {
    bool const cut = html.size() > max_page_bytes;
    if (cut) html = html.substr(0, max_page_bytes);
    PageBuilder builder;
    if (!html.empty()) {
        // Errors and warnings are not reported, broken markup is recovered from, and nothing is
        // fetched from the network.
        int const options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
        std::unique_ptr<xmlDoc, FreeDocument> const document(
            htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, options));
        if (document) {
            if (xmlNode* const root = xmlDocGetRootElement(document.get())) builder.walk(root);
        }
    }
    HelpPage page = builder.take();
    // The note comes after all parsed blocks, at depth 0.
    if (cut) page.blocks.push_back(Block{BlockKind::paragraph, 0, 0, {}, {{cut_note, false}}});
    return page;
}

std::u16string block_text(const Block& block) {
    std::u16string text;
    for (auto const& run : block.runs) text += run.text;
    return text;
}

}  // namespace help_viewer
