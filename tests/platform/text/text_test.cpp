/*
 * Checks conversion between bytes and UTF-16 for the system code page and for UTF-8, and case
 * mapping of UTF-16 text. Both helpers call the conversion twice: first with no output to learn
 * the size, then into a buffer of that size, expecting the second call to write exactly that many
 * units. The system code page is expected to map each of the 256 bytes to one character and back,
 * and to put a default for characters it cannot hold. It joins a letter with a following mark only
 * when asked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/text.h"

namespace {

std::u16string to_wide(UINT code_page, const std::string& bytes) {
    int const size = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    EXPECT_EQ(MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size),
              size);
    return out;
}

// default_char replaces characters the code page cannot hold; null keeps the code page's own
// default, which shows below as ?. used_default, when given, reports whether any replacement
// happened.
std::string to_narrow(UINT code_page, DWORD flags, const std::u16string& text, BOOL* used_default = nullptr,
                      const char* default_char = nullptr) {
    int const length = static_cast<int>(text.size());
    int const size =
        WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, default_char, used_default);
    std::string out(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(WideCharToMultiByte(code_page, flags, text.data(), length, out.data(), size, default_char,
                                  used_default),
              size);
    return out;
}

TEST(SystemCodePage, EveryByteRoundTrips) {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::u16string const wide = to_wide(CP_ACP, all);
    ASSERT_EQ(wide.size(), 256u);
    // Starts as TRUE so the check below proves the conversion cleared it.
    BOOL used_default = TRUE;
    EXPECT_EQ(to_narrow(CP_ACP, 0, wide, &used_default), all);
    EXPECT_FALSE(used_default);
}

TEST(SystemCodePage, MapsTheWindows1252Characters) {
    struct Case {
        unsigned char byte;
        char16_t c;
    };
    // Bytes with no character of their own, such as 0x81 or 0x9D, map to the control character of
    // the same value, which is what lets all 256 bytes round-trip.
    for (auto const& c : {Case{0x41, u'A'}, Case{0x80, u'\u20AC'}, Case{0x81, u'\u0081'}, Case{0x8A, u'\u0160'},
                          Case{0x8D, u'\u008D'}, Case{0x8F, u'\u008F'}, Case{0x90, u'\u0090'}, Case{0x92, u'\u2019'},
                          Case{0x9D, u'\u009D'}, Case{0x9F, u'\u0178'}, Case{0xA0, u'\u00A0'}, Case{0xE9, u'\u00E9'},
                          Case{0xFF, u'\u00FF'}}) {
        EXPECT_EQ(to_wide(CP_ACP, std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.c))
            << int(c.byte);
    }
}

TEST(SystemCodePage, UnmappableCharactersBecomeTheDefault) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    // U+0080 has no byte because 0x80 holds the euro sign. A surrogate pair becomes a single ?,
    // and a lone surrogate also becomes ?.
    for (auto const& c : {Case{u"a\u0100b", "a?b"}, Case{u"\u0080", "?"}, Case{u"\u4E2D\u6587", "??"},
                          Case{u"x\U0001F3B5y", "x?y"}, Case{std::u16string(1, char16_t(0xD800)), "?"}}) {
        BOOL used_default = FALSE;
        EXPECT_EQ(to_narrow(CP_ACP, 0, c.text, &used_default), c.expected);
        EXPECT_TRUE(used_default);
    }
    BOOL used_default = FALSE;
    EXPECT_EQ(to_narrow(CP_ACP, 0, u"a\u0100", &used_default, "#"), "a#");
}

TEST(SystemCodePage, CompositeCheckJoinsLetterAndMark) {
    // e plus combining acute becomes 0xE9, and S plus combining caron becomes 0x8A. q has no
    // accented form, so only its mark becomes ?, and without the flag the mark is never joined.
    EXPECT_EQ(to_narrow(CP_ACP, WC_COMPOSITECHECK, u"Cafe\u0301 S\u030C"), "Caf\xE9 \x8A");
    EXPECT_EQ(to_narrow(CP_ACP, WC_COMPOSITECHECK, u"q\u0301"), "q?");
    EXPECT_EQ(to_narrow(CP_ACP, 0, u"e\u0301"), "e?");
}

TEST(Utf8CodePage, ConvertsBothWays) {
    std::u16string const text = u"a\u00E9\u20AC\U0001F3B5";
    std::string const bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";
    EXPECT_EQ(to_wide(CP_UTF8, bytes), text);
    EXPECT_EQ(to_narrow(CP_UTF8, 0, text), bytes);
    BOOL used_default = FALSE;
    SetLastError(0);
    // Only the a is converted, so the failure comes from passing a used_default pointer together
    // with CP_UTF8.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 1, nullptr, 0, nullptr, &used_default), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePageConversion, ZeroTerminatedSourceCountsTheTerminator) {
    char16_t wide[8] = {};
    // A length of -1 reads up to the zero and counts it, so abc gives 4.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"abc\0", 4));
    // Filled with x so the check proves the terminator was written at index 3.
    char narrow[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9t\u00E9", -1, narrow, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(narrow, 4), std::string("\xE9t\xE9\0", 4));
}

TEST(CodePageConversion, RefusesBadArgumentsAndSmallBuffers) {
    char16_t wide[2];
    char narrow[2];
    // Clears the last error first so each check sees the error of its own call.
    auto const expect_failure = [](const char* what, auto call, DWORD error) {
        SetLastError(0);
        EXPECT_EQ(call(), 0) << what;
        EXPECT_EQ(GetLastError(), error) << what;
    };
    auto const to_narrow_buffer = [&](DWORD flags, int length) {
        return WideCharToMultiByte(CP_ACP, flags, u"abc", length, narrow, 2, nullptr, nullptr);
    };
    expect_failure("too small wide", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2); },
                   ERROR_INSUFFICIENT_BUFFER);
    expect_failure("too small narrow", [&] { return to_narrow_buffer(0, 3); }, ERROR_INSUFFICIENT_BUFFER);
    // A zero length is refused rather than converting nothing.
    expect_failure("empty source", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 2); },
                   ERROR_INVALID_PARAMETER);
    expect_failure("null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 2); },
                   ERROR_INVALID_PARAMETER);
    expect_failure("negative length", [&] { return to_narrow_buffer(0, -2); }, ERROR_INVALID_PARAMETER);
    expect_failure("null destination", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 2); },
                   ERROR_INVALID_PARAMETER);
    expect_failure("unknown code page", [&] { return MultiByteToWideChar(437, 0, "a", 1, wide, 2); },
                   ERROR_INVALID_PARAMETER);
    expect_failure("unknown flag", [&] { return to_narrow_buffer(0x400, 1); }, ERROR_INVALID_FLAGS);
}

TEST(CharCase, MapsBuffersAndSingleCharacters) {
    std::u16string text = u"Ab\u00C9\u0444Z";
    // Only the first 4 units change: Z lies beyond the count, and the Cyrillic letter is already
    // lower case.
    EXPECT_EQ(CharLowerBuffW(text.data(), 4), 4u);
    EXPECT_EQ(text, u"ab\u00E9\u0444Z");
    EXPECT_EQ(CharUpperBuffW(text.data(), static_cast<DWORD>(text.size())), 5u);
    EXPECT_EQ(text, u"AB\u00C9\u0424Z");
    char16_t zero_terminated[] = u"MiXeD";
    EXPECT_EQ(CharLowerW(zero_terminated), zero_terminated);
    EXPECT_EQ(std::u16string(zero_terminated), u"mixed");
    // A pointer value with zero high bits is taken as a single character, and the upper-case
    // character comes back as the pointer's value.
    auto const single = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(u'q')));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(single), static_cast<std::uintptr_t>(u'Q'));
}

}  // namespace
