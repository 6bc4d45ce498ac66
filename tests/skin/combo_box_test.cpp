// The read-only combo box over texts on a test form: where its drop-down opens, what closes
// it (keys, taps, its own button), the one selection event after a changed choice, and the
// drop-down's message pump among other loops.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/application.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/controls/combo_box_string.h"
#include "skin/forms/form_impl.h"
#include "tests/skin/combo_fixture.h"
#include "tests/support/eventually.h"

namespace form_test {
namespace {

using skinner::ControlComboBoxStringReadonly;
using skinner::Point;
using skinner::Size;

constexpr int form_height = 200;

// A form holding one read-only string combo with three items.
class StringComboFixture : public ComboFixture {
protected:
    using ComboFixture::ComboFixture;

    // The combo lies at (10, y), 120 x 20; its drop-down is (width, height) with rows 20 high.
    // More records of the combo may follow.
    void make(int y = 10, int drop_height = 60, int drop_width = 0, const std::string& more = "",
              skinner::Size screen_size = {240, 320}) {
        combo.reset();
        form.reset();
        use_kinds_skin(combo_skin("Combos", 240, form_height,
                                  control_xml("combo", 10, y, 120, 20, combo_records(drop_width, drop_height) + more)),
                       screen_size);
        form = std::make_unique<ComboForm>(properties.get(), u"Combos", log);
        combo = std::make_unique<ControlComboBoxStringReadonly>(form.get(), u"combo");
        combo->set_items({u"alpha", u"beta", u"gamma"});
        SetForegroundWindow(form->get_window());
        painted();
        log.clear();
    }

    void TearDown() override {
        combo.reset();
        form.reset();
    }

    os::Application application{nullptr, u"ComboBoxTest"};
    std::unique_ptr<ComboForm> form;
    std::unique_ptr<ControlComboBoxStringReadonly> combo;
};

class ComboBoxTest : public StringComboFixture {
protected:
    // Opens the drop-down and runs the action inside its pump, then waits for it to close.
    void open_and(const std::function<void()>& inside) {
        when([this] { return combo && combo->is_dropdown_open(); }, inside);
        combo->open_dropdown_window();
    }

