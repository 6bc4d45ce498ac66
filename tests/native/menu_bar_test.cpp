// The menu bar on the device's screen, driven by the screen's stylus: its buttons send their
// commands to the owner, drop-down buttons open their popup, and the bar follows its owner.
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
#include "platform/menu_bar.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"
#include "tests/support/expected_image.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using platform::screen::ScreenPicture;
using platform::screen::ScreenRect;

// Class names as the screen reports its windows; bar_on_screen, menu_on_screen and open_menu find
// the bar and the popup by comparing with them.
constexpr char bar_class[] = "sonbrix_menu_bar";
constexpr char menu_class[] = "sonbrix_popup_menu";
// Command ids of make_bar's buttons; the owner's recorded WM_COMMAND messages carry them in
// wParam, and the cases compare against them.
constexpr int file_id = 101, image_id = 102, menu_id = 103, off_id = 104, play_id = 105;
// Ids of popup_'s two items, "First" above "Second"; choosing the lower half of the open popup
// must send second_item.
constexpr UINT_PTR first_item = 501, second_item = 502;
// make_crowded_bar gives its nine buttons the commands crowded_id to crowded_id + 8, so the last
// button's command is 208.
constexpr int crowded_id = 200, crowded_count = 9;

// Global because owner_procedure is a plain window procedure; SetUp and each case clear it, so
// only the current test's messages are compared.
std::vector<MSG> owner_messages;

// Records only commands and the popup's open and close notices, then lets every message, recorded
// or not, fall to the default handling.
LRESULT owner_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND || message == WM_INITMENUPOPUP || message == WM_UNINITMENUPOPUP)
        owner_messages.push_back(MSG{window, message, wparam, lparam, 0, {}});
    return DefWindowProcW(window, message, wparam, lparam);
}

// Keeps only message and wParam of each record, in arrival order, so a case's expected list
// compares with one EXPECT_EQ.
std::vector<std::pair<UINT, WPARAM>> received() {
    std::vector<std::pair<UINT, WPARAM>> list;
    for (auto const& m : owner_messages) list.emplace_back(m.message, m.wParam);
    return list;
}

// Stop condition for the pumps: true once any WM_COMMAND with this id has been recorded, whatever
// else came before.
bool has_command(WPARAM id) {
    return std::any_of(owner_messages.begin(), owner_messages.end(), [&](const MSG& m) { return m.message == WM_COMMAND && m.wParam == id; });
}

// Fills a TBBUTTON in field order; a drop-down's popup handle travels in the data slot and the
// text pointer in the string slot, and both must stay valid while the bar is built.
TBBUTTON button(int image, int command, BYTE state, BYTE style, const char16_t* text, HMENU popup = nullptr) {
    return TBBUTTON{image, command, state, style, reinterpret_cast<DWORD_PTR>(popup), reinterpret_cast<INT_PTR>(text)};
}


// The screen once everything is painted; this thread paints meanwhile.
ScreenPicture painted_screen(testing_support::TestScreen& screen) {
    // Filled on the photographer thread and read here only after join.
    ScreenPicture picture;
    std::atomic<bool> taken{false};
    // The photographer waits for the screen to settle while this thread keeps dispatching
    // messages; were this thread to wait itself, the windows could not paint and the screen would
    // not settle.
    std::thread photographer([&] {
        EXPECT_TRUE(screen.wait_idle());
        picture = screen.screenshot();
        taken = true;
    });
    // Pumps until the photographer has its picture; `taken` is atomic because it is set on the
    // other thread.
    EXPECT_TRUE(testing_support::pump_messages_until([&] { return taken.load(); }));
    photographer.join();
    return picture;
}

