/*
 * Runs popup menus that this code draws itself, in a modal loop. track opens the top level, gives
 * stylus capture to its window and pumps messages, handing keys, stylus, wheel and scroll-timer
 * messages to the tracker and dispatching the rest. Each submenu opened adds a Level with its own
 * window, and close_levels_above pops them from the deepest. The thread-local open_tracker lets
 * the shared window procedure find the tracker to paint with. In a level taller than the work
 * area, first picks the top item shown, shift turns it into a drawing offset, and the arrow bands,
 * a timer and the wheel move it.
 */
#include "native/menu_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "native/drawing_kit.h"
#include "native/private_messages.h"
#include "platform/messages.h"
#include "platform/shell_ui.h"
#include "platform/system_colours.h"
#include "platform/timers.h"

namespace native {
namespace {

// Every level's window is of this class, so menu_procedure handles them all.
constexpr LPCWSTR menu_class = u"sonbrix_popup_menu";

// Sizes at 96 dpi, multiplied by the screen's scale.
constexpr int item_height = 20;
constexpr int separator_height = 7;
constexpr int check_width = 16;
constexpr int arrow_width = 14;
constexpr int shortcut_gap = 16;
constexpr int text_right = 6;
constexpr int submenu_overlap = 3;
constexpr int scroll_band_height = 12;
// While the stylus holds an arrow band, the menu scrolls an item at every tick.
constexpr UINT_PTR scroll_timer_id = 1;
constexpr UINT scroll_interval_ms = 120;
// One wheel notch (WHEEL_DELTA) moves the first shown item by this many items.
constexpr int items_per_notch = 3;

// The colours are read at each call, so a change to the system colours shows the next time a menu
// paints.
COLORREF background() { return GetSysColor(COLOR_MENU); }
COLORREF frame() { return GetSysColor(COLOR_WINDOWFRAME); }
COLORREF text_colour() { return GetSysColor(COLOR_MENUTEXT); }
COLORREF grayed_colour() { return GetSysColor(COLOR_GRAYTEXT); }
COLORREF selected_background() { return GetSysColor(COLOR_HIGHLIGHT); }
COLORREF selected_text() { return GetSysColor(COLOR_HIGHLIGHTTEXT); }
COLORREF separator_colour() { return GetSysColor(COLOR_BTNSHADOW); }

// The tracker of the thread's open menu (a thread opens one at a time).
thread_local MenuTracker* open_tracker = nullptr;

// Paints through the tracker open on this thread and tells it when capture is lost. Background
// erasing is skipped because on_paint fills the whole window, frame included.
LRESULT menu_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_form_private_message(message)) return 0;
    if (open_tracker) {
        if (message == WM_PAINT) {
            open_tracker->on_paint(window);
            return 0;
        }
        if (message == WM_CAPTURECHANGED) open_tracker->on_capture_lost();
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wparam, lparam);
}

void register_menu_class() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = menu_procedure;
    window_class.lpszClassName = menu_class;
    RegisterClassW(&window_class);  // a second call finds it made
}

// Stylus messages carry client coordinates of the window they came to, which holds capture; the
// tracker works in screen coordinates, so the point is mapped through that window. The SHORT casts
// keep points left of or above the window negative.
POINT stylus_point(const MSG& message) {
    POINT point{static_cast<SHORT>(message.lParam & 0xFFFF), static_cast<SHORT>((message.lParam >> 16) & 0xFFFF)};
    ClientToScreen(message.hwnd, &point);
    return point;
}


// Where a menu of that length starts along one side of the area: at the point when it fits
// there, else flipped to end at the point, else as near as the area lets it.
int placed_in(int start, int length, int area_start, int area_end, bool flip) {
    // With an area of 0..240 and a length of 100, a start of 100 fits and stays; a start of 200
    // would end at 300, so with flip it becomes 100 (ending at the point), and without flip it is
    // pulled in to 140.
    if (start + length <= area_end && start >= area_start) return start;
    if (flip && start - length >= area_start && start <= area_end) return start - length;
    return std::max(area_start, std::min(start, area_end - length));
}

