// Popup menus on the device's screen, driven by the screen's stylus and keys while the menu
// runs its own loop on the test's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/shell_ui.h"
#include "platform/system_colours.h"
#include "platform/timers.h"
#include "tests/support/message_loop.h"
#include "tests/support/expected_image.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using platform::screen::ScreenRect;
using platform::screen::ScreenWindow;

// The class name the screen reports for each open menu window, root or submenu.
constexpr char menu_class[] = "sonbrix_popup_menu";
// Open and Save are in the root menu, Alpha and Beta in More, Gamma in Deep; Save is grayed, so no
// case may choose save_id.
constexpr UINT_PTR open_id = 11, save_id = 12, alpha_id = 21, beta_id = 22, gamma_id = 31;

// Counts the owner's 10-millisecond timer; the user thread reads it while the menu's loop runs,
// hence atomic.
std::atomic<int> ticks{0};
// Set once the menu's loop has ended, so the user stops looking for it.
std::atomic<bool> menu_ended{false};
// Filled by owner_procedure and read on the test's thread only after the menu returns.
std::vector<MSG> owner_messages;

// Counts timer ticks and records commands and popup notices; everything is still passed on to the
// default handling.
LRESULT owner_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER) ++ticks;
    if (message == WM_COMMAND || message == WM_INITMENUPOPUP) owner_messages.push_back(MSG{window, message, wparam, lparam, 0, {}});
    return DefWindowProcW(window, message, wparam, lparam);
}

