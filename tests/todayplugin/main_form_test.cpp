// The item's entry and form in this process, on a parent window that answers as the start
// screen does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/comm/sonbrix_status.h"
#include "foundation/registry.h"
#include "platform/device.h"
#include "platform/today.h"
#include "skin/controls/button_multistate.h"
#include "skin/forms/form.h"
#include "skin/controls/frame.h"
#include "skin/controls/lcd.h"
#include "tests/support/foreign_messages.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"
#include "tests/todayplugin/registry_values.h"
#include "todayplugin/main_form.h"
#include "todayplugin/today_plugin.h"

namespace {

using todayplugin::MainForm;

// Stands in for the start screen as the item's parent: it answers the text-colour query with the
// fixed colour RGB(0x12, 0x34, 0x56) and the watermark query with TRUE, and leaves every other
// message to the default procedure.
LRESULT start_screen_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == TODAYM_GETCOLOR) return RGB(0x12, 0x34, 0x56);
    if (message == TODAYM_DRAWWATERMARK) return TRUE;
    return DefWindowProcW(window, message, wparam, lparam);
}

// Each test gets the device's Windows files and a visible 240x320 top-level window of its own
// class to act as the parent of the item's window.
class ItemEntryTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        platform::host_path(u"\\");
        for (auto const& file : std::filesystem::directory_iterator(std::string(SONBRIX_DATA_STAGE) + "/Windows"))
            std::filesystem::copy_file(file.path(), device.host_path("Windows/" + file.path().filename().string()));
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = start_screen_procedure;
        window_class.lpszClassName = u"TestStartScreen";
        RegisterClassW(&window_class);
        parent = CreateWindowExW(0, u"TestStartScreen", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                 nullptr);
        // The item starts out switched on, so initialize_custom_item makes a window unless a test
        // clears this flag.
        item.fEnabled = TRUE;
    }
    // DestroyWindow on the parent also destroys any item window still under it, so detach_plugin
    // afterwards finds every form waiting and no form outlives the test.
    void TearDown() override {
        if (IsWindow(parent)) DestroyWindow(parent);
        todayplugin::detach_plugin();
        UnregisterClassW(u"TestStartScreen", nullptr);
    }

    // Finds a form by its window. It gives null when no live form has that window, for example
    // once the next entry has deleted a form whose window was gone.
    static MainForm* form_of(HWND window) {
        for (skinner::Form* form : skinner::Form::get_forms()) {
            if (form->get_window() == window) return dynamic_cast<MainForm*>(form);
        }
        return nullptr;
    }
    // Counts every live form, whatever its kind; the tests use it to see when forms are made and
    // deleted.
    static std::size_t form_count() { return skinner::Form::get_forms().size(); }

    testing_support::TestScreen screen;
    HWND parent = nullptr;
    // Zero-initialized, so cyp stays 0 until a height query fills it in.
    TODAYLISTITEM item{};
};

TEST_F(ItemEntryTest, ADisabledItemGetsNoWindow) {
    item.fEnabled = FALSE;
    EXPECT_EQ(todayplugin::initialize_custom_item(&item, parent), nullptr);
    EXPECT_EQ(form_count(), 0u);
}

// The first query returns 1 and writes the height. A later one returns 0 and leaves cyp as set, so
// 7 stays 7.
TEST_F(ItemEntryTest, TheFirstHeightQueryIsAnsweredWithTheFormsHeightTheLaterOnesLeaveItAlone) {
    HWND const window = todayplugin::initialize_custom_item(&item, parent);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), parent);
    EXPECT_EQ(SendMessageW(window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item), 0), 1);
    EXPECT_EQ(item.cyp, 52u);  // the skin's form height
    item.cyp = 7;
    EXPECT_EQ(SendMessageW(window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item), 0), 0);
    EXPECT_EQ(item.cyp, 7u);
}

// Another process may send or post any message number to the item's window, with arguments
// that would be addresses here (the height query's among them): nothing is read or written
// through them, and the start screen's own height query is still answered.
TEST_F(ItemEntryTest, EveryMessageNumberFromAnotherProcessIsHandledWithoutHarm) {
    HWND const window = todayplugin::initialize_custom_item(&item, parent);
    ASSERT_NE(window, nullptr);
    // This floods the item's window. The checks after it show that the window still stands and
    // that the first height query is still pending and gets answered.
    testing_support::send_and_post_every_message_from_other_process({window});
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(SendMessageW(window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item), 0), 1);
    EXPECT_EQ(item.cyp, 52u);
}

