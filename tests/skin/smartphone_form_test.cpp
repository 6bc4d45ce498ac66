// A form on a Smartphone, on the device's screen: its buttons become the two soft keys' menus
// (a key with one item runs it, a key with more opens a popup above it), the Back key goes
// to the form's keys or leaves the screen, check boxes are soft-key entries with a check
// mark, and the form window takes keys as they come. On a Pocket PC in soft-key mode the OK
// button answers Return.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/menu_bar.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/control_subclass.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager_impl_smartphone.h"
#include "skin/forms/platform_kind.h"
#include "skin/forms/shell_calls.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/eventually.h"

namespace form_test {
namespace {

using skinner::MenuManagerImplSmartphone;

// Window class of the popup a soft key opens; press_key looks for a visible window of this class.
constexpr char popup_class[] = "sonbrix_popup_menu";

// A focusable button at (x, 100), 30 by 20, whose Action and Text come from the arguments.
std::string button_xml(const std::string& name, const std::string& action, const std::string& text, int x) {
    return control_xml(name, x, 100, 30, 20,
                       "<string name=\"Action\" value=\"" + action + "\"/><string name=\"Text\" value=\"" + text +
                           "\"/><integer name=\"WantFocus\" value=\"1\"/>");
}

// Form Phone, 240 by 200: the probe p at the top-left, the ok, cancel, one and two buttons 40
// pixels apart, and loud, which has Text but no Action and is used as the check box.
std::string phone_skin() {
    return form_xml("Phone", 240, 200,
                    control_xml("p", 0, 0, 40, 40, "<integer name=\"WantFocus\" value=\"1\"/>") +
                        button_xml("ok", "BUTTON_OK", "Done", 0) + button_xml("cancel", "BUTTON_CANCEL", "Back", 40) +
                        button_xml("one", "NOTHING", "One", 80) + button_xml("two", "NOTHING", "Two", 120) +
                        control_xml("loud", 160, 100, 30, 20,
                                    "<string name=\"Text\" value=\"Loud\"/><integer name=\"WantFocus\" value=\"1\"/>"));
}

class SmartphoneFormTest : public FormTest {
protected:
    // The platform kind is set before the skin is used and the form is built, so the form is made
    // with the smartphone or soft-key behaviour. Focus starts on the probe so that no button owns
    // the keys.
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        // Reads the two flags when SetUp runs; a derived fixture's constructor has already changed
        // them by then.
        hooks.change([this](skinner::SkinHooks& set) { set.platform_kind = {smartphone_, soft_keys_}; });
        use_skin(phone_skin());
        form = std::make_unique<TestForm>(nullptr, properties.get(), u"Phone", log);
        probe = std::make_unique<ProbeControl>(form.get(), "p", log);
        probe->set_focus();
        ASSERT_EQ(form->get_focused(), probe.get());
    }
    // The Back watcher is taken off the form window first, and the controls are destroyed before
    // the form they belong to.
    void TearDown() override {
        watcher.reset();
        buttons.clear();
        probe.reset();
        form.reset();
    }

    // Builds a button from the skin control of that name; it stays alive in buttons until they are
    // cleared.
    skinner::ControlButtonBase* add(const std::u16string& name) {
        buttons.push_back(std::make_unique<skinner::ControlButton>(form.get(), name));
        return buttons.back().get();
    }
    skinner::ControlCheckBox* add_check_box() {
        auto box = std::make_unique<skinner::ControlCheckBox>(form.get(), u"loud");
        auto* const raw = box.get();
        buttons.push_back(std::move(box));
        return raw;
    }