// Where a submenu laid out at `placed` goes: beside its parent, on the right when it fits
// there, else on the left; with room on neither side it lies over the parent below its item
// (or above it), so that the item it belongs to stays in view.
RECT beside_item(const RECT& placed, const RECT& parent, const RECT& item, int overlap) {
    RECT const area = work_area();
    int const width = placed.right - placed.left;
    int const height = placed.bottom - placed.top;
    // A submenu 100 wide beside a parent ending at 200, with an overlap of 3, starts at 197; in an
    // area ending at 240 it would end at 297, so the left side is tried, and if that is off the
    // area too it is pushed as far right as fits, ending at min(parent.right, area.right).
    int x = parent.right - overlap;
    int y = placed.top;
    if (x + width > area.right) {
        x = parent.left - width + overlap;
        if (x < area.left) {
            x = std::max<int>(area.left, std::min<int>(parent.right, area.right) - width);
            // Only this last case moves y: below the item if the whole submenu fits there, else
            // above it, else y stays where open_level put it.
            if (item.bottom + height <= area.bottom) {
                y = item.bottom;
            } else if (item.top - height >= area.top) {
                y = item.top - height;
            }
        }
    }
    return {x, y, x + width, y + height};
}

}  // namespace

// Registering here means no level is opened before its window class exists.
MenuTracker::MenuTracker(HWND owner, HFONT font, int scale) : owner_(owner), font_(font), scale_(scale) {
    register_menu_class();
}

MenuTracker::~MenuTracker() { close_levels_above(0); }

// opened_at_ is kept for on_stylus, which ignores a lift near it. The previous open_tracker is
// saved and restored, so a menu tracked from inside another's loop paints through this tracker and
// hands the outer one back when it ends. Capture goes to the first level's window so that stylus
// input anywhere on the screen comes to this loop; when the level fails to open, no loop runs.
UINT_PTR MenuTracker::track(HMENU menu, UINT flags, int x, int y) {
    opened_at_ = POINT{x, y};
    MenuTracker* const outer = open_tracker;
    open_tracker = this;
    if (open_level(menu, x, y, flags, -1)) {
        SetCapture(levels_.front().window);
        MSG message;
        while (!done_) {
            // WM_QUIT is posted again so the message loop outside track also gets it and ends.
            if (!GetMessageW(&message, nullptr, 0, 0)) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // Input and the scroll timer are consumed by on_message and reach no window procedure;
            // everything else, such as WM_PAINT for the level windows, is dispatched normally.
            if (on_message(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Releasing sends WM_CAPTURECHANGED to that window, which on_capture_lost answers with
        // finish(0) unless done_ is already set.
        if (GetCapture() == levels_.front().window) ReleaseCapture();
    }
    close_levels_above(0);
    open_tracker = outer;
    return chosen_;
}

// WM_INITMENUPOPUP goes to the owner before the items are read, so any change it makes to the menu
// shows in this level; its lParam is the parent item's index, or 0 at the top level. An empty or
// unreadable menu opens nothing and returns false.
bool MenuTracker::open_level(HMENU menu, int x, int y, UINT flags, int parent_index) {
    if (owner_ && IsWindow(owner_)) {
        SendMessageW(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     static_cast<LPARAM>(parent_index < 0 ? 0 : parent_index));
    }
    auto items = menu_items(menu);
    if (!items || items->empty()) return false;
    Level level;
    level.menu = menu;
    level.items = std::move(*items);
    SIZE size = lay_out(level);
    RECT const area = work_area();
    // A menu taller than the area shows the items that fit, and scrolls.
    level.scrolls = size.cy > area.bottom - area.top;
    if (level.scrolls) size.cy = area.bottom - area.top;
    // A menu at a point (not a submenu) flips to the point's other side when there is no room.
    bool const at_point = parent_index < 0;
    bool const flip_x = at_point && !(flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN));
    bool const flip_y = at_point && !(flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN));
    // The align flags make the point the menu's right edge or centre: TPM_RIGHTALIGN at x 200 with
    // a width of 120 starts the menu at 80.
    if (flags & TPM_RIGHTALIGN) x -= size.cx;
    else if (flags & TPM_CENTERALIGN) x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN) y -= size.cy;
    else if (flags & TPM_VCENTERALIGN) y -= size.cy / 2;
    x = placed_in(x, size.cx, area.left, area.right, flip_x);
    y = placed_in(y, size.cy, area.top, area.bottom, flip_y);
    level.place = {x, y, x + size.cx, y + size.cy};
    // The reference is taken after push_back, because the push can move every Level in the vector.
    levels_.push_back(std::move(level));
    Level& opened = levels_.back();
    // WS_EX_NOACTIVATE keeps the owner active while the menu is up; WS_VISIBLE shows the window at
    // once, and it is painted through open_tracker.
    opened.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, menu_class, u"", WS_POPUP | WS_VISIBLE, x, y,
                                    size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
    if (!opened.window) {
        levels_.pop_back();
        return false;
    }
    return true;
}

