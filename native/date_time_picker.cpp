/*
 * Implements a date-time picker window whose state lives in a DateTimePicker object kept in the
 * window's extra bytes. picker_procedure creates that object on WM_NCCREATE, deletes it on
 * WM_NCDESTROY and hands other messages to on_message. parts() splits value_ into selectable
 * fields and literal separators. Painting, hit testing, text copying and stepping all rebuild that
 * list from value_, and selected_ indexes into it. Edits go through step or put_typed and send
 * DTN_DATETIMECHANGE only when value_ actually changed. A date picker without up-down buttons owns
 * a hidden month calendar, which drop_down shows and run_drop_down drives with its own message
 * loop.
 */
#include "native/date_time_picker.h"

#include <algorithm>
#include <cstring>

#include "native/date_names.h"
#include "native/drawing_kit.h"
#include "native/private_messages.h"
#include "platform/system_colours.h"

namespace native {
namespace {

// Sizes at 96 dpi, multiplied by the screen's scale.
constexpr int font_height = 12;
constexpr int text_left = 3;
// Width of the drop-down button, or of the up-down pair stacked in the same strip.
constexpr int button_width = 16;
constexpr int arrow_size = 4;


// The object is made on the first message so later messages find it, and it is deleted on the last
// one. Messages that arrive with no object get default handling.
LRESULT picker_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto const* const create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* const picker = new DateTimePicker(window, static_cast<DWORD>(create->style));
        // The pointer goes into the one slot of extra bytes reserved by cbWndExtra in
        // register_date_time_picker_class.
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(picker));
        return TRUE;
    }
    auto* const picker = state_of<DateTimePicker>(window);
    if (message == WM_NCDESTROY) {
        // Clears the slot before deleting, so no later lookup finds the freed object.
        SetWindowLongW(window, 0, 0);
        delete picker;
        return 0;
    }
    if (!picker) return DefWindowProcW(window, message, wparam, lparam);
    if (is_refused_from_other_process(message)) return 0;
    return picker->on_message(message, wparam, lparam);
}

// Maps value into first..last cyclically; adding count again turns C++'s negative remainder
// positive. For example, wrapped(0, 1, 12) gives count 12 and (0-1)%12 = -1, then (-1+12)%12 = 11,
// plus 1 gives 12.
int wrapped(int value, int first, int last) {
    int const count = last - first + 1;
    return ((value - first) % count + count) % count + first;
}

// The mouse messages that the drop-down loop either redirects to the calendar or uses to close it.
bool is_stylus(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK || message == WM_MOUSEMOVE;
}

// Packs client coordinates back into a mouse lParam, x in the low word and y in the high word,
// each masked to 16 bits so negative values keep their two's-complement bits.
LPARAM stylus_lparam(POINT point) {
    return static_cast<LPARAM>((point.x & 0xFFFF) | ((point.y & 0xFFFF) << 16));
}

// Where the calendar of that size opens under the field: below it when it fits in the work
// area, else above it; with room on neither side, on the roomier one, kept in the area.
POINT drop_down_place(const RECT& field, SIZE size) {
    RECT const area = work_area();
    int y = field.bottom;
    if (y + size.cy > area.bottom) {
        // Flips above the field when the calendar fits there, or when there is more room above
        // than below; the clamp that follows keeps it inside the area either way. For example,
        // with area 0..600, field 500..520 and height 200, below would end at 720 and above starts
        // at 300, so y is 300.
        if (field.top - size.cy >= area.top || field.top - area.top > area.bottom - field.bottom) y = field.top - size.cy;
        y = std::max<int>(area.top, std::min<int>(y, area.bottom - size.cy));
    }
    // Left-aligned with the field, shifted left if it would pass the area's right edge, but never
    // past the left edge.
    int const x = std::max<int>(area.left, std::min<int>(field.left, area.right - size.cx));
    return {x, y};
}

}  // namespace

void register_date_time_picker_class() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = picker_procedure;
    // One pointer-sized slot for the DateTimePicker object.
    window_class.cbWndExtra = sizeof(LONG_PTR);
    window_class.lpszClassName = DATETIMEPICK_CLASSW;
    RegisterClassW(&window_class);  // a second call finds it made
}

