/*
 * Implements a month calendar window: calendar_procedure makes a MonthCalendar for each window,
 * keeps it in the window's extra word and passes messages to on_message. Painting and stylus hit
 * tests both work from a Layout that is recomputed from the client size each time, so a click
 * lands on the cell it was drawn in. The selected date drives the view: the title, the six-week
 * grid and the keyboard moves all follow from it. Stylus and key changes go through select, which
 * repaints and sends MCN_SELCHANGE to the parent. Each colour follows the system colour until
 * MCM_SETCOLOR gives it its own.
 */
#include "native/month_calendar.h"

#include <algorithm>
#include <memory>

#include "native/date_names.h"
#include "native/drawing_kit.h"
#include "native/private_messages.h"
#include "platform/system_colours.h"

namespace native {
namespace {

// Sizes at 96 dpi, multiplied by the screen's scale.
constexpr int font_height = 12;
// At scale 1 these units give a minimum client of 7*20 + 2*4 = 148 wide for the grid and
// 22+2+16+1+6*16+18 = 155 high.
constexpr int title_height = 22;
constexpr int title_gap = 2;
constexpr int cell_width = 20;
constexpr int cell_height = 16;
constexpr int today_height = 18;
constexpr int side_margin = 4;
constexpr int arrow_size = 5;
// Six rows always show 42 cells, enough for 31 days plus up to six lead days from the previous
// month.
constexpr int weeks = 6;

// The system colour of each of the calendar's colours until MCM_SETCOLOR sets its own.
constexpr std::array<int, 6> system_colour_of = {
    COLOR_WINDOW,         // background
    COLOR_WINDOWTEXT,     // text
    COLOR_ACTIVECAPTION,  // title background, also the weekday letters and the selected day
    COLOR_CAPTIONTEXT,    // title text
    COLOR_WINDOW,         // month background
    COLOR_GRAYTEXT,       // trailing text
};

// The colour is read from the system on each call, so the frame around today follows changes to
// the system colours.
COLORREF today_mark() { return GetSysColor(COLOR_ACTIVEBORDER); }

LRESULT calendar_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The state lives from WM_NCCREATE to WM_NCDESTROY, and returning TRUE lets creation go
        // on.
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(new MonthCalendar(window)));
        return TRUE;
    }
    auto* const calendar = state_of<MonthCalendar>(window);
    if (message == WM_NCDESTROY) {
        // Clearing the word before deleting means any later message finds no state and goes to
        // DefWindowProcW below.
        SetWindowLongW(window, 0, 0);
        delete calendar;
        return 0;
    }
    if (!calendar) return DefWindowProcW(window, message, wparam, lparam);
    if (is_refused_from_other_process(message)) return 0;
    return calendar->on_message(message, wparam, lparam);
}

// The border is one unscaled pixel when WS_BORDER is set. Layout, minimum size and painting all
// inset by it.
int border_width(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_BORDER) ? 1 : 0; }

}  // namespace

void register_month_calendar_class() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = calendar_procedure;
    // The extra word holds the MonthCalendar pointer.
    window_class.cbWndExtra = sizeof(LONG_PTR);
    window_class.lpszClassName = MONTHCAL_CLASSW;
    RegisterClassW(&window_class);  // a second call finds it made
}

MonthCalendar::MonthCalendar(HWND window)
    : window_(window), scale_(screen_scale()), font_(control_font(font_height, scale_, false)),
      bold_font_(control_font(font_height, scale_, true)), colours_{} {
    // CLR_INVALID in a slot makes colour() return that slot's system colour.
    colours_.fill(CLR_INVALID);
    // today_fixed_ is still false here, so the first selection is the local date.
    selected_ = today();
}

// Both fonts are made for this calendar alone and released with it.
MonthCalendar::~MonthCalendar() {
    if (font_) DeleteObject(font_);
    if (bold_font_) DeleteObject(bold_font_);
}