// Measures every item's text and shortcut with the tracker's font on a screen DC, then stacks the
// rows from the top. At scale 1, with texts up to 80 wide and no shortcut, the width is 2 + 16 +
// 80 + 14 + 6 + 2 = 120; two items and a separator get tops 1, 21 and 41, and the height returned
// is 48 + 1 = 49. The 1-pixel inset on each side leaves room for the frame on_paint draws.
SIZE MenuTracker::lay_out(Level& level) const {
    HDC const dc = GetDC(nullptr);
    HGDIOBJ const old_font = SelectObject(dc, font_);
    int text_width = 0;
    int shortcut_width = 0;
    for (auto const& item : level.items) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
        text_width = std::max<int>(text_width, extent.cx);
        if (!item.shortcut.empty()) {
            GetTextExtentPoint32W(dc, item.shortcut.c_str(), static_cast<int>(item.shortcut.size()), &extent);
            shortcut_width = std::max<int>(shortcut_width, extent.cx);
        }
    }
    SelectObject(dc, old_font);
    ReleaseDC(nullptr, dc);

    int const width = 2 + check_width * scale_ + text_width + (shortcut_width ? shortcut_gap * scale_ + shortcut_width : 0) +
                      arrow_width * scale_ + text_right * scale_ + 2;
    int top = 1;
    level.item_rects.clear();
    for (auto const& item : level.items) {
        int const height = (item.is_separator() ? separator_height : item_height) * scale_;
        level.item_rects.push_back({1, top, width - 1, top + height});
        top += height;
    }
    return {width, top + 1};
}

