// The native controls draw with the system colours the program sets: every part sampled on
// the screen has the colour of its system colour, none a colour of its own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "native/native_controls.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "platform/system_colours.h"
#include "tests/native/date_controls_fixture.h"
#include "tests/support/system_time.h"

namespace date_controls {
namespace {

using platform::screen::ScreenPicture;
using platform::screen::ScreenRect;
using testing_support::make_time;

// A scheme no control could draw by chance: each colour its own.
COLORREF test_colour(int index) {
    // Masking SYS_COLOR_INDEX_FLAG makes a flagged index and the plain COLOR_ constant give the
    // same colour. Each channel moves by a fixed step per slot, so no two slots share a colour.
    // Slot 2, for example, gives RGB(31, 201, 69).
    int const slot = index & ~SYS_COLOR_INDEX_FLAG;
    return RGB(static_cast<BYTE>(17 + slot * 7), static_cast<BYTE>(211 - slot * 5), static_cast<BYTE>(63 + slot * 3));
}

// Packs the colour as opaque 0xFFRRGGBB so it can be compared directly with `picture.at`. Slot 2
// gives 0xFF1FC945.
std::uint32_t screen_pixel(int index) {
    COLORREF const colour = test_colour(index);
    return 0xFF000000u | static_cast<std::uint32_t>(GetRValue(colour)) << 16 |
           static_cast<std::uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
}

const char* colour_name(int index) {
    static constexpr std::array<const char*, C_SYS_COLOR_TYPES> names = {
        "scroll bar", "desktop", "active caption", "inactive caption", "menu", "window", "window frame",
        "menu text", "window text", "caption text", "active border", "inactive border", "workspace",
        "highlight", "highlighted text", "button face", "button shadow", "grey text", "button text",
        "inactive caption text", "button highlight", "dark shadow", "3-D light", "tip text", "tip",
        "static", "static text", "caption gradient", "inactive caption gradient"};
    // Expects `index` to name a slot below the array's size once the flag is masked off. Nothing
    // here checks that bound.
    return names[static_cast<std::size_t>(index & ~SYS_COLOR_INDEX_FLAG)];
}

// One place that shows one system colour, or a rectangle where some pixel shows it (text).
struct Sample {
    const char* what;
    int colour;
    RECT area;  // in screen coordinates; a point is a one-pixel area
};

// Areas are half-open, so a point covers exactly pixel (x, y).
RECT point(int x, int y) { return {x, y, x + 1, y + 1}; }

// Stops at the first matching pixel, so text samples pass if any one stroke pixel has the exact
// colour. An empty or inverted area never enters the loops and so always fails.
bool shows(const ScreenPicture& picture, const Sample& sample) {
    for (int y = sample.area.top; y < sample.area.bottom; ++y) {
        for (int x = sample.area.left; x < sample.area.right; ++x) {
            if (picture.at(x, y) == screen_pixel(sample.colour)) return true;
        }
    }
    return false;
}

// Pairs how to show one control with where its colours should appear. `show` must call `look`
// while the control is still on screen.
struct ColourCase {
    const char* control;
    // Shows the control, has `look` called with the screen's picture while it is up, and
    // closes it.
    std::function<void(class SystemColoursTest&, const std::function<void(const ScreenPicture&, const ScreenRect&)>&)> show;
    // The samples, given the control's place on the screen and the screen's scale.
    std::function<std::vector<Sample>(const ScreenRect&, int)> samples;
};

class SystemColoursTest : public DateControlsTest {
public:
    // Saves every system colour in kept_ and then replaces all of them in one SetSysColors call. A
    // failed assert stops the test before any control is drawn.
    void SetUp() override {
        DateControlsTest::SetUp();
        native::start_native_controls();
        std::array<int, C_SYS_COLOR_TYPES> indices{};
        std::array<COLORREF, C_SYS_COLOR_TYPES> colours{};
        for (int slot = 0; slot < C_SYS_COLOR_TYPES; ++slot) {
            indices[slot] = slot | SYS_COLOR_INDEX_FLAG;
            // Reads the colours before anything is changed, so TearDown can put them back.
            kept_[slot] = GetSysColor(indices[slot]);
            colours[slot] = test_colour(indices[slot]);
        }
        ASSERT_TRUE(SetSysColors(C_SYS_COLOR_TYPES, indices.data(), colours.data()));
    }
    void TearDown() override {
        std::array<int, C_SYS_COLOR_TYPES> indices{};
        // Uses plain indices when restoring. test_colour gives the same slot with or without the
        // flag.
        for (int slot = 0; slot < C_SYS_COLOR_TYPES; ++slot) indices[slot] = slot;
        SetSysColors(C_SYS_COLOR_TYPES, indices.data(), kept_.data());
        // Resets the presenter to null so nothing set during the test carries into the next one.
        platform::set_message_box_presenter(nullptr);
        DateControlsTest::TearDown();
    }