LRESULT MonthCalendar::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_ignored_private_message(message)) return 0;
    switch (message) {
    case WM_PAINT: on_paint(); return 0;
    // on_paint fills the whole client area itself, so no erase is needed.
    case WM_ERASEBKGND: return 1;
    // The grid is centred in the client width, so a resize moves it.
    case WM_SIZE: InvalidateRect(window_, nullptr, FALSE); return 0;
    // A double click is handled as one more press.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: on_stylus_down(stylus_point(lparam)); return 0;
    case WM_LBUTTONUP: on_stylus_up(); return 0;
    case WM_KEYDOWN: on_key(wparam); return 0;
    case MCM_GETCURSEL: return get_selection(reinterpret_cast<SYSTEMTIME*>(lparam));
    case MCM_SETCURSEL: return set_selection(reinterpret_cast<const SYSTEMTIME*>(lparam));
    case MCM_GETMINREQRECT: {
        auto* const rect = reinterpret_cast<RECT*>(lparam);
        if (!rect) return FALSE;
        SIZE const size = minimum_size();
        *rect = {0, 0, size.cx, size.cy};
        return TRUE;
    }
    case MCM_SETCOLOR: return set_colour(wparam, static_cast<COLORREF>(lparam));
    // An index out of range answers -1, the same as MCM_SETCOLOR does.
    case MCM_GETCOLOR: return wparam < colours_.size() ? static_cast<LRESULT>(colour(wparam)) : -1;
    case MCM_SETTODAY: {
        auto const* const time = reinterpret_cast<const SYSTEMTIME*>(lparam);
        // A null or invalid time clears the fixed date, so today() goes back to the local clock.
        // Either way the answer is TRUE.
        today_fixed_ = time && is_valid(date_of(*time));
        if (today_fixed_) fixed_today_ = date_of(*time);
        InvalidateRect(window_, nullptr, FALSE);
        return TRUE;
    }
    case MCM_GETTODAY: {
        auto* const time = reinterpret_cast<SYSTEMTIME*>(lparam);
        if (!time) return FALSE;
        *time = {};
        put_date(today(), *time);
        return TRUE;
    }
    default: return DefWindowProcW(window_, message, wparam, lparam);
    }
}

CalendarDate MonthCalendar::today() const {
    if (today_fixed_) return fixed_today_;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return date_of(now);
}

SIZE MonthCalendar::minimum_size() const {
    // Wide enough for the grid and for the longest title between its arrows.
    HDC const dc = GetDC(nullptr);
    HGDIOBJ const old = SelectObject(dc, bold_font_);
    // The year is measured as four digits, and two title_height squares leave room for the arrows.
    int const title_width = text_size(dc, month_name(9) + u" 0000").cx + 2 * title_height * scale_;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    int const border = border_width(window_);
    // At scale 1 the grid needs 148 pixels; a wider measured title wins. A border adds two pixels
    // to each side total.
    int const width = std::max<int>(7 * cell_width * scale_ + 2 * side_margin * scale_, title_width);
    int const height = (title_height + title_gap + cell_height + 1 + weeks * cell_height + today_height) * scale_;
    return {width + 2 * border, height + 2 * border};
}

// Example at scale 1 with a 160-wide client and no border: grid_left is (160-140)/2 = 10, the
// names run from 24 to 40, the grid from 41 to 137 and the today strip from 137 to 155. The
// one-pixel gap at 40 holds the line that paint_days draws.
MonthCalendar::Layout MonthCalendar::layout() const {
    RECT client{};
    GetClientRect(window_, &client);
    int const border = border_width(window_);
    int const s = scale_;
    Layout places{};
    places.cell_width = cell_width * s;
    places.cell_height = cell_height * s;
    int const left = border;
    int const right = client.right - border;
    int const top = border;
    places.title = {left, top, right, top + title_height * s};
    places.previous = {left, top, left + title_height * s, places.title.bottom};
    places.next = {right - title_height * s, top, right, places.title.bottom};
    // The max keeps the grid at the left edge when the client is narrower than seven cells.
    int const grid_left = left + std::max(0, (right - left - 7 * places.cell_width) / 2);
    int const names_top = places.title.bottom + title_gap * s;
    places.names = {grid_left, names_top, grid_left + 7 * places.cell_width, names_top + places.cell_height};
    int const grid_top = places.names.bottom + s;
    places.grid = {grid_left, grid_top, places.names.right, grid_top + weeks * places.cell_height};
    places.today = {left, places.grid.bottom, right, places.grid.bottom + today_height * s};
    return places;
}