DateTimePicker::DateTimePicker(HWND window, DWORD style)
    : window_(window), style_(style), scale_(screen_scale()), font_(control_font(font_height, scale_, false)),
      time_picture_(user_time_picture()) {
    // Milliseconds are cleared because no part shows them, and value_ is later compared byte by
    // byte to detect changes.
    GetLocalTime(&value_);
    value_.wMilliseconds = 0;
}

DateTimePicker::~DateTimePicker() {
    if (font_) DeleteObject(font_);
}

// Every bit of DTS_TIMEFORMAT must be set, not just any of them.
bool DateTimePicker::is_time() const { return (style_ & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }

// Time pickers never get the calendar, so they always draw up-down buttons.
bool DateTimePicker::has_drop_down() const { return !is_time() && !(style_ & DTS_UPDOWN); }

LRESULT DateTimePicker::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_ignored_private_message(message)) return 0;
    switch (message) {
    case WM_CREATE: on_create(); return 0;
    case WM_PAINT: on_paint(); return 0;
    // Reports the background as erased because on_paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: case WM_ENABLE: InvalidateRect(window_, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
        // Gaining focus with no part selected selects the first non-literal part.
        if (selected_ < 0) move_selection(1);
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS: InvalidateRect(window_, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: on_stylus_down(stylus_point(lparam)); return 0;
    case WM_KEYDOWN: on_key(wparam); return 0;
    case WM_CHAR: on_character(static_cast<char16_t>(wparam)); return 0;
    case WM_NOTIFY: {
        auto const* const header = reinterpret_cast<const NMHDR*>(lparam);
        // Only a day choice from the picker's own calendar is handled; other notifications are
        // ignored.
        if (header && header->hwndFrom == calendar_ && header->code == MCN_SELECT) {
            on_calendar_choice(*reinterpret_cast<const NMSELCHANGE*>(lparam));
        }
        return 0;
    }
    case DTM_GETSYSTEMTIME: return get_value(reinterpret_cast<SYSTEMTIME*>(lparam));
    case DTM_SETSYSTEMTIME: return set_value(wparam, reinterpret_cast<const SYSTEMTIME*>(lparam));
    case DTM_GETMONTHCAL: return reinterpret_cast<LRESULT>(calendar_);
    // Counts the characters of the text the parts build, without a terminator.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(shown_text().size());
    case WM_GETTEXT: return copy_text(wparam, reinterpret_cast<LPWSTR>(lparam));
    default: return DefWindowProcW(window_, message, wparam, lparam);
    }
}

void DateTimePicker::on_create() {
    // Time pickers and up-down date pickers make no calendar, so calendar_ stays null and
    // drop_down returns at once.
    if (!has_drop_down()) return;
    // Made once and kept hidden, so that colours set on it hold for every drop-down.
    calendar_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, MONTHCAL_CLASSW, u"",
                                WS_POPUP | WS_BORDER, 0, 0, 0, 0, window_, nullptr, nullptr, nullptr);
}

// Reads the live window style rather than style_, so a border added or removed after creation is
// honoured.
int DateTimePicker::border() const { return (GetWindowLongW(window_, GWL_STYLE) & WS_BORDER) ? 1 : 0; }

// The long format gives weekday, month name, day and year with comma and space separators, and the
// short format gives month/day/year in numbers. The separators are literal parts that selection
// skips.
std::vector<DateTimePicker::Part> DateTimePicker::parts() const {
    if (is_time()) return time_parts();
    if (style_ & DTS_LONGDATEFORMAT) {
        return {{Field::weekday, weekday_name(day_of_week(date_of(value_)))}, {Field::literal, u", "},
                {Field::month_name, month_name(value_.wMonth)},                {Field::literal, u" "},
                {Field::day, number_text(value_.wDay)},                        {Field::literal, u", "},
                {Field::year, number_text(value_.wYear)}};
    }
    return {{Field::month_number, number_text(value_.wMonth)}, {Field::literal, u"/"},
            {Field::day, number_text(value_.wDay)},            {Field::literal, u"/"},
            {Field::year, number_text(value_.wYear)}};
}