// Trace of the counts: two entries give two forms. Destroying the first window leaves its form in
// place. The third entry deletes that form and adds its own, so the count is still 2. Detaching
// with every window gone leaves 0.
TEST_F(ItemEntryTest, AFormIsDeletedAtTheNextEntryOnlyOnceItsWindowIsGone) {
    HWND const first = todayplugin::initialize_custom_item(&item, parent);
    HWND const second = todayplugin::initialize_custom_item(&item, parent);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(form_count(), 2u) << "a window still shown keeps its form";

    DestroyWindow(first);
    EXPECT_NE(form_of(first), nullptr) << "kept until the next entry";
    HWND const third = todayplugin::initialize_custom_item(&item, parent);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(form_of(first), nullptr);
    EXPECT_EQ(form_count(), 2u);

    DestroyWindow(second);
    DestroyWindow(third);
    todayplugin::detach_plugin();
    EXPECT_EQ(form_count(), 0u) << "the plug-in object takes the waiting forms with it";
}

// The plug-in marks an item being made with "Enabled" 0 under its own key and a made one
// with 1; the start screen's switch of the item stays on when no item could be made.
TEST_F(ItemEntryTest, TheItemIsMarkedMadeOnlyOnceItsWindowStandsAndAFailureLeavesTheItemSwitchedOn) {
    std::u16string const marker_key = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\APPS\\XELO Sonbrix\\TodayPlugin";
    std::u16string const item_key = std::u16string(u"HKEY_LOCAL_MACHINE\\") + todayplugin_test::item_key;
    // The value starts at unset, 99 below, which matches neither the 0 nor the 1 that the cases
    // expect.
    auto const dword = [](const std::u16string& key, DWORD unset) {
        DWORD value = unset;
        os::read_registry_dword(key, u"Enabled", value);
        return value;
    };
    struct Case {
        const char* name;
        bool item_skin;
        DWORD marker_before;
        bool window;
        DWORD marker_after;
    } const cases[] = {
        {"made", true, 0, true, 1},
        {"no item skin", false, 1, false, 0},
    };
    // Each case detaches first, so the next entry builds a fresh plug-in object that reads the
    // skin and the marker again.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        todayplugin::detach_plugin();
        // The failing case removes the default item skin, so no item skin is left and no window
        // can be made. It is the last case, so the removal affects no other case.
        if (!c.item_skin) std::filesystem::remove(device.host_path("Windows/Today Default.skin"));
        todayplugin_test::register_item();
        // The marker is preset to the value the plug-in must change: 0 becomes 1 once a window
        // stands, and 1 becomes 0 when making the item fails.
        ASSERT_TRUE(os::write_registry_dword(marker_key, u"Enabled", c.marker_before));
        HWND const window = todayplugin::initialize_custom_item(&item, parent);
        EXPECT_EQ(window != nullptr, c.window);
        EXPECT_EQ(dword(marker_key, 99), c.marker_after);
        EXPECT_EQ(dword(item_key, 99), 1u) << "the start screen's own switch of the item";
        EXPECT_FALSE(todayplugin_test::key_exists(u"SOFTWARE\\Microsoft\\Today\\Items\\TodayPlugin"));
        if (window) DestroyWindow(window);
    }
}

// The status record as the form shows it.
class StatusShownTest : public ItemEntryTest {
protected:
    // The form under test is the one behind the window of a fresh entry.
    void SetUp() override {
        ItemEntryTest::SetUp();
        form = form_of(todayplugin::initialize_custom_item(&item, parent));
        ASSERT_NE(form, nullptr);
    }

    // The dynamic_cast on a reference in the helpers below throws std::bad_cast if the named
    // control is of another type.
    skinner::Control& control(const char16_t* name) { return *form->find_control(name); }
    std::uint32_t state_of(const char16_t* name) {
        return dynamic_cast<skinner::ControlButtonMultistate&>(control(name)).get_state();
    }
    std::u16string text_of(const char16_t* name) { return dynamic_cast<skinner::ControlFrame&>(control(name)).get_text(); }
    std::u16string time_shown() { return dynamic_cast<skinner::ControlLCD&>(control(u"frmElapsedTime")).get_text(); }

