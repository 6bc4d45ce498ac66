/*
 * Stateless GDI and window helpers for the controls: each fill makes and frees its own brush,
 * fonts are sized as a 96-dpi height times screen_scale, and the message helpers unpack stylus
 * coordinates and pass WM_NOTIFY records up to a parent.
 */
#include "native/drawing_kit.h"

#include <algorithm>

#include "platform/shell_ui.h"
#include "platform/windows.h"

namespace native {

int screen_scale() {
    HDC const dc = GetDC(nullptr);
    // Without a screen DC the value falls back to 96 dpi, so the result is 1; only 192 dpi or more
    // gives 2.
    int const dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi >= 192 ? 2 : 1;
}

HFONT control_font(int height, int scale, bool bold) {
    LOGFONTW font{};
    // A negative lfHeight asks GDI for the character height rather than the cell height; height 12
    // at scale 2 gives -24.
    font.lfHeight = -height * scale;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfQuality = ANTIALIASED_QUALITY;
    constexpr char16_t face[] = u"Tahoma";
    // std::end includes the terminating null, so the face name arrives already terminated.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

void fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH const brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void frame(HDC dc, const RECT& rect, COLORREF colour, int width) {
    // Four strips lie inside the rectangle (top, bottom, left, right), so the outline never draws
    // outside it and the corners are filled twice.
    fill(dc, {rect.left, rect.top, rect.right, rect.top + width}, colour);
    fill(dc, {rect.left, rect.bottom - width, rect.right, rect.bottom}, colour);
    fill(dc, {rect.left, rect.top, rect.left + width, rect.bottom}, colour);
    fill(dc, {rect.right - width, rect.top, rect.right, rect.bottom}, colour);
}

void triangle(HDC dc, const RECT& rect, Pointing pointing, int size, COLORREF colour) {
    int const centre_x = (rect.left + rect.right) / 2;
    int const centre_y = (rect.top + rect.bottom) / 2;
    // Each step draws one column or row; with size 4 pointing right, the first column spans
    // centre_y-3 to centre_y+3 (7 pixels) and the last is the 1-pixel tip, so the base is 2*size-1
    // long.
    for (int step = 0; step < size; ++step) {
        int const half = size - 1 - step;  // the row or column nearest the base is the longest
        switch (pointing) {
        case Pointing::left: {
            int const x = centre_x - size / 2 + step;
            fill(dc, {x, centre_y - step, x + 1, centre_y + step + 1}, colour);
            break;
        }
        case Pointing::right: {
            int const x = centre_x - size / 2 + step;
            fill(dc, {x, centre_y - half, x + 1, centre_y + half + 1}, colour);
            break;
        }
        case Pointing::up: {
            int const y = centre_y - size / 2 + step;
            fill(dc, {centre_x - step, y, centre_x + step + 1, y + 1}, colour);
            break;
        }
        case Pointing::down: {
            int const y = centre_y - size / 2 + step;
            fill(dc, {centre_x - half, y, centre_x + half + 1, y + 1}, colour);
            break;
        }
        }
    }
}

void text(HDC dc, const std::u16string& text, RECT rect, UINT format, COLORREF colour) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    // DT_SINGLELINE and DT_NOPREFIX are always added, so an ampersand is drawn as itself; the
    // rectangle is a copy, so the caller's is never written.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_SINGLELINE | DT_NOPREFIX);
}

SIZE text_size(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

bool contains(const RECT& rect, POINT point) {
    // The rectangle is half-open: a point on the right or bottom edge is outside.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

RECT work_area() {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT reported{};
    // The whole screen is kept when the call fails or reports an empty rectangle.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &reported, 0) && reported.right > reported.left &&
        reported.bottom > reported.top)
        area = reported;
    return area;
}

POINT stylus_point(LPARAM lparam) {
    // Each word goes through SHORT so negative coordinates survive: lparam 0x0014FFFE gives x -2,
    // y 20.
    return {static_cast<SHORT>(lparam & 0xFFFF), static_cast<SHORT>((lparam >> 16) & 0xFFFF)};
}

LRESULT notify_parent(HWND window, NMHDR& header, UINT code) {
    header.hwndFrom = window;
    header.idFrom = static_cast<UINT_PTR>(GetWindowLongW(window, GWL_ID));
    header.code = code;
    HWND const parent = GetParent(window);
    // With no parent nothing is sent and 0 is returned, though the header has already been filled
    // in.
    if (!parent) return 0;
    return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

}  // namespace native