// Each test gets its own screen of the given size, with the shell's bars when `shell` is set; the
// derived fixtures only change these two arguments.
class MenuBarTest : public testing_support::DeviceTest {
public:
    explicit MenuBarTest(const char* size = "240x320", bool shell = false) : screen(size, shell) {}

    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        // The records are global and outlive a test, so they start empty here.
        owner_messages.clear();
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = owner_procedure;
        window_class.hbrBackground = brush_;
        window_class.lpszClassName = u"BarOwner";
        RegisterClassW(&window_class);
        // The owner covers the whole screen, so its background surrounds the bar in every picture.
        owner_ = CreateWindowExW(0, u"BarOwner", u"", WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        // The bar is shown only while its owner is in front (checked in
        // TheBarLiesInTheBottomBarAndFollowsItsOwner), so the owner is brought forward first.
        SetForegroundWindow(owner_);
        // popup_ is the drop-down button's menu; make_bar hands its handle to button 2, and the
        // owner's popup notices carry it in wParam.
        popup_ = CreatePopupMenu();
        AppendMenuW(popup_, MF_STRING, first_item, u"First");
        AppendMenuW(popup_, MF_STRING, second_item, u"Second");
    }
    void TearDown() override {
        // A test may already have destroyed the owner, so it is destroyed only if it still exists.
        if (IsWindow(owner_)) DestroyWindow(owner_);
        DestroyMenu(popup_);
        UnregisterClassW(u"BarOwner", nullptr);
        // brush_ serves the registered class, so it is deleted only after the class is gone.
        DeleteObject(brush_);
    }

    // A bar as the program builds it: the toolbar resource, the strip for the screen, then
    // its buttons: text, image only, a drop-down, a separator, a disabled one, image and text.
    HWND make_bar() {
        SHMENUBARINFO info{};
        info.cbSize = 36;
        info.hwndParent = owner_;
        info.nToolBarId = 121;
        // The last error is printed only to explain a failure.
        EXPECT_TRUE(SHCreateMenuBar(&info)) << GetLastError();
        HWND const bar = info.hwndMB;
        HDC const dc = GetDC(nullptr);
        // A 192-dpi screen takes the 32-pixel strip (resource 125), any other the 16-pixel one
        // (115), as TheProgramsStripsHaveTheirImageSizes checks.
        bool const large = GetDeviceCaps(dc, LOGPIXELSX) == 192;
        ReleaseDC(nullptr, dc);
        int const size = large ? 32 : 16;
        // The strip is loaded only to read its width: a strip 128 pixels wide with 16-pixel images
        // holds 128 / 16 = 8 images.
        HBITMAP const strip = LoadBitmapW(nullptr, MAKEINTRESOURCEW(large ? 125 : 115));
        BITMAP bitmap{};
        EXPECT_TRUE(GetObjectW(strip, sizeof bitmap, &bitmap));
        // The bar is given the resource id below, not this bitmap, so it can go at once.
        DeleteObject(strip);
        first_image_ = CommandBar_AddBitmap(bar, nullptr, large ? 125 : 115, bitmap.bmWidth / size, size, size);
        // The first bitmap added to the bar starts at image index 0, so first_image_ + 5 and + 1
        // name the strip's sixth and second images.
        EXPECT_EQ(first_image_, 0);
        // The indexes the tests tap: 0 File, 1 image only, 2 Menu with popup_, 3 separator, 4 Off
        // (state 0, disabled), 5 Play.
        TBBUTTON const buttons[] = {
            button(I_IMAGENONE, file_id, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"File"),
            button(first_image_ + 5, image_id, TBSTATE_ENABLED, 0, nullptr),
            button(I_IMAGENONE, menu_id, TBSTATE_ENABLED, 0x98, u"Menu", popup_),
            button(I_IMAGENONE, 0, 0, TBSTYLE_SEP, nullptr),
            button(I_IMAGENONE, off_id, 0, TBSTYLE_AUTOSIZE, u"Off"),
            button(first_image_ + 1, play_id, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"Play"),
        };
        // Inserting each button at its own index keeps the array's order on the bar.
        for (std::size_t index = 0; index < std::size(buttons); ++index)
            EXPECT_TRUE(SendMessageW(bar, TB_INSERTBUTTON, index, reinterpret_cast<LPARAM>(&buttons[index])));
        // A tap reaches the bar only once the screen shows it; a busy machine's screen may
        // take the test's tap before the bar's window.
        painted_screen(screen);
        return bar;
    }