// Open\tCtrl+O, Save (grayed), a separator, More > (Alpha, Beta (checked), Deep > (Gamma)).
struct MenuFixture {
    // Rows by index: root 0 Open, 1 Save, 2 separator, 3 More; More 0 Alpha, 1 Beta, 2 Deep; Deep
    // 0 Gamma.
    HMENU root = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    HMENU deep = CreatePopupMenu();
    MenuFixture() {
        AppendMenuW(deep, MF_STRING, gamma_id, u"Gamma");
        AppendMenuW(more, MF_STRING, alpha_id, u"Alpha");
        AppendMenuW(more, MF_STRING | MF_CHECKED, beta_id, u"Beta");
        AppendMenuW(more, MF_POPUP, reinterpret_cast<UINT_PTR>(deep), u"Deep");
        AppendMenuW(root, MF_STRING, open_id, u"Open\tCtrl+O");
        AppendMenuW(root, MF_STRING | MF_GRAYED, save_id, u"Save");
        AppendMenuW(root, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(root, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
    }
    // Only the root is destroyed; DestroyingAMenuDestroysItsSubmenus checks that More and Deep go
    // with it.
    ~MenuFixture() { DestroyMenu(root); }
};

// What the test's second thread does while the menu is open: it sees the screen as a user
// does, and acts on it.
class User {
public:
    explicit User(testing_support::TestScreen& screen) : screen_(screen) {}

    // The open menu windows, the first opened first; waits until there are `count`.
    std::vector<ScreenRect> menus(std::size_t count) {
        // Tries up to 1000 times, about ten seconds, and gives up early once the menu's loop has
        // ended, so a menu already closed is not waited for.
        for (int attempt = 0; attempt < 1000 && !menu_ended; ++attempt) {
            screen_.wait_idle();
            std::vector<ScreenRect> found;
            for (auto const& window : screen_.windows()) {
                // Each match goes in front, reversing the order in which the screen lists the
                // windows.
                if (window.class_name == menu_class && window.visible) found.insert(found.begin(), window.rect);
            }
            if (found.size() == count) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no " << count << " menus on the screen";
        // A failed wait still returns `count` empty rectangles, so callers can index the result
        // without going past its end.
        return std::vector<ScreenRect>(count);
    }
    // Menus draw at twice the size on a 192-dpi screen.
    int scale() { return screen_.control().metrics().dpi >= 192 ? 2 : 1; }
    // The middle of a row of the menu (rows of 20 pixels, separators of 7, at 96 dpi).
    POINT row(const ScreenRect& menu, int index, int separators_above = 0) {
        // One frame pixel, then 20 pixels per item row and 7 per separator above: More (index 3,
        // one separator) at scale 1 starts at top + 1 + 2 * 20 + 7 = top + 48 and its middle is
        // top + 58.
        int const top = menu.top + 1 + ((index - separators_above) * 20 + separators_above * 7) * scale();
        return {(menu.left + menu.right) / 2, top + 10 * scale()};
    }
    void tap(POINT point) { EXPECT_TRUE(screen_.control().tap(point.x, point.y)); }
    void press(std::uint32_t vk) { EXPECT_TRUE(screen_.control().press(vk)); }
    testing_support::TestScreen& screen() { return screen_; }

private:
    testing_support::TestScreen& screen_;
};

class PopupMenuTest : public testing_support::DeviceTest {
protected:
    explicit PopupMenuTest(const char* size = "240x320", bool shell = false) : screen(size, shell) {}
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        // The counter is global, so each test counts its own ticks from zero.
        ticks = 0;
        owner_messages.clear();
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = owner_procedure;
        window_class.hbrBackground = brush_;
        window_class.lpszClassName = u"MenuOwner";
        RegisterClassW(&window_class);
        owner_ = CreateWindowExW(0, u"MenuOwner", u"", WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        SetForegroundWindow(owner_);
        // Ticks every 10 milliseconds into `ticks` until TearDown destroys the owner.
        SetTimer(owner_, 1, 10, nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner_);
        UnregisterClassW(u"MenuOwner", nullptr);
        DeleteObject(brush_);
    }

    // Runs the menu on this thread while `act` plays the user on another.
    UINT_PTR track(HMENU menu, UINT flags, int x, int y, const std::function<void(User&)>& act) {
        // Reset before the user thread starts, so its waits do not end on the last menu's flag.
        menu_ended = false;
        std::thread user_thread([&] {
            User user(screen);
            act(user);
            // A guard against a hanging test: a menu still open long after is closed.
            for (int wait = 0; wait < 1000 && !menu_ended; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (menu_ended) return;
            ADD_FAILURE() << "the menu stayed open";
            // Three Escapes, one per menu level (root, More, Deep), close whatever is still open
            // so the test's thread returns.
            for (int level = 0; level < 3; ++level) user.press(VK_ESCAPE);
        });
        // Blocks in the menu's own loop on this thread until a choice or a dismissal; the user
        // thread acts meanwhile through the screen.
        BOOL const answer = TrackPopupMenuEx(menu, flags, x, y, owner_, nullptr);
        // Set before joining so that the user thread's waits stop at once.
        menu_ended = true;
        user_thread.join();
        // With TPM_RETURNCMD this is the chosen item's id, 0 when dismissed.
        return static_cast<UINT_PTR>(answer);
    }

    testing_support::TestScreen screen;
    HBRUSH brush_ = CreateSolidBrush(RGB(0, 128, 0));
    HWND owner_ = nullptr;
};

// `act` plays the user on the second thread; `chosen` is what track must return, 0 for a
// dismissal.
struct ChoiceCase {
    const char* name;
    std::function<void(User&)> act;
    UINT_PTR chosen;
};

TEST_F(PopupMenuTest, AUserChoosesANestedItemOrDismissesTheMenu) {
    std::vector<ChoiceCase> const cases = {
        {"stylus through two submenus",
         [](User& user) {
             // Root row 3 with one separator above is More; More's row 2 is Deep; Deep's row 0 is
             // Gamma.
             user.tap(user.row(user.menus(1)[0], 3, 1));
             user.tap(user.row(user.menus(2)[1], 2));
             user.tap(user.row(user.menus(3)[2], 0));
         },
         gamma_id},
        {"keys through two submenus",
         [](User& user) {
             user.menus(1);
             // Down selects Open, then Save (grayed items can be selected by keys, as the grayed
             // case shows), then More, skipping the separator; Right opens More.
             for (auto vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}) user.press(vk);
             user.menus(2);
             // A submenu opened by Right starts on its first item, as the expected Gamma shows, so
             // two Downs reach Deep and Return takes Gamma.
             for (auto vk : {VK_DOWN, VK_DOWN, VK_RIGHT}) user.press(vk);
             user.menus(3);
             user.press(VK_RETURN);
         },
         gamma_id},
        {"up wraps past the first item, return chooses",
         [](User& user) {
             user.menus(1);
             // Down selects Open, Up wraps to the last item, More, and Down wraps back to Open.
             for (auto vk : {VK_DOWN, VK_UP, VK_DOWN, VK_RETURN}) user.press(vk);
         },
         open_id},
        {"a tap outside dismisses", [](User& user) { user.menus(1); user.tap({230, 310}); }, 0},
        {"a grayed item is not chosen",
         [](User& user) {
             // Row 1 is the grayed Save: a tap there chooses nothing and the menu stays open.
             user.tap(user.row(user.menus(1)[0], 1));
             user.tap(user.row(user.menus(1)[0], 2, 1));  // the separator's row: nothing either
             user.menus(1);
             user.press(VK_ESCAPE);
         },
         0},
        {"grayed by keys is not chosen",
         [](User& user) {
             user.menus(1);
             // Two Downs land on the grayed Save; Return must not choose it, and the menu stays
             // open for the Escape.
             for (auto vk : {VK_DOWN, VK_DOWN, VK_RETURN}) user.press(vk);
             user.menus(1);
             user.press(VK_ESCAPE);
         },
         0},
        {"escape closes a submenu, then the menu",
         [](User& user) {
             // The tap on More opens its submenu; one Escape closes only that, the second the
             // root.
             user.tap(user.row(user.menus(1)[0], 3, 1));
             user.menus(2);
             user.press(VK_ESCAPE);
             user.menus(1);
             user.press(VK_ESCAPE);
         },
         0},
        {"left closes a submenu, a tap on the menu then chooses",
         [](User& user) {
             user.tap(user.row(user.menus(1)[0], 3, 1));
             user.menus(2);
             // Left closes More's submenu and leaves the root open for the tap on Open.
             user.press(VK_LEFT);
             user.tap(user.row(user.menus(1)[0], 0));
         },
         open_id},
        {"timers of other windows keep ticking while it is open",
         [](User& user) {
             user.menus(1);
             // At least three ticks while the menu is open show that the menu's loop dispatches
             // other windows' timer messages.
             for (int wait = 0; wait < 1000 && ticks < 3; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
             EXPECT_GE(ticks.load(), 3);
             user.press(VK_ESCAPE);
         },
         0},
    };
    for (auto const& c : cases) {
        // Each case gets fresh menus, so a check mark or selection cannot carry over.
        MenuFixture menu;
        EXPECT_EQ(track(menu.root, TPM_RETURNCMD, 20, 20, c.act), c.chosen) << c.name;
        // Every menu window, hidden ones too, must be gone before the next case looks for its own.
        EXPECT_TRUE(testing_support::pump_messages_until([&] {
            for (auto const& window : screen.windows()) if (window.class_name == menu_class) return false;
            return true;
        })) << c.name << ": left open";
    }
}

TEST_F(PopupMenuTest, WithoutReturnCommandTheOwnerGetsTheChoiceAsACommand) {
    MenuFixture menu;
    // Without TPM_RETURNCMD the answer is 1 rather than the item's id, and the choice reaches the
    // owner as a command.
    EXPECT_EQ(track(menu.root, 0, 20, 20, [](User& user) { user.tap(user.row(user.menus(1)[0], 0)); }), 1u);
    // The command arrives as a message after track returns, so it is pumped for.
    ASSERT_TRUE(testing_support::pump_messages_until([] {
        for (auto const& m : owner_messages) if (m.message == WM_COMMAND) return true;
        return false;
    }));
    auto const command = std::find_if(owner_messages.begin(), owner_messages.end(), [](const MSG& m) { return m.message == WM_COMMAND; });
    EXPECT_EQ(command->wParam, open_id);
    EXPECT_EQ(owner_messages.front().message, static_cast<UINT>(WM_INITMENUPOPUP));
    // The first notice names the root menu by its handle.
    EXPECT_EQ(owner_messages.front().wParam, reinterpret_cast<WPARAM>(menu.root));
}

class LargePopupMenuTest : public PopupMenuTest {
protected:
    LargePopupMenuTest() : PopupMenuTest("480x640") {}
};

// Takes the fixture's track as a function so that both screen sizes share the checks.
void expect_drawn(HMENU menu_root, const char* look, const std::function<UINT_PTR(HMENU, const std::function<void(User&)>&)>& track_it) {
    track_it(menu_root, [look](User& user) {
        ScreenRect const root = user.menus(1)[0];
        // Down selects row 0, Open; row 3, More, stays plain.
        user.press(VK_DOWN);
        user.screen().wait_idle();
        auto const picture = user.screen().screenshot();
        POINT const selected = user.row(root, 0);
        POINT const plain = user.row(root, 3, 1);
        // Rectangles end one pixel before right and bottom, hence the - 1 for the far corner.
        EXPECT_EQ(picture.at(root.left, root.top), 0xFF000000u) << "frame";
        EXPECT_EQ(picture.at(root.right - 1, root.bottom - 1), 0xFF000000u) << "frame";
        EXPECT_EQ(picture.at(root.left + 2, selected.y), 0xFF000080u) << "selected row";
        EXPECT_EQ(picture.at(root.left + 2, plain.y), 0xFFFFFFFFu) << "plain row";
        // The owner's background just right of the menu, the green of brush_.
        EXPECT_EQ(picture.at(root.right + 5, root.top + 5), 0xFF008000u) << "the owner beside it";
        EXPECT_EQ(testing_support::compare_with_expected(picture, SONBRIX_NATIVE_EXPECTED, look), "");
        user.press(VK_ESCAPE);
    });
}

TEST_F(PopupMenuTest, TheOpenMenuIsDrawnFramedWithItsSelectedItemHighlighted) {
    MenuFixture menu;
    expect_drawn(menu.root, "popup_menu_240x320", [&](HMENU m, const std::function<void(User&)>& act) { return track(m, TPM_RETURNCMD, 20, 20, act); });
}

TEST_F(LargePopupMenuTest, TheOpenMenuIsDrawnFramedWithItsSelectedItemHighlighted) {
    MenuFixture menu;
    expect_drawn(menu.root, "popup_menu_480x640", [&](HMENU m, const std::function<void(User&)>& act) { return track(m, TPM_RETURNCMD, 20, 20, act); });
}

struct PlaceCase {
    UINT flags;
    int x, y;
    std::function<void(const ScreenRect&)> check;
};

TEST_F(PopupMenuTest, TheMenuIsPlacedByItsAlignmentAndKeptOnTheScreen) {
    // Each alignment places the named corner or centre at the point; centring tolerates one pixel
    // of integer halving; near the screen's edges a menu opens to the other side or, with no room
    // there either, at the corner.
    std::vector<PlaceCase> const cases = {
        {TPM_LEFTALIGN | TPM_TOPALIGN, 30, 40, [](const ScreenRect& r) { EXPECT_EQ(r.left, 30); EXPECT_EQ(r.top, 40); }},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 200, 300, [](const ScreenRect& r) { EXPECT_EQ(r.right, 200); EXPECT_EQ(r.bottom, 300); }},
        {TPM_CENTERALIGN | TPM_VCENTERALIGN, 120, 160,
         [](const ScreenRect& r) { EXPECT_LE(std::abs((r.left + r.right) / 2 - 120), 1); EXPECT_LE(std::abs((r.top + r.bottom) / 2 - 160), 1); }},
        // No room right of and below the point: the menu opens to its left and above it.
        {TPM_LEFTALIGN | TPM_TOPALIGN, 235, 315, [](const ScreenRect& r) { EXPECT_EQ(r.right, 235); EXPECT_EQ(r.bottom, 315); }},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 5, 5, [](const ScreenRect& r) { EXPECT_EQ(r.left, 0); EXPECT_EQ(r.top, 0); }},
    };
    for (auto const& c : cases) {
        MenuFixture menu;
        track(menu.root, c.flags | TPM_RETURNCMD, c.x, c.y, [&](User& user) {
            c.check(user.menus(1)[0]);
            user.press(VK_ESCAPE);
        });
    }
}

class ShellPopupMenuTest : public PopupMenuTest {
protected:
    // The shell's bars shrink the work area, which the menus must respect.
    ShellPopupMenuTest() : PopupMenuTest("240x320", true) {}
};

// The shell's bars take 26 pixels at the top and at the bottom: menus stay between them.
TEST_F(ShellPopupMenuTest, MenusStayInsideTheWorkArea) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    // The work area must be smaller than the screen at both ends, or the cases below prove
    // nothing.
    ASSERT_GT(area.top, 0);
    ASSERT_LT(area.bottom, 320);
    HMENU const tall = CreatePopupMenu();
    // Thirty rows of 20 pixels are 600, far taller than the 320-pixel screen.
    for (UINT id = 1; id <= 30; ++id) AppendMenuW(tall, MF_STRING, id, u"Item");
    struct Case {
        const char* what;
        HMENU menu;
        int x, y;
        std::function<void(const ScreenRect&)> check;
    };
    MenuFixture small;
    std::vector<Case> const cases = {
        {"taller than the area", tall, 100, 100,
         [&](const ScreenRect& r) {
             // A menu taller than the area fills it exactly.
             EXPECT_EQ(r.top, area.top);
             EXPECT_EQ(r.bottom, area.bottom);
         }},
        {"no room below the point: above it", small.root, 40, area.bottom - 10,
         [&](const ScreenRect& r) { EXPECT_EQ(r.bottom, area.bottom - 10); }},
        {"at the top bar: below it", small.root, 40, 2, [&](const ScreenRect& r) { EXPECT_EQ(r.top, area.top); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        track(c.menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, c.x, c.y, [&](User& user) {
            c.check(user.menus(1)[0]);
            user.press(VK_ESCAPE);
        });
    }
    DestroyMenu(tall);
}

// Thirty items do not fit between the bars: the menu fills the work area and scrolls.
TEST_F(ShellPopupMenuTest, AMenuTallerThanTheWorkAreaOpenedNearTheBottomReachesEveryItem) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    constexpr UINT count = 30;
    HMENU const tall = CreatePopupMenu();
    // Labels cycle through the alphabet: item 27 gives (27 - 1) % 26 = 0, "Item A" again.
    for (UINT id = 1; id <= count; ++id) AppendMenuW(tall, MF_STRING, id, (u"Item " + std::u16string(1, u'A' + (id - 1) % 26)).c_str());
    // Rows of 20 pixels between two arrow bands of 12.
    auto const shown_row = [](User& user, const ScreenRect& menu, int row) {
        // Frame pixel, the 12-pixel upper arrow band, then 20 per row to the row's middle: row 11
        // at scale 1 lies at top + 1 + 12 + 220 + 10 = top + 243.
        return POINT{(menu.left + menu.right) / 2, menu.top + 1 + (12 + row * 20 + 10) * user.scale()};
    };
    auto const upper_band = [](User& user, const ScreenRect& menu) {
        // The middle of the upper band, 6 pixels below the frame; the lower band mirrors it from
        // the bottom.
        return POINT{(menu.left + menu.right) / 2, menu.top + 1 + 6 * user.scale()};
    };
    auto const lower_band = [](User& user, const ScreenRect& menu) {
        return POINT{(menu.left + menu.right) / 2, menu.bottom - 1 - 6 * user.scale()};
    };
    // Every case first checks that the menu fills the work area from top to bottom.
    auto const opened = [&](User& user) {
        ScreenRect const menu = user.menus(1)[0];
        EXPECT_EQ(menu.top, area.top);
        EXPECT_EQ(menu.bottom, area.bottom);
        return menu;
    };
    std::vector<ChoiceCase> const cases = {
        {"the first row by the stylus", [&](User& user) { user.tap(shown_row(user, opened(user), 0)); }, 1},
        {"the lower arrow scrolls to the end, where the last row is the last item",
         [&](User& user) {
             ScreenRect const menu = opened(user);
             // Thirty taps are enough to reach the end even if each tap scrolls a single item; the
             // expected result makes row 11 the last row shown and the last item.
             for (UINT tap = 0; tap < count; ++tap) user.tap(lower_band(user, menu));
             user.tap(shown_row(user, menu, 11));
         },
         count},
        {"and the upper arrow back to the start",
         [&](User& user) {
             ScreenRect const menu = opened(user);
             for (UINT tap = 0; tap < count; ++tap) user.tap(lower_band(user, menu));
             for (UINT tap = 0; tap < count; ++tap) user.tap(upper_band(user, menu));
             user.tap(shown_row(user, menu, 0));
         },
         1},
        {"a notch of the wheel scrolls three items",
         [&](User& user) {
             ScreenRect const menu = opened(user);
             // One notch down of the wheel; Down then selects the first item shown, which must be
             // item 4 after three scrolled away.
             EXPECT_TRUE(user.screen().control().wheel(menu.left + 5, menu.top + 50, -WHEEL_DELTA));
             user.press(VK_DOWN);
             user.screen().wait_idle();
             EXPECT_EQ(testing_support::compare_with_expected(user.screen().screenshot(), SONBRIX_NATIVE_EXPECTED,
                                                              "popup_menu_scrolled_240x320"),
                       "")
                 << "both arrows live, the fourth item first and selected";
             user.press(VK_RETURN);
         },
         4},
        {"up from no selection wraps to the last item, scrolled into view",
         [&](User& user) {
             opened(user);
             // With no selection, Up wraps to item 30, which must be scrolled into view for Return
             // to choose it.
             user.press(VK_UP);
             user.press(VK_RETURN);
         },
         count},
    };
    for (auto const& c : cases) {
        // Every case opens near the work area's bottom, where the menu has no room below.
        EXPECT_EQ(track(tall, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, 100, area.bottom - 10, c.act), c.chosen)
            << c.name;
    }
    // From no selection the first Down selects item 1, so `id` Downs select item `id`, reaching
    // each of the thirty through scrolling.
    for (UINT id = 1; id <= count; ++id) {
        auto const by_keys = [&](User& user) {
            opened(user);
            for (UINT step = 0; step < id; ++step) user.press(VK_DOWN);
            user.press(VK_RETURN);
        };
        EXPECT_EQ(track(tall, TPM_RETURNCMD, 100, area.bottom - 10, by_keys), id) << "down to item " << id;
    }
    DestroyMenu(tall);
}

// A file's context menu does not fit between the bars: the row half under the lower arrow
// band is hidden, and no letter of it lands on the menu's frame.
TEST_F(ShellPopupMenuTest, AScrolledMenuDrawsNoItemOverItsFrame) {
    HMENU const menu = CreatePopupMenu();
    UINT id = 1;
    for (auto const& group : std::vector<std::vector<const char16_t*>>{{u"Cut", u"Copy", u"Paste", u"Delete", u"Rename"},
                                                                       {u"New folder", u"New playlist"},
                                                                       {u"Send", u"Bookmarks...", u"Tags...", u"Convert to MP3"},
                                                                       {u"Route"},
                                                                       {u"Properties..."},
                                                                       {u"Refresh"}}) {
        // A separator goes before every group but the first; `id` counts only items, so the
        // fourteen items get ids 1 to 14.
        if (id > 1) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (const char16_t* text : group) AppendMenuW(menu, MF_STRING, id++, text);
    }
    // A frame of its own colour, so that a letter on it shows.
    int const frame_index = COLOR_WINDOWFRAME;
    COLORREF const kept = GetSysColor(frame_index);
    COLORREF const red = RGB(255, 0, 0);
    // Restored below once the menu has closed.
    ASSERT_TRUE(SetSysColors(1, &frame_index, &red));
    track(menu, TPM_RETURNCMD, 120, 200, [&](User& user) {
        ScreenRect const shown = user.menus(1)[0];
        platform::screen::ScreenPicture const picture = user.screen().screenshot();
        // The frame colour is read at the top-left corner and every edge pixel compared with it.
        std::uint32_t const frame = picture.at(shown.left, shown.top);
        int stray = 0;
        // Top and bottom rows, then left and right columns; the corners are counted twice, which
        // changes nothing when they match.
        for (int x = shown.left; x < shown.right; ++x) {
            stray += picture.at(x, shown.top) != frame;
            stray += picture.at(x, shown.bottom - 1) != frame;
        }
        for (int y = shown.top; y < shown.bottom; ++y) {
            stray += picture.at(shown.left, y) != frame;
            stray += picture.at(shown.right - 1, y) != frame;
        }
        EXPECT_EQ(stray, 0) << "pixels of the frame drawn over";
        user.press(VK_ESCAPE);
    });
    SetSysColors(1, &frame_index, &kept);
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, ASubmenuWithoutRoomOnTheRightOpensOnTheLeft) {
    MenuFixture menu;
    // Right-aligned at the screen's right edge, the root leaves no room on its right for More's
    // submenu.
    track(menu.root, TPM_RETURNCMD | TPM_RIGHTALIGN, 240, 20, [](User& user) {
        ScreenRect const root = user.menus(1)[0];
        user.tap(user.row(root, 3, 1));
        ScreenRect const sub = user.menus(2)[1];
        EXPECT_LT(sub.left, root.left);
        EXPECT_GE(sub.left, 0);
        // The first Escape closes the submenu, the second the root.
        user.press(VK_ESCAPE);
        user.press(VK_ESCAPE);
    });
}

// A file's context menu with its "Send" submenu, held where the file list shows a row: the
// submenu lies beside its item, inside the work area, and never over the item.
TEST_F(ShellPopupMenuTest, ASubmenuOpensBesideItsItem) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    HMENU const send = CreatePopupMenu();
    AppendMenuW(send, MF_STRING, 41, u"Infrared");
    AppendMenuW(send, MF_STRING, 42, u"Mail");
    HMENU const menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"New playlist");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(send), u"Send");
    AppendMenuW(menu, MF_STRING, 2, u"Convert to MP3");
    struct Case {
        const char* what;
        int x, y;
    };
    // The points put the root so that the submenu has room on the right, on the left only, on
    // neither side, on neither near the bottom, or must flip at the right edge.
    for (Case const c : {Case{"room on the right", 10, 60}, Case{"room on the left only", 118, 60},
                         Case{"room on neither side", 70, 60}, Case{"neither, near the bottom", 70, area.bottom - 70},
                         Case{"flipped at the right edge", 235, 60}}) {
        SCOPED_TRACE(c.what);
        track(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, c.x, c.y, [&](User& user) {
            ScreenRect const root = user.menus(1)[0];
            // Row 1 is Send; the tap opens its submenu.
            POINT const item = user.row(root, 1);
            user.tap(item);
            ScreenRect const sub = user.menus(2)[1];
            // The item's row, less the 3 pixels by which a submenu overlaps its menu's edge.
            int const s = user.scale();
            // The item's row inside the frame, narrowed by 3 pixels per scale step on each side
            // and 10 above and below its middle: with a root from 10 to 110 at scale 1 it spans x
            // 14 to 106.
            RECT const row{root.left + 1 + 3 * s, item.y - 10 * s, root.right - 1 - 3 * s, item.y + 10 * s};
            // Rectangles overlap when each starts before the other ends; touching edges do not
            // count.
            bool const over_item = sub.left < row.right && sub.right > row.left && sub.top < row.bottom && sub.bottom > row.top;
            EXPECT_FALSE(over_item) << "the submenu " << sub.left << "," << sub.top << "-" << sub.right << "," << sub.bottom
                                    << " covers its item " << row.left << "," << row.top << "-" << row.right << "," << row.bottom;
            EXPECT_GE(sub.left, area.left);
            EXPECT_LE(sub.right, area.right);
            EXPECT_GE(sub.top, area.top);
            EXPECT_LE(sub.bottom, area.bottom);
            user.press(VK_ESCAPE);
            user.press(VK_ESCAPE);
        });
    }
    DestroyMenu(menu);
}