    // A child of the owner, painted; `look` sees it on the screen.
    void show_child(HWND child, const std::function<void(const ScreenPicture&, const ScreenRect&)>& look) {
        // GetWindowRect gives screen coordinates, which is what the Sample areas are expressed in.
        RECT place{};
        GetWindowRect(child, &place);
        as_user([&](User& user) { look(user.screen().screenshot(), {place.left, place.top, place.right, place.bottom}); });
        // Destroys the child only after `look` has run, so the control is gone before the next
        // case creates its own.
        DestroyWindow(child);
    }

    // Runs `modal` on this thread while another waits for its window, pressing `keys` first,
    // shows it to `look` and closes it with Escape.
    void show_modal(const char* class_name, const std::vector<std::uint32_t>& keys, const std::function<void()>& modal,
                    const std::function<void(const ScreenPicture&, const ScreenRect&)>& look) {
        // Tells the helper thread that `modal` has returned, which stops both its search loop and
        // its Escape loop.
        std::atomic<bool> ended{false};
        std::thread user([&] {
            ScreenRect place{};
            bool found = false;
            // Polls up to 1000 rounds and sleeps 10 ms after each miss. It ends early once the
            // window is found or the modal call has already returned.
            for (int attempt = 0; attempt < 1000 && !found && !ended; ++attempt) {
                screen.wait_idle();
                for (auto const& window : screen.windows()) {
                    // If several visible windows share the class, the last one in the list decides
                    // `place`.
                    if (window.class_name == class_name && window.visible) {
                        place = window.rect;
                        found = true;
                    }
                }
                if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // A missing window is reported, but the keys are still pressed. `look` is then
            // skipped, so no samples are checked for that case.
            EXPECT_TRUE(found) << class_name << " never showed";
            for (std::uint32_t key : keys) EXPECT_TRUE(screen.control().press(key));
            screen.wait_idle();
            if (found) look(screen.screenshot(), place);
            // Presses Escape on the first round and then every 100 rounds, about once a second.
            // This repeats until the modal returns or about 10 s pass, so a lost keypress does not
            // leave it open.
            for (int wait = 0; wait < 1000 && !ended; ++wait) {
                if (wait % 100 == 0) screen.control().press(VK_ESCAPE);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        // Runs on the test thread because it blocks until its window closes. The helper thread
        // does all the seeing and pressing meanwhile.
        modal();
        ended = true;
        // Joined before returning, because the thread captures locals of this frame by reference.
        user.join();
    }

private:
    // System colours in force before SetUp, indexed by slot.
    std::array<COLORREF, C_SYS_COLOR_TYPES> kept_{};
};

TEST_F(SystemColoursTest, EveryNativeControlDrawsWithTheSetSystemColours) {
    // Every pixel offset in the samples is multiplied by this scale.
    int const s = scale();
    // The selected time is 9:15, so the hour field the focus selects holds "9".
    SYSTEMTIME const chosen = make_time(2026, 12, 11, 9, 15, 0);
    std::vector<ColourCase> const cases = {
        {"time picker",
         [&](SystemColoursTest& test, auto const& look) {
             HWND const picker = test.create(DATETIMEPICK_CLASSW, DTS_TIMEFORMAT, 20, 40, 150 * s, 20 * s);
             SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&chosen));
             SetFocus(picker);  // its hour shows selected
             test.show_child(picker, look);
         },
         [](const ScreenRect& r, int s) {
             int const middle = (r.top + r.bottom) / 2;
             return std::vector<Sample>{
                 {"border", COLOR_WINDOWFRAME, point(r.left, r.top)},
                 {"field", COLOR_WINDOW, point(r.right - 1 - 24 * s, middle)},
                 {"selected hour", COLOR_HIGHLIGHT, point(r.left + 1 + 2 * s, middle)},
                 {"text", COLOR_WINDOWTEXT, {r.left + 20 * s, r.top + 1, r.left + 60 * s, r.bottom - 1}},
                 {"selected text", COLOR_HIGHLIGHTTEXT, {r.left + 3 * s, r.top + 1, r.left + 16 * s, r.bottom - 1}},
                 {"up button", COLOR_BTNFACE, point(r.right - 1 - 2 * s, r.top + 1 + 3 * s)},
                 {"button edge", COLOR_BTNSHADOW, point(r.right - 1 - 16 * s, r.top + 1 + 3 * s)},
                 {"arrow", COLOR_BTNTEXT, {r.right - 1 - 16 * s, r.top + 1, r.right - 1, r.bottom - 1}},
             };
         }},
        {"month calendar",
         [&](SystemColoursTest& test, auto const& look) {
             // Created with zero size and then resized to the control's reported minimum. The
             // right and bottom of that rect are used as the width and height.
             HWND const calendar = test.create(MONTHCAL_CLASSW, 0, 10, 10, 0, 0);
             RECT minimum{};
             SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&minimum));
             SetWindowPos(calendar, nullptr, 10, 10, minimum.right, minimum.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
             // Today is the 3rd while the selection is the 11th, so the today mark and the
             // selected day are drawn on different cells.
             SYSTEMTIME const today = make_time(2026, 12, 3);
             SendMessageW(calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&today));
             SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&chosen));
             test.show_child(calendar, look);
         },
         [](const ScreenRect& r, int s) {
             return std::vector<Sample>{
                 {"border", COLOR_WINDOWFRAME, point(r.left, r.top)},
                 {"title", COLOR_ACTIVECAPTION, {r.left + 1, r.top + 1, r.right - 1, r.top + 12 * s}},
                 {"month name", COLOR_CAPTIONTEXT, {r.left + 1, r.top + 1, r.right - 1, r.top + 22 * s}},
                 {"ground", COLOR_WINDOW, point(r.right - 3, r.bottom - 3)},
                 {"days", COLOR_WINDOWTEXT, {r.left + 1, r.top + 40 * s, r.right - 1, r.bottom - 20 * s}},
                 {"days of other months", COLOR_GRAYTEXT, {r.left + 1, r.top + 40 * s, r.right - 1, r.bottom - 20 * s}},
                 {"today's mark", COLOR_ACTIVEBORDER, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}},
             };
         }},
        {"edit",
         [&](SystemColoursTest& test, auto const& look) {
             // Same size and place as the picker, scaled by `s`.
             HWND const edit = test.create(u"EDIT", 0, 20, 40, 150 * s, 20 * s);
             SetWindowTextW(edit, u"Morning walk");
             test.show_child(edit, look);
         },
         [](const ScreenRect& r, int) {
             return std::vector<Sample>{
                 {"border", COLOR_WINDOWFRAME, point(r.left, r.top)},
                 {"field", COLOR_WINDOW, point(r.right - 4, (r.top + r.bottom) / 2)},
                 {"text", COLOR_WINDOWTEXT, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}},
             };
         }},
        {"static",
         [&](SystemColoursTest& test, auto const& look) {
             HWND const label = test.create(u"STATIC", 0, 20, 40, 150 * s, 20 * s);
             SetWindowTextW(label, u"Morning walk");
             test.show_child(label, look);
         },
         [](const ScreenRect& r, int) {
             return std::vector<Sample>{
                 {"ground", COLOR_STATIC, point(r.right - 4, (r.top + r.bottom) / 2)},
                 {"text", COLOR_STATICTEXT, {r.left, r.top, r.right, r.bottom}},
             };
         }},
        {"popup menu",
         [&](SystemColoursTest& test, auto const& look) {
             HMENU const menu = CreatePopupMenu();
             AppendMenuW(menu, MF_STRING, 1, u"Open");
             AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Delete");  // upright strokes: whole pixels of its colour
             AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
             AppendMenuW(menu, MF_STRING, 3, u"Rename");
             // One Down press highlights the first row, "Open", which the "selected row" and
             // "selected text" samples expect.
             test.show_modal("sonbrix_popup_menu", {VK_DOWN},
                             [&] { TrackPopupMenuEx(menu, TPM_RETURNCMD, 20, 20, test.owner, nullptr); }, look);
             DestroyMenu(menu);
         },
         [](const ScreenRect& r, int s) {
             // A row of 20 units starting `top` units below the frame. With s = 2, row(20) spans
             // r.top + 41 to r.top + 81.
             auto const row = [&](int top) { return RECT{r.left + 1, r.top + 1 + top * s, r.right - 1, r.top + 1 + (top + 20) * s}; };
             return std::vector<Sample>{
                 {"frame", COLOR_WINDOWFRAME, point(r.left, r.top)},
                 {"selected row", COLOR_HIGHLIGHT, point(r.left + 2, r.top + 1 + 10 * s)},
                 {"selected text", COLOR_HIGHLIGHTTEXT, row(0)},
                 {"plain row", COLOR_MENU, point(r.left + 2, r.top + 1 + (47 + 10) * s)},
                 {"grayed text", COLOR_GRAYTEXT, row(20)},
                 {"separator", COLOR_BTNSHADOW, {r.left + 1, r.top + 1 + 40 * s, r.right - 1, r.top + 1 + 47 * s}},
                 {"text", COLOR_MENUTEXT, row(47)},
             };
         }},
        {"message box",
         [&](SystemColoursTest& test, auto const& look) {
             // No keys are pressed. Escape from the helper thread dismisses the box, and the
             // return value is ignored.
             test.show_modal("sonbrix_message_box", {}, [&] { MessageBoxW(test.owner, u"Delete it?", u"Question", MB_YESNO); }, look);
         },
         [](const ScreenRect& r, int s) {
             // The button sample row lies 20 units above the bottom edge, so at s = 1 it is
             // r.bottom - 20. Text is searched 10 units above and below it.
             int const button_row = r.bottom - 8 * s - 12 * s;
             return std::vector<Sample>{
                 {"frame", COLOR_WINDOWFRAME, point(r.left, r.top)},
                 {"caption", COLOR_ACTIVECAPTION, point(r.left + 2 * s, r.top + 2 * s)},
                 {"caption text", COLOR_CAPTIONTEXT, {r.left + 1, r.top + 1, r.right - 1, r.top + 16 * s}},
                 {"ground", COLOR_WINDOW, point(r.left + 2 * s, r.bottom - 4 * s)},
                 {"message", COLOR_WINDOWTEXT, {r.left + 1, r.top + 20 * s, r.right - 1, button_row - 12 * s}},
                 {"button", COLOR_BTNFACE, {r.left + 1, button_row, r.right - 1, button_row + 1}},
                 {"button text", COLOR_BTNTEXT, {r.left + 1, button_row - 10 * s, r.right - 1, button_row + 10 * s}},
                 {"focused button's frame", COLOR_ACTIVECAPTION, {r.left + 1, button_row, r.right - 1, button_row + 1}},
             };
         }},
    };
    // Each case shows its control in turn, and its samples are computed from the place passed to
    // `look`, so every area is in screen coordinates. Each failing sample adds its own failure
    // while the rest are still checked.
    for (auto const& c : cases) {
        c.show(*this, [&](const ScreenPicture& picture, const ScreenRect& place) {
            for (const Sample& sample : c.samples(place, s)) {
                EXPECT_TRUE(shows(picture, sample)) << c.control << ": the " << sample.what << " is not in the "
                                                   << colour_name(sample.colour) << " colour";
            }
        });
    }
}

}  // namespace
}  // namespace date_controls