    // A text button and eight image buttons, commands crowded_id and on: at full spacing
    // they would reach under the input-panel button.
    HWND make_crowded_bar() {
        // An empty bar with no toolbar resource, so the nine buttons below are the only ones.
        SHMENUBARINFO info{};
        info.cbSize = 36;
        info.hwndParent = owner_;
        info.dwFlags = SHCMBF_EMPTYBAR;
        EXPECT_TRUE(SHCreateMenuBar(&info)) << GetLastError();
        HWND const bar = info.hwndMB;
        // 16 pixels at scale 1 and 32 at scale 2, matching the strip chosen in the next call (125
        // at scale 2).
        int const size = 16 * scale();
        EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, scale() == 2 ? 125 : 115, 8, size, size), 0);
        // Button 0 is text only; buttons 1 to 8 show images 0 to 7 of the strip.
        for (int index = 0; index < crowded_count; ++index) {
            TBBUTTON const added = index == 0 ? button(I_IMAGENONE, crowded_id, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"File")
                                              : button(index - 1, crowded_id + index, TBSTATE_ENABLED, 0, nullptr);
            EXPECT_TRUE(SendMessageW(bar, TB_INSERTBUTTON, index, reinterpret_cast<LPARAM>(&added)));
        }
        painted_screen(screen);
        return bar;
    }

    // Decided by screen width alone: 480 and wider is scale 2, so the 480x640 screens use the
    // large strip.
    static int scale() { return GetSystemMetrics(SM_CXSCREEN) >= 480 ? 2 : 1; }

    // The middle of a button on the screen.
    static POINT middle_of(HWND bar, int index) {
        // TB_GETITEMRECT gives the button in the bar's own coordinates; the bar's window corner
        // turns it into a screen point, e.g. an item {40,0,80,26} in a bar at (0,294) gives
        // (60,307).
        RECT item{}, place{};
        SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        GetWindowRect(bar, &place);
        return {place.left + (item.left + item.right) / 2, place.top + (item.top + item.bottom) / 2};
    }

    // The tap goes through the screen's stylus, so it reaches whichever window the screen shows at
    // that point.
    void tap(POINT point) { EXPECT_TRUE(screen.control().tap(point.x, point.y)); }

    // The first window of the bar's class the screen lists, visible or not; nullopt once the bar
    // has gone.
    std::optional<platform::screen::ScreenWindow> bar_on_screen() {
        for (auto const& window : screen.windows()) {
            if (window.class_name == bar_class) return window;
        }
        return std::nullopt;
    }

    // Counts menu windows whether visible or not, so waiting on its negation waits for the window
    // to be gone entirely.
    bool menu_on_screen() {
        auto const windows = screen.windows();
        return std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.class_name == menu_class; });
    }

    // The open popup menu's rectangle, once it is on the screen.
    ScreenRect open_menu() {
        // Stays all zero if no visible menu ever appears, since only the lambda sets it.
        ScreenRect found{};
        testing_support::eventually([&] {
            for (auto const& window : screen.windows()) {
                if (window.class_name == menu_class && window.visible) {
                    found = window.rect;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    testing_support::TestScreen screen;
    // The owner's background, painted around the bar in the compared pictures.
    HBRUSH brush_ = CreateSolidBrush(RGB(0, 96, 0));
    HWND owner_ = nullptr;
    HMENU popup_ = nullptr;
    // -1 until make_bar adds the strip.
    int first_image_ = -1;
};

class LargeMenuBarTest : public MenuBarTest {
protected:
    // The large picture and the 52-pixel bar height are expected on this screen, so make_bar must
    // pick the 32-pixel strip here.
    LargeMenuBarTest() : MenuBarTest("480x640") {}
};

// A tap on the disabled button or the separator must send nothing: the wait ends on the last tap's
// command, and the full list then shows any extra command.
TEST_F(MenuBarTest, TapsOnButtonsSendTheirCommandsAndDisabledOnesNothing) {
    HWND const bar = make_bar();
    struct Case {
        const char* name;
        std::vector<int> taps;  // button indexes, the last one's command ends the wait
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    std::vector<Case> const cases = {
        {"text button", {0}, {{WM_COMMAND, file_id}}},
        {"image button", {1}, {{WM_COMMAND, image_id}}},
        {"image and text", {5}, {{WM_COMMAND, play_id}}},
        {"disabled, then text", {4, 0}, {{WM_COMMAND, file_id}}},
        {"separator, then text", {3, 0}, {{WM_COMMAND, file_id}}},
    };
    for (auto const& c : cases) {
        // Each case starts from an empty record, so leftovers of the case before cannot pass or
        // fail it.
        owner_messages.clear();
        for (int index : c.taps) tap(middle_of(bar, index));
        // Waits for the command of the case's last expected message, which is the last tap's.
        EXPECT_TRUE(testing_support::pump_messages_until([&] { return has_command(c.expected.back().second); })) << c.name;
        EXPECT_EQ(received(), c.expected) << c.name;
    }
}

// In the expected lists wParam 0 stands for popup_'s handle in the popup notices; the loop
// substitutes it before comparing.
TEST_F(MenuBarTest, ADropDownButtonAnnouncesItsPopupAndSendsTheChosenItem) {
    HWND const bar = make_bar();
    struct Case {
        const char* name;
        std::function<void(MenuBarTest&)> act;  // with the popup open
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    std::vector<Case> const cases = {
        {"second item",
         [](MenuBarTest& t) {
             // Half the two-item menu's height is one row; top + row + row / 2 is three quarters
             // down, inside "Second": a 40-pixel menu gives row 20 and a tap 30 below its top.
             ScreenRect const menu = t.open_menu();
             int const row = (menu.bottom - menu.top) / 2;
             t.tap({(menu.left + menu.right) / 2, menu.top + row + row / 2});
         },
         {{WM_INITMENUPOPUP, 0}, {WM_COMMAND, second_item}, {WM_UNINITMENUPOPUP, 0}}},
        {"dismissed by a tap outside, then a text button",
         [bar](MenuBarTest& t) {
             t.open_menu();
             // A point the case takes to lie outside the open menu, so the tap only dismisses it.
             t.tap({200, 20});
             // Input goes where the stylus is held when it arrives: wait for the menu to go.
             EXPECT_TRUE(testing_support::eventually([&] { return !t.menu_on_screen(); }));
             t.tap(middle_of(bar, 0));
         },
         {{WM_INITMENUPOPUP, 0}, {WM_UNINITMENUPOPUP, 0}, {WM_COMMAND, file_id}}},
    };
    // Each case opens the drop-down afresh by tapping button 2.
    for (auto const& c : cases) {
        owner_messages.clear();
        // The menu of the case before leaves the screen on its own link: gone before this
        // case looks for its menu.
        ASSERT_TRUE(testing_support::eventually([&] { return !menu_on_screen(); })) << c.name;
        // The taps come from another thread so that this one keeps dispatching messages for the
        // bar, its menu and the owner.
        std::thread user([&] {
            tap(middle_of(bar, 2));
            c.act(*this);
        });
        // Waits for as many messages as expected rather than for particular ones; their order and
        // content are checked after.
        EXPECT_TRUE(testing_support::pump_messages_until([&] { return owner_messages.size() >= c.expected.size(); })) << c.name;
        user.join();
        // Fatal, since the loop below indexes the records by the expected count.
        ASSERT_EQ(owner_messages.size(), c.expected.size()) << c.name;
        EXPECT_EQ(owner_messages[0].lParam, menu_id) << c.name << ": the button's command id";
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // A zero wParam in the expected list is replaced by popup_'s handle for the popup
            // notices.
            auto const [message, wparam] = c.expected[i];
            EXPECT_EQ(owner_messages[i].message, message) << c.name << " " << i;
            // The popup is announced and closed with its handle; a command carries its id.
            WPARAM const expected = message == WM_COMMAND ? wparam : reinterpret_cast<WPARAM>(popup_);
            EXPECT_EQ(owner_messages[i].wParam, expected) << c.name << " " << i;
        }
    }
}

TEST_F(MenuBarTest, TheToolbarMessagesChangeTheButtons) {
    HWND const bar = make_bar();
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 6);
    // Deleting index 0 (File) moves every other button down one, so Off is now at index 3.
    EXPECT_TRUE(SendMessageW(bar, TB_DELETEBUTTON, 0, 0));
    // Five buttons remain at indexes 0 to 4, so index 5 is past the end.
    EXPECT_FALSE(SendMessageW(bar, TB_DELETEBUTTON, 5, 0)) << "past the end";
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 5);
    // File was deleted, so its command has no index.
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, file_id, 0), -1);

    // The disabled button enabled and renamed: it now sends its command.
    char16_t text[] = u"On";
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STATE | TBIF_TEXT;
    info.fsState = TBSTATE_ENABLED;
    info.pszText = text;
    // TB_SETBUTTONINFO names the button by command id, not by index.
    EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONINFO, off_id, reinterpret_cast<LPARAM>(&info)));
    EXPECT_FALSE(SendMessageW(bar, TB_SETBUTTONINFO, 9999, reinterpret_cast<LPARAM>(&info))) << "no such button";
    char16_t read_back[16] = {};
    TBBUTTONINFO query{};
    query.cbSize = sizeof query;
    query.dwMask = TBIF_TEXT | TBIF_STATE;
    query.pszText = read_back;
    // cchText is the buffer's size in characters, 16 like read_back.
    query.cchText = 16;
    // The answer is the button's index, 3 after the deletion above.
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, off_id, reinterpret_cast<LPARAM>(&query)), 3);
    EXPECT_EQ(std::u16string(read_back), u"On");
    // Index 3 is the former Off button, now enabled and named On.
    tap(middle_of(bar, 3));
    EXPECT_TRUE(testing_support::pump_messages_until([] { return has_command(off_id); }));
    EXPECT_EQ(SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE, 0x30003), TRUE) << "the Back key is taken over";
}

