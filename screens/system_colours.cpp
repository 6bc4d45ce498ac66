#include "screens/system_colours.h"

#include <array>

#include "platform/system_colours.h"

namespace screens {
namespace {

struct SchemeColour {
    int index;
    COLORREF colour;
};

// The palette the shipped skins are drawn in.
constexpr COLORREF ground = RGB(0x1B, 0x1F, 0x24);
constexpr COLORREF surface = RGB(0x25, 0x2A, 0x31);  // lists, fields
constexpr COLORREF raised = RGB(0x2F, 0x35, 0x3E);   // buttons, dialogs
constexpr COLORREF line = RGB(0x43, 0x4B, 0x57);
constexpr COLORREF hover = RGB(0x3A, 0x43, 0x50);
constexpr COLORREF text = RGB(0xE8, 0xEC, 0xF1);
constexpr COLORREF text_dim = RGB(0x9B, 0xA5, 0xB2);
constexpr COLORREF accent = RGB(0x3C, 0xB4, 0xA9);
constexpr COLORREF amber = RGB(0xE3, 0xA3, 0x36);

constexpr std::array<SchemeColour, C_SYS_COLOR_TYPES> dark_scheme = {{
    {COLOR_SCROLLBAR, surface},
    {COLOR_BACKGROUND, ground},
    {COLOR_ACTIVECAPTION, accent},
    {COLOR_INACTIVECAPTION, raised},
    {COLOR_MENU, raised},
    {COLOR_WINDOW, surface},
    {COLOR_WINDOWFRAME, line},
    {COLOR_MENUTEXT, text},
    {COLOR_WINDOWTEXT, text},
    {COLOR_CAPTIONTEXT, ground},
    {COLOR_ACTIVEBORDER, amber},  // also the calendar's mark of today
    {COLOR_INACTIVEBORDER, line},
    {COLOR_APPWORKSPACE, ground},
    // A selection stands out from the ground of menus and fields, its text from it.
    {COLOR_HIGHLIGHT, accent},
    {COLOR_HIGHLIGHTTEXT, ground},
    {COLOR_BTNFACE, raised},
    {COLOR_BTNSHADOW, line},
    // Grayed menu items and the calendar's days of the months around: dim, yet readable.
    {COLOR_GRAYTEXT, text_dim},
    {COLOR_BTNTEXT, text},
    {COLOR_INACTIVECAPTIONTEXT, text_dim},
    {COLOR_BTNHIGHLIGHT, hover},
    {COLOR_3DDKSHADOW, ground},
    {COLOR_3DLIGHT, hover},
    {COLOR_INFOTEXT, text},
    {COLOR_INFOBK, raised},
    {COLOR_STATIC, surface},
    {COLOR_STATICTEXT, text},
    {COLOR_GRADIENTACTIVECAPTION, accent},
    {COLOR_GRADIENTINACTIVECAPTION, raised},
}};

}  // namespace

void match_system_colours_to_skins() {
    std::array<int, dark_scheme.size()> indices{};
    std::array<COLORREF, dark_scheme.size()> colours{};
    for (std::size_t i = 0; i < dark_scheme.size(); ++i) {
        indices[i] = dark_scheme[i].index;
        colours[i] = dark_scheme[i].colour;
    }
    SetSysColors(static_cast<int>(dark_scheme.size()), indices.data(), colours.data());
}

}  // namespace screens
