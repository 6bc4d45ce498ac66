// The platform's system colours: one table per process, read by every native control when it
// paints and set by the program to match its skin. An index may carry SYS_COLOR_INDEX_FLAG,
// as the platform's own COLOR_ constants do.
#pragma once

#include "platform/gdi.h"

constexpr int SYS_COLOR_INDEX_FLAG = 0x40000000;

constexpr int COLOR_SCROLLBAR = 0 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BACKGROUND = 1 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_ACTIVECAPTION = 2 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INACTIVECAPTION = 3 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_MENU = 4 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_WINDOW = 5 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_WINDOWFRAME = 6 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_MENUTEXT = 7 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_WINDOWTEXT = 8 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_CAPTIONTEXT = 9 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_ACTIVEBORDER = 10 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INACTIVEBORDER = 11 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_APPWORKSPACE = 12 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_HIGHLIGHT = 13 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_HIGHLIGHTTEXT = 14 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNFACE = 15 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNSHADOW = 16 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_GRAYTEXT = 17 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNTEXT = 18 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNHIGHLIGHT = 20 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_3DDKSHADOW = 21 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_3DLIGHT = 22 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INFOTEXT = 23 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INFOBK = 24 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_STATIC = 25 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_STATICTEXT = 26 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28 | SYS_COLOR_INDEX_FLAG;
constexpr int C_SYS_COLOR_TYPES = 29;

constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;

// The colour of the index (with or without the flag); 0 for an index the table lacks.
COLORREF GetSysColor(int index);
// Sets `count` colours at once; FALSE with ERROR_INVALID_PARAMETER, and nothing changed,
// when an index is out of range or an array is missing. Windows already shown take the new
// colours when they next paint.
BOOL SetSysColors(int count, const int* indices, const COLORREF* colours);
