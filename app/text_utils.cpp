/*
 * Builds the text the program shows and the names it gives files: two-digit numbers, sizes,
 * durations, clock times, and dated or numbered recording names. Numbered names come from
 * find_free_number, which checks trial names against one folder listing. The create functions then
 * make the file and move on to the next free number or suffix when a name turns out to be taken.
 * The other helpers test extensions, replace and escape text, and register file types with a
 * TypeIconSink.
 */
#include "app/text_utils.h"

#include <array>
#include <cmath>

#include "app/type_icon_sink.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/file_system.h"
#include "foundation/paths.h"
#include "platform/locale.h"
#include "platform/unicode.h"

namespace {

// The digits come from std::to_string and are widened from UTF-8, so negative values keep their
// minus sign.
std::u16string decimal(std::int64_t value) { return platform::utf8_to_utf16(std::to_string(value)); }

const std::array<const char16_t*, 12> month_names = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                     u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};

std::u16string month_name(int month) {
    if (month < 1 || month > 12) return two_digit_text(month);
    return month_names[static_cast<std::size_t>(month - 1)];
}

}  // namespace

// Pads a single character and keeps only the last two characters of longer text: 7 gives "07", 45
// stays "45" and 123 gives "23".
std::u16string two_digit_text(int value) {
    std::u16string text = decimal(value);
    if (text.size() == 1) return u"0" + text;
    if (text.size() > 2) return text.substr(text.size() - 2);
    return text;
}

std::u16string format_file_size(std::int64_t bytes) {
    constexpr std::int64_t kilo = 1024;
    constexpr std::int64_t mega = 1048576;
    // Zero bytes show as empty text. Below 1024 the exact count is shown with "B", and below
    // 1048576 the whole kilobytes, rounded down, with "K".
    if (bytes == 0) return u"";
    if (bytes < kilo) return decimal(bytes) + u"B";
    if (bytes < mega) return decimal(bytes / kilo) + u"K";
    std::int64_t const whole = bytes / mega;
    // Tenths are taken from the whole byte count, and the whole megabytes are then removed. For
    // 1572864 bytes, whole is 1 and tenths is 15, so the text is "1,5M", with a comma before the
    // decimal.
    auto const tenths = static_cast<std::int64_t>(std::trunc(static_cast<double>(bytes) * 10.0 / mega));
    return decimal(whole) + u"," + decimal(tenths - 10 * whole) + u"M";
}

// Hours and minutes in the user's time picture, as the time pickers show them.
std::u16string format_short_date_time(const os::DateTime& time) {
    SYSTEMTIME const shown = time.get_systemtime();
    std::array<char16_t, 64> clock{};
    int const length = GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &shown, nullptr, clock.data(),
                                      static_cast<int>(clock.size()));
    // GetTimeFormatW counts the terminating null in its result, hence length - 1. A failed call
    // returns 0, and the text then falls back to hours and minutes of two digits each.
    std::u16string const hours_minutes = length > 0 ? std::u16string(clock.data(), static_cast<std::size_t>(length - 1))
                                                    : two_digit_text(time.get_hour()) + u":" + two_digit_text(time.get_minute());
    // The date follows after a comma and two spaces, as month/day/year, each part cut to two
    // digits.
    return hours_minutes + u",  " +
           two_digit_text(time.get_month()) + u"/" + two_digit_text(time.get_day()) + u"/" +
           two_digit_text(time.get_year());
}

std::u16string format_duration_text(double seconds) {
    // The cast drops fractions of a second: 3725.9 gives 1 hour, 2 minutes and 5 seconds, shown as
    // "01:02:05".
    auto const n = static_cast<std::int64_t>(seconds);
    std::int64_t const hours = n / 3600;
    std::int64_t const minutes = (n - hours * 3600) / 60;
    return two_digit_text(static_cast<int>(hours)) + u":" + two_digit_text(static_cast<int>(minutes)) + u":" +
           two_digit_text(static_cast<int>(n % 60));
}

std::u16string make_recording_file_name(const std::u16string& folder, const std::u16string& prefix,
                                        const std::u16string& extension, const os::DateTime& time) {
    std::u16string name = os::remove_trailing_separator(folder) + u"/";
    if (!prefix.empty()) name += prefix + u" ";
    // The name reads prefix, day, three-letter month, year cut to two digits, then hour, minute
    // and second joined by dashes.
    name += two_digit_text(time.get_day()) + u" " + month_name(time.get_month()) + u" " +
            two_digit_text(time.get_year()) + u" " + two_digit_text(time.get_hour()) + u"-" +
            two_digit_text(time.get_minute()) + u"-" + two_digit_text(time.get_second());
    return name + u"." + extension;
}

std::u16string make_recording_file_name(const std::u16string& folder, const std::u16string& prefix,
                                        const std::u16string& extension) {
    return make_recording_file_name(folder, prefix, extension, os::DateTime::now());
}

