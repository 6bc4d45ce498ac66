// The menu bar of a form on the device's screen: its buttons come from the form's menu
// buttons in z-order, follow their visibility, open submenus filled anew each time and send
// their commands back to the controls, driven by taps on the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/menu_bar.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_item_info.h"
#include "skin/menus/menu_main_button.h"
#include "skin/menus/menu_manager_impl.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/eventually.h"

namespace form_test {
namespace {

// choose watches the screen for a visible window of this class to find the open popup.
constexpr char popup_class[] = "sonbrix_popup_menu";

// A submenu whose children are decided when its popup opens: "pick<n>.<i>" for the n-th opening.
class CountingSubMenu : public skinner::MenuMainSubMenu {
public:
    using MenuMainSubMenu::MenuMainSubMenu;
    // On opening n it adds n children, "pick<n>.0" to "pick<n>.<n-1>". The digits are built by
    // character arithmetic, so this holds only up to 9 openings.
    void on_menu_create(skinner::MenuItemInfo& menu) override {
        ++openings;
        for (int i = 0; i < openings; ++i) {
            skinner::MenuItemInfo child;
            child.command = u"pick" + std::u16string(1, char16_t(u'0' + openings)) + u"." +
                            std::u16string(1, char16_t(u'0' + i));
            child.text = child.command;
            menu.children.push_back(child);
        }
    }
    int openings = 0;
};

// Gives the form zero-size controls named like the menu buttons the tests add, so each button's
// command has a control to reach.
std::string skin_forms() {
    std::string controls;
    for (auto const* name : {"first", "second", "more", "icon"}) controls += control_xml(name, 0, 0, 0, 0);
    return form_xml("Menus", 240, 200, controls);
}

class MenuBarFormTest : public FormTest {
protected:
    MenuBarFormTest() = default;
    // The size string picks the device screen, which MenuBarDensityTest varies.
    explicit MenuBarFormTest(const char* size) : FormTest(size) {}

    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        use_skin(skin_forms());
        form = std::make_unique<TestForm>(nullptr, properties.get(), u"Menus", log);
        SetForegroundWindow(form->get_window());
    }
    void TearDown() override {
        // The buttons are destroyed before the form they belong to.
        buttons.clear();
        form.reset();
    }

    template <class Button = skinner::MenuMainButton>
    Button* add(const std::u16string& name, const std::u16string& caption, int z_order) {
        auto button = std::make_unique<Button>(form.get(), name, caption, z_order);
        Button* const raw = button.get();
        buttons.push_back(std::move(button));
        return raw;
    }

    skinner::MenuManagerImplPocket* manager() {
        return dynamic_cast<skinner::MenuManagerImplPocket*>(form->get_impl()->get_menu_manager());
    }
    // Paints the form, which brings the bar up to date.
    HWND bar() {
        // A 1 x 1 invalidation is enough to make the next paint run and rebuild the bar.
        form->invalidate_rect({0, 0}, {1, 1});
        painted();
        return manager()->get_bar();
    }

    // The bar's buttons: their texts, "|" for a separator.
    std::vector<std::u16string> bar_texts() { return texts_of(bar()); }

    static std::vector<std::u16string> texts_of(HWND window) {
        std::vector<std::u16string> texts;
        auto const count = SendMessageW(window, TB_BUTTONCOUNT, 0, 0);
        for (LRESULT index = 0; index < count; ++index) {
            TBBUTTON button{};
            SendMessageW(window, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button));
            // A separator has no text to fetch, so it is recorded as "|".
            if (button.fsStyle & TBSTYLE_SEP) {
                texts.push_back(u"|");
                continue;
            }
            WCHAR text[64] = {};
            TBBUTTONINFOW info{};
            info.cbSize = sizeof info;
            info.dwMask = TBIF_TEXT;
            info.pszText = text;
            info.cchText = 64;
            // TB_GETBUTTONINFOW looks a button up by its command id, not its index. Texts longer
            // than the 64-character buffer are cut.
            SendMessageW(window, TB_GETBUTTONINFOW, button.idCommand, reinterpret_cast<LPARAM>(&info));
            texts.emplace_back(text);
        }
        return texts;
    }

    TBBUTTON button_at(int index) {
        TBBUTTON button{};
        SendMessageW(bar(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button));
        return button;
    }

