/*
 * Serves three locale values, the time picture and the two day-half markers, from the user's
 * International registry key, falling back to built-in text. It writes them back after checking
 * them, and formats times from a picture. GetLocaleInfoW and GetTimeFormatW both read through
 * locale_text, which opens the registry on every call. Formatting happens in two steps: tokens_of
 * splits a picture into elements and literal runs, and formatted drops the elements the flags
 * exclude, together with the literal that leads into each one. Only the user default, the system
 * default and locale 0 are accepted, and all three share the same values.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/registry.h"

namespace {

constexpr char16_t international_key[] = u"Control Panel\\International";
// Longer stored values are not a picture or a marker a person wrote.
constexpr DWORD longest_value = 80;

struct LocaleValue {
    LCTYPE type;
    const char16_t* registry_name;
    const char16_t* fallback;
};

// Any LCTYPE missing from this table is refused with ERROR_INVALID_FLAGS.
constexpr LocaleValue locale_values[] = {
    {LOCALE_STIMEFORMAT, u"sTimeFormat", u"HH:mm:ss"},
    {LOCALE_S1159, u"s1159", u"AM"},
    {LOCALE_S2359, u"s2359", u"PM"},
};

const LocaleValue* value_of(LCTYPE type) {
    for (const LocaleValue& value : locale_values) {
        if (value.type == type) return &value;
    }
    return nullptr;
}

bool is_known_locale(LCID locale) { return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0; }

// The stored text, if it is a text of a sensible length.
std::optional<std::u16string> stored_value(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, international_key, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    std::vector<char16_t> buffer(longest_value + 1);
    DWORD type = 0;
    // The size is passed in bytes and comes back as the number of bytes stored.
    auto size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    LONG const result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // The stored size may include the terminator, so the text is cut at the first NUL. Example:
    // "AM" stored with its terminator is 6 bytes, which gives 3 characters and then "AM".
    std::u16string text(buffer.data(), size / sizeof(char16_t));
    if (auto const end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    return text;
}

std::u16string locale_text(LCTYPE type) {
    const LocaleValue* const value = value_of(type);
    // value is never null here. GetLocaleInfoW checks the type first, and the other callers pass
    // types that are in the table.
    auto stored = stored_value(value->registry_name);
    // A stored time picture with no h or H is ignored, the same rule SetLocaleInfoW applies, so
    // "HH:mm:ss" is used instead.
    bool const usable = stored && (type != LOCALE_STIMEFORMAT || stored->find_first_of(u"hH") != std::u16string::npos);
    return usable ? *stored : value->fallback;
}

// Copies the text with its terminator as the platform's text calls do.
int give_text(const std::u16string& text, LPWSTR buffer, int size) {
    int const needed = static_cast<int>(text.size()) + 1;
    // A size of 0 only asks for the length, and the buffer is left untouched. For "AM" the answer
    // is 3.
    if (size == 0) return needed;
    if (!buffer || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return needed;
}

enum class Element { literal, hour_12, hour_24, minute, second, marker };

struct Token {
    Element element;
    int width;  // 1 or 2 letters in the picture
    std::u16string text;  // a literal's text
};

Element element_of(char16_t letter) {
    switch (letter) {
    case u'h': return Element::hour_12;
    case u'H': return Element::hour_24;
    case u'm': return Element::minute;
    case u's': return Element::second;
    case u't': return Element::marker;
    default: return Element::literal;
    }
}

// Quoted text becomes literal, and a doubled quote inside quotes gives one quote. A quote that is
// never closed runs to the end. A run of one letter becomes one element of width 1 or 2, so "hhh"
// counts as "hh". Example: "hh':'mm tt" gives hour_12, ":", minute, " ", marker.
std::vector<Token> tokens_of(const std::u16string& picture) {
    std::vector<Token> tokens;
    auto add_literal = [&](char16_t character) {
        // Neighbouring literal characters, quoted or not, merge into one token.
        if (tokens.empty() || tokens.back().element != Element::literal) tokens.push_back({Element::literal, 0, {}});
        tokens.back().text += character;
    };
    for (std::size_t at = 0; at < picture.size();) {
        char16_t const letter = picture[at];
        if (letter == u'\'') {
            ++at;
            while (at < picture.size()) {
                if (picture[at] == u'\'') {
                    if (at + 1 < picture.size() && picture[at + 1] == u'\'') {
                        add_literal(u'\'');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                add_literal(picture[at++]);
            }
            continue;
        }
        Element const element = element_of(letter);
        if (element == Element::literal) {
            add_literal(letter);
            ++at;
            continue;
        }
        std::size_t run = 1;
        while (at + run < picture.size() && picture[at + run] == letter) ++run;
        tokens.push_back({element, run >= 2 ? 2 : 1, {}});
        at += run;
    }
    return tokens;
}

bool is_dropped(Element element, DWORD flags) {
    // TIME_FORCE24HOURFORMAT also drops the marker. TIME_NOMINUTESORSECONDS drops both minutes and
    // seconds.
    if (element == Element::marker) return (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0;
    if (element == Element::second) return (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
    if (element == Element::minute) return (flags & TIME_NOMINUTESORSECONDS) != 0;
    return false;
}

// At least one digit is always written. Width 2 pads only a single digit, so 7 becomes "07" and 15
// stays "15".
std::u16string number(int value, int width) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    if (width == 2 && text.size() < 2) text.insert(text.begin(), u'0');
    return text;
}

std::u16string element_text(const Token& token, const SYSTEMTIME& time, DWORD flags) {
    switch (token.element) {
    case Element::hour_12:
        // With the 24-hour flag, an h picture shows 0 to 23.
        if (flags & TIME_FORCE24HOURFORMAT) return number(time.wHour, token.width);
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        return number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, token.width);
    case Element::hour_24: return number(time.wHour, token.width);
    case Element::minute: return number(time.wMinute, token.width);
    case Element::second: return number(time.wSecond, token.width);
    case Element::marker: {
        std::u16string const marker = locale_text(time.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
        // A single t gives only the first character, so "PM" becomes "P".
        return token.width == 1 ? marker.substr(0, 1) : marker;
    }
    case Element::literal: return token.text;
    }
    return {};
}

// Literal text waits in pending until the next shown element. Example: "h:mm:ss tt" with
// TIME_NOSECONDS at 13:05:09 gives "1:05 PM", because the ":" before ss is cleared with ss. If the
// first element is dropped, the literal after it goes instead, so "tt h:mm" with TIME_NOTIMEMARKER
// gives "1:05".
std::u16string formatted(const std::u16string& picture, const SYSTEMTIME& time, DWORD flags) {
    std::vector<Token> const tokens = tokens_of(picture);
    std::u16string text;
    std::u16string pending;  // the literal since the last shown element, dropped with a dropped element
    bool shown_any = false;
    bool drop_next_literal = false;  // after a dropped element that led the picture
    for (const Token& token : tokens) {
        if (token.element == Element::literal) {
            if (!drop_next_literal) pending += token.text;
            // Only one token is skipped, which is enough because neighbouring literals are merged.
            drop_next_literal = false;
            continue;
        }
        if (is_dropped(token.element, flags)) {
            if (shown_any) pending.clear();
            else drop_next_literal = true;
            continue;
        }
        drop_next_literal = false;
        text += pending;
        pending.clear();
        text += element_text(token, time, flags);
        shown_any = true;
    }
    // A trailing literal stays unless it only led to a dropped element.
    return text + pending;
}

bool is_valid_time(const SYSTEMTIME& time) {
    // Milliseconds are checked even though no element shows them.
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
    // The size and locale are checked before the type, so a bad locale reports
    // ERROR_INVALID_PARAMETER even when the type is also unknown.
    if (size < 0 || !is_known_locale(locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!value_of(type)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return give_text(locale_text(type), data, size);
}

BOOL SetLocaleInfoW(LCID locale, LCTYPE type, LPCWSTR data) {
    const LocaleValue* const value = value_of(type);
    if (!is_known_locale(locale) || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!value) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    // These checks repeat the limits that stored_value and locale_text apply when reading, so a
    // stored value is later read back as given.
    std::u16string const text(data);
    bool const has_hour = text.find_first_of(u"hH") != std::u16string::npos;
    if (text.size() > longest_value || (type == LOCALE_STIMEFORMAT && !has_hour)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, international_key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    // The byte count includes the terminator.
    LONG const result = RegSetValueExW(key, value->registry_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR text, int size) {
    SYSTEMTIME now{};
    // With no time given, the current local time is formatted, and it is checked like a given one.
    if (!time) GetLocalTime(&now);
    SYSTEMTIME const& shown = time ? *time : now;
    if (size < 0 || !is_known_locale(locale) || !is_valid_time(shown)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A picture given by the caller is used as it is. The hour-letter rule applies only to the
    // stored one.
    std::u16string const picture = format ? std::u16string(format) : locale_text(LOCALE_STIMEFORMAT);
    return give_text(formatted(picture, shown, flags), text, size);
}
