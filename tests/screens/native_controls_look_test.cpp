// The native controls in the program's dark scheme, on the small and the large screen: the
// schedule page's date picker and the calendar it drops down, and a popup menu. Measured on
// the screen's pixels: the drop-down lies inside the work area, and every text stands out
// from its ground by at least 4.5 : 1, every mark (a selection, an arrow, today's frame) by
// at least 3 : 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/common_controls.h"
#include "platform/menus.h"
#include "platform/shell_ui.h"
#include "platform/windows.h"
#include "screens/settings_schedule.h"
#include "skin/controls/control_calendar.h"
#include "tests/screens/settings_fixture.h"

namespace settings_test {
namespace {

using platform::screen::ScreenPicture;
using platform::screen::ScreenRect;

// Each test builds a list of Part records, each pairing a rectangle of a screenshot with one
// ground pixel and a least ratio, and expect_standing_out checks every one through measure, which
// finds the pixel in the rectangle that contrasts most with the ground. The fixture's as_user
// plays the user on a second thread while the test thread pumps messages, and wait_for polls the
// screen's window list for a control's window. CalendarPlaces turns the dropped calendar's
// rectangle into the places of its title, weekday row, day cells and today line, scaled by 1 or 2.
// These two constants are the least ratios: 4.5 for text, 3 for marks.
constexpr double text_contrast = 4.5;
constexpr double mark_contrast = 3.0;

// Linearises one 8-bit sRGB channel picked out by shift (16 red, 8 green, 0 blue): 0x80 gives
// 128/255 ≈ 0.502, above 0.03928, so ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
double channel(std::uint32_t pixel, int shift) {
    double const c = static_cast<double>((pixel >> shift) & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance from the three linear channels, green weighted most; 0 for black, 1 for
// white, and any byte above bit 23 is ignored by the shifts.
double luminance(std::uint32_t pixel) {
    return 0.2126 * channel(pixel, 16) + 0.7152 * channel(pixel, 8) + 0.0722 * channel(pixel, 0);
}

// Lighter luminance plus 0.05 over darker plus 0.05, so the order of a and b does not matter; it
// runs from 1 (equal luminance) to 21 (white on black: 1.05 / 0.05).
double contrast(std::uint32_t a, std::uint32_t b) {
    double const la = luminance(a);
    double const lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Eight bytes hold '#', six hex digits and the terminator; the mask drops the top byte so the text
// always has six digits.
std::string colour_text(std::uint32_t pixel) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", pixel & 0xFFFFFFu);
    return text;
}

// A text or a mark on its ground: the pixel of the area that stands out most from the ground
// pixel is the text's (or the mark's) own colour, its edges being blends of the two.
struct Part {
    // Name of the part, used only in the failure message.
    const char* what;
    // Rectangle scanned, right and bottom exclusive.
    RECT area;
    // The one pixel taken as the ground colour the area is compared with.
    POINT ground;
    // Least ratio that passes: text_contrast or mark_contrast.
    double least;
};

// A one-pixel rectangle, for parts that are a single pixel such as a rule or a fill.
RECT at(POINT point) { return {point.x, point.y, point.x + 1, point.y + 1}; }

// Empty when the part stands out enough, else what it measures.
std::string measure(const ScreenPicture& picture, const Part& part) {
    std::uint32_t const ground = picture.at(part.ground.x, part.ground.y);
    // Starting from the ground itself, an empty area or one of ground colour alone measures 1 : 1
    // and fails.
    std::uint32_t strongest = ground;
    for (int y = part.area.top; y < part.area.bottom; ++y) {
        for (int x = part.area.left; x < part.area.right; ++x) {
            // Keeps the first pixel with strictly higher contrast, so on a tie the earlier pixel
            // in row order stays.
            if (contrast(picture.at(x, y), ground) > contrast(strongest, ground)) strongest = picture.at(x, y);
        }
    }
    double const ratio = contrast(strongest, ground);
    // An empty string means a pass; expect_standing_out compares with it, so a failure prints the
    // whole measurement.
    if (ratio >= part.least) return {};
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.2f : 1, less than %.1f : 1", ratio, part.least);
    // The message names the part, both colours as hex and the ratio to two places.
    return std::string(part.what) + ": " + colour_text(strongest) + " on " + colour_text(ground) + " is " + figures;
}

void expect_standing_out(const ScreenPicture& picture, const std::vector<Part>& parts) {
    // EXPECT rather than ASSERT, so every part is measured and reported even after one fails.
    for (const Part& part : parts) EXPECT_EQ(measure(picture, part), "");
}

// True only if shown lies wholly within area; sharing an edge counts as inside.
bool inside(const ScreenRect& shown, const RECT& area) {
    return shown.left >= area.left && shown.top >= area.top && shown.right <= area.right && shown.bottom <= area.bottom;
}

// Parameterised by the screen size text, which SettingsFormTest takes to set up the screen.
class NativeControlsLook : public SettingsFormTest, public ::testing::WithParamInterface<const char*> {
protected:
    NativeControlsLook() : SettingsFormTest(GetParam()) {}

    // 2 on the 480-pixel-wide screen and 1 on the 240-pixel one; every layout offset below is
    // multiplied by it.
    int scale() const { return GetSystemMetrics(SM_CXSCREEN) >= 480 ? 2 : 1; }

    // Runs `act` on another thread, as a user at the screen, while this thread serves the
    // windows (and whatever loop the user's input starts) until the user is done.
    void as_user(const std::function<void()>& act) {
        // Atomic because the user thread writes it while pump_until reads it on this thread.
        std::atomic<bool> done{false};
        std::thread user([&] {
            act();
            done = true;
        });
        // If pump_until gives up, the failure is recorded and join still waits for act to finish.
        EXPECT_TRUE(pump_until([&] { return done.load(); }));
        user.join();
    }

    // From the user's thread: the visible window of that class, once it shows.
    ScreenRect wait_for(const char* class_name, bool shown = true, const std::atomic<bool>* given_up = nullptr) {
        ScreenRect found{};
        // Up to 1000 rounds of wait_idle and a 10 ms sleep; given_up lets a caller stop early,
        // which still records the failure below.
        for (int attempt = 0; attempt < 1000 && !(given_up && *given_up); ++attempt) {
            screen.wait_idle();
            bool seen = false;
            for (auto const& window : screen.windows()) {
                // With several visible windows of the class, the last one listed wins.
                if (window.class_name == class_name && window.visible) {
                    found = window.rect;
                    seen = true;
                }
            }
            // With shown false this returns as soon as no visible window of the class is left, and
            // found is then empty.
            if (seen == shown) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << class_name << (shown ? " never showed" : " never went");
        return found;
    }

    RECT work_area() {
        RECT area{};
        // The desktop less the space the shell keeps; the drop-down must lie inside it.
        EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
        return area;
    }
};

// The month calendar's places, as it lays itself out inside its one-pixel border.
struct CalendarPlaces {
    // Places are in screen pixels; r is the calendar window with its border, s the scale.
    CalendarPlaces(const ScreenRect& r, int s) : s(s) {
        left = r.left + 1;
        top = r.top + 1;
        right = r.right - 1;
        // The day grid is 140*s wide (seven columns of 20*s) and centred: with s 1 and a window
        // from 0 to 162, left 1 and right 161 leave 160, so grid_left is 1 + 10 = 11. A window
        // narrower than the grid puts it at left.
        grid_left = left + std::max(0, (right - left - 140 * s) / 2);
        // Weekday names begin under a 24*s title band; the days start 17*s lower, after 16*s of
        // names and a one-pixel rule.
        names_top = top + 24 * s;
        grid_top = names_top + 17 * s;
    }
    // The title lies between the two 22*s arrow squares.
    RECT title() const { return {left + 22 * s, top, right - 22 * s, top + 22 * s}; }
    RECT previous_arrow() const { return {left, top, left + 22 * s, top + 22 * s}; }
    POINT title_ground() const { return {left + 2, top + 2}; }
    RECT names() const { return {grid_left, names_top, grid_left + 140 * s, names_top + 16 * s}; }
    // A pixel of the rule just below the names, halfway across the first column.
    POINT rule() const { return {grid_left + 10 * s, names_top + 16 * s}; }
    POINT month_ground() const { return {left + 1, names_top + 8 * s}; }
    // Index counts row by row from the top-left cell: 21 is column 0 of row 3, so x is grid_left
    // and y grid_top + 48*s; 9 is column 2 of row 1.
    RECT cell(int index) const {
        int const x = grid_left + index % 7 * 20 * s;
        int const y = grid_top + index / 7 * 16 * s;
        return {x, y, x + 20 * s, y + 16 * s};
    }
    // The today line lies under six rows of days (96*s) and is 18*s tall.
    RECT today_line() const { return {left, grid_top + 96 * s, right, grid_top + 114 * s}; }
    POINT today_ground() const { return {left + 1, grid_top + 96 * s + 2}; }

    int s, left, top, right, grid_left, names_top, grid_top;
};

TEST_P(NativeControlsLook, TheScheduleDateDropsDownInsideTheWorkAreaAndEveryTextAndMarkStandsOut) {
    int const s = scale();
    SettingsForm& shown = open();
    SettingsSchedule& page = shown.get_schedule();
    // The begin picker is the one dropped down; the end picker is disabled below to measure its
    // dimmed look.
    page.get_date_begin().set_time(os::DateTime(settings_test::at(20, 7, 15)));  // a Sunday
    page.get_date_end().set_time(os::DateTime(settings_test::at(20, 7, 45)));
    show_page(page);
    HWND const picker = page.get_date_begin().get_native_window();
    HWND const disabled = page.get_date_end().get_native_window();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(disabled, nullptr);
    EnableWindow(disabled, FALSE);
    // The picker's month calendar is given its own today, so the frame lands on a known cell.
    HWND const calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
    SYSTEMTIME const today = settings_test::at(8, 9, 0);  // the Tuesday of the second week
    SendMessageW(calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    settle();
    RECT field{};
    GetWindowRect(picker, &field);
    RECT off{};
    GetWindowRect(disabled, &off);

    ScreenRect dropped{};
    ScreenPicture with_calendar;
    ScreenPicture after;
    as_user([&] {
        // Taps 8*s in from the right edge, inside the 16*s drop button, at mid-height.
        EXPECT_TRUE(screen.control().tap(field.right - 1 - 8 * s, (field.top + field.bottom) / 2));
        dropped = wait_for("SysMonthCal32");
        screen.wait_idle();  // what showed or went is painted
        with_calendar = screen.screenshot();
        // Escape closes the drop-down; waiting for the calendar to go makes the second screenshot
        // show the closed picker.
        EXPECT_TRUE(screen.control().press(VK_ESCAPE));
        wait_for("SysMonthCal32", false);
        screen.wait_idle();
        after = screen.screenshot();
    });

    RECT const area = work_area();
    EXPECT_TRUE(inside(dropped, area)) << "the calendar at " << dropped.left << "," << dropped.top << "-" << dropped.right
                                       << "," << dropped.bottom << ", the work area " << area.left << "," << area.top
                                       << "-" << area.right << "," << area.bottom;
    ASSERT_FALSE(with_calendar.pixels.empty());
    CalendarPlaces const c(dropped, s);
    RECT const chosen = c.cell(21);  // Sunday the 20th of December 2026
    RECT const marked = c.cell(9);   // Tuesday the 8th
    // The chosen cell's fill is sampled one pixel past its s-wide side margin and then serves as
    // the ground of its own number; today's frame is sampled on the cell's left edge at
    // mid-height.
    expect_standing_out(with_calendar, {
        {"the month and year", c.title(), c.title_ground(), text_contrast},
        {"the arrows", c.previous_arrow(), c.title_ground(), mark_contrast},
        {"the weekday letters", c.names(), c.month_ground(), text_contrast},
        {"the rule under them", at(c.rule()), c.month_ground(), mark_contrast},
        {"the days", c.cell(11), c.month_ground(), text_contrast},
        {"the days of the month before", c.cell(0), c.month_ground(), text_contrast},
        {"the chosen day's fill", at({chosen.left + s + 1, chosen.top + 1}), c.month_ground(), mark_contrast},
        {"the chosen day", {chosen.left + s, chosen.top, chosen.right - s, chosen.bottom}, {chosen.left + s + 1, chosen.top + 1},
         text_contrast},
        {"today's frame", at({marked.left, (marked.top + marked.bottom) / 2}), c.month_ground(), mark_contrast},
        {"the line of today", c.today_line(), c.today_ground(), text_contrast},
    });

    // Closed, the picker keeps the focus with its month selected.
    ASSERT_FALSE(after.pixels.empty());
    // In the closed field the selected date part starts 2*s inside the border, the drop button is
    // the right 16*s, and its face is sampled 3*s inside the button's top-right corner.
    int const middle = (field.top + field.bottom) / 2;
    POINT const field_ground{field.left + 1, middle};
    POINT const selection{field.left + 1 + 2 * s, middle};
    RECT const button{field.right - 1 - 16 * s, field.top + 1, field.right - 1, field.bottom - 1};
    POINT const face{field.right - 1 - 3 * s, field.top + 1 + 3 * s};
    // For the disabled picker the text area stops 17*s short of the right edge, clear of its
    // button, and its ground is taken at the left edge's middle.
    int const off_middle = (off.top + off.bottom) / 2;
    expect_standing_out(after, {
        {"the date", {field.left + 1 + 24 * s, field.top + 1, button.left, field.bottom - 1}, field_ground, text_contrast},
        {"the selected part's fill", at(selection), field_ground, mark_contrast},
        {"the selected part", {field.left + 1 + 3 * s, field.top + 1 + 2 * s, field.left + 1 + 12 * s, field.bottom - 1 - 2 * s},
         selection, text_contrast},
        {"the drop arrow", button, face, mark_contrast},
        {"a disabled date", {off.left + 1, off.top + 1, off.right - 1 - 17 * s, off.bottom - 1}, {off.left + 1, off_middle},
         text_contrast},
        {"a disabled drop arrow", {off.right - 1 - 16 * s, off.top + 1, off.right - 1, off.bottom - 1},
         {off.right - 1 - 3 * s, off.top + 1 + 3 * s}, mark_contrast},
    });
    close();
}

TEST_P(NativeControlsLook, EveryTextAndMarkOfAPopupMenuStandsOut) {
    int const s = scale();
    SettingsForm& shown = open();
    // pump_until_in_front must succeed before the menu opens, or the user thread's presses would
    // miss it.
    SetForegroundWindow(shown.get_window());
    ASSERT_TRUE(pump_until_in_front(shown.get_window()));  // the keys go to its menu
    // Cut, a grayed Paste, a separator, a Send submenu and a checked Show folders put every
    // measured mark into one picture.
    HMENU const send = CreatePopupMenu();
    AppendMenuW(send, MF_STRING, 11, u"Infrared");
    HMENU const menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"Cut");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Paste");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(send), u"Send");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 3, u"Show folders");
    RECT const area = work_area();

    ScreenRect r{};
    ScreenPicture picture;
    // Set by this thread once the menu call returns; it ends the user thread's waits.
    std::atomic<bool> ended{false};
    std::thread user([&] {
        r = wait_for("sonbrix_popup_menu", true, &ended);
        // If the menu ended before it showed, the user has nothing to press.
        if (ended) return;
        EXPECT_TRUE(screen.control().press(VK_DOWN));  // "Cut" selected
        screen.wait_idle();
        picture = screen.screenshot();
        // Presses Escape at once and then every 100 rounds, about a second, until the menu
        // returns, so a lost press is repeated; bounded at 1000 rounds.
        for (int wait = 0; wait < 1000 && !ended; ++wait) {
            if (wait % 100 == 0) screen.control().press(VK_ESCAPE);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // TPM_RETURNCMD makes the call return the chosen command; it runs the menu's loop on this
    // thread until Escape ends it. The menu opens 20*s in from the work area's corner.
    TrackPopupMenuEx(menu, TPM_RETURNCMD, area.left + 20 * s, area.top + 20 * s, shown.get_window(), nullptr);
    ended = true;
    user.join();
    DestroyMenu(menu);

    ASSERT_FALSE(picture.pixels.empty());
    auto const row = [&](int index) {
        // Rows are 20*s tall inside a one-pixel border with a 7*s separator after the first two:
        // index 0 (Cut) at 0, 1 (Paste) at 20*s, 3 (Send) at 47*s, 4 (Show folders) at 67*s.
        int const top = r.top + 1 + (index < 3 ? index * 20 : 2 * 20 + 7 + (index - 3) * 20) * s;
        return RECT{r.left + 1, top, r.right - 1, top + 20 * s};
    };
    auto const words = [&](int index) {
        RECT const whole = row(index);
        // The words leave the 16*s check column on the left and the 14*s arrow column on the
        // right.
        return RECT{whole.left + 16 * s, whole.top, whole.right - 14 * s, whole.bottom};
    };
    // Ground is one pixel inside the row's top-left corner.
    auto const ground = [&](int index) { return POINT{row(index).left + 1, row(index).top + 1}; };
    // The selected row's fill (index 0) is measured against the ground of the unselected Paste
    // row.
    expect_standing_out(picture, {
        {"the text", words(3), ground(3), text_contrast},
        {"a grayed item", words(1), ground(1), text_contrast},
        {"the selected item's fill", at(ground(0)), ground(1), mark_contrast},
        {"the selected item", words(0), ground(0), text_contrast},
        {"a submenu's arrow", {row(3).right - 14 * s, row(3).top, row(3).right, row(3).bottom}, ground(3), mark_contrast},
        {"a check mark", {row(4).left, row(4).top, row(4).left + 16 * s, row(4).bottom}, ground(4), mark_contrast},
    });
    close();
}

// Test names end in Small or Large for the 240x320 and 480x640 screens.
INSTANTIATE_TEST_SUITE_P(Screens, NativeControlsLook, ::testing::Values("240x320", "480x640"),
                         [](const auto& info) { return std::string(info.param) == "240x320" ? "Small" : "Large"; });

}  // namespace
}  // namespace settings_test
