// The blinking lamp: the phase from its clock, off whatever the phase when switched off,
// nothing drawn for a missing picture, and the tick that repaints.
#include "screens/control_flash.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/skin/control_kinds_fixture.h"
#include "tests/support/eventually.h"

namespace form_test {
namespace {

using screens::ControlFlash;

// The "lamp" control has both pictures, red for On and green for Off. The "dark" control has only
// the Off picture.
class FlashTest : public ControlKindsTest {
protected:
    void SetUp() override {
        use_kinds_skin(form_xml("Main", 100, 100,
                                control_xml("lamp", 10, 10, 12, 12, picture_xml("On", "red") + picture_xml("Off", "green")) +
                                    control_xml("dark", 30, 10, 12, 12, picture_xml("Off", "green"))));
        form = std::make_unique<EventForm>(properties.get(), u"Main", log);
    }
    void TearDown() override { form.reset(); }

    // The clock lambda reads the fixture's now, so each test sets the time by assignment rather
    // than by waiting.
    std::unique_ptr<ControlFlash> lamp(const std::u16string& name) {
        return std::make_unique<ControlFlash>(form.get(), name, skinner::LOOKUP_BY_NAME, [this] { return now; });
    }
    // Returns the lamp's colour when its whole 12 × 12 square is one colour. If the square is
    // mixed, it returns 0xBAD, which matches no expected colour.
    std::uint32_t shown(ControlFlash& control) {
        Surface surface(60, 30);
        surface.paint(control);
        auto const p = control.get_position();
        return surface.count_not(surface.at(p.x, p.y), {p.x, p.y, p.x + 12, p.y + 12}) == 0 ? surface.at(p.x, p.y)
                                                                                          : 0xBAD;
    }

    double now = 0.0;
    std::unique_ptr<EventForm> form;
};

TEST_F(FlashTest, BlinksEveryHalfSecondWhileOn) {
    auto const control = lamp(u"lamp");
    struct Case {
        double at;
        bool flashing;
        std::uint32_t colour;
    };
    // The phase flips every half second: from 0 to 0.5 it is off (green), from 0.5 to 1 on (red),
    // and so on. Switched off, the lamp shows green even at 0.7 or 1.6.
    std::vector<Case> const cases = {
        {0.0, true, green}, {0.2, true, green}, {0.5, true, red},   {0.7, true, red},
        {1.2, true, green}, {1.5, true, red},   {0.7, false, green}, {1.6, false, green},
    };
    for (auto const& c : cases) {
        now = c.at;
        control->set_flashing(c.flashing);
        EXPECT_EQ(shown(*control), c.colour) << c.at << (c.flashing ? " on" : " off");
    }
}

TEST_F(FlashTest, ALampWithoutTheOnPictureDrawsNothingInItsOnPhases) {
    auto const control = lamp(u"dark");
    control->set_flashing(true);
    // At 0.7 the lamp is in an on phase with no On picture, so the square keeps the surface's 0.
    now = 0.7;
    EXPECT_EQ(shown(*control), 0u);
    now = 1.2;
    EXPECT_EQ(shown(*control), green);
}

TEST_F(FlashTest, EveryTickRepaintsOnOrOff) {
    ASSERT_TRUE(screen.connected());
    auto const control = lamp(u"lamp");
    EXPECT_NE(control->get_timer_id(), 0u);
    painted();
    RECT rect;
    // After painting, the window has no pending update region. The timer broadcast alone must
    // create one.
    ASSERT_FALSE(GetUpdateRect(form->get_window(), &rect, FALSE));
    form->on_timer_broadcast(control->get_timer_id());
    EXPECT_TRUE(GetUpdateRect(form->get_window(), &rect, FALSE));
}

TEST_F(FlashTest, ATickThatLeavesTheLampAsItWasSendsTheScreenNothing) {
    ASSERT_TRUE(screen.connected());
    auto const control = lamp(u"lamp");
    form->set_visible(true);
    painted();
    auto const presents = [&] {
        std::uint32_t count = 0;
        EXPECT_TRUE(screen.wait_idle());
        EXPECT_TRUE(screen.control().presents(count));
        return count;
    };
    std::uint32_t const before = presents();
    // While not flashing, the lamp is green at every time, so these ticks repaint nothing and
    // present nothing.
    for (double at : {0.2, 0.7, 1.2}) {
        now = at;
        form->on_timer_broadcast(control->get_timer_id());
        painted();
        EXPECT_EQ(presents(), before) << "off at " << at;
    }
    control->set_flashing(true);
    // At 1.7 the lamp is in an on phase (1.5 to 2.0), so this tick changes the picture and
    // presents exactly once.
    now = 1.7;
    form->on_timer_broadcast(control->get_timer_id());
    painted();
    EXPECT_EQ(presents(), before + 1) << "lit";
}

TEST_F(FlashTest, TheStopwatchDrivesItWithoutATestClock) {
    // Without a clock argument the lamp uses its own stopwatch, so it turns lit only once half a
    // second of real time has passed.
    ControlFlash control(form.get(), u"lamp");
    control.set_flashing(true);
    EXPECT_TRUE(testing_support::eventually([&] { return control.is_lit(); }));
}

}  // namespace
}  // namespace form_test