    // The drop-down's place relative to the form window.
    RECT dropdown_rect() const {
        RECT drop{};
        GetWindowRect(combo->get_dropdown_form()->get_window(), &drop);
        Point const origin = form->get_window_position();
        return {drop.left - origin.x, drop.top - origin.y, drop.right - origin.x, drop.bottom - origin.y};
    }
};

struct PlaceCase {
    const char* what;
    int y;
    int drop_width;
    int drop_height;
    RECT expected;
};

TEST_F(ComboBoxTest, TheDropDownOpensBelowUnlessOnlyAboveHasRoom) {
    const PlaceCase cases[] = {
        {"room below", 10, 0, 60, {10, 30, 130, 90}},
        {"exactly enough room below", 120, 0, 60, {10, 140, 130, 200}},
        {"room above only", 150, 0, 60, {10, 90, 130, 150}},
        {"room on neither side", 60, 0, 150, {10, 80, 130, 230}},
        {"above would touch the top edge", 100, 0, 100, {10, 120, 130, 220}},
        {"a width of 0 is the combo's, 120 high", 10, 0, 120, {10, 30, 130, 150}},
        {"a width of its own", 10, 80, 60, {10, 30, 90, 90}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.y, c.drop_height, c.drop_width);
        combo->set_items(std::vector<std::u16string>(10, u"item"));  // more than any drop-down holds
        RECT placed{};
        open_and([&] {
            placed = dropdown_rect();
            combo->close_dropdown_window();
        });
        EXPECT_EQ(placed.left, c.expected.left);
        EXPECT_EQ(placed.top, c.expected.top);
        EXPECT_EQ(placed.right, c.expected.right);
        EXPECT_EQ(placed.bottom, c.expected.bottom);
        EXPECT_FALSE(combo->is_dropdown_open());
    }
}

TEST_F(ComboBoxTest, TheDropDownIsAsHighAsItsItemsUpToItsOwnHeight) {
    struct Case {
        std::size_t items;
        int height;
    };
    // Rows are 20 high; the drop-down at most 60.
    const Case cases[] = {{0, 20}, {1, 20}, {2, 40}, {3, 60}, {7, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        make();
        combo->set_items(std::vector<std::u16string>(c.items, u"item"));
        RECT placed{};
        open_and([&] {
            placed = dropdown_rect();
            combo->close_dropdown_window();
        });
        EXPECT_EQ(placed.top, 30);
        EXPECT_EQ(placed.bottom - placed.top, c.height);
    }
}

struct ChoiceCase {
    const char* what;
    int before;
    std::vector<int> chosen;  // rows chosen in turn while the drop-down is open
    Log expected;
    const char16_t* field;
};

TEST_F(ComboBoxTest, AChangedChoiceIsReportedOnceAfterTheDropDownCloses) {
    const ChoiceCase cases[] = {
        {"nothing chosen", 1, {}, {"combo-changed combo"}, u"beta"},
        {"another item", 1, {2}, {"combo-changed combo", "selection combo"}, u"gamma"},
        {"several, ending elsewhere", 0, {1, 2, 1}, {"combo-changed combo", "selection combo"}, u"beta"},
        {"away and back again", 1, {2, 1}, {"combo-changed combo"}, u"beta"},
        {"a first choice", -1, {0}, {"combo-changed combo", "selection combo"}, u"alpha"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        combo->set_selected_index(c.before);
        log.clear();
        int shown_row = -2;
        open_and([&] {
            shown_row = combo->get_list()->get_current_row();
            for (int row : c.chosen) combo->get_list()->select_row(row);
            EXPECT_EQ(log, Log{}) << "nothing is reported while the drop-down is open";
            combo->close_dropdown_window();
        });
        EXPECT_EQ(shown_row, c.before) << "the drop-down opens on the chosen item";
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(combo->get_text_frame().get_text(), c.field);
        EXPECT_EQ(combo->get_list(), nullptr);
    }
}

TEST_F(ComboBoxTest, TheFieldShowsTheChosenTextAndNothingForAnIndexPastTheItems) {
    make();
    combo->set_selected_index(1);
    EXPECT_EQ(combo->get_text_frame().get_text(), u"beta");
    combo->set_selected_index(5);
    EXPECT_EQ(combo->get_text_frame().get_text(), u"");
    combo->set_selected_index(5);
    EXPECT_EQ(log, (Log{"selection combo", "selection combo"})) << "a choice made in code is reported when it changes";
    open_and([&] { combo->close_dropdown_window(); });
    EXPECT_EQ(combo->get_text_frame().get_text(), u"");
}

TEST_F(ComboBoxTest, TheFieldAndTheButtonShareTheCombo) {
    make();
    EXPECT_EQ(combo->get_field()->get_position(), (Point{10, 10}));
    EXPECT_EQ(combo->get_field()->get_rect_size(), (Size{100, 20}));
    EXPECT_EQ(combo->get_drop_button()->get_position(), (Point{110, 10}));
    EXPECT_EQ(combo->get_drop_button()->get_rect_size(), (Size{20, 20}));
}

struct EnabledCase {
    const char* what;
    std::string more;                         // records of the combo
    std::vector<bool> enabled;                // set in code in turn
    std::uint32_t ground, button, text;
};

TEST_F(ComboBoxTest, ADisabledComboShowsTheDisabledLooksOfItsGroundFieldAndButton) {
    const EnabledCase cases[] = {
        {"enabled", "", {}, green, blue, 0},
        {"disabled in code", "", {false}, red, yellow, white},
        {"disabled by its skin", integer_xml("Enabled", 0), {}, red, yellow, white},
        {"disabled and enabled again", "", {false, true}, green, blue, 0},
    };
    for (const EnabledCase& c : cases) {
        SCOPED_TRACE(c.what);
        make(10, 60, 0, c.more);
        combo->set_selected_index(1);
        for (bool enabled : c.enabled) combo->set_enabled(enabled);
        Surface surface(240, form_height);
        surface.paint(*combo);
        EXPECT_EQ(surface.at(105, 28), c.ground) << "the ground beside the text";
        EXPECT_EQ(surface.at(120, 20), c.button);
        RECT const text{10, 10, 100, 30};
        int const area = (text.right - text.left) * (text.bottom - text.top);
        EXPECT_GT(area - surface.count_not(c.text, text), 0) << "the text in its colour";
    }
}

// Keys and taps come from the device's screen, as a user gives them.
TEST_F(ComboBoxTest, EnterOpensTheDropDownAndEscapeOrEnterInsideClosesIt) {
    for (UINT const key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key);
        make();
        combo->set_selected_index(0);
        combo->set_focus();
        log.clear();
        bool opened = false;
        when([this] { return combo->is_dropdown_open(); },
                  [&] {
                      opened = true;
                      painted();
                      ASSERT_TRUE(screen.control().press(key));
                  });
        ASSERT_TRUE(screen.control().press(VK_RETURN));
        ASSERT_TRUE(pump_until([&] { return opened && !combo->is_dropdown_open(); }));
        EXPECT_EQ(log, Log{"combo-changed combo"});
    }
}

struct TapCase {
    const char* what;
    Point tap;  // in the form's client coordinates
    int chosen;
    Log expected;
};

TEST_F(ComboBoxTest, ATapOnAnItemChoosesItAndATapOutsideClosesWithoutAChoice) {
    // The drop-down lies at (10, 30), 120 x 60: rows at 30, 50 and 70.
    const TapCase cases[] = {
        {"the third item", {60, 80}, 2, {"item-click 0,2", "combo-changed combo", "selection combo"}},
        {"outside the drop-down", {200, 150}, 0, {"combo-changed combo"}},
        {"the drop button again", {120, 20}, 0, {"combo-changed combo"}},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        combo->set_selected_index(0);
        log.clear();
        bool opened = false;
        when([this] { return combo->is_dropdown_open(); },
                  [&] {
                      opened = true;
                      painted();
                      Point const origin = form->get_window_position();
                      ASSERT_TRUE(screen.control().tap(origin.x + c.tap.x, origin.y + c.tap.y));
                  });
        Point const origin = form->get_window_position();
        ASSERT_TRUE(screen.control().tap(origin.x + 120, origin.y + 20));
        ASSERT_TRUE(pump_until([&] { return opened && !combo->is_dropdown_open(); }));
        EXPECT_EQ(combo->get_selected_index(), c.chosen);
        EXPECT_EQ(log, c.expected);
    }
}

// The field's text cannot be typed into: a tap on it opens the drop-down as the button does.
TEST_F(ComboBoxTest, ATapOnTheTextOpensTheDropDown) {
    make();
    combo->set_selected_index(1);
    log.clear();
    bool opened = false;
    when([this] { return combo->is_dropdown_open(); },
         [&] {
             opened = true;
             painted();
             ASSERT_TRUE(screen.control().press(VK_ESCAPE));
         });
    Point const origin = form->get_window_position();
    ASSERT_TRUE(screen.control().tap(origin.x + 40, origin.y + 20));
    ASSERT_TRUE(pump_until([&] { return opened && !combo->is_dropdown_open(); }));
    EXPECT_EQ(combo->get_selected_index(), 1);
    EXPECT_EQ(log, Log{"combo-changed combo"});
}

TEST_F(ComboBoxTest, TheOwnersLoopEndsWhenTheOwnerClosesWhileTheDropDownIsOpen) {
    make();
    bool pump_returned = false;
    post_action([&] {
        open_and([&] { form->close(); });
        pump_returned = true;
    });
    LoopGuard guard(form->get_window());
    form->do_modal();
    EXPECT_FALSE(guard.fired()) << "the owner's loop went on after the owner closed";
    EXPECT_TRUE(pump_returned);
    EXPECT_FALSE(combo->is_dropdown_open());
    EXPECT_FALSE(form->is_window_visible());
}

TEST_F(ComboBoxTest, AComboDestroyedWhileItsDropDownRunsLeavesNoEndMessageBehind) {
    using Combo = std::unique_ptr<ControlComboBoxStringReadonly>;
    struct Case {
        const char* what;
        std::function<void(ComboForm&, Combo&)> inside;
    };
    const Case cases[] = {
        {"destroyed while open", [](ComboForm&, Combo& combo) { combo.reset(); }},
        {"closed, then destroyed before its pump ran again",
         [](ComboForm&, Combo& combo) {
             combo->close_dropdown_window();
             combo.reset();
         }},
        {"destroyed by the screen when it hears of the change",
         [](ComboForm& form, Combo& combo) {
             form.on_combo = [&combo] { combo.reset(); };
             combo->get_list()->select_row(2);
             combo->close_dropdown_window();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        auto* const raw = combo.get();
        when([raw] { return raw->is_dropdown_open(); }, [&] { c.inside(*form, combo); });
        raw->open_dropdown_window();
        EXPECT_EQ(combo, nullptr);
        MSG left{};
        EXPECT_FALSE(PeekMessageW(&left, nullptr, skinner::WM_END_MODAL, skinner::WM_END_MODAL, PM_NOREMOVE));
        form->on_combo = nullptr;
    }
}

// Fast fingers, at both screen sizes: taps and keys that the screen gives before the form has
// taken the ones before them, while the drop-down opens or closes, go where the user aimed.
struct ScreenCase {
    const char* size;
    skinner::Size screen;
    int scale;  // device pixels to a skin pixel
};
void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << screen.size; }

class ComboBoxFastInputTest : public StringComboFixture, public testing::WithParamInterface<ScreenCase> {
protected:
    // Each race is lost only now and then on a slow path: a test gives it this many chances.
    static constexpr int rounds = 20;

    ComboBoxFastInputTest() : StringComboFixture(GetParam().size) {}

    void SetUp() override { make(10, 60, 0, "", GetParam().screen); }

    // A point of the form's skin on the screen.
    POINT on_screen(int x, int y) const {
        Point const origin = form->get_window_position();
        return {origin.x + x * GetParam().scale, origin.y + y * GetParam().scale};
    }
    bool tap(POINT point) { return screen.control().tap(point.x, point.y); }

    // Whether the screen shows a window of this process besides the form: the drop-down
    // (asked of the screen, from the user's thread).
    bool drop_down_shown() {
        auto const own = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(form_window_));
        for (auto const& window : screen.windows()) {
            if (window.pid == ::getpid() && window.visible && window.window != own) return true;
        }
        return false;
    }

    // The user's part runs on a thread of its own while the form's loops run here; it ends
    // with the drop-down closed by a tap beside it.
    void as_user(const std::function<void()>& part) {
        form_window_ = form->get_window();
        POINT const beside = on_screen(200, 150);
        std::atomic<bool> done{false};
        std::thread user([&] {
            part();
            if (drop_down_shown()) {
                EXPECT_TRUE(tap(beside));
            }
            done = true;
        });
        EXPECT_TRUE(pump_until([&] { return done && !combo->is_dropdown_open(); }));
        user.join();
    }

    HWND form_window_ = nullptr;
};

// With the drop-down open, two quick taps on the drop button: the first closes it; the second,
// which the screen may give the closing drop-down, opens it again.
TEST_P(ComboBoxFastInputTest, ASecondTapOnTheDropButtonAsTheDropDownClosesOpensItAgain) {
    POINT const button = on_screen(120, 20);
    int reopened = 0;
    as_user([&] {
        ASSERT_TRUE(tap(button));
        ASSERT_TRUE(testing_support::eventually([&] { return screen.wait_idle() && drop_down_shown(); }));
        for (int round = 0; round < rounds; ++round) {
            ASSERT_TRUE(tap(button) && tap(button));
            ASSERT_TRUE(screen.wait_idle());
            if (!drop_down_shown()) break;
            ++reopened;
        }
    });
    EXPECT_EQ(reopened, rounds);
    EXPECT_EQ(log, Log(rounds + 1, "combo-changed combo")) << "a tap chose an item";
}

// Keys given right after the tap that opens the drop-down go to it once it stands, in their
// order: a step down (or up) through the items, then Return, which closes it with that choice.
TEST_P(ComboBoxFastInputTest, KeysRightAfterTheTapThatOpensTheDropDownGoToItInTheirOrder) {
    combo->set_selected_index(0);
    log.clear();
    POINT const button = on_screen(120, 20);
    int closed = 0;
    as_user([&] {
        for (int round = 0; round < rounds; ++round) {
            UINT const step = round % 2 == 0 ? VK_DOWN : VK_UP;
            ASSERT_TRUE(tap(button) && screen.control().press(step) && screen.control().press(VK_RETURN));
            ASSERT_TRUE(screen.wait_idle());
            if (drop_down_shown()) break;
            ++closed;
        }
    });
    EXPECT_EQ(closed, rounds) << "the drop-down stayed open";
    Log expected;
    for (int round = 0; round < rounds; ++round) expected.insert(expected.end(), {"combo-changed combo", "selection combo"});
    EXPECT_EQ(log, expected);
    EXPECT_EQ(combo->get_selected_index(), rounds % 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, ComboBoxFastInputTest,
                         testing::Values(ScreenCase{"240x320", {240, 320}, 1}, ScreenCase{"480x640", {480, 640}, 2}),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string("s") + info.param.size; });

}  // namespace
}  // namespace form_test
