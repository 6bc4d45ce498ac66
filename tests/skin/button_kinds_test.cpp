// The platform sides of skinned buttons, chosen by the button's action: the title bar's
// text and OK button, the close button, the system menu that has none, and the plain kinds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/dialogs.h"
#include "platform/menu_bar.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/controls/button_impl_pocket.h"
#include "skin/controls/button_impl_soft_keys.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager_impl.h"
#include "skin/forms/platform_kind.h"
#include "skin/forms/form.h"
#include "skin/lookup/properties.h"
#include "skin/forms/shell_buttons.h"
#include "tests/skin/skin_fixture.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"

namespace {

using skinner::ControlButton;

// Indexed by action number, so the order must match the numbers the buttons report: the first test
// asserts that each button's get_action() equals its index, 0 to 17.
const char* const action_names[] = {
    "NOTHING", "CAPTION", "BORDER_LEFT", "BORDER_RIGHT", "BORDER_BOTTOM", "BORDER_TOP",
    "CORNER_BOTTOM_LEFT", "CORNER_BOTTOM_RIGHT", "CORNER_TOP_LEFT", "CORNER_TOP_RIGHT", "BUTTON_CLOSE",
    "BUTTON_MINIMIZE", "BUTTON_MAXIMIZE", "BUTTON_SYSMENU", "BUTTON_OK", "BUTTON_CANCEL", "BUTTON_YES",
    "BUTTON_NO_MENU"};

// A form "Kinds" with a button "btnN" for each action N, each 20 pixels square in a row,
// focusable, with a picture, and the text "Text N".
std::string kinds_skin() {
    std::string controls;
    // One control per action 0 to 17, each 12 by 20, placed 12 pixels apart with odd actions 30
    // pixels lower.
    for (int action = 0; action < 18; ++action) {
        std::string const n = std::to_string(action);
        controls += "<control name=\"btn" + n + "\">"
                    "<point name=\"Position\" x=\"" + std::to_string(action * 12) + "\" y=\"" + std::to_string(action % 2 * 30) + "\"/>"
                    "<point name=\"Size\" x=\"12\" y=\"20\"/>"
                    "<integer name=\"WantFocus\" value=\"1\"/>"
                    "<string name=\"Text\" value=\"Text " + n + "\"/>"
                    "<string name=\"Action\" value=\"" + action_names[action] + "\"/>"
                    "<picture name=\"Normal\" image=\"buttons\" outer=\"0 0 20 20\"/>"
                    "</control>";
    }
    return "<screens><screen width=\"240\" height=\"320\"/></screens>"
           "<pictures><picture name=\"buttons\"/></pictures>"
           "<form name=\"Kinds\"><point name=\"Size\" x=\"240\" y=\"100\"/>" + controls + "</form>";
}

// Records the name of each control whose click reaches the form, in order, so a test can tell
// which button a command or tap clicked.
class KindsForm : public skinner::Form {
public:
    explicit KindsForm(skinner::Properties* properties) : Form(nullptr, properties, u"Kinds", nullptr) {}
    void on_click(skinner::Control* sender) override { clicked.push_back(sender->get_name()); }
    std::vector<std::u16string> clicked;
};

class ButtonKindsTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        properties = std::make_unique<skinner::Properties>(skin_test::load(skin_test::compile(kinds_skin())));
        ASSERT_TRUE(properties->is_loaded());
        form = std::make_unique<KindsForm>(properties.get());
        // Every call of the title-bar OK observer is logged with its window and state, for the OK
        // tests to compare against.
        hooks.change([this](skinner::SkinHooks& set) {
            set.title_ok_observer = [this](HWND window, DWORD state) { title_ok.push_back({window, state}); };
        });
    }
    void TearDown() override {
        // Buttons go before the form they were made on; destroying an OK button still reports on
        // the form's window, as the title-bar test shows.
        buttons.clear();
        form.reset();
    }
    // A new form on a device of that kind, whose window makes its menu bar for that kind.
    void use_platform_kind(bool smartphone, bool soft_keys) {
        // Old buttons go before the old form, as in TearDown.
        buttons.clear();
        form.reset();
        // Set before the new form is made, since its window picks the menu bar for the kind when
        // the form is made.
        hooks.change([&](skinner::SkinHooks& set) { set.platform_kind = {smartphone, soft_keys}; });
        form = std::make_unique<KindsForm>(properties.get());
    }
    // Each call makes a new button on the current form, even for an action already made, and keeps
    // it alive in buttons. The digits are ASCII, so copying them char by char gives the UTF-16
    // name.
    ControlButton& button(int action) {
        std::string const digits = std::to_string(action);
        buttons.push_back(std::make_unique<ControlButton>(form.get(), u"btn" + std::u16string(digits.begin(), digits.end())));
        return *buttons.back();
    }
    std::u16string window_text() {
        // Zeroed, so a failed read gives an empty string; at most 63 characters are kept.
        char16_t text[64] = {};
        GetWindowTextW(form->get_window(), text, 64);
        return text;
    }

    skin_test::ScopedSkinHooks hooks;
    std::unique_ptr<skinner::Properties> properties;
    std::unique_ptr<KindsForm> form;
    std::vector<std::unique_ptr<ControlButton>> buttons;
    // Each observer call in order: the window and the state it was given.
    std::vector<std::pair<HWND, DWORD>> title_ok;
};