TEST_F(MenuBarTest, TheBarLiesInTheBottomBarAndFollowsItsOwner) {
    HWND const bar = make_bar();
    // The screen is read only once every window has painted.
    painted_screen(screen);
    auto shown = bar_on_screen();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->visible);
    EXPECT_EQ(shown->rect.left, 0);
    EXPECT_EQ(shown->rect.right, 240);
    // The bar is 26 pixels high and lies on the screen's bottom edge, 320 - 26 = 294.
    EXPECT_EQ(shown->rect.top, 320 - 26);
    EXPECT_EQ(shown->rect.bottom, 320);
    EXPECT_EQ(SHGetMenuBarHeight(), 26);

    // The bar's visibility follows the owner's in both directions.
    ShowWindow(owner_, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(bar)) << "hidden with its owner";
    ShowWindow(owner_, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(bar)) << "shown with its owner";

    // A second window of the owner's class takes the front, which hides the bar until the owner is
    // back.
    HWND const other = CreateWindowExW(0, u"BarOwner", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    EXPECT_FALSE(IsWindowVisible(bar)) << "hidden while another window is in front";
    SetForegroundWindow(owner_);
    EXPECT_TRUE(IsWindowVisible(bar)) << "back with its owner";
    DestroyWindow(other);

    // Destroying the owner takes the bar with it; TearDown then skips the owner's destruction.
    DestroyWindow(owner_);
    EXPECT_FALSE(IsWindow(bar)) << "destroyed with its owner";
    // Painted first so that the screen's window list no longer holds the bar.
    painted_screen(screen);
    EXPECT_FALSE(bar_on_screen());
}

