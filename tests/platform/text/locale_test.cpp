// The user's time picture and the times formatted by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::DeviceTest;

// Adds nothing to DeviceTest. The first test expects no stored time picture while a later one
// stores one, so each test depends on starting from the state DeviceTest sets up.
class LocaleTest : public DeviceTest {};

// Only the time of day varies between calls. The date fields are fixed and the other fields stay
// zero, so every result depends on hour, minute and second alone.
SYSTEMTIME time_at(WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 11;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// GetTimeFormatW counts the terminator, so length - 1 keeps just the text: 18:05:07 returns 9 and
// yields 8 units. A null picture formats with the user's stored picture, and a failure becomes
// <failed> so the mismatch stays readable.
std::u16string formatted_time(DWORD flags, const SYSTEMTIME& time, const char16_t* picture = nullptr) {
    char16_t text[64] = {};
    int const length = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, picture, text, 64);
    EXPECT_GT(length, 0);
    return length > 0 ? std::u16string(text, static_cast<std::size_t>(length - 1)) : u"<failed>";
}

// Trims the terminator as formatted_time does, but does not check the length, so a failure only
// shows as <failed> in the caller's comparison.
std::u16string locale_value(LCTYPE type) {
    char16_t text[64] = {};
    int const length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 64);
    return length > 0 ? std::u16string(text, static_cast<std::size_t>(length - 1)) : u"<failed>";
}

TEST_F(LocaleTest, WithoutAStoredPictureTimesAreShownIn24Hours) {
    EXPECT_EQ(locale_value(LOCALE_STIMEFORMAT), u"HH:mm:ss");
    EXPECT_EQ(formatted_time(0, time_at(18, 5, 7)), u"18:05:07");
    // TIME_NOSECONDS drops the seconds along with their separator, and HH pads hour 9 to 09.
    EXPECT_EQ(formatted_time(TIME_NOSECONDS, time_at(9, 4, 0)), u"09:04");
}

struct FormatCase {
    const char16_t* picture;
    DWORD flags;
    SYSTEMTIME time;
    const char16_t* expected;
};

TEST_F(LocaleTest, PicturesAndFlagsShapeTheTime) {
    // h gives 12-hour time without padding, so 18 becomes 6 and hour 0 becomes 12 AM. A single t
    // keeps only the marker's first letter, and with TIME_NOTIMEMARKER the space after a leading
    // tt goes too. Quoted text is copied as it is, and a doubled quote gives one apostrophe.
    std::vector<FormatCase> const cases = {
        {u"h:mm:ss tt", 0, time_at(18, 5, 7), u"6:05:07 PM"},
        {u"hh:mm tt", 0, time_at(0, 30, 0), u"12:30 AM"},
        {u"h:mm:ss tt", 0, time_at(12, 0, 0), u"12:00:00 PM"},
        {u"H:m:s t", 0, time_at(7, 5, 3), u"7:5:3 A"},
        {u"h:mm:ss tt", TIME_NOSECONDS, time_at(18, 5, 7), u"6:05 PM"},
        {u"h:mm:ss tt", TIME_NOTIMEMARKER, time_at(18, 5, 7), u"6:05:07"},
        {u"h:mm:ss tt", TIME_FORCE24HOURFORMAT, time_at(18, 5, 7), u"18:05:07"},
        {u"HH:mm:ss", TIME_NOMINUTESORSECONDS, time_at(18, 5, 7), u"18"},
        {u"tt h:mm", TIME_NOTIMEMARKER, time_at(9, 15, 0), u"9:15"},
        {u"HH'h'mm 'o''clock'", 0, time_at(9, 15, 0), u"09h15 o'clock"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(formatted_time(cases[i].flags, cases[i].time, cases[i].picture), cases[i].expected) << "case " << i;
    }
}

TEST_F(LocaleTest, AStoredPictureIsTheUsersFromThenOn) {
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, u"h:mm:ss tt"));
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S2359, u"pm"));
    // The LOCALE_S2359 value set above supplies the evening marker, so tt prints pm rather than
    // PM.
    EXPECT_EQ(formatted_time(TIME_NOSECONDS, time_at(18, 5, 7)), u"6:05 pm");
    // A picture without an hour is refused, and one stored in the registry is not used.
    SetLastError(0);
    EXPECT_FALSE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, u"mm:ss"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    std::u16string const broken = u"mm:ss";
    // The size is in bytes and includes the terminator: (5 + 1) * 2 = 12.
    RegSetValueExW(key, u"sTimeFormat", 0, REG_SZ, reinterpret_cast<const BYTE*>(broken.c_str()),
                   static_cast<DWORD>((broken.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    // The valid picture stored above does not come back. After the hourless picture is written
    // straight into the registry, the reading falls back to HH:mm:ss.
    EXPECT_EQ(locale_value(LOCALE_STIMEFORMAT), u"HH:mm:ss");
}

TEST_F(LocaleTest, WrongArgumentsFailWithTheirErrors) {
    char16_t text[4] = {};
    SYSTEMTIME const time = time_at(18, 5, 7);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, nullptr, 0), 9);  // the size asked for
    SetLastError(0);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, text, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The buffer of 4 is also too small, yet the error is ERROR_INVALID_PARAMETER, so the hour is
    // checked before the buffer size.
    SYSTEMTIME const wrong = time_at(24, 0, 0);
    SetLastError(0);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &wrong, nullptr, text, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7777, text, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
