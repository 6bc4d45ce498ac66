// Native menus built from item descriptions, and popup menus answered by a user on the
// device's screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "native/menu_table.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "skin/menus/native_menu.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using platform::screen::ScreenRect;
using skinner::MenuItemInfo;

// Sets only command, text and id; every other field keeps its MenuItemInfo default until the
// caller changes it.
MenuItemInfo item(std::u16string command, std::u16string text, std::uintptr_t id = 0) {
    MenuItemInfo info;
    info.command = std::move(command);
    info.text = std::move(text);
    info.id = id;
    return info;
}

// Open\tCtrl+O, a separator, Save (grayed, checked), More > (Alpha), Copy (id 5),
// Copy again (id 6, with a separator after it, but last).
std::vector<MenuItemInfo> sample_items() {
    MenuItemInfo open = item(u"open", u"Open", 1);
    open.shortcut = u"Ctrl+O";
    // This gives the separator entry right after Open, which shifts every later menu entry down by
    // one index.
    open.separator_after = true;
    MenuItemInfo save = item(u"save", u"Save", 2);
    save.enabled = false;
    save.checked = true;
    MenuItemInfo more = item(u"more", u"More", 3);
    more.children.push_back(item(u"alpha", u"Alpha", 4));
    MenuItemInfo copy = item(u"copy", u"Copy", 5);
    MenuItemInfo copy_again = item(u"copy", u"Copy again", 6);
    // The separator on the last item is not emitted, which is why the first test counts six
    // entries and not seven.
    copy_again.separator_after = true;
    return {open, save, more, copy, copy_again};
}

TEST(NativeMenuTest, ItemsBecomeMenuEntriesWithTheirIndexAsCommandId) {
    HMENU const menu = CreatePopupMenu();
    // Both lists already hold two entries, so the first appended item gets command id 2. A menu
    // entry's command id is its index in commands, and ids receives the item's own id at that same
    // index.
    skinner::MenuCommandList commands{u"", u"earlier"};
    skinner::MenuIdList ids{0, 99};
    skinner::append_menu_items(sample_items(), menu, commands, &ids);

    // Reads the entries back from the native menu; if nothing can be read, the test stops here.
    auto const entries = native::menu_items(menu);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 6u) << "no separator after the last item";
    struct Expected {
        UINT flags;
        UINT_PTR id;
        std::u16string text, shortcut;
    };
    std::vector<Expected> const expected = {
        {MF_STRING, 2, u"Open", u"Ctrl+O"},
        {MF_SEPARATOR, 0, u"", u""},
        {MF_GRAYED | MF_CHECKED, 3, u"Save", u""},
        {MF_POPUP, 0, u"More", u""},
        {MF_STRING, 5, u"Copy", u""},
        {MF_STRING, 6, u"Copy again", u""},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        auto const& entry = (*entries)[index];
        // Only these four flag bits are compared, so any other bits the read-back entry carries do
        // not matter.
        EXPECT_EQ(entry.flags & (MF_GRAYED | MF_CHECKED | MF_POPUP | MF_SEPARATOR), expected[index].flags) << index;
        // A popup entry's id is not checked.
        if (!entry.is_submenu()) {
            EXPECT_EQ(entry.id, expected[index].id) << index;
        }
        EXPECT_EQ(entry.text, expected[index].text) << index;
        EXPECT_EQ(entry.shortcut, expected[index].shortcut) << index;
    }
    // Entry 3 is More, the only popup entry.
    auto const submenu = native::menu_items((*entries)[3].submenu);
    ASSERT_TRUE(submenu) << "the submenu exists";
    ASSERT_EQ(submenu->size(), 1u) << "made with its items";
    EXPECT_EQ((*submenu)[0].text, u"Alpha");
    // Alpha takes index 4 because the children of More are appended to the same list right after
    // Save (3) and before Copy (5).
    EXPECT_EQ((*submenu)[0].id, 4u) << "its index in the same command list";

    // No "more" appears, because an item with children adds only its children's commands. The two
    // equal "copy" commands stay separate, each with its own index and id.
    EXPECT_EQ(commands, (skinner::MenuCommandList{u"", u"earlier", u"open", u"save", u"alpha", u"copy", u"copy"}));
    EXPECT_EQ(ids, (skinner::MenuIdList{0, 99, 1, 2, 4, 5, 6}));

    skinner::MenuCommandList without_ids;
    // A null id list is accepted; only the command is appended.
    skinner::append_menu_item(item(u"x", u"X"), menu, without_ids, nullptr, true);
    EXPECT_EQ(without_ids, (skinner::MenuCommandList{u"x"}));
    DestroyMenu(menu);
}