TEST_F(ButtonKindsTest, EachActionGetsItsKindAndLooks) {
    struct Expected {
        const std::type_info* kind;
        bool painted, focusable;
    };
    auto const& plain = typeid(skinner::ControlButtonImpl);
    // One entry per action, by index. The caption, close and OK buttons get their own pocket
    // kinds. The eight border and corner actions and the system menu are plain, unpainted and
    // unfocusable. Every other action is plain, painted and focusable.
    std::vector<Expected> const expected = {
        {&plain, true, true},
        {&typeid(skinner::ControlButtonImplCaptionPocket), true, true},
        {&plain, false, false}, {&plain, false, false}, {&plain, false, false}, {&plain, false, false},
        {&plain, false, false}, {&plain, false, false}, {&plain, false, false}, {&plain, false, false},
        {&typeid(skinner::ControlButtonImplClosePocket), true, true},
        {&plain, true, true}, {&plain, true, true},
        {&plain, false, false},  // the system menu: nothing of its own
        {&typeid(skinner::ControlButtonImplOKPocket), true, true},
        {&plain, true, true}, {&plain, true, true}, {&plain, true, true},
    };
    for (int action = 0; action < 18; ++action) {
        ControlButton& made = button(action);
        ASSERT_EQ(made.get_action(), action);
        skinner::ControlButtonImpl* const impl = made.get_impl();
        ASSERT_NE(impl, nullptr) << action_names[action];
        // typeid on the dereferenced pointer gives the dynamic type, so this checks the exact
        // implementation class, not a base.
        EXPECT_EQ(typeid(*impl), *expected[action].kind) << action_names[action];
        EXPECT_EQ(impl->is_painted(), expected[action].painted) << action_names[action];
        EXPECT_EQ(impl->is_focusable(), expected[action].focusable) << action_names[action];
        // The button's own can_focus must agree with its implementation's.
        EXPECT_EQ(made.can_focus(), expected[action].focusable) << action_names[action];
        // Each implementation points back at the button that made it.
        EXPECT_EQ(impl->get_button(), &made);
    }
}

TEST_F(ButtonKindsTest, SoftKeyDevicesAndSmartphonesMakeMenuItemsOfTheirButtons) {
    struct Case {
        const char* device;
        bool smartphone, soft_keys;
        int action;
        const std::type_info* kind;
    };
    auto const& plain = typeid(skinner::ControlButtonImpl);
    auto const& menu5 = typeid(skinner::ControlButtonImplMenu5Pocket);
    auto const& smartphone_item = typeid(skinner::ControlButtonImplMenuSmartphone);
    // Each case builds a fresh form for its device. With soft keys, OK gets its own menu kind,
    // Cancel and Yes get the plain Menu5 kind, and BUTTON_NO_MENU stays plain. On a smartphone the
    // caption and close buttons have their own kinds, while OK, Cancel and the focusable NOTHING
    // button become menu items and minimize stays plain.
    std::vector<Case> const cases = {
        {"soft keys", false, true, 14, &typeid(skinner::ControlButtonImplMenu5PocketOK)},
        {"soft keys", false, true, 15, &menu5},
        {"soft keys", false, true, 16, &menu5},
        {"soft keys", false, true, 17, &plain},
        {"smartphone", true, false, 1, &typeid(skinner::ControlButtonImplCaptionSmartphone)},
        {"smartphone", true, false, 10, &typeid(skinner::ControlButtonCloseSmartphone)},
        {"smartphone", true, false, 14, &smartphone_item},
        {"smartphone", true, false, 15, &smartphone_item},
        {"smartphone", true, false, 11, &plain},
        {"smartphone", true, false, 0, &smartphone_item},  // focusable, on the form itself
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + action_names[c.action]);
        // Destroys the previous case's buttons and form first.
        use_platform_kind(c.smartphone, c.soft_keys);
        skinner::ControlButtonImpl* const impl = button(c.action).get_impl();
        ASSERT_NE(impl, nullptr);
        EXPECT_EQ(typeid(*impl), *c.kind);
    }
}

