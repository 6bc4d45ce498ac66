// The edit field's context menu on the device's screen: which items it offers for the
// field's state, and what the chosen one does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "native/menu_table.h"
#include "skin/controls/control_subclass.h"
#include "skin/gfx/font_ref.h"
#include "tests/skin/edit_fixture.h"

namespace edit_test {
namespace {

using platform::screen::ScreenRect;

// Class name the test looks for among the screen's windows to find the open popup menu.
constexpr char menu_class[] = "sonbrix_popup_menu";
const std::string password = "<string name=\"PasswordChar\" value=\"*\"/>";
const std::string readonly = "<integer name=\"Readonly\" value=\"1\"/>";

// Notes whether each item of the menu is enabled as the menu opens.
class MenuWatch : public skinner::ControlSubclass {
public:
    // WM_INITMENUPOPUP arrives as the menu opens; the list is cleared so it holds only the latest
    // opening, with one entry per non-separator item in menu order.
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override {
        if (message == WM_INITMENUPOPUP) {
            enabled.clear();
            if (auto const items = native::menu_items(reinterpret_cast<HMENU>(wparam))) {
                for (auto const& item : *items) {
                    if (!item.is_separator()) enabled.push_back(item.is_enabled());
                }
            }
        }
        // Every message then goes on to the base class, so watching does not change how the menu
        // behaves.
        return ControlSubclass::on_message(message, wparam, lparam, pass_on);
    }
    std::vector<bool> enabled;
};

class EditMenuTest : public EditTest {
protected:
    // Runs `open` on this thread, which shows the menu, while `user` acts on the screen from
    // another thread, given the open menu's rectangle.
    void with_menu(const std::function<void()>& open, const std::function<void(const ScreenRect&)>& user) {
        ended = false;
        // After acting, the user thread waits up to 1000 x 10 ms for the menu to close; if it is
        // still open it fails and presses Escape so open() returns and join does not hang.
        std::thread user_thread([&] {
            user(menu_on_screen());
            for (int wait = 0; wait < 1000 && !ended; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ended) return;
            ADD_FAILURE() << "the menu stayed open";
            press(VK_ESCAPE);
        });
        // open runs the menu's loop on this thread and returns once the menu is closed.
        open();
        ended = true;
        user_thread.join();
    }
    ScreenRect menu_on_screen() {
        // Polls until a visible menu window appears, or until the menu has already ended.
        for (int attempt = 0; attempt < 1000 && !ended; ++attempt) {
            screen.wait_idle();
            for (auto const& window : screen.windows()) {
                if (window.class_name == menu_class && window.visible) return window.rect;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no menu on the screen";
        return {};
    }
    // The middle of an item's row: rows of 20 pixels and one separator of 7 before the last.
    static POINT row(const ScreenRect& menu, int index) {
        // Example: index 2 gives a top of menu.top + 41 and a y of menu.top + 51; index 4, below
        // the separator, gives menu.top + 88 and y menu.top + 98.
        int const top = menu.top + 1 + index * 20 + (index == 4 ? 7 : 0);
        return {(menu.left + menu.right) / 2, top + 10};
    }
    void tap(POINT point) { EXPECT_TRUE(screen.control().tap(point.x, point.y)); }
    void press(UINT vk) { EXPECT_TRUE(screen.control().press(vk)); }

    std::atomic<bool> ended{false};
};

// Each item's value is its row index for row(); dismiss taps no item.
enum Item { cut, copy, paste, erase, select_all, dismiss = -1 };

TEST_F(EditMenuTest, TheItemsFollowTheFieldsStateAndDoWhatTheySay) {
    struct Case {
        const char* name;
        const std::string& records;
        const char* before;
        std::vector<bool> enabled;  // Cut, Copy, Paste, Delete, Select All
        int chosen;
        const char* after;
        std::u16string clipboard;  // before: "xy"
    };
    std::string const none;
    // Example "Cut": "bc" is selected in "a^bc|d", so cutting leaves "a|d" and puts "bc" on the
    // clipboard in place of "xy".
    std::vector<Case> const cases = {
        {"Cut", none, "a^bc|d", {true, true, true, true, true}, cut, "a|d", u"bc"},
        {"Copy a right-to-left selection", none, "a|bc^d", {true, true, true, true, true}, copy, "a|bc^d", u"bc"},
        {"Paste over the selection", none, "a^bc|d", {true, true, true, true, true}, paste, "axy|d", u"xy"},
        {"Delete", none, "a^bc|d", {true, true, true, true, true}, erase, "a|d", u"xy"},
        {"Select All without a selection", none, "ab|cd", {false, false, true, false, true}, select_all, "^abcd|", u"xy"},
        {"all selected", none, "^abcd|", {true, true, true, true, false}, dismiss, "^abcd|", u"xy"},
        {"an empty field", none, "|", {false, false, true, false, false}, paste, "xy|", u"xy"},
        {"password: a disabled Copy does nothing", password, "a^bc|d", {false, false, true, true, true}, copy,
         "a^bc|d", u"xy"},
        {"read-only: a disabled Cut does nothing", readonly, "a^bc|d", {false, true, false, false, true}, cut,
         "a^bc|d", u"xy"},
        {"read-only: Copy", readonly, "a^bc|d", {false, true, false, false, true}, copy, "a^bc|d", u"bc"},
    };
    for (auto const& c : cases) {
        make_edit(c.records);
        focus();
        set(c.before);
        // "xy" is on the clipboard before each case, so Paste has text and an unchanged clipboard
        // shows up as "xy".
        put_clipboard(unicode_bytes(u"xy"));
        MenuWatch watch;
        watch.install(form->get_window());
        // The menu is opened by the second button going up at (60, 20) in the form's client area.
        with_menu([&] { edit->on_button2_up({60, 20}, 0); },
                  [&](const ScreenRect& menu) {
                      if (c.chosen != dismiss) tap(row(menu, c.chosen));
                      // A tap on a disabled item leaves the menu open, so the user thread waits
                      // for the screen to settle and then closes it with Escape.
                      bool const enabled = c.chosen != dismiss && c.enabled[static_cast<std::size_t>(c.chosen)];
                      if (!enabled) {
                          screen.wait_idle();
                          press(VK_ESCAPE);
                      }
                  });
        // The enabled states come from the menu's opening, not from after the choice.
        EXPECT_EQ(watch.enabled, c.enabled) << c.name;
        EXPECT_EQ(state(), c.after) << c.name;
        EXPECT_EQ(clipboard_bytes(), unicode_bytes(c.clipboard)) << c.name;
    }
}

TEST_F(EditMenuTest, TheMenuOpensAtTheStylusOrAtTheCaret) {
    make_edit();
    focus();
    set("ab|cd");
    POINT origin{0, 0};
    ClientToScreen(form->get_window(), &origin);
    ScreenRect at_stylus{}, at_caret{};
    with_menu([&] { edit->on_button2_up({60, 20}, 0); },
              [&](const ScreenRect& menu) {
                  at_stylus = menu;
                  press(VK_ESCAPE);
              });
    // From the stylus, the menu's corner is the tapped point in screen coordinates.
    EXPECT_EQ(at_stylus.left, origin.x + 60);
    EXPECT_EQ(at_stylus.top, origin.y + 20);

    with_menu([&] { EXPECT_TRUE(edit->on_keydown(skinner::KEY_APPS)); },
              [&](const ScreenRect& menu) {
                  at_caret = menu;
                  press(VK_ESCAPE);
              });
    skinner::FontRef font;
    font.set_description(u"12 0 0 0 Tahoma");
    // From the keyboard, the menu opens at the caret: the field's x of 10, plus BorderMin's 4,
    // plus the width of "ab".
    EXPECT_EQ(at_caret.left, origin.x + 10 + 4 + font.measure_text(u"ab").cx);
    // (24 - 3 - 3) / 2 is 9, so the top is origin.y + 22.
    EXPECT_EQ(at_caret.top, origin.y + 10 + 3 + (24 - 3 - 3) / 2) << "the middle of the text box";
    // Opening and closing the menu leaves the text and caret as they were.
    EXPECT_EQ(state(), "ab|cd");
}

}  // namespace
}  // namespace edit_test