CalendarDate MonthCalendar::first_shown_day() const {
    CalendarDate const first{selected_.year, selected_.month, 1};
    // Steps back from the 1st by day_of_week's count. If that count is 3, the grid starts three
    // days before the 1st, in column 0, which is headed 'S'.
    int const lead = day_of_week(first);
    return add_days(first, -lead);
}

void MonthCalendar::on_paint() {
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window_, &paint);
    if (dc) {
        RECT client{};
        GetClientRect(window_, &client);
        fill(dc, client, colour(MCSC_BACKGROUND));
        Layout const places = layout();
        HGDIOBJ const old = SelectObject(dc, font_);
        paint_title(dc, places);
        paint_days(dc, places);
        paint_today(dc, places);
        SelectObject(dc, old);
        // The frame is drawn last, over the edges of the fills.
        if (int const border = border_width(window_)) frame(dc, client, GetSysColor(COLOR_WINDOWFRAME), border);
    }
    EndPaint(window_, &paint);
}

void MonthCalendar::paint_title(HDC dc, const Layout& places) const {
    fill(dc, places.title, colour(MCSC_TITLEBK));
    COLORREF const title_text = colour(MCSC_TITLETEXT);
    triangle(dc, places.previous, Pointing::left, arrow_size * scale_, title_text);
    triangle(dc, places.next, Pointing::right, arrow_size * scale_, title_text);
    HGDIOBJ const old = SelectObject(dc, bold_font_);
    text(dc, month_name(selected_.month) + u" " + number_text(selected_.year), places.title, DT_CENTER | DT_VCENTER,
         title_text);
    SelectObject(dc, old);
}

void MonthCalendar::paint_days(HDC dc, const Layout& places) const {
    // The month background spans the title's width, from the day names down to the bottom of the
    // grid.
    RECT const month_area{places.title.left, places.names.top, places.title.right, places.grid.bottom};
    fill(dc, month_area, colour(MCSC_MONTHBK));
    static constexpr char16_t letters[] = u"SMTWTFS";
    for (int column = 0; column < 7; ++column) {
        RECT const cell{places.names.left + column * places.cell_width, places.names.top,
                        places.names.left + (column + 1) * places.cell_width, places.names.bottom};
        text(dc, std::u16string(1, letters[column]), cell, DT_CENTER | DT_VCENTER, colour(MCSC_TITLEBK));
    }
    // The rule under the day names is one scaled pixel tall and is inset by scale_ on each side.
    fill(dc, {places.names.left + scale_, places.names.bottom, places.names.right - scale_, places.grid.top},
         colour(MCSC_TITLEBK));

    CalendarDate const current_today = today();
    CalendarDate day = first_shown_day();
    // Walks 42 cells from first_shown_day. index%7 is the column and index/7 the row.
    for (int index = 0; index < 7 * weeks; ++index, day = add_days(day, 1)) {
        RECT const cell{places.grid.left + (index % 7) * places.cell_width, places.grid.top + (index / 7) * places.cell_height,
                        places.grid.left + (index % 7 + 1) * places.cell_width,
                        places.grid.top + (index / 7 + 1) * places.cell_height};
        bool const in_month = day.month == selected_.month;
        // Days from the neighbouring months use the trailing colour.
        COLORREF day_text = in_month ? colour(MCSC_TEXT) : colour(MCSC_TRAILINGTEXT);
        if (day == selected_) {
            fill(dc, {cell.left + scale_, cell.top, cell.right - scale_, cell.bottom}, colour(MCSC_TITLEBK));
            day_text = colour(MCSC_TITLETEXT);
        }
        // Today's frame is drawn after the selected fill, so both show when they fall on the same
        // day.
        if (day == current_today) frame(dc, {cell.left, cell.top, cell.right, cell.bottom}, today_mark(), scale_);
        text(dc, number_text(day.day), cell, DT_CENTER | DT_VCENTER, day_text);
    }
}

void MonthCalendar::paint_today(HDC dc, const Layout& places) const {
    CalendarDate const date = today();
    int const s = scale_;
    int const mark = 10 * s;
    int const middle = (places.today.top + places.today.bottom) / 2;
    std::u16string const line = u"Today: " + number_text(date.month) + u"/" + number_text(date.day) + u"/" +
                                number_text(date.year);
    // The mark, a 4*s gap and the text are measured together, then centred in the today strip.
    int const width = text_size(dc, line).cx + mark + 4 * s;
    int const left = (places.today.left + places.today.right - width) / 2;
    frame(dc, {left, middle - mark / 2, left + mark, middle + mark / 2}, today_mark(), s);
    RECT const words{left + mark + 4 * s, places.today.top, places.today.right, places.today.bottom};
    text(dc, line, words, DT_LEFT | DT_VCENTER, colour(MCSC_TEXT));
}