TEST_F(ButtonKindsTest, WithSoftKeysTheOkAndCancelButtonsAreTheTwoKeys) {
    use_platform_kind(false, true);
    button(14);
    button(15);
    SendMessageW(form->get_window(), WM_NULL, 0, 0);  // the bar follows the form's messages
    // A null result means the form's menu manager is not the pocket kind that soft keys should
    // give.
    auto* const manager = dynamic_cast<skinner::MenuManagerImplPocket*>(form->get_impl()->get_menu_manager());
    ASSERT_NE(manager, nullptr);
    HWND const bar = manager->get_bar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::u16string> texts;
    // Walks the bar's buttons by index, left to right, reading each one's command id and then its
    // text.
    for (LRESULT index = 0; index < SendMessageW(bar, TB_BUTTONCOUNT, 0, 0); ++index) {
        TBBUTTON key{};
        SendMessageW(bar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&key));
        WCHAR text[64] = {};
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_TEXT;
        info.pszText = text;
        info.cchText = 64;
        // Without TBIF_BYINDEX in the mask, TB_GETBUTTONINFOW takes the command id, not the index.
        SendMessageW(bar, TB_GETBUTTONINFOW, key.idCommand, reinterpret_cast<LPARAM>(&info));
        texts.emplace_back(text);
    }
    // OK's text is on the left key and Cancel's on the right.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Text 14", u"Text 15"}));
    EXPECT_TRUE(title_ok.empty()) << "no OK in the title bar";
    // The IDOK command still reaches the OK button even though the button now lives on a soft key.
    SendMessageW(form->get_window(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(form->clicked, (std::vector<std::u16string>{u"btn14"})) << "OK still clicks the left key's button";
}

TEST_F(ButtonKindsTest, TheTitleBarOkClicksTheOkButtonWhileItLives) {
    HWND const window = form->get_window();
    // Making the OK button on a plain device shows OK in the title bar exactly once, for the
    // form's window.
    ControlButton& ok = button(14);
    EXPECT_EQ(title_ok, (std::vector<std::pair<HWND, DWORD>>{{window, skinner::shell::TITLE_OK_SHOW}}));

    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(form->clicked, (std::vector<std::u16string>{u"btn14"}));
    SendMessageW(window, WM_COMMAND, 2, 0);  // another command is not OK
    EXPECT_EQ(form->clicked.size(), 1u);

    // While disabled the button ignores IDOK; it is enabled again so that only its destruction
    // differs in the last step.
    ok.set_enabled(false);
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(form->clicked.size(), 1u) << "a disabled button never clicks";
    ok.set_enabled(true);

    // Destroying the button reports TITLE_OK_HIDE for the form's window, and from then on IDOK
    // clicks nothing.
    buttons.clear();
    EXPECT_EQ(title_ok.back(), (std::pair<HWND, DWORD>{window, skinner::shell::TITLE_OK_HIDE}));
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(form->clicked.size(), 1u) << "gone with its button";
}

TEST_F(ButtonKindsTest, TheCloseButtonAsksTheFormWindowToClose) {
    ControlButton& close = button(10);
    // The click is reported at once, while the close request turns up afterwards in the thread's
    // message queue, so activate queues the close rather than closing the form right away.
    close.activate();
    EXPECT_EQ(form->clicked, (std::vector<std::u16string>{u"btn10"}));
    MSG message{};
    ASSERT_TRUE(testing_support::next_message(message));
    EXPECT_EQ(message.hwnd, form->get_window());
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CLOSE));
}

TEST_F(ButtonKindsTest, TheCaptionButtonsTextIsTheTaskBarTitle) {
    ControlButton& caption = button(1);
    // The caption button's text becomes the form window's title when the button is made, and it
    // follows set_text.
    EXPECT_EQ(window_text(), u"Text 1");
    caption.set_text(u"Recording");
    EXPECT_EQ(window_text(), u"Recording");
}

// A skin may give a button the system-menu action: the button is there, takes no part in
// painting, hit tests or focus, and every event on it is harmless.
TEST_F(ButtonKindsTest, TheSystemMenuButtonDoesNothingAndStaysOutOfTheWay) {
    ControlButton& menu = button(13);
    // A point 2 pixels inside the button's corner still misses it.
    EXPECT_FALSE(menu.hit_test({menu.get_position().x + 2, menu.get_position().y + 2}));
    EXPECT_FALSE(menu.can_focus());

    skinner::Point const inside{menu.get_position().x + 2, menu.get_position().y + 2};
    menu.on_stylus_down(inside, 0);
    menu.on_stylus_move(inside, 0);
    menu.on_stylus_up(inside, 0);
    // Key events report being taken even though they do nothing.
    EXPECT_TRUE(menu.on_keydown(skinner::action_key_code));
    EXPECT_TRUE(menu.on_keyup(skinner::action_key_code));
    menu.set_pressed(true);
    menu.set_pressed(false);
    menu.set_text(u"System");
    menu.set_visible(false);
    menu.set_visible(true);
    menu.set_enabled(false);
    menu.set_enabled(true);
    // Forces an immediate repaint of the whole form, so painting runs with this button present.
    InvalidateRect(form->get_window(), nullptr, TRUE);
    UpdateWindow(form->get_window());
    // set_text on the system-menu button leaves the window title as it was.
    EXPECT_EQ(window_text(), u"Loading...") << "not a caption";
}

}  // namespace