namespace {

bool has_wildcard(const std::u16string& text) { return text.find_first_of(u"*?") != std::u16string::npos; }

// The first number from `from` up to 9999 for which no file or folder "<base><number>.<extension>"
// exists in the folder; 0 when there is none. A base holding a separator ("Memos\rec") names
// files in a folder below, and the names are looked up there.
int find_free_number(const std::u16string& folder, const std::u16string& base, const std::u16string& extension,
                     int from) {
    std::u16string const suffix = u"." + extension;
    // Names holding * or ? are checked one at a time through FileInfo instead of against the
    // folder listing.
    if (has_wildcard(base) || has_wildcard(extension)) {
        for (int i = from; i <= 9999; ++i) {
            if (!os::FileInfo(os::join_path(folder, base + decimal(i) + suffix)).exists()) return i;
        }
        return 0;
    }
    std::u16string const first = os::join_path(folder, base);
    // The base may hold a folder part, so the listing is taken of the folder of folder/base, and
    // the trial names use only its last part.
    std::u16string const stem = os::get_file_name(first);
    // One read of the folder answers every trial name, however many recordings it holds.
    auto const taken = os::read_folder_names(os::get_folder(first));
    for (int i = from; i <= 9999; ++i) {
        // A folder that cannot be listed leaves taken empty, and `from` itself is then returned as
        // free.
        if (!taken || !taken->contains(stem + decimal(i) + suffix)) return i;
    }
    return 0;
}

}  // namespace

std::u16string find_free_numbered_name(const std::u16string& folder, const std::u16string& base,
                                       const std::u16string& extension) {
    int const number = find_free_number(folder, base, extension, 1);
    // Zero means every number up to 9999 is taken, and the result is then empty text.
    return number == 0 ? u"" : base + decimal(number);
}

// The extension is added, not changed: a dot in the base ("take.v2") stays in the name
// that was found free.
std::u16string make_numbered_file_path(const std::u16string& folder, const std::u16string& base,
                                       const std::u16string& extension) {
    std::u16string const name = find_free_numbered_name(folder, base, extension);
    if (name.empty()) return u"";
    return os::join_path(folder, name + u"." + extension);
}

bool create_new_file(const std::u16string& path) { return !os::File(path, 4).has_errors(); }

std::u16string create_numbered_file(const std::u16string& folder, const std::u16string& base,
                                    const std::u16string& extension) {
    // A number found free may be taken by the time the file is made; the search then resumes after
    // it. With rec1 and rec2 present, the first try is rec3, and a clash there moves on to rec4.
    for (int number = find_free_number(folder, base, extension, 1); number != 0;
         number = find_free_number(folder, base, extension, number + 1)) {
        std::u16string const path = os::join_path(folder, base + decimal(number) + u"." + extension);
        if (create_new_file(path)) return path;
        if (!os::FileInfo(path).exists()) break;  // the folder takes no new file
    }
    return u"";
}

std::u16string create_dated_recording_file(const std::u16string& folder, const std::u16string& prefix,
                                           const std::u16string& extension, const os::DateTime& time) {
    std::u16string const dated = make_recording_file_name(folder, prefix, extension, time);
    // The stem is the dated path without the dot and extension, so later tries insert " 2", " 3"
    // and so on before the extension.
    std::u16string const stem = dated.substr(0, dated.size() - extension.size() - 1);
    for (int number = 1; number <= 9999; ++number) {
        std::u16string const path = number == 1 ? dated : stem + u" " + decimal(number) + u"." + extension;
        if (create_new_file(path)) return path;
        if (!os::FileInfo(path).exists()) break;  // the folder takes no new file
    }
    return u"";
}

std::u16string get_file_extension_lower(const std::u16string& path) { return os::to_lower(os::get_extension(path)); }

bool is_sound_file(const std::u16string& path) {
    std::u16string const extension = get_file_extension_lower(path);
    return extension == u"wav" || extension == u"mp3" || extension == u"ogg" || extension == u"wma";
}

std::u16string get_bookmark_file_path(const std::u16string& sound_path) { return sound_path + u".bm"; }

std::u16string replace_all(const std::u16string& text, const std::u16string& what, const std::u16string& with) {
    std::u16string result = text;
    if (what.empty()) return result;
    // The search resumes after the inserted text, so replacement text that contains `what` is not
    // replaced again; an empty `what` returns the text unchanged.
    for (std::size_t at = result.find(what); at != std::u16string::npos; at = result.find(what, at + with.size()))
        result.replace(at, what.size(), with);
    return result;
}

std::u16string with_controls_escaped(const std::u16string& text) {
    std::u16string result;
    for (char16_t const c : text) {
        if (c == u'\n') {
            result += u"\\n";
        } else if (c == u'\r') {
            result += u"\\r";
        } else if (c == u'\t') {
            result += u"\\t";
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            constexpr char16_t digits[] = u"0123456789ABCDEF";
            result += u"\\x";
            result += digits[c >> 4];
            result += digits[c & 0xF];
        } else {
            result += c;
        }
    }
    return result;
}

void add_sound_extensions(TypeIconSink& list) {
    // Registers the same four extensions that is_sound_file accepts.
    for (const char16_t* type : {u"wav", u"mp3", u"ogg", u"wma"}) list.add_type_icon(type);
}

void add_playlist_extensions(TypeIconSink& list) { list.add_type_icon(u"m3u"); }