// The test screen reports an open popup menu under this window class name, and menu_on_screen
// looks for it.
constexpr char menu_class[] = "sonbrix_popup_menu";
// Shared by the tracking thread and the user thread. track sets it when track_popup_menu returns,
// and that ends the user thread's waiting loops.
std::atomic<bool> menu_ended{false};

// Default handling only: the owner just has to exist and be in the foreground while the popup is
// tracked.
LRESULT owner_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

class PopupMenuFromItemsTest : public testing_support::DeviceTest {
public:
    // Creates the visible 200 x 200 owner at (owner_left, owner_top). The result of RegisterClassW
    // is not checked; only the window's creation is.
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = owner_procedure;
        window_class.lpszClassName = u"ItemMenuOwner";
        RegisterClassW(&window_class);
        owner = CreateWindowExW(0, u"ItemMenuOwner", u"", WS_VISIBLE, owner_left, owner_top, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        SetForegroundWindow(owner);
    }
    void TearDown() override {
        DestroyWindow(owner);
        // Unregistering lets the next test's SetUp register the class again.
        UnregisterClassW(u"ItemMenuOwner", nullptr);
    }

    // The open menu on the screen (waits for it).
    ScreenRect menu_on_screen() {
        // Runs up to 1000 rounds with 10 ms sleeps, and stops early once menu_ended shows the menu
        // has already closed.
        for (int attempt = 0; attempt < 1000 && !menu_ended; ++attempt) {
            screen.wait_idle();
            for (auto const& window : screen.windows()) {
                if (window.class_name == menu_class && window.visible) return window.rect;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached on time-out or when the menu closed first; the empty rectangle then only feeds
        // the caller's checks.
        ADD_FAILURE() << "no menu on the screen";
        return {};
    }
    // The middle of a row: rows of 20 pixels and separators of 7 at 96 dpi.
    static POINT row(const ScreenRect& menu, int index, int separators_above) {
        // Example: index 4 with one separator above gives top = menu.top + 1 + 3 * 20 + 7 =
        // menu.top + 68, and the point is 10 lower, in the middle of that row. The index counts
        // separator entries too.
        int const top = menu.top + 1 + (index - separators_above) * 20 + separators_above * 7;
        return {(menu.left + menu.right) / 2, top + 10};
    }
    void tap(POINT point) { EXPECT_TRUE(screen.control().tap(point.x, point.y)); }
    void press(std::uint32_t vk) { EXPECT_TRUE(screen.control().press(vk)); }

    // Tracks the sample menu on this thread while `user` acts on the screen from another.
    std::u16string track(skinner::MenuAlignment alignment, std::uintptr_t& id,
                         const std::function<void(const ScreenRect&)>& user, skinner::Point point = {20, 30}) {
        // Cleared before the user thread starts, so a true left over from the previous call does
        // not end its loops at once.
        menu_ended = false;
        // The thread captures by reference; the join below keeps user, this and the locals alive
        // until it ends.
        std::thread user_thread([&] {
            user(menu_on_screen());
            // Waits up to 1000 rounds of 10 ms for track_popup_menu to return after the user's
            // action.
            for (int wait = 0; wait < 1000 && !menu_ended; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (menu_ended) return;
            ADD_FAILURE() << "the menu stayed open";
            // The Escape presses close the menu, so track_popup_menu returns and the join does not
            // wait forever.
            press(VK_ESCAPE);
            press(VK_ESCAPE);
        });
        // Preset to a value no case expects, so every case shows that track_popup_menu wrote the
        // id, including 0 on dismissal.
        id = 77;
        // Blocks this thread until the menu closes. It returns the chosen item's command, and the
        // cases expect an empty string with id 0 when nothing is chosen.
        std::u16string const chosen = skinner::track_popup_menu(owner, sample_items(), point, alignment, &id);
        menu_ended = true;
        user_thread.join();
        return chosen;
    }

    // Screen position of the owner; the points given to track are relative to it.
    static constexpr int owner_left = 10, owner_top = 40;
    testing_support::TestScreen screen;
    HWND owner = nullptr;
};

TEST_F(PopupMenuFromItemsTest, TheChosenItemGivesItsCommandAndId) {
    struct Case {
        const char* name;
        std::function<void(PopupMenuFromItemsTest&, const ScreenRect&)> act;
        std::u16string command;
        std::uintptr_t id;
    };
    // Row indices count the separator after Open, so Copy is entry 4 and Copy again entry 5, each
    // with one separator above.
    std::vector<Case> const cases = {
        {"the first item", [](auto& t, const ScreenRect& menu) { t.tap(row(menu, 0, 0)); }, u"open", 1},
        {"equal commands: the first", [](auto& t, const ScreenRect& menu) { t.tap(row(menu, 4, 1)); }, u"copy", 5},
        {"equal commands: the second", [](auto& t, const ScreenRect& menu) { t.tap(row(menu, 5, 1)); }, u"copy", 6},
        {"dismissed", [](auto& t, const ScreenRect&) { t.press(VK_ESCAPE); }, u"", 0},
        {"a disabled item does nothing",
         [](auto& t, const ScreenRect& menu) {
             // Save is entry 2 and is disabled. Tapping it leaves the menu open, so Escape closes
             // it and nothing is chosen.
             t.tap(row(menu, 2, 1));
             t.screen.wait_idle();
             t.press(VK_ESCAPE);
         },
         u"", 0},
    };
    for (auto const& c : cases) {
        std::uintptr_t id = 0;
        // Every case uses an empty alignment and the default point (20, 30).
        EXPECT_EQ(track({}, id, [&](const ScreenRect& menu) { c.act(*this, menu); }), c.command) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
}

TEST_F(PopupMenuFromItemsTest, TheMenuIsPlacedAtTheOwnersPointByTheAlignment) {
    struct Case {
        skinner::MenuAlignment alignment;
        skinner::Point point;  // in the owner, which starts at (owner_left, owner_top)
        std::function<void(const ScreenRect&, int x, int y)> check;
    };
    // Alignment {0, 0} puts the menu's top-left corner on the point, {2, 2} its bottom-right
    // corner, and {1, 1} its centre, within one pixel of integer halving.
    std::vector<Case> const cases = {
        {{0, 0}, {20, 30}, [](const ScreenRect& r, int x, int y) { EXPECT_EQ(r.left, x); EXPECT_EQ(r.top, y); }},
        {{2, 2}, {190, 190}, [](const ScreenRect& r, int x, int y) { EXPECT_EQ(r.right, x); EXPECT_EQ(r.bottom, y); }},
        {{1, 1}, {100, 100},
         [](const ScreenRect& r, int x, int y) {
             EXPECT_LE(std::abs((r.left + r.right) / 2 - x), 1);
             EXPECT_LE(std::abs((r.top + r.bottom) / 2 - y), 1);
         }},
    };
    for (auto const& c : cases) {
        std::uintptr_t id = 0;
        track(c.alignment, id, [&](const ScreenRect& menu) {
            // Converts the owner point to the screen: (20, 30) becomes (30, 70) with the owner at
            // (10, 40).
            c.check(menu, owner_left + c.point.x, owner_top + c.point.y);
            // Escape ends the tracking once the placement has been checked.
            press(VK_ESCAPE);
        }, c.point);
    }
}

}  // namespace
