/*
 * Implements the platform's date and time calls on Linux: current local and UTC time, and
 * conversions between SYSTEMTIME and FILETIME. A FILETIME is handled as a 64-bit count of
 * 100-nanosecond ticks since 1601-01-01. Calendar dates go through a day count from 1970-01-01
 * that is shifted by days_to_1601. Local conversions ask the C library for the UTC offset at an
 * instant. Before that, refresh_time_zone reruns tzset when TZ has changed or a second has passed,
 * and time_zone_reads reports how many such rereads happened.
 */
#include "platform/datetime.h"

#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/testing.h"

namespace {

using std::int64_t;
using std::uint64_t;

// A tick is 100 ns, so a millisecond is 10,000 ticks and a second is 10,000,000.
constexpr uint64_t ticks_per_millisecond = 10'000;
constexpr uint64_t ticks_per_second = 10'000'000;
constexpr uint64_t milliseconds_per_day = 86'400'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t unix_epoch_seconds = 11'644'473'600;
constexpr uint64_t largest_file_time = 0x7FFF'FFFF'FFFF'FFFFull;

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool is_leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; is_valid checks it before calling, because the && stops first.
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int month, int day) {
    // Years are counted from March, so the leap day falls at a year's end; January and February
    // belong to the year before.
    year -= month <= 2;
    // An era is 400 years of 146097 days; subtracting 399 first makes the division round down for
    // negative years.
    int64_t const era = (year >= 0 ? year : year - 399) / 400;
    auto const year_of_era = static_cast<int64_t>(year - era * 400);
    int64_t const day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t const day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // Worked: 1970-01-01 gives year 1969, era 4, year_of_era 369, day_of_year 306 and day_of_era
    // 135080, and 4*146097+135080-719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

// Inverse of days_from_civil, with the same March-based eras; 0 gives 1970-01-01.
CivilDate civil_from_days(int64_t days) {
    days += 719468;
    int64_t const era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t const day_of_era = days - era * 146097;
    int64_t const year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t const day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t const shifted_month = (5 * day_of_year + 2) / 153;
    int const day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    int const month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // (month <= 2) moves January and February into the civil year after the March-based one.
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

// Equals -134774, which is unix_epoch_seconds divided by 86,400.
int64_t const days_to_1601 = days_from_civil(1601, 1, 1);

uint64_t to_count(const FILETIME& time) {
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

FILETIME from_count(uint64_t count) {
    return {static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
}

bool is_valid(const SYSTEMTIME& t) {
    // days_in_month is reached only once the month is known to be 1 to 12.
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= days_in_month(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 &&
           t.wSecond < 60 && t.wMilliseconds < 1000;
}

// Sets the last error and yields FALSE, so callers can return it directly.
BOOL fail_invalid_parameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

void fill_from_host(const struct tm& fields, long nanoseconds, SYSTEMTIME& out) {
    out.wYear = static_cast<WORD>(fields.tm_year + 1900);
    out.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    out.wDay = static_cast<WORD>(fields.tm_mday);
    out.wHour = static_cast<WORD>(fields.tm_hour);
    out.wMinute = static_cast<WORD>(fields.tm_min);
    // A leap second shows as second 60 on some hosts; the platform has none.
    out.wSecond = static_cast<WORD>(fields.tm_sec < 60 ? fields.tm_sec : 59);
    // Truncated: 999,999,999 ns gives 999 ms.
    out.wMilliseconds = static_cast<WORD>(nanoseconds / 1'000'000);
}

// Reads the host's time zone again when TZ has changed, and otherwise at most once a second:
// reading it looks at /etc/localtime each time, and a folder listing converts two times a file.
std::atomic<std::uint64_t> zone_reads{0};

void refresh_time_zone() {
    static std::mutex lock;
    static std::optional<std::optional<std::string>> last_variable;  // TZ when last read
    static int64_t next_read = 0;                                     // monotonic nanoseconds
    timespec now{};
    // The coarse monotonic clock is cheap to read and does not move when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    int64_t const nanoseconds = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    char const* value = std::getenv("TZ");
    std::optional<std::string> const variable = value ? std::optional<std::string>(value) : std::nullopt;
    // Only the shared statics are guarded; TZ and the clock are read before the lock is taken.
    std::lock_guard guard(lock);
    // Compared as the variable itself: an optional<optional<string>> holding "unset" never
    // equals an unset optional<string>, which made every conversion read the zone again.
    if (last_variable.has_value() && *last_variable == variable && nanoseconds < next_read) return;
    // Counted so that platform::time_zone_reads can report how many rereads happened.
    zone_reads.fetch_add(1, std::memory_order_relaxed);
    tzset();
    last_variable = variable;
    // The next reread without a TZ change comes at least one second later.
    next_read = nanoseconds + 1'000'000'000;
}

// The host's offset from UTC in seconds at the given UTC instant (0 when unknown).
int64_t utc_offset_at(int64_t unix_seconds) {
    refresh_time_zone();
    auto const seconds = static_cast<time_t>(unix_seconds);
    struct tm fields {};
    if (!localtime_r(&seconds, &fields)) return 0;
    // tm_gmtoff is in seconds east of UTC, for example 3600 for a zone one hour ahead.
    return fields.tm_gmtoff;
}

int64_t unix_seconds_of(uint64_t count) {
    // Sub-second ticks are dropped; a count of 11,644,473,600 seconds' worth of ticks gives 0.
    return static_cast<int64_t>(count / ticks_per_second) - unix_epoch_seconds;
}

// count + offset_seconds, refused when it leaves the range of a FILETIME.
BOOL shift_file_time(uint64_t count, int64_t offset_seconds, LPFILETIME out) {
    // The offset's magnitude in ticks: -3600 seconds gives 36,000,000,000.
    uint64_t const shift = static_cast<uint64_t>(offset_seconds < 0 ? -offset_seconds : offset_seconds) *
                           ticks_per_second;
    // Moving before 1601, or past 64 bits, is refused with ERROR_INVALID_PARAMETER.
    if (offset_seconds < 0 && count < shift) return fail_invalid_parameter();
    if (offset_seconds > 0 && count > UINT64_MAX - shift) return fail_invalid_parameter();
    *out = from_count(offset_seconds < 0 ? count - shift : count + shift);
    return TRUE;
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    // Refreshed first, so that localtime_r sees a changed TZ or zone file.
    refresh_time_zone();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm fields {};
    localtime_r(&now.tv_sec, &fields);
    fill_from_host(fields, now.tv_nsec, *time);
}

// UTC needs no zone data, so no refresh is made here.
void GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm fields {};
    gmtime_r(&now.tv_sec, &fields);
    fill_from_host(fields, now.tv_nsec, *time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time) {
    if (!system_time || !file_time || !is_valid(*system_time)) return fail_invalid_parameter();
    const SYSTEMTIME& t = *system_time;
    // Never negative, since is_valid requires a year of at least 1601.
    auto const days = static_cast<uint64_t>(days_from_civil(t.wYear, t.wMonth, t.wDay) - days_to_1601);
    uint64_t const milliseconds =
        days * milliseconds_per_day +
        ((uint64_t{t.wHour} * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
    *file_time = from_count(milliseconds * ticks_per_millisecond);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
    if (!file_time || !system_time) return fail_invalid_parameter();
    uint64_t const count = to_count(*file_time);
    // Counts with the top bit set are refused.
    if (count > largest_file_time) return fail_invalid_parameter();
    uint64_t const milliseconds = count / ticks_per_millisecond;
    auto const days = static_cast<int64_t>(milliseconds / milliseconds_per_day);
    uint64_t const of_day = milliseconds % milliseconds_per_day;
    CivilDate const date = civil_from_days(days + days_to_1601);
    SYSTEMTIME& out = *system_time;
    out.wYear = static_cast<WORD>(date.year);
    out.wMonth = static_cast<WORD>(date.month);
    out.wDay = static_cast<WORD>(date.day);
    // SYSTEMTIME counts Sunday as 0, so day 6 from 1601-01-01 gives 0.
    out.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    out.wHour = static_cast<WORD>(of_day / 3'600'000);
    out.wMinute = static_cast<WORD>(of_day / 60'000 % 60);
    out.wSecond = static_cast<WORD>(of_day / 1000 % 60);
    out.wMilliseconds = static_cast<WORD>(of_day % 1000);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
    uint64_t const a = to_count(*first);
    uint64_t const b = to_count(*second);
    // The full 64-bit counts are compared, giving -1, 0 or 1.
    return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (!utc || !local) return fail_invalid_parameter();
    uint64_t const count = to_count(*utc);
    // The offset is taken at the UTC instant being converted.
    return shift_file_time(count, utc_offset_at(unix_seconds_of(count)), local);
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
    if (!local || !utc) return fail_invalid_parameter();
    uint64_t const count = to_count(*local);
    // The offset depends on the UTC instant sought: guess it from the local reading, then
    // take the offset in force at the instant that guess gives.
    int64_t const guess = unix_seconds_of(count);
    // Worked: in a zone at +3600, a local reading of 12:00 is first taken as UTC. Its offset of
    // 3600 gives 11:00 UTC, and the offset in force at 11:00 is the one subtracted.
    int64_t const offset = utc_offset_at(guess - utc_offset_at(guess));
    return shift_file_time(count, -offset, utc);
}

std::uint64_t platform::time_zone_reads() { return zone_reads.load(std::memory_order_relaxed); }
