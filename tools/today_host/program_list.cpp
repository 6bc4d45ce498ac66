/*
 * Keeps a cached list of program shortcuts and shows them as a band at the bottom of the client
 * area, with a heading row above them. It also maps a tap to the shortcut under it. refresh
 * replaces the cache only when the list read back differs. draw and program_at both take their
 * rectangle from band, so the painted rows and the hit rows always line up.
 */
#include "tools/today_host/program_list.h"

#include <algorithm>

#include "native/drawing_kit.h"

namespace today_host {
namespace {

// Sizes at 96 dpi.
constexpr int row_height = 20;
constexpr int indent = 8;
constexpr int font_height = 12;
constexpr COLORREF band_colour = RGB(0x12, 0x17, 0x1D);
constexpr COLORREF rule_colour = RGB(0x3C, 0xB4, 0xA9);
constexpr COLORREF heading_colour = RGB(0x3C, 0xB4, 0xA9);

// A font is made for each call. The previous font is selected back before the new one is deleted,
// so a font is never deleted while it is still selected in the DC.
void draw_row_text(HDC dc, RECT row, const std::u16string& text, int scale, bool bold, COLORREF colour) {
    HFONT const font = native::control_font(font_height, scale, bold);
    HGDIOBJ const previous = SelectObject(dc, font);
    SetTextColor(dc, colour);
    row.left += indent * scale;
    row.right -= indent * scale;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &row,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, previous);
    DeleteObject(font);
}

}  // namespace

bool ProgramList::refresh() {
    auto now = read_program_shortcuts();
    // Returning false lets the caller skip a repaint when nothing changed.
    if (now == programs_) return false;
    programs_ = std::move(now);
    return true;
}

RECT ProgramList::band(const RECT& client, int scale) const {
    // An empty list gives a zero-height band at the bottom, so program_at rejects every point.
    if (programs_.empty()) return RECT{client.left, client.bottom, client.right, client.bottom};
    // For example, 3 programs at scale 1 give 4 rows of 20, so a client bottom of 600 puts the
    // band top at 520; the top is never above client.top.
    int const rows = static_cast<int>(programs_.size()) + 1;  // with the heading
    return RECT{client.left, std::max(client.top, client.bottom - rows * row_height * scale), client.right,
                client.bottom};
}

void ProgramList::draw(HDC dc, const RECT& client, int scale, COLORREF text_colour) const {
    if (programs_.empty()) return;
    RECT const area = band(client, scale);
    native::fill(dc, area, band_colour);
    // A rule line one scaled pixel high is drawn across the top of the band.
    native::fill(dc, RECT{area.left, area.top, area.right, area.top + scale}, rule_colour);
    // The text is drawn over the band fill without painting its own background.
    SetBkMode(dc, TRANSPARENT);
    RECT row{area.left, area.top, area.right, area.top + row_height * scale};
    draw_row_text(dc, row, u"Programs", scale, true, heading_colour);
    for (auto const& program : programs_) {
        row.top += row_height * scale;
        row.bottom += row_height * scale;
        draw_row_text(dc, row, program.name, scale, false, text_colour);
    }
}

std::optional<ProgramShortcut> ProgramList::program_at(POINT point, const RECT& client, int scale) const {
    RECT const area = band(client, scale);
    if (point.x < area.left || point.x >= area.right || point.y < area.top || point.y >= area.bottom)
        return std::nullopt;
    // With the band top at 520 and scale 1, y 545 gives 25/20-1 = 0, the first program; y 530
    // gives -1, the heading, which is rejected below.
    int const row = (point.y - area.top) / (row_height * scale) - 1;  // the heading is row -1
    if (row < 0 || row >= static_cast<int>(programs_.size())) return std::nullopt;
    return programs_[static_cast<std::size_t>(row)];
}

}  // namespace today_host