TEST_F(MenuBarTest, TheProgramsStripsHaveTheirImageSizes) {
    struct Case {
        WORD id;
        int height;
    };
    // Resource 115 is the 16-pixel strip and 125 the 32-pixel one.
    for (auto const& c : {Case{115, 16}, Case{125, 32}}) {
        HBITMAP const strip = LoadBitmapW(nullptr, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(strip, nullptr) << c.id;
        BITMAP bitmap{};
        ASSERT_TRUE(GetObjectW(strip, sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmHeight, c.height) << c.id;
        // The width must be a whole number of square images, at least the eight that
        // make_crowded_bar adds.
        EXPECT_EQ(bitmap.bmWidth % c.height, 0) << c.id;
        EXPECT_GE(bitmap.bmWidth / c.height, 8) << c.id;
        DeleteObject(strip);
    }
}

void expect_like_expected(testing_support::TestScreen& screen, const std::string& name) {
    // compare_with_expected answers an empty string on a match, so any text it returns shows in
    // the failure.
    EXPECT_EQ(testing_support::compare_with_expected(painted_screen(screen), SONBRIX_NATIVE_EXPECTED, name), "");
}

TEST_F(MenuBarTest, LooksLikeTheExpectedPicture) {
    make_bar();
    expect_like_expected(screen, "menu_bar_240x320");
}

TEST_F(LargeMenuBarTest, LooksLikeTheExpectedPictureWithTheLargeStrip) {
    HWND const bar = make_bar();
    RECT image_button{};
    SendMessageW(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&image_button));
    // The image-only button at index 1 must be wide enough for a whole 32-pixel image.
    EXPECT_GE(image_button.right - image_button.left, 32) << "a 32-pixel image";
    // Twice the 26 pixels of the 240x320 screen.
    EXPECT_EQ(SHGetMenuBarHeight(), 52);
    expect_like_expected(screen, "menu_bar_480x640");
}

// With the shell, whose input-panel button takes the bar's right 32 pixels (at scale 1).
class ShellMenuBarTest : public MenuBarTest, public testing::WithParamInterface<const char*> {
protected:
    // GetParam gives the screen size of the current instance; the shell is always on here.
    ShellMenuBarTest() : MenuBarTest(GetParam(), true) {}
};

// The buttons of a crowded bar close up left of the input-panel button, each with its whole
// image or text, and the last one takes a tap.
TEST_P(ShellMenuBarTest, ButtonsThatWouldReachUnderTheInputPanelButtonCloseUpLeftOfIt) {
    HWND const bar = make_crowded_bar();
    // The input-panel button takes the right 32 pixels per scale step: 240 - 32 = 208, or 480 - 64
    // = 416.
    int const input_panel_button_left = GetSystemMetrics(SM_CXSCREEN) - 32 * scale();
    for (int index = 0; index < crowded_count; ++index) {
        RECT item{};
        SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        EXPECT_LE(item.right, input_panel_button_left) << index;
        // Button 0 holds text, so only the image buttons must keep the full image width.
        if (index > 0) {
            EXPECT_GE(item.right - item.left, 16 * scale()) << index;
        }
    }
    expect_like_expected(screen, std::string("menu_bar_crowded_") + GetParam());
    // The rightmost button must still take a tap and send its own command, 208, and nothing else.
    tap(middle_of(bar, crowded_count - 1));
    EXPECT_TRUE(testing_support::pump_messages_until([] { return has_command(crowded_id + crowded_count - 1); }));
    EXPECT_EQ(received(), (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, crowded_id + crowded_count - 1}}));
}

// Each screen size has its own expected picture, named after the parameter.
INSTANTIATE_TEST_SUITE_P(Screens, ShellMenuBarTest, testing::Values("240x320", "480x640"));

}  // namespace