// Finds the level this window draws; a window with no level left is only validated. The frame is
// the 1-pixel border left uncovered when the inside is filled. Rows are drawn at item_rects moved
// by shift(), rows wholly outside the window are skipped, and the bands are drawn last so they
// cover rows lying partly under them.
void MenuTracker::on_paint(HWND window) {
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    auto const level = std::find_if(levels_.begin(), levels_.end(), [&](const Level& l) { return l.window == window; });
    if (dc && level != levels_.end()) {
        RECT const whole{0, 0, level->place.right - level->place.left, level->place.bottom - level->place.top};
        fill(dc, whole, frame());
        RECT const inside{1, 1, whole.right - 1, whole.bottom - 1};
        fill(dc, inside, background());
        // A row half hidden under a scroll band would otherwise draw its text on the frame.
        IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
        HGDIOBJ const old_font = SelectObject(dc, font_);
        SetBkMode(dc, TRANSPARENT);
        int const down = shift(*level);
        for (std::size_t index = 0; index < level->items.size(); ++index) {
            auto const& item = level->items[index];
            RECT rect = level->item_rects[index];
            rect.top += down;
            rect.bottom += down;
            if (rect.bottom <= 0 || rect.top >= whole.bottom) continue;
            if (item.is_separator()) {
                int const middle = (rect.top + rect.bottom) / 2;
                // A separator is a line one scaled pixel thick through the middle of its row,
                // inset by 2 scaled pixels on each side.
                fill(dc, {rect.left + 2 * scale_, middle, rect.right - 2 * scale_, middle + scale_}, separator_colour());
                continue;
            }
            bool const selected = static_cast<int>(index) == level->selected;
            if (selected) fill(dc, rect, selected_background());
            // A selected item takes the highlight text colour even when disabled; an unselected
            // disabled item is grayed.
            COLORREF const colour = selected ? selected_text() : item.is_enabled() ? text_colour() : grayed_colour();
            SetTextColor(dc, colour);
            if (item.is_checked()) {
                // A tick: two strokes in the check column.
                int const x = rect.left + 4 * scale_;
                int const y = (rect.top + rect.bottom) / 2;
                for (int step = 0; step < 3 * scale_; ++step) fill(dc, {x + step, y + step - scale_, x + step + scale_, y + step + scale_}, colour);
                for (int step = 0; step < 6 * scale_; ++step)
                    fill(dc, {x + 3 * scale_ + step, y + 2 * scale_ - step - scale_, x + 3 * scale_ + step + scale_, y + 2 * scale_ - step + scale_}, colour);
            }
            // Text and shortcut share one rect between the check and arrow columns, the text
            // aligned left and the shortcut right.
            RECT text_rect{rect.left + check_width * scale_, rect.top, rect.right - arrow_width * scale_, rect.bottom};
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text_rect,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (!item.shortcut.empty()) {
                DrawTextW(dc, item.shortcut.c_str(), static_cast<int>(item.shortcut.size()), &text_rect,
                          DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            if (item.is_submenu()) {
                // A small triangle pointing right.
                int const x = rect.right - (arrow_width - 5) * scale_;
                int const y = (rect.top + rect.bottom) / 2;
                for (int column = 0; column < 4 * scale_; ++column) {
                    int const half = 4 * scale_ - column;
                    fill(dc, {x + column, y - half, x + column + 1, y + half}, colour);
                }
            }
        }
        if (level->scrolls) paint_bands(dc, *level, whole);
        SelectObject(dc, old_font);
    }
    EndPaint(window, &paint);
}

// Each band is filled over whatever row lies under it and gets a separator line on its inner edge;
// its arrow is grayed when first is already 0 (up) or last_first (down).
void MenuTracker::paint_bands(HDC dc, const Level& level, const RECT& whole) const {
    int const band = band_height();
    RECT const up{1, 1, whole.right - 1, 1 + band};
    RECT const down{1, whole.bottom - 1 - band, whole.right - 1, whole.bottom - 1};
    for (bool const upward : {true, false}) {
        RECT const& rect = upward ? up : down;
        fill(dc, rect, background());
        int const edge = upward ? rect.bottom - scale_ : rect.top;
        fill(dc, {rect.left + 2 * scale_, edge, rect.right - 2 * scale_, edge + scale_}, separator_colour());
        bool const can = upward ? level.first > 0 : level.first < last_first(level);
        COLORREF const colour = can ? text_colour() : grayed_colour();
        // A small triangle pointing the way the band scrolls.
        int const middle = (rect.left + rect.right) / 2;
        int const tip = upward ? rect.top + 3 * scale_ : rect.bottom - 3 * scale_;
        for (int row = 0; row < 4 * scale_; ++row) {
            int const y = upward ? tip + row : tip - row - 1;
            fill(dc, {middle - row - 1, y, middle + row + 1, y + 1}, colour);
        }
    }
}

int MenuTracker::band_height() const { return scroll_band_height * scale_; }

// At scale 1 the bands are 12 high: at first 0 (top 1) the items move down 12 to clear the up
// band; at first 2 with top 41 they move by 12 - 40 = -28, so item 2 starts just below the band.
int MenuTracker::shift(const Level& level) const {
    if (!level.scrolls || level.item_rects.empty()) return 0;
    return band_height() - (level.item_rects[static_cast<std::size_t>(level.first)].top - 1);
}

// Measured from the window's top: the up band covers the frame pixel and band_height below it, and
// the down band mirrors it at the bottom. A point outside the level, or in a level that doesn't
// scroll, is in no band.
MenuTracker::Band MenuTracker::band_at(const Level& level, POINT point) const {
    if (!level.scrolls || !contains(level.place, point)) return Band::none;
    int const y = point.y - level.place.top;
    if (y < 1 + band_height()) return Band::up;
    if (y >= level.place.bottom - level.place.top - 1 - band_height()) return Band::down;
    return Band::none;
}

// room is the height between the bands. first rises until the items from first to the end fit in
// it: with room 100, rows 20 high from top 1 and the last ending at 201, it stops at the item
// whose top is 101.
int MenuTracker::last_first(const Level& level) const {
    if (!level.scrolls || level.item_rects.empty()) return 0;
    int const room = level.place.bottom - level.place.top - 2 - 2 * band_height();
    int const end = level.item_rects.back().bottom;
    int first = 0;
    while (first + 1 < static_cast<int>(level.item_rects.size()) &&
           end - level.item_rects[static_cast<std::size_t>(first)].top > room)
        ++first;
    return first;
}

// Clamps into 0..last_first; an unchanged first does nothing, so band ticks at either end neither
// repaint nor close submenus.
void MenuTracker::scroll_to(std::size_t level_index, int first) {
    Level& level = levels_[level_index];
    first = std::max(0, std::min(first, last_first(level)));
    if (first == level.first) return;
    level.first = first;
    // A submenu beside an item that moved would point at another one.
    close_levels_above(level_index + 1);
    InvalidateRect(level.window, nullptr, FALSE);
}

// Starts from the current first, or from the item if it lies above it, and moves first down just
// until the item's bottom lies within room of first's top. A level that doesn't scroll, or item -1
// (no selection), is left as it is.
void MenuTracker::scroll_into_view(std::size_t level_index, int item) {
    Level& level = levels_[level_index];
    if (!level.scrolls || item < 0) return;
    int const room = level.place.bottom - level.place.top - 2 - 2 * band_height();
    int first = std::min(level.first, item);
    auto const& rects = level.item_rects;
    while (first < item && rects[static_cast<std::size_t>(item)].bottom - rects[static_cast<std::size_t>(first)].top > room)
        ++first;
    scroll_to(level_index, first);
}

void MenuTracker::scroll_by_band(std::size_t level_index, Band band) {
    if (band == Band::none) return;
    // One item per band press or tick: up lowers first, down raises it.
    scroll_to(level_index, levels_[level_index].first + (band == Band::up ? -1 : 1));
}

// A tick scrolls only while the last stylus point seen is still over the held band of that same
// level.
void MenuTracker::on_scroll_timer() {
    if (held_band_ == Band::none || band_level_ < 0 || static_cast<std::size_t>(band_level_) >= levels_.size()) return;
    auto const index = static_cast<std::size_t>(band_level_);
    if (band_at(levels_[index], stylus_point_) == held_band_) scroll_by_band(index, held_band_);
}

// Scrolls the level under the point, else the deepest; the wheel's point is already in screen
// coordinates. Partial turns add up in wheel_rest_, which resets when the direction changes: two
// turns of 60 make one notch and move first up by 3 items, and a turn of -120 moves it down 3. The
// remainder keeps its sign under %.
void MenuTracker::on_wheel(const MSG& message) {
    if (levels_.empty()) return;
    POINT const point{static_cast<SHORT>(message.lParam & 0xFFFF), static_cast<SHORT>((message.lParam >> 16) & 0xFFFF)};
    int const under = level_at(point);
    auto const index = under >= 0 ? static_cast<std::size_t>(under) : levels_.size() - 1;
    int const turn = static_cast<SHORT>((message.wParam >> 16) & 0xFFFF);
    if ((turn < 0) != (wheel_rest_ < 0)) wheel_rest_ = 0;
    wheel_rest_ += turn;
    int const notches = wheel_rest_ / WHEEL_DELTA;
    wheel_rest_ %= WHEEL_DELTA;
    if (notches != 0) scroll_to(index, levels_[index].first - items_per_notch * notches);
}

// Capture moved to a window other than the first level's, so the menu is dismissed with 0.
void MenuTracker::on_capture_lost() {
    if (!done_ && !levels_.empty() && GetCapture() != levels_.front().window) finish(0);
}

// Returns true for what it consumed. Key-up and character messages are swallowed so they reach no
// window while the menu is open, and a double tap counts as a press.
bool MenuTracker::on_message(const MSG& message) {
    switch (message.message) {
    case WM_KEYDOWN:
        on_key(message.wParam);
        return true;
    case WM_KEYUP: case WM_CHAR:
        return true;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        on_stylus(message.message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message.message, stylus_point(message));
        return true;
    case WM_MOUSEWHEEL:
        on_wheel(message);
        return true;
    case WM_TIMER:
        // Only the scroll timer of a level window is taken; other timers pass on to dispatch.
        if (message.wParam != scroll_timer_id || level_of_window(message.hwnd) < 0) return false;
        on_scroll_timer();
        return true;
    default:
        return false;
    }
}

// Keys act on the deepest level. Up and down wrap through next_selectable, so Up with nothing
// selected starts from 0 and lands on the last selectable item. Left and Escape close the deepest
// submenu, Escape at the top level dismisses with 0, and Left at the top does nothing. Return on a
// submenu item opens it with its first item selected.
void MenuTracker::on_key(WPARAM key) {
    if (levels_.empty()) return;
    std::size_t const last = levels_.size() - 1;
    Level& level = levels_[last];
    switch (key) {
    case VK_DOWN:
        // From no selection: the first item shown, wherever the menu is scrolled.
        select(last, next_selectable(level, level.selected < 0 ? level.first - 1 : level.selected, 1));
        break;
    case VK_UP: select(last, next_selectable(level, level.selected < 0 ? 0 : level.selected, -1)); break;
    case VK_RIGHT: open_submenu_of_selected(true); break;
    case VK_LEFT:
        if (last > 0) close_levels_above(last);
        break;
    case VK_RETURN:
        if (level.selected < 0) break;
        if (level.items[level.selected].is_submenu()) open_submenu_of_selected(true);
        else choose(level.items[level.selected]);
        break;
    case VK_ESCAPE:
        if (last > 0) close_levels_above(last);
        else finish(0);
        break;
    default: break;
    }
}

// Keeps the point for the scroll timer and ends any band hold on each lift. A press outside every
// level dismisses the menu, and a press or move on a band starts or keeps a hold. Pressing or
// moving over another item closes deeper levels, selects it and opens its submenu without
// selecting in it; a lift chooses the item under it unless that item is a submenu.
void MenuTracker::on_stylus(UINT message, POINT point) {
    stylus_point_ = point;
    if (message == WM_LBUTTONUP) release_band();
    int const level_index = level_at(point);
    if (level_index < 0) {
        if (message == WM_LBUTTONDOWN) finish(0);
        return;
    }
    auto const index = static_cast<std::size_t>(level_index);
    Band const band = band_at(levels_[index], point);
    if (band != Band::none) {
        if (message == WM_LBUTTONDOWN) pressed_ = true;
        if (message != WM_LBUTTONUP) hold_band(index, band);
        return;
    }
    int const item = item_at(levels_[index], point);
    if (message == WM_LBUTTONDOWN) pressed_ = true;
    if (message != WM_LBUTTONUP) stylus_level_ = level_index;
    // The stylus that held the menu open lifts where it was, or lifts over a submenu that opened
    // under it: that chooses nothing.
    bool const near_opening = std::abs(point.x - opened_at_.x) <= platform::gesture_move_tolerance * scale_ &&
                              std::abs(point.y - opened_at_.y) <= platform::gesture_move_tolerance * scale_;
    if (message == WM_LBUTTONUP && ((!pressed_ && near_opening) || level_index != stylus_level_)) return;
    if (message == WM_LBUTTONUP) {
        if (item >= 0 && !levels_[index].items[item].is_submenu()) choose(levels_[index].items[item]);
        return;
    }
    if (item < 0 || item == levels_[index].selected) return;
    close_levels_above(index + 1);
    select(index, item);
    open_submenu_of_selected(false);
}

// Separators, submenu items and disabled items are ignored, and the menu stays open.
void MenuTracker::choose(const MenuItem& item) {
    if (item.is_separator() || item.is_submenu() || !item.is_enabled()) return;
    finish(item.id);
}

// Only marks the loop to end; track closes the levels after it leaves the loop.
void MenuTracker::finish(UINT_PTR id) {
    done_ = true;
    chosen_ = id;
}

// Works on the deepest level only. The item and rects are copies because open_level pushes a Level
// and may move the vector. top puts the submenu's first row, at client y 1, level with the item: a
// parent at 100, an item top of 21 and no shift give 120, and the row lands at 121 = 100 + 21.
// beside_item then moves the submenu if it overflows, and the window moves only when its position
// changed.
void MenuTracker::open_submenu_of_selected(bool select_first) {
    std::size_t const index = levels_.size() - 1;
    int const selected = levels_[index].selected;
    if (selected < 0) return;
    MenuItem const item = levels_[index].items[selected];
    if (!item.is_submenu() || !item.is_enabled()) return;
    RECT const parent = levels_[index].place;
    RECT const row = levels_[index].item_rects[selected];
    int const top = parent.top + row.top + shift(levels_[index]) - 1;
    int const overlap = submenu_overlap * scale_;
    if (!open_level(item.submenu, parent.right - overlap, top, 0, selected)) return;
    Level& opened = levels_.back();
    RECT const item_place{parent.left, top + 1, parent.right, top + 1 + row.bottom - row.top};
    RECT const place = beside_item(opened.place, parent, item_place, overlap);
    if (place.left != opened.place.left || place.top != opened.place.top) {
        opened.place = place;
        MoveWindow(opened.window, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    }
    if (select_first) select(levels_.size() - 1, next_selectable(opened, -1, 1));
}

// Holding the same band again does nothing, so moves inside it don't restart the timer. Otherwise
// any other hold ends, deeper levels close, the selection clears, one item scrolls at once and the
// timer repeats that every 120 ms.
void MenuTracker::hold_band(std::size_t level_index, Band band) {
    if (held_band_ == band && band_level_ == static_cast<int>(level_index)) return;
    release_band();
    close_levels_above(level_index + 1);
    select(level_index, -1);
    scroll_by_band(level_index, band);
    band_level_ = static_cast<int>(level_index);
    held_band_ = band;
    SetTimer(levels_[level_index].window, scroll_timer_id, scroll_interval_ms, nullptr);
}

// The timer is killed only while its level is still in levels_; the band state is cleared either
// way.
void MenuTracker::release_band() {
    if (held_band_ == Band::none) return;
    if (static_cast<std::size_t>(band_level_) < levels_.size())
        KillTimer(levels_[static_cast<std::size_t>(band_level_)].window, scroll_timer_id);
    held_band_ = Band::none;
    band_level_ = -1;
}

int MenuTracker::level_of_window(HWND window) const {
    for (std::size_t index = 0; index < levels_.size(); ++index) {
        if (levels_[index].window == window) return static_cast<int>(index);
    }
    return -1;
}

// Keeps the first count levels and destroys the rest, deepest first; a hold on a closed level ends
// first, while its window still exists for the timer to be killed on.
void MenuTracker::close_levels_above(std::size_t count) {
    if (band_level_ >= static_cast<int>(count)) release_band();
    while (levels_.size() > count) {
        if (levels_.back().window) DestroyWindow(levels_.back().window);
        levels_.pop_back();
    }
}

// Scrolling follows a new selection; -1 clears it without scrolling.
void MenuTracker::select(std::size_t level_index, int item) {
    Level& level = levels_[level_index];
    if (item == level.selected) return;
    level.selected = item;
    scroll_into_view(level_index, item);
    InvalidateRect(level.window, nullptr, FALSE);
}

// Maps the screen point into item_rects' coordinates by removing the window's position and the
// scroll shift; bands and separators give -1, so the stylus selects neither.
int MenuTracker::item_at(const Level& level, POINT point) const {
    if (band_at(level, point) != Band::none) return -1;
    POINT const inside{point.x - level.place.left, point.y - level.place.top - shift(level)};
    for (std::size_t index = 0; index < level.item_rects.size(); ++index) {
        if (contains(level.item_rects[index], inside) && !level.items[index].is_separator()) return static_cast<int>(index);
    }
    return -1;
}

// Searches from the deepest level, since a submenu may overlap or lie over its parent and must
// take the point first.
int MenuTracker::level_at(POINT point) const {
    for (std::size_t index = levels_.size(); index-- > 0;) {
        if (contains(levels_[index].place, point)) return static_cast<int>(index);
    }
    return -1;
}

// Steps from from by step with wraparound, skipping separators: with 5 items, from -1 with step 1
// gives 0, and from 0 with step -1 gives 4. With only separators it returns from unchanged.
int MenuTracker::next_selectable(const Level& level, int from, int step) const {
    int const count = static_cast<int>(level.items.size());
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        index = ((index + step) % count + count) % count;
        if (!level.items[index].is_separator()) return index;
    }
    return from;
}

}  // namespace native
