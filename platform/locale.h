// The user's locale: the time picture and its markers, kept in the registry under
// HKEY_CURRENT_USER\Control Panel\International ("sTimeFormat", "s1159", "s2359"), and times
// formatted by it. Without a stored value the time is 24-hour: "HH:mm:ss".
#pragma once

#include "platform/types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

constexpr LCTYPE LOCALE_S1159 = 0x28;        // the morning marker, "AM"
constexpr LCTYPE LOCALE_S2359 = 0x29;        // the afternoon marker, "PM"
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;  // the time picture

// GetTimeFormatW's flags.
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
constexpr DWORD TIME_NOSECONDS = 0x2;
constexpr DWORD TIME_NOTIMEMARKER = 0x4;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

// The value with its terminator; a size of 0 asks for the size needed. 0 on failure:
// ERROR_INVALID_FLAGS for another kind, ERROR_INSUFFICIENT_BUFFER for a small buffer.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
// Stores the value for the user; a time picture must hold an hour.
BOOL SetLocaleInfoW(LCID locale, LCTYPE type, LPCWSTR data);

// The time (now when null) by the picture (the locale's when null): "h" and "hh" the hour
// of 12, "H" and "HH" of 24, "m"/"mm" the minute, "s"/"ss" the second, "t" the marker's
// first letter and "tt" the whole marker; text in single quotes as it stands ('' is a quote).
// A flag that drops a part drops the separator before it too. Returns the length with the
// terminator; a size of 0 asks for it. 0 with ERROR_INVALID_PARAMETER for a time that does
// not exist, ERROR_INSUFFICIENT_BUFFER for a small buffer.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR text, int size);
