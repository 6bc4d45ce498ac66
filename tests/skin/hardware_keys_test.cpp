// The device's buttons from the registry's list, held as hot keys while the form is active
// and turned into the form's commands when pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/registry.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "platform/windows.h"
#include "skin/menus/hardware_keys.h"
#include "tests/skin/form_fixture.h"

namespace form_test {
namespace {

// Each of the last two characters that is not a hexadecimal digit counts as 0: "40gC" gives 0x0C,
// and "40C-" gives 0xC0. A name shorter than two characters gives 0.
TEST(VirtualKeyFromKeyName, ReadsTheLastTwoCharactersAsHexadecimal) {
    struct Case {
        const char16_t* name;
        std::uint32_t expected;
    };
    Case const cases[] = {
        {u"40C1", 0xC1}, {u"40c5", 0xC5}, {u"C6", 0xC6}, {u"40zz", 0},  {u"40gC", 0x0C},
        {u"4", 0},       {u"", 0},        {u"0x7f", 0x7F}, {u"40C-", 0xC0},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(skinner::virtual_key_from_key_name(c.name), c.expected) << "case with key " << c.expected;
    }
}

class HardwareKeysTest : public FormTest {
protected:
    // The two entries are added after the device's own. "3FFF" yields 0xFF and "40b0" yields 0xB0,
    // so they sort to the two ends. The probe window exists only so that held can try to register
    // keys.
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        // The device lists "40C1" to "40C6" ("Button 1" ...); these come after them.
        add_button(u"3FFF", u"Low");
        add_button(u"40b0", u"Side", std::u16string(SYSTEM_ICON_LIBRARY) + u",-1");
        use_skin(form_xml("Keys", 200, 200, ""));
        form = std::make_unique<TestForm>(nullptr, properties.get(), u"Keys", log);
        SetForegroundWindow(form->get_window());
        keys = std::make_unique<skinner::HardwareKeys>(form.get());
        log.clear();
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.lpszClassName = u"HardwareKeysProbe";
        RegisterClassW(&window_class);
        probe = CreateWindowExW(0, u"HardwareKeysProbe", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }

    void TearDown() override {
        DestroyWindow(probe);
        keys.reset();
        form.reset();
    }

    // Writes Name and, when one is given, Icon under the list's registry path plus the subkey.
    static void add_button(const std::u16string& subkey, const std::u16string& name, const std::u16string& icon = u"") {
        std::u16string const path = std::u16string(skinner::hardware_keys_registry_path) + u"\\" + subkey;
        ASSERT_TRUE(os::write_registry_string(path, u"Name", name));
        if (!icon.empty()) {
            ASSERT_TRUE(os::write_registry_string(path, u"Icon", icon));
        }
    }

    // Whether some window holds the button: another window cannot take it then.
    bool held(UINT vk) {
        // RegisterHotKey fails when the key is already registered, so failure means someone holds
        // it. On success the probe releases it at once.
        if (!RegisterHotKey(probe, 1, MOD_WIN, vk)) return true;
        UnregisterHotKey(probe, 1);
        return false;
    }

    void activate(bool active) { SendMessageW(form->get_window(), WM_ACTIVATE, active ? 1 : 0, 0); }

    std::unique_ptr<TestForm> form;
    std::unique_ptr<skinner::HardwareKeys> keys;
    HWND probe = nullptr;
};

TEST_F(HardwareKeysTest, ReadsTheButtonsSortedByKey) {
    auto const& entries = keys->get_keys();
    std::vector<std::uint32_t> found;
    for (auto const& entry : entries) found.push_back(entry.virtual_key);
    // The sort is by virtual key, not by registry order: 0xB0 from "40b0" comes first and 0xFF
    // from "3FFF" last.
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0xB0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xFF}));
    EXPECT_EQ(entries.front().name, u"Side");
    EXPECT_EQ(entries[1].name, u"Button 1");
    EXPECT_EQ(entries.back().name, u"Low");
    EXPECT_TRUE(entries[1].action.empty());
    EXPECT_EQ(skinner::HardwareKeys::count_keys(), 8);
    EXPECT_FALSE(held(0xC1)) << "an unbound button is not taken";
}

