// A popup menu open on the screen: one top-level window for the menu and one for each
// submenu opened from it, and the modal loop that runs while it is open. A menu taller than
// the work area shows the items that fit between two arrow bands, which scroll it by an
// item while the stylus is on them; keys and the wheel scroll it too.
#pragma once

#include <vector>

#include "native/menu_table.h"
#include "platform/gdi.h"

namespace native {

class MenuTracker {
public:
    MenuTracker(HWND owner, HFONT font, int scale);
    ~MenuTracker();
    MenuTracker(const MenuTracker&) = delete;
    MenuTracker& operator=(const MenuTracker&) = delete;

    // Opens the menu with (x, y) at the corner the flags name and runs until an item is
    // chosen (its id) or the menu is dismissed (0).
    UINT_PTR track(HMENU menu, UINT flags, int x, int y);

    void on_paint(HWND window);
    void on_capture_lost();

private:
    struct Level {
        HMENU menu = nullptr;
        std::vector<MenuItem> items;
        std::vector<RECT> item_rects;  // client coordinates
        HWND window = nullptr;
        RECT place{};                  // screen coordinates
        int selected = -1;
        bool scrolls = false;          // taller than the work area: the arrow bands are shown
        int first = 0;                 // the first item shown when it scrolls
    };
    enum class Band { none, up, down };

    bool open_level(HMENU menu, int x, int y, UINT flags, int parent_index);
    void open_submenu_of_selected(bool select_first);
    void close_levels_above(std::size_t count);
    SIZE lay_out(Level& level) const;
    void select(std::size_t level_index, int item);
    int item_at(const Level& level, POINT screen_point) const;
    int level_at(POINT screen_point) const;
    int next_selectable(const Level& level, int from, int step) const;

    // How far down the items are drawn in the level's window (client y of item_rects' y).
    int shift(const Level& level) const;
    int band_height() const;
    Band band_at(const Level& level, POINT screen_point) const;
    // The largest first item that still fills the space between the bands.
    int last_first(const Level& level) const;
    void scroll_to(std::size_t level_index, int first);
    void scroll_into_view(std::size_t level_index, int item);
    void scroll_by_band(std::size_t level_index, Band band);
    // The stylus went down on (or moved onto) an arrow band, or came up.
    void hold_band(std::size_t level_index, Band band);
    void release_band();
    int level_of_window(HWND window) const;
    void on_scroll_timer();
    void on_wheel(const MSG& message);
    void paint_bands(HDC dc, const Level& level, const RECT& whole) const;

    bool on_message(const MSG& message);
    void on_key(WPARAM key);
    void on_stylus(UINT message, POINT screen_point);
    void choose(const MenuItem& item);
    void finish(UINT_PTR id);

    HWND owner_;
    HFONT font_;
    int scale_;
    std::vector<Level> levels_;
    bool done_ = false;
    UINT_PTR chosen_ = 0;
    POINT opened_at_{};     // the point the menu was opened at, in screen coordinates
    bool pressed_ = false;  // the stylus went down in the menu since it opened
    int stylus_level_ = -1;  // the level the stylus last went down or moved over
    // The arrow band the stylus holds down, which scrolls again at every timer tick.
    int band_level_ = -1;
    Band held_band_ = Band::none;
    POINT stylus_point_{};
    int wheel_rest_ = 0;
};

}  // namespace native
