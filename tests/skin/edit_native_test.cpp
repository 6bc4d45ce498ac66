// The edit field on a Smartphone: a native edit window over the field holds the text and
// takes the keys; what the user types comes back into the field as one text change each,
// keys the form wants (Return for its OK) are the form's, and the Back key inside the field
// deletes a character instead of leaving the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "native/edit_control.h"
#include "platform/menu_bar.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/controls/edit_native_impl.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager_impl_smartphone.h"
#include "skin/forms/platform_kind.h"
#include "skin/forms/shell_calls.h"
#include "tests/skin/edit_fixture.h"

namespace edit_test {
namespace {

constexpr UINT vk_back = 8;

// Number of text changes logged for the field "ed".
int text_events(const Log& log) { return static_cast<int>(std::count(log.begin(), log.end(), "text ed")); }

// At most 127 characters come back; longer text is cut.
std::u16string window_text(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

class NativeEditTest : public EditTest {
protected:
    // Makes the platform a Smartphone without soft keys before any skin is loaded, so the fields
    // made later use the native edit.
    void SetUp() override {
        hooks.change([](skinner::SkinHooks& set) { set.platform_kind = {.smartphone = true, .soft_keys = false}; });
    }
    void TearDown() override {
        // The soft key is cleared and the button destroyed before the form, so the form never
        // keeps a pointer to a deleted button.
        if (form) form->set_soft_key(0, nullptr);
        ok.reset();
        EditTest::TearDown();
    }
    skinner::ControlEditNativeImpl& native() {
        auto* const impl = dynamic_cast<skinner::ControlEditNativeImpl*>(edit->get_impl());
        EXPECT_NE(impl, nullptr);
        return *impl;
    }
    HWND field() { return native().get_edit_window(); }
    // Types on the device's screen into whatever holds the focus.
    void type(const std::u16string& text) {
        // Lower-case letters are sent as their upper-case virtual keys with the letter as the
        // character: 'c' goes as 'C' with u'c'. Other characters go as their own code.
        for (char16_t c : text) keys({}, static_cast<UINT>(c >= u'a' && c <= u'z' ? c - u'a' + 'A' : c), c);
    }

    std::unique_ptr<skinner::ControlButton> ok;
};

TEST_F(NativeEditTest, ANativeWindowOverTheFieldHoldsItsTextAndState) {
    make_edit("<string name=\"Text\" value=\"Hello\"/><string name=\"InputMode\" value=\"Numbers\"/>");
    HWND const window = field();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(edit->get_impl()->draws_itself()) << "the window draws the field";
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    EXPECT_EQ(std::u16string(name), u"EDIT");
    EXPECT_EQ(GetParent(window), form->get_window());
    EXPECT_EQ(window_text(window), u"Hello");
    EXPECT_EQ(SendMessageW(window, native::EM_GETINPUTMODE, 0, 0), 2) << "numbers";

    RECT place{};
    GetWindowRect(window, &place);
    POINT corner{place.left, place.top};
    ScreenToClient(form->get_window(), &corner);
    // The native window covers the field's rectangle: (10, 10), 120 x 24 in the form's client
    // area.
    EXPECT_EQ(corner.x, 10);
    EXPECT_EQ(corner.y, 10);
    EXPECT_EQ(place.right - place.left, 120);
    EXPECT_EQ(place.bottom - place.top, 24);

    edit->set_text(u"Other");
    EXPECT_EQ(window_text(window), u"Other");
    EXPECT_EQ(text_events(log), 1) << "the window's change notice is not a second change";

    edit->set_visible(false);
    EXPECT_FALSE(IsWindowVisible(window));
    edit->set_visible(true);
    EXPECT_TRUE(IsWindowVisible(window));

    // Remaking the field destroys the old native window.
    make_edit("<string name=\"Text\" value=\"Again\"/>");
    EXPECT_FALSE(IsWindow(window)) << "the old window goes with its field";
}

TEST_F(NativeEditTest, WhatTheUserTypesComesBackIntoTheField) {
    make_edit("<string name=\"Text\" value=\"ab\"/>");
    focus();
    ASSERT_TRUE(pump_until_in_front(form->get_window(), field()));
    EXPECT_EQ(GetFocus(), field());
    type(u"c");  // replaces the whole text, which the focus selected
    EXPECT_EQ(edit->get_text(), u"c");
    type(u"de");
    keys({}, vk_back);
    EXPECT_EQ(edit->get_text(), u"cd");
    // Four changes: "c", "d", "e" and the deletion by Back.
    EXPECT_EQ(text_events(log), 4);

    edit->set_readonly(true);
    type(u"x");
    EXPECT_EQ(edit->get_text(), u"cd") << "a read-only field takes no typing";
}

TEST_F(NativeEditTest, ReturnInTheFieldIsTheFormsOk) {
    make_edit("<string name=\"Text\" value=\"ab\"/>");
    // The button "ok" becomes soft key 0, which is where Return in the field goes.
    ok = std::make_unique<skinner::ControlButton>(form.get(), u"ok", skinner::LOOKUP_NONE);
    form->set_soft_key(0, ok.get());
    focus();
    ASSERT_TRUE(pump_until_in_front(form->get_window(), field()));
    keys({}, VK_RETURN);
    // Return clicks the form's OK and leaves the text unchanged.
    EXPECT_NE(std::find(log.begin(), log.end(), "click ok"), log.end());
    EXPECT_EQ(edit->get_text(), u"ab");
}

TEST_F(NativeEditTest, TheBackKeyInTheFieldDeletesACharacterAndStaysOnTheScreen) {
    int went_back = 0;
    skinner::shell::Overrides overrides;
    // Counts any navigation back, which the test expects never to happen.
    overrides.navigate_back = [&] { ++went_back; };
    hooks.change([&](skinner::SkinHooks& set) { set.shell = overrides; });
    make_edit("<string name=\"Text\" value=\"abc\"/>");
    focus();
    // The caret goes to the end, so one deletion removes "c".
    SendMessageW(field(), native::EM_SETSEL, 3, 3);
    auto* const manager =
        dynamic_cast<skinner::MenuManagerImplSmartphone*>(form->get_impl()->get_menu_manager());
    ASSERT_NE(manager, nullptr);
    // The menu bar must exist before the key is pressed, since the manager decides whether the key
    // goes back.
    ASSERT_TRUE(pump_until([&] { return manager->get_bar() != nullptr; }));
    ASSERT_TRUE(pump_until_in_front(form->get_window(), field()));

    // On this screen Escape arrives as the Back key; inside the field it should delete a character
    // and not make the manager want to go back.
    ASSERT_TRUE(screen.control().press(VK_ESCAPE));
    EXPECT_TRUE(pump_until([&] { return edit->get_text() == u"ab"; }));
    EXPECT_FALSE(manager->wants_to_go_back());
    EXPECT_EQ(went_back, 0);
}

}  // namespace
}  // namespace edit_test