    POINT middle_of(int index) {
        HWND const window = bar();
        RECT item{}, place{};
        SendMessageW(window, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        GetWindowRect(window, &place);
        // The item rectangle is relative to the bar, so the bar's screen rectangle is added to it
        // to get the point on the screen.
        return {place.left + (item.left + item.right) / 2, place.top + (item.top + item.bottom) / 2};
    }

    bool logged(const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    // Opens the drop-down button's popup by a tap and taps its row of the given count; with
    // the popup open, the user thread runs while_open first.
    void choose(int index, int row, int rows, const std::function<void()>& while_open = {}) {
        POINT const button = middle_of(index);
        std::thread user([&] {
            EXPECT_TRUE(screen.control().tap(button.x, button.y));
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
            if (while_open) while_open();
            int const height = (menu.bottom - menu.top) / rows;
            EXPECT_TRUE(screen.control().tap((menu.left + menu.right) / 2, menu.top + row * height + height / 2));
        });
        EXPECT_TRUE(pump_until([&] { return !log.empty(); }));
        user.join();
    }

    std::unique_ptr<TestForm> form;
    std::vector<std::unique_ptr<skinner::MenuMainButton>> buttons;
};

TEST_F(MenuBarFormTest, ButtonsStandInZOrderAndHiddenOnesLeaveAndComeBack) {
    auto* const second = add(u"second", u"&Second", 2);
    auto* const first = add(u"first", u"First", 1);
    add<CountingSubMenu>(u"more", u"More", 3);
    first->set_separator_after(true);
    // The order follows z-order, not the order of add. The "&" in "&Second" does not appear in the
    // button's text.
    EXPECT_EQ(bar_texts(), (std::vector<std::u16string>{u"First", u"|", u"Second", u"More"}));

    second->set_visible(false);
    EXPECT_EQ(bar_texts(), (std::vector<std::u16string>{u"First", u"|", u"More"}));
    second->set_visible(true);
    EXPECT_EQ(bar_texts(), (std::vector<std::u16string>{u"First", u"|", u"Second", u"More"}));

    first->set_enabled(false);
    EXPECT_EQ(button_at(0).fsState & TBSTATE_ENABLED, 0) << "a disabled button";
}

TEST_F(MenuBarFormTest, ATapSendsTheCommandToItsControl) {
    add(u"first", u"First", 1);
    add(u"second", u"Second", 2);
    bar();
    POINT const second = middle_of(1);
    ASSERT_TRUE(screen.control().tap(second.x, second.y));
    EXPECT_TRUE(pump_until([&] { return logged("command second"); }));
    EXPECT_EQ(log, (Log{"command second"}));
}

TEST_F(MenuBarFormTest, CommandsOfNoItemOrOfAGoneControlAreIgnored) {
    add(u"first", u"First", 1);
    add(u"second", u"Second", 2);
    HWND const window = bar();
    int const second_id = button_at(1).idCommand;
    // Commands are sent straight to the form: one below first_item_id, one past the last button,
    // and one whose button was destroyed while the bar still carried its id. None reaches a
    // control.
    ASSERT_GE(second_id, skinner::MenuManagerImplPocket::first_item_id);

    struct Case {
        const char* name;
        std::function<void()> before;
        int id;
    };
    std::vector<Case> const cases = {
        {"an id below the items", [] {}, 5},
        {"an id past the list", [] {}, second_id + 50},
        {"the id of a control destroyed before the bar was rebuilt", [&] { buttons.pop_back(); }, second_id},
    };
    for (auto const& c : cases) {
        c.before();
        SendMessageW(form->get_window(), WM_COMMAND, static_cast<WPARAM>(c.id), reinterpret_cast<LPARAM>(window));
        EXPECT_TRUE(log.empty()) << c.name;
    }
    // The popped button is gone once the bar has been painted again.
    EXPECT_EQ(bar_texts(), (std::vector<std::u16string>{u"First"})) << "the next paint rebuilt the bar";
}

TEST_F(MenuBarFormTest, ASubmenuIsFilledAnewAtEveryOpening) {
    add(u"first", u"First", 1);
    auto* const more = add<CountingSubMenu>(u"more", u"More", 2);
    bar();
    // choose(1, 0, 1) taps the one child of the first opening; choose(1, 1, 2) taps the second of
    // two.
    choose(1, 0, 1);
    EXPECT_EQ(log, (Log{"command pick1.0"}));
    log.clear();
    choose(1, 1, 2);
    EXPECT_EQ(log, (Log{"command pick2.1"})) << "the second opening has two children";
    EXPECT_EQ(more->openings, 2);
}

// A button that changes while a popup of the bar is open (as the end of playback changes the
// main form's buttons) takes neither the popup nor its commands away: the item chosen still
// reaches its control, and the bar is rebuilt once the popup has closed.
TEST_F(MenuBarFormTest, AnItemChosenAfterAButtonChangedUnderTheOpenPopupArrives) {
    auto* const first = add(u"first", u"First", 1);
    add<CountingSubMenu>(u"more", u"More", 2);
    bar();
    std::atomic<bool> changed = false;
    // The change runs on the form's thread while the popup is open, and the user thread waits for
    // it before tapping the item.
    choose(1, 0, 1, [&] {
        post_action([&] {
            first->set_checked(true);
            SendMessageW(form->get_window(), WM_NULL, 0, 0);
            changed = true;
        });
        EXPECT_TRUE(testing_support::eventually([&] { return changed.load(); }));
    });
    EXPECT_EQ(log, (Log{"command pick1.0"}));
    // Both the manager's flag and the form's flag must clear once the popup has closed and the bar
    // is rebuilt.
    EXPECT_TRUE(pump_until([&] { return !manager()->is_dirty() && !skinner::MenuManager::is_dirty(form.get()); }));
}

TEST_F(MenuBarFormTest, TheBarFollowsAButtonThatChangedWithoutARepaint) {
    add(u"first", u"First", 1);
    auto* const second = add(u"second", u"Second", 2);
    HWND const window = bar();
    second->set_visible(false);
    // Any message of the form window, not only a paint, brings the bar up to date.
    SendMessageW(form->get_window(), WM_NULL, 0, 0);
    EXPECT_EQ(texts_of(window), (std::vector<std::u16string>{u"First"}));
}

TEST_F(MenuBarFormTest, TheBarIsShownWithTheFormAndOnItsActivation) {
    add(u"first", u"First", 1);
    HWND const window = bar();
    auto const shown = [&] { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; };
    ASSERT_TRUE(shown());
    form->set_visible(false);
    EXPECT_FALSE(shown()) << "hidden with the form";
    form->set_visible(true);
    EXPECT_TRUE(shown()) << "shown with the form";
    // The bar is hidden through the manager alone, and the activation must bring it back.
    manager()->set_visible(false);
    SendMessageW(form->get_window(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(shown()) << "an activated form shows its bar";
}

TEST_F(MenuBarFormTest, TheMainMenuAndTheEndOfAChildFormMarkTheBarForRebuilding) {
    auto* const first = add(u"first", u"First", 1);
    bar();
    ASSERT_FALSE(manager()->is_dirty());
    form->register_menu_main(first);
    EXPECT_TRUE(skinner::MenuManager::is_dirty(form.get())) << "registering the main menu";
    bar();
    TestForm child(form.get(), properties.get(), u"Menus", log);
    bool dirty_after_child = false;
    // The outer action runs inside form->do_modal. It runs the child's modal loop, which the inner
    // posted action ends, and records the dirty flag as the owner comes to the front again. It
    // then ends the outer loop.
    post_action([&] {
        post_action([&] { PostMessageW(child.get_window(), skinner::WM_END_MODAL, 0, 0); });
        child.do_modal();
        dirty_after_child = manager()->is_dirty();
        PostMessageW(form->get_window(), skinner::WM_END_MODAL, 0, 0);
    });
    form->do_modal();
    EXPECT_TRUE(dirty_after_child) << "the owner's bar is rebuilt when it is in front again";
    form->unregister_menu_main(first);
    EXPECT_TRUE(skinner::MenuManager::is_dirty(form.get())) << "unregistering it";
}

TEST_F(MenuBarFormTest, SoftKeyLabelsComeFromTheLanguageFile) {
    // Two items on each key, none with a text of its own: each key takes its language text.
    testing_support::write_host_file(device.host_path("German.lng"), "menuSoftButtonOk Aktion\nmenuSoftButtonMenu Menue\n");
    ASSERT_TRUE(properties->set_language(u"\\German.lng"));
    std::vector<std::unique_ptr<skinner::MenuMainButton>> items;
    for (auto const* name : {u"first", u"second"})
        items.push_back(std::make_unique<skinner::MenuMainButton>(form.get(), name, name, 1, u"#smartphone_ok#"));
    for (auto const* name : {u"more", u"icon"})
        items.push_back(std::make_unique<skinner::MenuMainButton>(form.get(), name, name, 2));
    skinner::MenuManagerImplPocket soft_keys(form.get(), true);
    soft_keys.update();
    ASSERT_NE(soft_keys.get_bar(), nullptr);
    EXPECT_EQ(texts_of(soft_keys.get_bar()), (std::vector<std::u16string>{u"Aktion", u"Menue"}));
}

// A screen size and the image size expected on it.
struct Density {
    const char* screen;
    int image_size;
};

class MenuBarDensityTest : public MenuBarFormTest, public testing::WithParamInterface<Density> {
protected:
    // The base fixture takes the screen size before SetUp, so it comes from the parameter here.
    MenuBarDensityTest() : MenuBarFormTest(GetParam().screen) {}
};

TEST_P(MenuBarDensityTest, TheStripOfTheScreensDensityGivesTheImages) {
    auto* const icon = add(u"icon", u"", 1);
    icon->set_image_index(1);
    auto* const beyond = add(u"second", u"Beyond", 2);
    beyond->set_image_index(1000);
    bar();
    EXPECT_GE(button_at(0).iBitmap, 0);
    // Index 1 lies within the strip, while 1000 is past its end.
    EXPECT_EQ(button_at(1).iBitmap, I_IMAGENONE) << "an image past the strip gives a text-only button";
    HWND const window = bar();
    RECT item{};
    SendMessageW(window, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    int const width = item.right - item.left;
    // The button must be at least as wide as one image but narrower than two, which shows the
    // strip matches the screen's density.
    EXPECT_GE(width, GetParam().image_size);
    EXPECT_LT(width, GetParam().image_size * 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuBarDensityTest,
                         testing::Values(Density{"240x320", 16}, Density{"480x640", 32}));

}  // namespace
}  // namespace form_test
