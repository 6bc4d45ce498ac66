/*
 * Loads language files into a key-to-text map and looks texts up by key. load opens the file and
 * turns down one that cannot be opened or is too large. Otherwise it reads the file as text, and
 * parse walks that text entry by entry, skipping comment lines and storing each key with the rest
 * of its line.
 */
#include "foundation/string_translator.h"

#include "foundation/file.h"
#include "foundation/text_parse.h"
#include "foundation/text_read.h"

namespace liba {
namespace {

bool is_line_break(char16_t c) { return c == u'\r' || c == u'\n'; }

const char16_t* find_line_break(const char16_t* begin, const char16_t* end) {
    while (begin != end && !is_line_break(*begin)) ++begin;
    return begin;
}

bool is_comment(const std::u16string& key) { return key.size() >= 2 && key[0] == u'/' && key[1] == u'/'; }

}  // namespace

StringTranslator::StringTranslator(const std::u16string& path) : path_(path) { load(path); }

bool StringTranslator::load(const std::u16string& path) {
    os::File file(path, 0);
    // On failure, neither the table nor path_ changes.
    if (file.has_errors() || file.get_size() > max_file_bytes) return false;
    parse(read_text(file, max_file_bytes));
    path_ = path;
    return true;
}

const std::u16string& StringTranslator::translate(const std::u16string& key,
                                                  const std::u16string& default_text) const {
    auto const found = table_.find(key);
    // The result refers to the caller's default_text when the key is missing, so that string must
    // outlive the use of the result.
    return found == table_.end() ? default_text : found->second;
}

void StringTranslator::parse(const std::u16string& text) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    std::u16string key;
    for (;;) {
        p = skip_spaces(p, end);
        if (p == end) return;
        p = read_word(key, p, end);
        // Only the rest of the comment line is skipped; the next pass's skip_spaces steps over the
        // line break.
        if (is_comment(key)) {
            p = find_line_break(p, end);
            continue;
        }
        // A key ending in '=' keeps what follows as it stands, leading spaces included. Any other
        // key skips spaces and line breaks, so "TITLE" alone on its line takes the whole next
        // line.
        if (!key.empty() && key.back() == u'=') key.pop_back();
        else p = skip_spaces(p, end);
        const char16_t* const text_end = find_line_break(p, end);
        // operator[] inserts or overwrites, so a later entry with the same key wins. An entry at
        // the end of the text gets the empty text.
        table_[key].assign(p, text_end);
        p = text_end;
    }
}

}  // namespace liba