// The time as the user's time picture shows it, part by part.
std::vector<DateTimePicker::Part> DateTimePicker::time_parts() const {
    // Every element of the time picture becomes a part; literal elements stay literal separators.
    std::vector<Part> parts;
    for (const TimeElement& element : time_picture_) {
        Field field = Field::literal;
        switch (element.kind) {
        case TimeElement::Kind::hour_12: field = Field::hour; break;
        case TimeElement::Kind::hour_24: field = Field::hour_24; break;
        case TimeElement::Kind::minute: field = Field::minute; break;
        case TimeElement::Kind::second: field = Field::second; break;
        case TimeElement::Kind::marker: field = Field::am_pm; break;
        case TimeElement::Kind::literal: break;
        }
        parts.push_back({field, element_text(element, value_)});
    }
    return parts;
}

std::u16string DateTimePicker::shown_text() const {
    std::u16string text;
    for (const Part& part : parts()) text += part.text;
    return text;
}

// WM_GETTEXT: as much of the shown text as the buffer holds with its terminator.
LRESULT DateTimePicker::copy_text(WPARAM size, LPWSTR buffer) const {
    // A missing buffer or a zero size copies nothing; otherwise size - 1 leaves room for the
    // terminator. For example, size 5 with a 10-character text copies 4 characters and returns 4.
    if (!buffer || size == 0) return 0;
    std::u16string const text = shown_text();
    std::size_t const count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<LRESULT>(count);
}

RECT DateTimePicker::button_area() const {
    RECT client{};
    GetClientRect(window_, &client);
    int const b = border();
    // The button strip sits against the right edge inside the border; at scale 2 it is 32 pixels
    // wide.
    return {client.right - b - button_width * scale_, client.top + b, client.right - b, client.bottom - b};
}

std::vector<DateTimePicker::Part> DateTimePicker::placed_parts() const {
    auto placed = parts();
    RECT client{};
    GetClientRect(window_, &client);
    // Measures with the picker's font selected so the widths match what on_paint draws.
    HDC const dc = GetDC(window_);
    HGDIOBJ const old = SelectObject(dc, font_);
    // Parts are laid left to right starting after the border plus text_left. Each rectangle spans
    // the full height inside the border, and on_stylus_down hit-tests against these rectangles.
    int x = border() + text_left * scale_;
    for (auto& part : placed) {
        int const width = text_size(dc, part.text).cx;
        part.place = {x, client.top + border(), x + width, client.bottom - border()};
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return placed;
}

void DateTimePicker::on_paint() {
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window_, &paint);
    // When BeginPaint gives no device context nothing is drawn, but EndPaint is still called.
    if (dc) {
        RECT client{};
        GetClientRect(window_, &client);
        fill(dc, client, GetSysColor(COLOR_WINDOW));
        HGDIOBJ const old = SelectObject(dc, font_);
        bool const focused = GetFocus() == window_;
        bool const enabled = IsWindowEnabled(window_);
        auto const placed = placed_parts();
        for (std::size_t index = 0; index < placed.size(); ++index) {
            auto const& part = placed[index];
            // The selection shows only while the window has focus, though selected_ keeps its
            // value.
            bool const selected = focused && static_cast<int>(index) == selected_;
            if (selected) {
                // The highlight reaches one scaled pixel beyond the part on each side and stops
                // two scaled pixels short of its top and bottom.
                fill(dc, {part.place.left - scale_, part.place.top + 2 * scale_, part.place.right + scale_, part.place.bottom - 2 * scale_},
                     GetSysColor(COLOR_HIGHLIGHT));
            }
            int const colour = !enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
            text(dc, part.text, part.place, DT_LEFT | DT_VCENTER, GetSysColor(colour));
        }
        SelectObject(dc, old);
        paint_buttons(dc, button_area());
        if (int const b = border()) frame(dc, client, GetSysColor(COLOR_WINDOWFRAME), b);
    }
    EndPaint(window_, &paint);
}

