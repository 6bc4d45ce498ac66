/*
 * Reads the user's time picture from the locale and cuts it into elements: runs of literal text,
 * and each run of one of the letters h, H, m, s or t, kept as one or two of that letter.
 * element_text then formats one element at a time by passing its letters to GetTimeFormatW as the
 * whole picture. When the locale gives no picture, the elements of "HH:mm:ss" are used.
 */
#include "native/time_picture.h"

#include "platform/locale.h"

namespace native {
namespace {

// Only these five letters are fields; every other character becomes literal text.
TimeElement::Kind kind_of(char16_t letter) {
    switch (letter) {
    case u'h': return TimeElement::Kind::hour_12;
    case u'H': return TimeElement::Kind::hour_24;
    case u'm': return TimeElement::Kind::minute;
    case u's': return TimeElement::Kind::second;
    case u't': return TimeElement::Kind::marker;
    default: return TimeElement::Kind::literal;
    }
}

}  // namespace

std::vector<TimeElement> user_time_picture() {
    int const size = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, nullptr, 0);
    // The first call's size counts the terminator, so "HH:mm" gives 6.
    std::u16string picture(size > 0 ? static_cast<std::size_t>(size) : 0, u'\0');
    // A second call that does not fill exactly the announced size is treated like a missing
    // picture.
    if (size <= 0 || GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, picture.data(), size) != size) {
        return time_elements(u"HH:mm:ss");
    }
    // Drops the terminator the platform wrote, leaving only the picture's characters.
    picture.resize(static_cast<std::size_t>(size - 1));
    return time_elements(picture);
}

std::vector<TimeElement> time_elements(const std::u16string& picture) {
    std::vector<TimeElement> elements;
    // Merges characters that follow one another into the same literal element, so "' o''clock'"
    // after a field yields one literal " o'clock".
    auto add_literal = [&](char16_t character) {
        if (elements.empty() || elements.back().kind != TimeElement::Kind::literal) {
            elements.push_back({TimeElement::Kind::literal, {}});
        }
        elements.back().picture += character;
    };
    for (std::size_t at = 0; at < picture.size();) {
        char16_t const letter = picture[at];
        if (letter == u'\'') {  // quoted text, '' standing for a quote
            for (++at; at < picture.size(); ++at) {
                if (picture[at] != u'\'') add_literal(picture[at]);
                else if (at + 1 < picture.size() && picture[at + 1] == u'\'') add_literal(picture[++at]);
                else break;
            }
            // Steps past the closing quote; for a quote that is never closed, at passes the end
            // and the outer loop stops.
            ++at;
            continue;
        }
        TimeElement::Kind const kind = kind_of(letter);
        if (kind == TimeElement::Kind::literal) {
            add_literal(letter);
            ++at;
            continue;
        }
        std::size_t run = 1;
        while (at + run < picture.size() && picture[at + run] == letter) ++run;
        // A run of three or more letters keeps only two, so "HHH" becomes "HH".
        elements.push_back({kind, std::u16string(run >= 2 ? 2 : 1, letter)});
        at += run;
    }
    return elements;
}

std::u16string element_text(const TimeElement& element, const SYSTEMTIME& time) {
    if (element.kind == TimeElement::Kind::literal) return element.picture;
    // Formatted fields are short; on failure or overflow the call returns 0 and the element shows
    // as empty.
    char16_t text[32] = {};
    int const length = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, element.picture.c_str(), text, 32);
    // The length counts the terminator, which is left out of the returned text.
    return length > 0 ? std::u16string(text, static_cast<std::size_t>(length - 1)) : std::u16string();
}

}  // namespace native
