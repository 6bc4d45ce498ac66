// The calendar control on the platform's native date controls: the three appearances and an
// unknown one, set/get round trips, Tab leaving the native control, a skin reload.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/common_controls.h"
#include "platform/windows.h"
#include "skin/controls/control_calendar.h"
#include "tests/skin/form_fixture.h"

namespace form_test {
namespace {

using skinner::ControlCalendar;

// The Windows virtual-key code for Tab.
constexpr int vk_tab = 0x09;

// Unlisted fields, such as the day of the week and the milliseconds, stay zero.
os::DateTime date_time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return os::DateTime(time);
}

// Numbers carry no leading zeros, for example 2026-3-5 7:8:9.
std::string text_of(const os::DateTime& time) {
    auto const& t = time.get_systemtime();
    return std::to_string(t.wYear) + "-" + std::to_string(t.wMonth) + "-" + std::to_string(t.wDay) + " " +
           std::to_string(t.wHour) + ":" + std::to_string(t.wMinute) + ":" + std::to_string(t.wSecond);
}

// An empty name writes no record, leaving the skin's default appearance.
std::string appearance_record(const std::string& appearance) {
    return appearance.empty() ? "" : "<string name=\"Appearance\" value=\"" + appearance + "\"/>";
}

// Returns at most 63 characters of the class name.
std::u16string class_of(HWND window) {
    char16_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Both rectangles are in screen coordinates, so the result is the child's rectangle measured from
// the form window's own corner.
RECT rect_in_form(HWND window, HWND form) {
    RECT child{}, parent{};
    GetWindowRect(window, &child);
    GetWindowRect(form, &parent);
    return {child.left - parent.left, child.top - parent.top, child.right - parent.left, child.bottom - parent.top};
}

class CalendarTest : public FormTest {
protected:
    // A form with the calendar "cal" between two focusable probes, "before" and "after".
    void make(const std::string& cal_records) {
        // Tab orders 0, 1 and 2 put cal between before and after, which the Tab tests rely on.
        use_skin(form_xml("Dates", 240, 300,
                          control_xml("before", 0, 0, 20, 20, "<integer name=\"TabOrder\" value=\"0\"/>") +
                              control_xml("cal", 10, 30, 150, 24,
                                          cal_records + "<integer name=\"TabOrder\" value=\"1\"/>") +
                              control_xml("after", 200, 0, 20, 20, "<integer name=\"TabOrder\" value=\"2\"/>")));
        form = std::make_unique<TestForm>(nullptr, properties.get(), u"Dates", log);
        before = std::make_unique<ProbeControl>(form.get(), "before", log);
        cal = std::make_unique<ControlCalendar>(form.get(), u"cal");
        after = std::make_unique<ProbeControl>(form.get(), "after", log);
    }

    // Undoes make in reverse order. The loops call it between cases, and the framework's later
    // call does nothing further because resetting an empty unique_ptr does nothing.
    void TearDown() override {
        after.reset();
        cal.reset();
        before.reset();
        form.reset();
    }

    std::unique_ptr<TestForm> form;
    std::unique_ptr<ProbeControl> before;
    std::unique_ptr<ControlCalendar> cal;
    std::unique_ptr<ProbeControl> after;
};

TEST_F(CalendarTest, EachAppearanceHostsItsNativeControl) {
    struct Case {
        std::string appearance;
        std::u16string class_name;
        bool time_format;
    };
    // No appearance at all gives the month calendar, as Calendar does; only TimePicker sets the
    // time format style.
    std::vector<Case> const cases = {
        {"", u"SysMonthCal32", false},
        {"Calendar", u"SysMonthCal32", false},
        {"DatePicker", u"SysDateTimePick32", false},
        {"TimePicker", u"SysDateTimePick32", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.appearance);
        make(appearance_record(c.appearance) + "<color name=\"Text\" value=\"#102030\"/>"
                                               "<color name=\"TitleBackground\" value=\"#405060\"/>");
        HWND const native = cal->get_native_window();
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(class_of(native), c.class_name);
        EXPECT_EQ(GetParent(native), form->get_window());
        auto const style = static_cast<DWORD>(GetWindowLongW(native, GWL_STYLE));
        EXPECT_EQ(style & DTS_TIMEFORMAT, c.time_format ? DTS_TIMEFORMAT : 0u);
        RECT const placed = rect_in_form(native, form->get_window());
        if (c.class_name == u"SysMonthCal32") {
            RECT minimum{};
            SendMessageW(native, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&minimum));
            int const width = minimum.right - minimum.left, height = minimum.bottom - minimum.top;
            // The month calendar takes its minimum size plus 4 and ignores the skin's 150 by 24.
            // Its native window sits at 12,32, 2 pixels in from the skin's 10,30, so the extra 4
            // is 2 pixels on each side.
            EXPECT_EQ(cal->get_rect_size(), (skinner::Size{width + 4, height + 4})) << "whatever the skin asked";
            EXPECT_EQ(placed.left, 12);
            EXPECT_EQ(placed.top, 32);
            EXPECT_EQ(placed.right - placed.left, width);
            // Skin colours arrive with the red byte lowest, so #102030 reads back as 0x302010.
            EXPECT_EQ(SendMessageW(native, MCM_GETCOLOR, MCSC_TEXT, 0), 0x302010);
            EXPECT_EQ(SendMessageW(native, MCM_GETCOLOR, MCSC_TITLEBK, 0), 0x605040);
        } else {
            // A picker fills exactly the skin's rectangle.
            EXPECT_EQ(placed.left, 10);
            EXPECT_EQ(placed.top, 30);
            EXPECT_EQ(placed.right - placed.left, 150);
            EXPECT_EQ(placed.bottom - placed.top, 24);
        }
        cal->set_visible(false);
        EXPECT_FALSE(IsWindowVisible(native)) << "hiding the control hides its native window";
        // Resets before the next case builds its own form.
        TearDown();
    }
}

TEST_F(CalendarTest, TheTimeRoundTripsThroughEachNativeControl) {
    struct Case {
        std::string appearance;
        os::DateTime given;
        std::string read;
    };
    // The month calendar keeps only the date, so its time reads 0:0:0. 2028 is a leap year, so 29
    // February is accepted. The pickers keep the time of day as well.
    std::vector<Case> const cases = {
        {"Calendar", date_time(2026, 12, 11, 18, 3, 42), "2026-12-11 0:0:0"},
        {"Calendar", date_time(2028, 2, 29), "2028-2-29 0:0:0"},
        {"DatePicker", date_time(2026, 12, 11, 18, 3, 42), "2026-12-11 18:3:42"},
        {"TimePicker", date_time(2027, 1, 1, 23, 59, 59), "2027-1-1 23:59:59"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.appearance + " " + text_of(c.given));
        make(appearance_record(c.appearance));
        cal->set_time(c.given);
        EXPECT_EQ(text_of(cal->get_time()), c.read);
        TearDown();
    }
}

TEST_F(CalendarTest, ANonexistentDateKeepsTheNativeValue) {
    make(appearance_record("DatePicker"));
    cal->set_time(date_time(2026, 3, 5, 7, 8, 9));
    // 30 February does not exist, so the picker keeps its earlier value.
    cal->set_time(date_time(2026, 2, 30));
    EXPECT_EQ(text_of(cal->get_time()), "2026-3-5 7:8:9");
}

TEST_F(CalendarTest, TabInTheNativeControlMovesTheSkinFocus) {
    make(appearance_record("DatePicker"));
    SetForegroundWindow(form->get_window());
    form->set_has_focus(true);
    auto& control = screen.control();
    struct Case {
        const char* name;
        std::function<bool()> keys;
        skinner::Control* focused;
    };
    std::vector<Case> const cases = {
        {"Tab", [&] { return control.press(vk_tab); }, after.get()},
        {"Shift+Tab",
         [&] { return control.key(VK_SHIFT, true) && control.press(vk_tab) && control.key(VK_SHIFT, false); },
         before.get()},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Skin focus on the calendar puts the Windows focus on its native window.
        cal->set_focus();
        ASSERT_TRUE(pump_until([&] { return GetFocus() == cal->get_native_window(); }));
        ASSERT_TRUE(pump_until_in_front(form->get_window(), cal->get_native_window()));
        ASSERT_TRUE(c.keys());
        // Tab moves the skin focus to the next control in tab order and Shift+Tab to the previous
        // one, and the Windows focus goes back to the form window.
        EXPECT_TRUE(pump_until([&] { return form->get_focused() == c.focused; }));
        EXPECT_TRUE(pump_until([&] { return GetFocus() == form->get_window(); })) << "the native control let go";
    }
    // Ctrl+Tab stays with the native control.
    cal->set_focus();
    ASSERT_TRUE(pump_until([&] { return GetFocus() == cal->get_native_window(); }));
    // Ctrl+Tab is left to the native control; the plain Tab after it still moves the skin focus to
    // after.
    ASSERT_TRUE(control.key(VK_CONTROL, true) && control.press(vk_tab) && control.key(VK_CONTROL, false));
    ASSERT_TRUE(control.press(vk_tab));
    EXPECT_TRUE(pump_until([&] { return form->get_focused() == after.get(); }))
        << "only the plain Tab after it left the native control";
}

TEST_F(CalendarTest, ATapOnTheNativeControlGivesItTheSkinFocus) {
    make(appearance_record("Calendar"));
    SetForegroundWindow(form->get_window());
    form->set_has_focus(true);
    before->set_focus();
    // SetFocus delivers its focus messages at once on the same thread, so the skin focus is
    // checked without pumping.
    SetFocus(cal->get_native_window());
    EXPECT_EQ(form->get_focused(), cal.get());
}

TEST_F(CalendarTest, ASkinReloadKeepsTheDateShown) {
    for (std::string const appearance : {"Calendar", "DatePicker", "TimePicker"}) {
        SCOPED_TRACE(appearance);
        make(appearance_record(appearance));
        cal->set_time(date_time(2025, 6, 7, 8, 9, 10));
        // The user's choice, made in the native control, is what a reload keeps.
        SYSTEMTIME chosen = date_time(2026, 1, 31, 12, 30, 0).get_systemtime();
        SendMessageW(cal->get_native_window(), 0x1002, GDT_VALID, reinterpret_cast<LPARAM>(&chosen));
        // What the native control holds now, read through the control, whatever part of the time
        // its appearance keeps.
        std::string const shown = text_of(cal->get_time());
        // The reload must leave both a native window and the value shown.
        form->refresh_skin();
        ASSERT_NE(cal->get_native_window(), nullptr);
        EXPECT_EQ(text_of(cal->get_time()), shown);
        TearDown();
    }
}

TEST_F(CalendarTest, AnUnknownAppearanceCreatesNothingAndKeepsTheTime) {
    make(appearance_record("Clock"));
    // An appearance the control does not know creates no native window, not even a child of the
    // form.
    EXPECT_EQ(cal->get_native_window(), nullptr);
    HWND const form_window = form->get_window();
    EXPECT_EQ(GetWindow(form_window, GW_CHILD), nullptr) << "no native window at all";
    cal->set_time(date_time(2026, 12, 11, 18, 3, 42));
    // Without a native window the control keeps the whole time itself, time of day included.
    EXPECT_EQ(text_of(cal->get_time()), "2026-12-11 18:3:42");
    // Layout, visibility, focus and a reload have no window to drive.
    cal->set_rect({5, 5}, {40, 40});
    cal->set_visible(false);
    cal->set_visible(true);
    SetForegroundWindow(form_window);
    form->set_has_focus(true);
    cal->set_focus();
    // With nothing native to focus, the Windows focus stays on the form window.
    EXPECT_EQ(GetFocus(), form_window);
    form->refresh_skin();
    // The reload keeps the stored time too.
    EXPECT_EQ(text_of(cal->get_time()), "2026-12-11 18:3:42");
}

}  // namespace
}  // namespace form_test