    MenuManagerImplSmartphone* manager() {
        // Null unless the form's menu manager is the smartphone one.
        return dynamic_cast<MenuManagerImplSmartphone*>(form->get_impl()->get_menu_manager());
    }
    // Brings the form in front and its soft keys up to date.
    HWND bar() {
        SetForegroundWindow(form->get_window());
        // Invalidating and painting lets the form finish rebuilding its soft keys before the bar
        // is read.
        form->invalidate_rect({0, 0}, {1, 1});
        painted();
        return manager() ? manager()->get_bar() : nullptr;
    }
    // Reads the label of the soft key with this command id from the bar's toolbar. The buffer
    // starts zeroed, so a failed read gives an empty string.
    std::u16string key_text(int id) {
        WCHAR text[64] = {};
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_TEXT;
        info.pszText = text;
        info.cchText = 64;
        SendMessageW(bar(), TB_GETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        return text;
    }
    POINT middle_of_key(int id) {
        HWND const window = bar();
        auto const index = SendMessageW(window, TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
        RECT item{}, place{};
        SendMessageW(window, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        GetWindowRect(window, &place);
        // The item rectangle is in the bar's client coordinates and the window rectangle is on the
        // screen; adding the window's top-left gives the key's middle on the screen.
        return {place.left + (item.left + item.right) / 2, place.top + (item.top + item.bottom) / 2};
    }
    bool logged(const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }
    // Only the log lines that start with "click ", in their logged order.
    Log clicks() const {
        Log chosen;
        std::copy_if(log.begin(), log.end(), std::back_inserter(chosen),
                     [](const std::string& line) { return line.rfind("click ", 0) == 0; });
        return chosen;
    }

    // Taps the soft key; with rows, taps that row of the popup it opens.
    void press_key(int id, int row = -1, int rows = 0) {
        POINT const key = middle_of_key(id);
        std::size_t const before = clicks().size();
        // The thread captures locals by reference; the join below keeps them alive until it ends.
        std::thread user([&] {
            EXPECT_TRUE(screen.control().tap(key.x, key.y));
            if (rows == 0) return;
            platform::screen::ScreenRect menu{};
            EXPECT_TRUE(testing_support::eventually([&] {
                for (auto const& window : screen.windows()) {
                    if (window.class_name == popup_class && window.visible) {
                        menu = window.rect;
                        return true;
                    }
                }
                return false;
            }));
            // The popup's height is split evenly among its rows. For a menu 100 pixels tall with 2
            // rows, row 1 is tapped at top plus 75.
            int const height = (menu.bottom - menu.top) / rows;
            EXPECT_TRUE(screen.control().tap((menu.left + menu.right) / 2, menu.top + row * height + height / 2));
        });
        // Waits until at least one new click appears in the log.
        EXPECT_TRUE(pump_until([&] { return clicks().size() > before; }));
        user.join();
    }
    // The Back key pressed and let go, as the user does it, once the form has its bar.
    void press_back() {
        // The bar must exist and the form must be in front, otherwise the key would not reach this
        // form.
        ASSERT_NE(bar(), nullptr);
        ASSERT_TRUE(pump_until_in_front(form->get_window()));
        int const ups_before = back_ups;
        ASSERT_TRUE(screen.control().press(VK_ESCAPE));
        // Waits for the form window to hear the key's release, counted by BackWatcher.
        ASSERT_TRUE(pump_until([&] { return back_ups > ups_before; }));
    }
    // Counts the Back key's releases as the form window hears them.
    void count_back_releases() {
        watcher = std::make_unique<BackWatcher>(*this);
        watcher->install(form->get_window());
    }

    struct BackWatcher : skinner::ControlSubclass {
        explicit BackWatcher(SmartphoneFormTest& test) : test(test) {}
        ~BackWatcher() override { uninstall(); }
        // Counts only WM_HOTKEY messages marked MOD_KEYUP, so a press and release counts once.
        LRESULT on_message(UINT message, WPARAM, LPARAM lparam, bool&) override {
            if (message == WM_HOTKEY && (lparam & MOD_KEYUP)) ++test.back_ups;
            return 0;
        }
        SmartphoneFormTest& test;
    };

    // Smartphone without soft-key mode by default; SoftKeyPocketFormTest flips both in its
    // constructor.
    bool smartphone_ = true;
    bool soft_keys_ = false;
    std::unique_ptr<TestForm> form;
    std::unique_ptr<ProbeControl> probe;
    std::vector<std::unique_ptr<skinner::ControlButtonBase>> buttons;
    std::unique_ptr<BackWatcher> watcher;
    // Releases of the Back key heard so far; press_back compares it before and after.
    int back_ups = 0;
};

TEST_F(SmartphoneFormTest, TheSoftKeysAreLabelledFromTheItemsTheyHold) {
    auto* const ok = add(u"ok");
    auto* const one = add(u"one");
    auto* const two = add(u"two");
    struct Case {
        const char* name;
        bool ok, one, two;
        std::u16string left, right;
    };
    // One visible item on a key labels it with that item's text; two items on the right key label
    // it Menu, and no items leave both keys blank.
    std::vector<Case> const cases = {
        {"no items", false, false, false, u"", u""},
        {"the OK button alone", true, false, false, u"Done", u""},
        {"one item on each key", true, true, false, u"Done", u"One"},
        {"two items on the right key", true, true, true, u"Done", u"Menu"},
    };
    for (auto const& c : cases) {
        ok->set_visible(c.ok);
        one->set_visible(c.one);
        two->set_visible(c.two);
        EXPECT_EQ(key_text(MenuManagerImplSmartphone::left_soft_key_id), c.left) << c.name;
        EXPECT_EQ(key_text(MenuManagerImplSmartphone::right_soft_key_id), c.right) << c.name;
    }
}

TEST_F(SmartphoneFormTest, AKeyWithOneItemRunsItAndAKeyWithMoreOpensAMenu) {
    add(u"ok");
    add(u"one");
    add(u"two");
    // The left key holds only ok, so one tap clicks it without a popup.
    press_key(MenuManagerImplSmartphone::left_soft_key_id);
    EXPECT_EQ(clicks(), (Log{"click ok"}));

    log.clear();
    // The right key holds one and two, so a popup opens; tapping row 1 of its 2 rows picks two.
    press_key(MenuManagerImplSmartphone::right_soft_key_id, 1, 2);
    EXPECT_EQ(clicks(), (Log{"click two"}));
}

TEST_F(SmartphoneFormTest, AnEmptyKeyOrADisabledItemDoesNothing) {
    auto* const ok = add(u"ok");
    ok->set_enabled(false);
    ASSERT_NE(bar(), nullptr);
    for (int const id : {MenuManagerImplSmartphone::left_soft_key_id, MenuManagerImplSmartphone::right_soft_key_id}) {
        // The key commands are sent straight to the form window; the left key's only item is
        // disabled and the right key is empty, so neither may click anything.
        SendMessageW(form->get_window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    }
    EXPECT_FALSE(logged("click ok"));
}

TEST_F(SmartphoneFormTest, TheBackKeyPressesTheCancelButtonOrLeavesTheScreen) {
    int went_back = 0;
    skinner::shell::Overrides overrides;
    overrides.navigate_back = [&] { ++went_back; };
    // Leaving the screen is caught by the override and counted instead of happening.
    hooks.change([&](skinner::SkinHooks& set) { set.shell = overrides; });
    count_back_releases();

    add(u"cancel");
    press_back();
    EXPECT_TRUE(logged("click cancel"));
    EXPECT_EQ(went_back, 0) << "the form took the key";

    // With the cancel button destroyed nothing on the form takes Back, so the form leaves the
    // screen.
    buttons.clear();
    log.clear();
    press_back();
    EXPECT_EQ(went_back, 1) << "nothing on the form took the key";
    EXPECT_FALSE(manager()->wants_to_go_back());
}

TEST_F(SmartphoneFormTest, ACheckBoxIsARightKeyEntryWithACheckMark) {
    auto* const box = add_check_box();
    EXPECT_EQ(key_text(MenuManagerImplSmartphone::right_soft_key_id), u"Loud");
    press_key(MenuManagerImplSmartphone::right_soft_key_id);
    EXPECT_EQ(clicks(), (Log{"click loud"}));
    EXPECT_TRUE(box->is_checked());

    skinner::MenuItemInfo entry;
    dynamic_cast<skinner::MenuManager::Item&>(*box->get_impl()).make_menu_entry(entry);
    EXPECT_TRUE(entry.checked);
    box->set_checked(false);
    entry = {};
    dynamic_cast<skinner::MenuManager::Item&>(*box->get_impl()).make_menu_entry(entry);
    EXPECT_FALSE(entry.checked);
}

TEST_F(SmartphoneFormTest, TheFormWindowTakesKeysAndCharactersAsTheyCome) {
    // The form window must have no system menu.
    EXPECT_EQ(GetWindowLongW(form->get_window(), GWL_STYLE) & WS_SYSMENU, 0) << "no system menu";
    SetForegroundWindow(form->get_window());
    ASSERT_TRUE(pump_until_in_front(form->get_window()));
    log.clear();
    ASSERT_TRUE(screen.control().press('A', u'a'));
    EXPECT_TRUE(pump_until([&] { return logged("p keyup 20"); }));
    Log typed;
    std::copy_if(log.begin(), log.end(), std::back_inserter(typed),
                 [](const std::string& line) { return line.rfind("p key", 0) == 0 || line.rfind("p char", 0) == 0; });
    // The key's down, character and up must each appear exactly once, in that order.
    EXPECT_EQ(typed, (Log{"p keydown 20", "p char a", "p keyup 20"})) << "a key down and its character, each once";
}

TEST_F(SmartphoneFormTest, TheWorkAreaLeavesRoomForTheTitleAndTheSoftKeys) {
    skinner::Point origin;
    skinner::Size size;
    // The title bar at the top and the soft-key bar at the bottom each take 27 pixels: the origin
    // is at y 27 and the height is 320 minus 54, which is 266.
    skinner::get_work_area(false, origin, size);
    EXPECT_EQ(origin.y, 27);
    EXPECT_EQ(size.width, 240);
    EXPECT_EQ(size.height, 320 - 2 * 27);
    skinner::set_full_screen(true);
    skinner::get_work_area(false, origin, size);
    // Full screen is switched off again before the checks, so a failed check cannot leave it on
    // for later tests.
    skinner::set_full_screen(false);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(size.height, 320);
}

class SoftKeyPocketFormTest : public SmartphoneFormTest {
protected:
    // Runs before SetUp, so the platform kind set there is a Pocket PC in soft-key mode.
    SoftKeyPocketFormTest() {
        smartphone_ = false;
        soft_keys_ = true;
    }
};

TEST_F(SoftKeyPocketFormTest, ReturnClicksTheOkButtonWhileItIsShown) {
    auto* const ok = add(u"ok");
    // Focus stays on the probe, so ok is clicked through the form and not by its own focus.
    ASSERT_EQ(form->get_focused(), probe.get()) << "the key is not the focused button's own";
    SetForegroundWindow(form->get_window());
    ASSERT_TRUE(pump_until_in_front(form->get_window()));
    ASSERT_TRUE(screen.control().press(VK_RETURN));
    EXPECT_TRUE(pump_until([&] { return logged("click ok"); }));

    ok->set_visible(false);
    log.clear();
    ASSERT_TRUE(screen.control().press(VK_RETURN));
    // With ok hidden, Return goes to the focused probe instead.
    EXPECT_TRUE(pump_until([&] { return logged("p keyup 9"); }));
    EXPECT_FALSE(logged("click ok")) << "a hidden button is not the key's";
}

}  // namespace
}  // namespace form_test