    MainForm* form = nullptr;
};

// Before any status arrives, the form shows the no-program state: only the buttons that can start
// the program are enabled.
TEST_F(StatusShownTest, WithoutTheProgramPlayAndRecordStartIt) {
    EXPECT_EQ(text_of(u"frmFilename"), u"Tap icon to start Sonbrix");
    EXPECT_EQ(time_shown(), u"00:00");
    EXPECT_TRUE(control(u"btnPlay").is_enabled());
    EXPECT_TRUE(control(u"btnRec").is_enabled());
    EXPECT_FALSE(control(u"btnStop").is_enabled());
    EXPECT_FALSE(control(u"btnNext").is_enabled());
    EXPECT_FALSE(control(u"btnPrev").is_enabled());
}

TEST_F(StatusShownTest, TheFileNameHasTheStartScreensTextColourFromTheStart) {
    auto const& file_name = dynamic_cast<skinner::ControlFrame&>(control(u"frmFilename"));
    // The parent's COLORREF 0x00563412 (0x12 in its low byte) shows here with its top byte set to
    // 0xFF. The check runs straight after the entry and again after a skin refresh.
    EXPECT_EQ(file_name.get_colour(), 0xFF563412u) << "before the first refresh tick too";
    form->refresh_skin();
    EXPECT_EQ(file_name.get_colour(), 0xFF563412u);
}

TEST_F(StatusShownTest, EachStateEnablesItsButtonsAndSetsThePlayAndRecordLooks) {
    struct Case {
        std::int32_t state;
        bool play, record, stop, skip;
        std::uint32_t play_look, record_look;
    };
    // Each state enables its own set of buttons. An unknown state such as 9 enables only stop. The
    // play and record looks are 1 only while playing or recording, respectively; paused states use
    // look 0.
    Case const cases[] = {
        {1, true, true, false, false, 0, 0},   // idle
        {2, true, false, true, true, 1, 0},    // playing
        {3, false, true, true, false, 0, 1},   // recording
        {4, true, false, true, true, 0, 0},    // playing, paused
        {5, false, true, true, false, 0, 0},   // recording, paused
        {9, false, false, true, false, 0, 0},  // unknown
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.state);
        StatusData status{};
        status.state = c.state;
        form->show_status(status);
        EXPECT_EQ(control(u"btnPlay").is_enabled(), c.play);
        EXPECT_EQ(control(u"btnRec").is_enabled(), c.record);
        EXPECT_EQ(control(u"btnStop").is_enabled(), c.stop);
        EXPECT_EQ(control(u"btnNext").is_enabled(), c.skip);
        EXPECT_EQ(control(u"btnPrev").is_enabled(), c.skip);
        EXPECT_EQ(state_of(u"btnPlay"), c.play_look);
        EXPECT_EQ(state_of(u"btnRec"), c.record_look);
    }
}

TEST_F(StatusShownTest, TheFileAndTheElapsedTimeAreShown) {
    StatusData status{};
    status.state = 2;
    // 3725999 ms is 1 h 2 min 5.999 s, shown as hours and minutes, "01:02". Below, 59000 ms is
    // under an hour and shows as minutes and seconds, "00:59".
    status.elapsed = 3725999;
    std::u16string const path = u"\\My Documents\\a.mp3";
    // No terminator is copied. status{} zeroed current_file, so the characters after the path
    // already end it.
    std::copy(path.begin(), path.end(), status.current_file);
    form->show_status(status);
    EXPECT_EQ(text_of(u"frmFilename"), path);
    EXPECT_EQ(time_shown(), u"01:02");

    // A null first character empties the name, and the form then shows the hint to activate the
    // program instead of the hint to start it.
    status.current_file[0] = u'\0';
    status.elapsed = 59000;
    form->show_status(status);
    EXPECT_EQ(text_of(u"frmFilename"), u"Tap icon to activate Sonbrix");
    EXPECT_EQ(time_shown(), u"00:59");
}

}  // namespace