// The icon's pixels as DrawIconEx draws it on black.
std::vector<std::uint32_t> drawn(HICON icon) {
    BITMAPINFO info{};
    // The negative height makes the 16 x 16, 32-bit section top-down, so pixels come out row by
    // row from the top.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    // The pixels are copied before the bitmap is deselected and deleted, since the bits belong to
    // the DIB section.
    std::vector<std::uint32_t> pixels(static_cast<std::uint32_t*>(bits), static_cast<std::uint32_t*>(bits) + 16 * 16);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

std::vector<std::uint32_t> system_icon_pixels(int index) {
    SHFILEINFO info{};
    std::string const number = std::to_string(index);
    std::u16string const path = std::u16string(SYSTEM_ICON_LIBRARY) + u"," + std::u16string(number.begin(), number.end());
    // Asks the shell for the small icon of "library,index", the same form the Icon value uses.
    SHGetFileInfo(path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON);
    std::vector<std::uint32_t> pixels = drawn(info.hIcon);
    DestroyIcon(info.hIcon);
    return pixels;
}

TEST_F(HardwareKeysTest, EachButtonHasTheSmallSystemIconItsIconValueNames) {
    auto const& entries = keys->get_keys();
    ASSERT_EQ(entries.size(), 8u);
    // "Button 1" names icon 6 of the library, "Side" the library's last icon (11), "Low" none.
    ASSERT_NE(entries[1].icon, nullptr);
    EXPECT_EQ(drawn(entries[1].icon), system_icon_pixels(SYSTEM_ICON_BUTTON_FIRST));
    EXPECT_NE(drawn(entries[2].icon), drawn(entries[1].icon)) << "each button its own icon";
    ASSERT_NE(entries.front().icon, nullptr);
    EXPECT_EQ(drawn(entries.front().icon), system_icon_pixels(SYSTEM_ICON_COUNT - 1));
    EXPECT_EQ(entries.back().icon, nullptr);
}

TEST_F(HardwareKeysTest, BoundButtonsAreHeldWhileActiveAndReleasedOnDeactivationOnlyWhenAsked) {
    // Indexes are positions in the sorted list, so 1 is 0xC1. Indexes 8 and -1 fall outside the 8
    // entries and bind nothing.
    keys->set_key_action(1, u"play");
    keys->set_key_action(8, u"ignored");
    keys->set_key_action(-1, u"ignored");
    EXPECT_TRUE(held(0xC1));
    EXPECT_FALSE(held(0xC3));

    // A deactivation leaves bound buttons held until set_unmap_when_inactive is turned on.
    activate(false);
    EXPECT_TRUE(held(0xC1)) << "with the flag clear the button stays with the program";

    keys->set_unmap_when_inactive(true);
    activate(false);
    EXPECT_FALSE(held(0xC1));
    activate(true);
    EXPECT_TRUE(held(0xC1)) << "activation takes it again";

    keys->set_key_action(1, u"");
    EXPECT_FALSE(held(0xC1)) << "clearing the action releases the button";
}

TEST_F(HardwareKeysTest, APressedButtonBecomesItsCommand) {
    keys->set_key_action(1, u"play");
    keys->set_key_action(3, u"record");
    ASSERT_TRUE(screen.control().button(3));
    ASSERT_TRUE(screen.control().button(1));
    EXPECT_TRUE(pump_until([&] { return log.size() >= 2; }));
    // Commands arrive in press order, not in list order.
    EXPECT_EQ(log, (Log{"command record", "command play"}));

    log.clear();
    // WM_HOTKEY carries the virtual key in the high word of lParam and the modifiers in the low
    // word.
    SendMessageW(form->get_window(), WM_HOTKEY, 0xA0, static_cast<LPARAM>(0xA0u << 16 | MOD_WIN));
    EXPECT_TRUE(log.empty()) << "a key that is not in the list";
}

}  // namespace
}  // namespace form_test