void DateTimePicker::paint_buttons(HDC dc, const RECT& area) const {
    COLORREF const arrow = GetSysColor(IsWindowEnabled(window_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    auto const button = [&](const RECT& rect, Pointing pointing) {
        fill(dc, rect, GetSysColor(COLOR_BTNFACE));
        frame(dc, rect, GetSysColor(COLOR_BTNSHADOW), scale_);
        triangle(dc, rect, pointing, arrow_size * scale_, arrow);
    };
    if (has_drop_down()) {
        button(area, Pointing::down);
        return;
    }
    // Without a drop-down, the strip splits at its middle into an up button (top) and a down
    // button (bottom), matching the halves on_stylus_down tests.
    int const middle = (area.top + area.bottom) / 2;
    button({area.left, area.top, area.right, middle}, Pointing::up);
    button({area.left, middle, area.right, area.bottom}, Pointing::down);
}

void DateTimePicker::on_stylus_down(POINT point) {
    if (GetFocus() != window_) SetFocus(window_);
    RECT const buttons = button_area();
    // In the button strip, a drop-down picker opens the calendar; otherwise the upper half steps
    // the selected part up and the lower half steps it down.
    if (contains(buttons, point)) {
        if (has_drop_down()) drop_down();
        else step_selected(point.y < (buttons.top + buttons.bottom) / 2 ? 1 : -1);
        return;
    }
    auto const placed = placed_parts();
    // The part under the stylus, or the nearest one to its left.
    int chosen = -1;
    for (std::size_t index = 0; index < placed.size(); ++index) {
        if (placed[index].field == Field::literal) continue;
        // Parts run left to right, so the last non-literal part whose left edge is at or before
        // the point wins. A point left of every part picks the first non-literal part.
        if (point.x >= placed[index].place.left || chosen < 0) chosen = static_cast<int>(index);
    }
    if (chosen >= 0) select_part(chosen);
}

void DateTimePicker::on_key(WPARAM key) {
    switch (key) {
    case VK_LEFT: move_selection(-1); break;
    case VK_RIGHT: move_selection(1); break;
    case VK_UP: step_selected(1); break;
    case VK_DOWN: step_selected(-1); break;
    case VK_F4:
        if (has_drop_down()) drop_down();
        break;
    default: break;
    }
}

void DateTimePicker::on_character(char16_t character) {
    auto const all = parts();
    if (selected_ < 0 || selected_ >= static_cast<int>(all.size())) return;
    Field const field = all[selected_].field;
    SYSTEMTIME const before = value_;
    // For the AM/PM part, a or A moves PM to AM and p or P moves AM to PM; a letter that matches
    // the current half changes nothing.
    if (field == Field::am_pm) {
        bool const pm = value_.wHour >= 12;
        if ((character == u'a' || character == u'A') && pm) step(field, 1);
        if ((character == u'p' || character == u'P') && !pm) step(field, 1);
    } else if (character >= u'0' && character <= u'9') {
        bool const numeric = field == Field::month_number || field == Field::day || field == Field::year ||
                             field == Field::hour || field == Field::hour_24 || field == Field::minute ||
                             field == Field::second;
        if (!numeric) return;
        // Digits collect in typed_, and value is rebuilt from all of them each time.
        typed_ += character;
        int value = 0;
        for (char16_t digit : typed_) value = value * 10 + (digit - u'0');
        std::size_t const length = field == Field::year ? 4 : 2;
        int const largest = field == Field::year ? last_year : field == Field::month_number ? 12 : field == Field::day ? 31
                            : field == Field::hour ? 12 : field == Field::hour_24 ? 23 : 59;
        // A part is complete at its full length, or when one more digit would pass its largest
        // value. For example, typing 2 in the month gives 20 > 12, so it is complete at once;
        // typing 1 gives 10 <= 12, so a second digit is awaited.
        bool const complete = typed_.size() >= length || value * 10 > largest;
        // A year is applied only once it is complete, so a partial year is never tested against
        // first_year and last_year; other fields apply each digit as it is typed.
        bool const fits = (field != Field::year || complete) && put_typed(field, value);
        // Completing a part clears typed_, but the selection moves on only if the value fit;
        // otherwise the part stays selected.
        if (complete) {
            typed_.clear();
            if (fits) move_selection(1);
        }
    }
    InvalidateRect(window_, nullptr, FALSE);
    // A byte comparison of the whole SYSTEMTIME catches any change, so the parent hears only about
    // real edits.
    if (std::memcmp(&before, &value_, sizeof value_) != 0) notify_change();
}

bool DateTimePicker::put_typed(Field field, int value) {
    CalendarDate date = date_of(value_);
    switch (field) {
    case Field::month_number:
        if (value < 1 || value > 12) return false;
        date = add_months(date, value - date.month);
        break;
    case Field::day:
        // The day is checked against the current month's length, so 31 is refused in a 30-day
        // month.
        if (value < 1 || value > days_in_month(date.year, date.month)) return false;
        date.day = value;
        break;
    case Field::year:
        if (value < first_year || value > last_year) return false;
        date = add_months(date, 12 * (value - date.year));
        break;
    case Field::hour:
        if (value < 1 || value > 12) return false;
        // Keeps the half of the day: value % 12 turns 12 into 0, and 12 is added back in the
        // afternoon. For example, typing 3 at hour 15 gives 15, and typing 12 at hour 9 gives 0.
        value_.wHour = static_cast<WORD>(value % 12 + (value_.wHour >= 12 ? 12 : 0));
        return true;
    case Field::hour_24:
        // No lower bound is needed because typed digits never make a negative value.
        if (value > 23) return false;
        value_.wHour = static_cast<WORD>(value);
        return true;
    case Field::minute: case Field::second:
        if (value > 59) return false;
        (field == Field::minute ? value_.wMinute : value_.wSecond) = static_cast<WORD>(value);
        return true;
    default: return false;
    }
    // Only the date cases reach this line; the time cases return after writing value_ directly.
    put_date(date, value_);
    return true;
}

void DateTimePicker::select_part(int index) {
    // Selecting the part that is already selected keeps the digits typed so far.
    if (index == selected_) return;
    typed_.clear();
    selected_ = index;
    InvalidateRect(window_, nullptr, FALSE);
}

void DateTimePicker::move_selection(int step) {
    auto const all = parts();
    int const count = static_cast<int>(all.size());
    // With nothing selected, the index starts just outside the list so the first step lands on the
    // first or the last part.
    int index = selected_ < 0 ? (step > 0 ? -1 : count) : selected_;
    // At most count steps visit every part once; a list of only literals leaves the selection
    // unchanged.
    for (int tried = 0; tried < count; ++tried) {
        index = wrapped(index + step, 0, count - 1);
        if (all[index].field != Field::literal) {
            select_part(index);
            return;
        }
    }
}

void DateTimePicker::step_selected(int delta) {
    // Selects the first field when none is selected, so Up, Down or a button tap always has a
    // target.
    if (selected_ < 0) move_selection(1);
    auto const all = parts();
    if (selected_ < 0 || selected_ >= static_cast<int>(all.size())) return;
    SYSTEMTIME const before = value_;
    step(all[selected_].field, delta);
    InvalidateRect(window_, nullptr, FALSE);
    if (std::memcmp(&before, &value_, sizeof value_) != 0) notify_change();
}

void DateTimePicker::step(Field field, int delta) {
    CalendarDate date = date_of(value_);
    switch (field) {
    case Field::weekday: date = add_days(date, delta); break;
    case Field::month_number: case Field::month_name:
        // Wraps the month within the same year, so stepping up from 12 gives 1 and the year stays.
        date = add_months(date, wrapped(date.month + delta, 1, 12) - date.month);
        break;
    // The day wraps within the current month; for example, stepping down from 1 in a 30-day month
    // gives 30.
    case Field::day: date.day = wrapped(date.day + delta, 1, days_in_month(date.year, date.month)); break;
    case Field::year: date = add_months(date, 12 * delta); break;
    // Both hour fields step through 0..23, so stepping a 12-hour part past 11 also changes AM to
    // PM.
    case Field::hour: case Field::hour_24: value_.wHour = static_cast<WORD>(wrapped(value_.wHour + delta, 0, 23)); break;
    case Field::minute: value_.wMinute = static_cast<WORD>(wrapped(value_.wMinute + delta, 0, 59)); break;
    case Field::second: value_.wSecond = static_cast<WORD>(wrapped(value_.wSecond + delta, 0, 59)); break;
    // AM/PM toggles by adding 12 hours modulo 24.
    case Field::am_pm: value_.wHour = static_cast<WORD>((value_.wHour + 12) % 24); break;
    case Field::literal: break;
    }
    put_date(date, value_);
}

void DateTimePicker::notify_change() {
    NMDATETIMECHANGE change{};
    // Always reports a valid value, since set_value refuses every kind but GDT_VALID.
    change.dwFlags = static_cast<DWORD>(GDT_VALID);
    change.st = value_;
    notify_parent(window_, change.nmhdr, DTN_DATETIMECHANGE);
}

void DateTimePicker::drop_down() {
    // Does nothing without a calendar or while the calendar is already shown.
    if (!calendar_ || dropped_) return;
    HWND const calendar = calendar_;
    // The calendar is set to the current value before it is measured and shown.
    SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&value_));
    RECT field{};
    GetWindowRect(window_, &field);
    RECT needed{};
    SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&needed));
    int const width = needed.right - needed.left;
    int const height = needed.bottom - needed.top;
    POINT const place = drop_down_place(field, {width, height});
    MoveWindow(calendar, place.x, place.y, width, height, TRUE);
    ShowWindow(calendar, SW_SHOW);
    dropped_ = true;
    NMHDR header{};
    notify_parent(window_, header, DTN_DROPDOWN);
    // The parent may destroy the picker while it handles DTN_DROPDOWN; in that case the loop is
    // never entered.
    if (!IsWindow(window_)) return;
    run_drop_down(calendar);
}