void MonthCalendar::on_stylus_down(POINT point) {
    // Only a child window takes the focus on a press.
    if ((GetWindowLongW(window_, GWL_STYLE) & WS_CHILD) && GetFocus() != window_) SetFocus(window_);
    Layout const places = layout();
    if (contains(places.previous, point)) {
        select(add_months(selected_, -1));
    } else if (contains(places.next, point)) {
        select(add_months(selected_, 1));
    } else if (contains(places.grid, point)) {
        // Example with a grid at (10, 41) and 20 by 16 cells: the point (55, 75) gives row 34/16 =
        // 2 and column 45/20 = 2, so index 16.
        int const index = (point.y - places.grid.top) / places.cell_height * 7 + (point.x - places.grid.left) / places.cell_width;
        choosing_ = true;  // before the notification, which may end the window
        select(add_days(first_shown_day(), index));
    } else if (contains(places.today, point)) {
        choosing_ = true;
        select(today());
    }
}

void MonthCalendar::on_stylus_up() {
    // Only presses on a day or on the today strip set choosing_. Arrow presses never end in
    // MCN_SELECT. A press on the day already selected still ends in MCN_SELECT, although select
    // sent no change.
    if (!choosing_) return;
    choosing_ = false;
    notify(MCN_SELECT);
}

void MonthCalendar::on_key(WPARAM key) {
    switch (key) {
    case VK_LEFT: select(add_days(selected_, -1)); break;
    case VK_RIGHT: select(add_days(selected_, 1)); break;
    case VK_UP: select(add_days(selected_, -7)); break;
    case VK_DOWN: select(add_days(selected_, 7)); break;
    case VK_PRIOR: select(add_months(selected_, -1)); break;
    case VK_NEXT: select(add_months(selected_, 1)); break;
    case VK_HOME: select({selected_.year, selected_.month, 1}); break;
    case VK_END: select({selected_.year, selected_.month, days_in_month(selected_.year, selected_.month)}); break;
    // Return reports the current selection without changing it.
    case VK_RETURN: notify(MCN_SELECT); break;
    default: break;
    }
}

void MonthCalendar::select(const CalendarDate& date) {
    // A date that is equal to the current one, or invalid, returns early with no repaint and no
    // notification.
    if (date == selected_ || !is_valid(date)) return;
    selected_ = date;
    InvalidateRect(window_, nullptr, FALSE);
    notify(MCN_SELCHANGE);
}

void MonthCalendar::notify(UINT code) {
    NMSELCHANGE change{};
    put_date(selected_, change.stSelStart);
    // A single-day selection: the end equals the start.
    change.stSelEnd = change.stSelStart;
    notify_parent(window_, change.nmhdr, code);
}

LRESULT MonthCalendar::get_selection(SYSTEMTIME* time) const {
    if (!time) return FALSE;
    *time = {};
    put_date(selected_, *time);
    return TRUE;
}

LRESULT MonthCalendar::set_selection(const SYSTEMTIME* time) {
    // Unlike select, this sends the parent no notification.
    if (!time || !is_valid(date_of(*time))) return FALSE;
    selected_ = date_of(*time);
    InvalidateRect(window_, nullptr, FALSE);
    return TRUE;
}

COLORREF MonthCalendar::colour(std::size_t index) const {
    // index must be below 6. Message handlers check it first, and internal calls pass MCSC
    // constants.
    return colours_[index] != CLR_INVALID ? colours_[index] : GetSysColor(system_colour_of[index]);
}

LRESULT MonthCalendar::set_colour(WPARAM index, COLORREF colour) {
    if (index >= colours_.size()) return -1;
    // Returns the previous effective colour, so a slot never set reports its system colour.
    // Storing CLR_INVALID puts the slot back on the system colour.
    COLORREF const previous = this->colour(index);
    colours_[index] = colour;
    InvalidateRect(window_, nullptr, FALSE);
    return static_cast<LRESULT>(previous);
}

}  // namespace native