// Works on menu handles alone, without a screen or a fixture.
TEST(PopupMenuTable, WrongHandlesAndItemsFailWithTheirErrors) {
    HMENU const menu = CreatePopupMenu();
    HMENU const sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 5, u"Five"));
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub"));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 6, u"Six"));

    struct Case {
        const char* name;
        std::function<BOOL()> call;
        DWORD error;
    };
    // A value the cases expect to name no menu.
    HMENU const bogus = reinterpret_cast<HMENU>(0x1234);
    std::vector<Case> const cases = {
        {"append to no menu", [&] { return AppendMenuW(bogus, MF_STRING, 1, u"x"); }, ERROR_INVALID_HANDLE},
        {"append no submenu", [&] { return AppendMenuW(menu, MF_POPUP, 0x1234, u"x"); }, ERROR_INVALID_HANDLE},
        {"append a menu to itself", [&] { return AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"x"); }, ERROR_INVALID_HANDLE},
        {"delete from no menu", [&] { return DeleteMenu(bogus, 0, MF_BYPOSITION); }, ERROR_INVALID_HANDLE},
        {"delete no such command", [&] { return DeleteMenu(menu, 77, MF_BYCOMMAND); }, ERROR_MENU_ITEM_NOT_FOUND},
        {"delete past the end", [&] { return DeleteMenu(menu, 3, MF_BYPOSITION); }, ERROR_MENU_ITEM_NOT_FOUND},
        {"destroy no menu", [&] { return DestroyMenu(bogus); }, ERROR_INVALID_HANDLE},
        {"track no menu", [&] { return TrackPopupMenuEx(bogus, TPM_RETURNCMD, 0, 0, nullptr, nullptr); }, ERROR_INVALID_HANDLE},
    };
    for (auto const& c : cases) {
        // Cleared first so that an error left by an earlier call cannot pass the check.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }

    // Leaves Five and Sub, so Sub is at position 1.
    EXPECT_TRUE(DeleteMenu(menu, 6, MF_BYCOMMAND));
    EXPECT_TRUE(DeleteMenu(menu, 1, MF_BYPOSITION)) << "the submenu";
    // Deleting the item destroyed its submenu, so destroying it again fails.
    EXPECT_FALSE(DestroyMenu(sub)) << "a deleted submenu is destroyed with its item";
    // Deleting position 0 until it fails empties the menu, as the menu bar does.
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_TRUE(DestroyMenu(menu));
    // A destroyed handle no longer names a menu.
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST(PopupMenuTable, DestroyingAMenuDestroysItsSubmenus) {
    // Heap-allocated so the fixture's destructor runs at a chosen point, before Deep's handle is
    // checked.
    MenuFixture* menu = new MenuFixture;
    HMENU const deep = menu->deep;
    delete menu;
    // Deep hangs two levels below the root, so its destruction shows submenus are destroyed at
    // every depth.
    EXPECT_FALSE(DestroyMenu(deep));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