// The drop-down's own loop: stylus input outside the calendar closes it, keys go to it.
// Ends when a day is chosen (the calendar's MCN_SELECT), on Escape, or when the calendar
// loses the capture.
void DateTimePicker::run_drop_down(HWND calendar) {
    // Keeps the handle in a local so the checks after the loop need no member of an object that
    // may have been deleted.
    HWND const window = window_;
    SetCapture(calendar);
    MSG message;
    while (IsWindow(window) && dropped_ && GetCapture() == calendar) {
        // On WM_QUIT the quit is posted again so the outer loop ends too, and the drop-down
        // closes.
        if (!GetMessageW(&message, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (is_stylus(message.message)) {
            POINT point = stylus_point(message.lParam);
            // Mouse coordinates are relative to the window that received them. They are converted
            // to screen coordinates to test against the calendar, then to the calendar's client
            // coordinates for redispatch.
            ClientToScreen(message.hwnd, &point);
            RECT place{};
            GetWindowRect(calendar, &place);
            if (contains(place, point)) {
                ScreenToClient(calendar, &point);
                message.hwnd = calendar;
                message.lParam = stylus_lparam(point);
                DispatchMessageW(&message);
            } else if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK) {
                break;
            }
            continue;
        }
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) break;
        // Key messages are redirected to the calendar so it receives keys while the focus stays on
        // the picker.
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR) {
            message.hwnd = calendar;
            DispatchMessageW(&message);
            continue;
        }
        // Other messages, such as timers and paints, run as in a normal loop.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // If the picker window is gone, its object has been deleted, so no member is touched.
    if (!IsWindow(window)) return;
    if (IsWindow(calendar)) {
        if (GetCapture() == calendar) ReleaseCapture();
        ShowWindow(calendar, SW_HIDE);
    }
    // Also cleared here for the Escape, outside-tap and lost-capture exits, which do not pass
    // through on_calendar_choice.
    dropped_ = false;
    InvalidateRect(window_, nullptr, FALSE);
    NMHDR header{};
    notify_parent(window_, header, DTN_CLOSEUP);
}

void DateTimePicker::on_calendar_choice(const NMSELCHANGE& choice) {
    if (!dropped_) return;
    dropped_ = false;  // ends the drop-down's loop
    CalendarDate const chosen = date_of(choice.stSelStart);
    // Choosing the day already shown, or an invalid day, closes the calendar without a change
    // notification.
    if (chosen == date_of(value_) || !is_valid(chosen)) return;
    put_date(chosen, value_);
    InvalidateRect(window_, nullptr, FALSE);
    notify_change();
}

LRESULT DateTimePicker::get_value(SYSTEMTIME* time) const {
    if (!time) return GDT_ERROR;
    *time = value_;
    return static_cast<LRESULT>(GDT_VALID);
}

LRESULT DateTimePicker::set_value(WPARAM kind, const SYSTEMTIME* time) {
    // Accepts only GDT_VALID with a valid time, so the value cannot be cleared.
    if (kind != GDT_VALID || !time || !is_valid_time(*time)) return FALSE;
    value_ = *time;
    put_date(date_of(*time), value_);
    InvalidateRect(window_, nullptr, FALSE);
    return TRUE;
}

}  // namespace native
