// The main form's equalizer and levels panels as the user reaches them: the mode button
// shows the panel, and its switches and the equalizer's bands are tapped and dragged on the
// device's screen. The equalizer stores every edit at once and keeps the values of a band
// that is switched off; the levels switches turn voice activation and the input on and off.
#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"
#include "foundation/paths.h"
#include "platform/linux/screen/screen_control.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/dialogs.h"
#include "platform/windows.h"
#include "screens/control_equalizer.h"
#include "skin/controls/check_box.h"
#include "skin/controls/panel.h"
#include "skin/controls/progress.h"
#include "tests/screens/main_form_fixture.h"
#include "tests/skin/form_actions.h"
#include "tests/support/eventually.h"

namespace {

using screens_test::MainFormTest;

// Fixture helpers that reach a panel of the main form and drive its controls by real taps on the
// device's screen, so each check goes through the same path as a user's stylus.
class MainPanelsTest : public MainFormTest {
protected:
    // Taps the mode button until the panel shows; the panel's inner container.
    skinner::Container& show_panel(const char16_t* name) {
        // The form is shown and brought to the foreground first, because taps sent to the screen
        // only reach the form once its window is in front.
        form().show(true);
        EXPECT_TRUE(testing_support::eventually([&] { return GetForegroundWindow() == form().get_window(); }));
        skinner::Control* const panel = form().find_control(name);
        skinner::Control* const mode = form().find_control(u"btnMode");
        EXPECT_NE(mode, nullptr);
        // Each tap waits until a different panel is visible before the next one, and at most four
        // taps are made, one for each panel that shown_panel knows. The loop stops at once if the
        // panel or the mode button is missing.
        for (int taps = 0; panel && mode && !panel->is_visible() && taps < 4; ++taps) {
            skinner::Control* const shown = shown_panel();
            tap(*mode);
            EXPECT_TRUE(form_test::pump_forms_until([&] { return shown_panel() != shown; }));
        }
        EXPECT_TRUE(panel && panel->is_visible());
        // The named control must be a ControlPanel; the switches and the curve are looked up in
        // its inner container, not in the form.
        return *dynamic_cast<skinner::ControlPanel&>(*panel).get_panel_container();
    }

    // Gives the first of the four panels that is visible, or null when none is; show_panel
    // compares this before and after a tap to know that the tap took effect.
    skinner::Control* shown_panel() {
        for (auto const* name : {u"PanelFileExplorer", u"PanelLevels", u"PanelEqualizer", u"PanelMoreControls"}) {
            skinner::Control* const panel = form().find_control(name);
            if (panel && panel->is_visible()) return panel;
        }
        return nullptr;
    }

    // A stylus tap at the centre of the control, through the device's screen.
    void tap(skinner::Control& control) { tap_at(control, centre(control)); }

    // The point is relative to the control's form window and is turned into screen coordinates,
    // because the screen control taps at screen positions.
    void tap_at(skinner::Control& control, POINT point) {
        ClientToScreen(control.get_form()->get_window(), &point);
        platform::detail::sync_screen();
        EXPECT_TRUE(screen_->control().tap(point.x, point.y));
    }

    // Integer halves round down: a control at (10, 20) sized 41 by 30 gives the point (30, 35).
    static POINT centre(skinner::Control& control) {
        skinner::Point const position = control.get_position();
        skinner::Size const size = control.get_rect_size();
        return {position.x + size.width / 2, position.y + size.height / 2};
    }

    // Taps a switch and waits until its tick changed.
    void toggle(skinner::ControlCheckBox& box) {
        // The old tick is kept so the wait ends on any change, whichever way the switch goes.
        bool const was = box.is_checked();
        tap(box);
        EXPECT_TRUE(form_test::pump_forms_until([&] { return box.is_checked() != was; }));
    }

    template <class Control>
    static Control& find(skinner::Container& container, const char16_t* name) {
        // The result is null when the name is missing or the control has another type. The failure
        // message narrows the name to std::string char by char, so only ASCII names print
        // faithfully.
        auto* const control = dynamic_cast<Control*>(container.find_control(name));
        EXPECT_NE(control, nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
        return *control;
    }

    // What the settings file holds now.
    static Settings stored() {
        Settings settings;
        // The file under %app_path% is read afresh, so the checks see what was written to disk
        // rather than the document's copy in memory.
        settings.load(os::join_path(u"%app_path%", u"Sonbrix.xml"));
        return settings;
    }

};

bool same_band(const EqualizerBand& a, const EqualizerBand& b) {
    // All four fields are compared with exact ==, so stored floating values must come back exactly
    // as they were set.
    return a.frequency == b.frequency && a.amplitude == b.amplitude && a.width == b.width && a.active == b.active;
}

TEST_F(MainPanelsTest, ABandSwitchedOffAndOnComesBackWithItsValuesAndEachSwitchIsStored) {
    Settings settings;
    settings.equalizer1 = {500.0, 6.0, 1.5, true};
    settings.equalizer2 = {1200.0, -4.0, 0.5, false};  // off, with values of its own
    make_form(&settings);
    skinner::Container& panel = show_panel(u"PanelEqualizer");
    auto& curve = find<screens::ControlEqualizer>(panel, u"Equalizer");
    auto& first = find<skinner::ControlCheckBox>(panel, u"chkEq1");
    auto& second = find<skinner::ControlCheckBox>(panel, u"chkEq2");
    ASSERT_TRUE(first.is_checked());
    ASSERT_FALSE(second.is_checked());
    ASSERT_NE(curve.find_band(u"Eq1"), nullptr);
    EXPECT_EQ(curve.find_band(u"Eq2"), nullptr);

    // One switch tap and what must hold after it: both bands as stored and whether the first
    // band's equalizer is what the play input feeds.
    struct Step {
        skinner::ControlCheckBox* box;
        EqualizerBand first, second;
        bool first_heard;  // the first band is in the play graph
    };
    // Off, on, on, off in turn: the values of both bands never change, only their active flags do,
    // and the first band is heard only in the last two steps.
    Step const steps[] = {
        {&first, {500.0, 6.0, 1.5, false}, {1200.0, -4.0, 0.5, false}, false},
        {&second, {500.0, 6.0, 1.5, false}, {1200.0, -4.0, 0.5, true}, false},
        {&first, {500.0, 6.0, 1.5, true}, {1200.0, -4.0, 0.5, true}, true},
        {&second, {500.0, 6.0, 1.5, true}, {1200.0, -4.0, 0.5, false}, true},
    };
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        SCOPED_TRACE(testing::Message() << "step " << index);
        Step const& step = steps[index];
        toggle(*step.box);
        // The curve shows a band's marker only while its switch is on.
        EXPECT_EQ(curve.find_band(u"Eq1") != nullptr, step.first.active);
        EXPECT_EQ(curve.find_band(u"Eq2") != nullptr, step.second.active);
        // When the second band comes back, its curve values are the ones it had while off.
        if (step.second.active) {
            EXPECT_EQ(curve.get_band_frequency(u"Eq2"), 1200.0);
            EXPECT_EQ(curve.get_band_gain(u"Eq2"), -4.0);
            EXPECT_EQ(curve.get_band_width(u"Eq2"), 0.5);
        }
        Settings const now = stored();
        EXPECT_TRUE(same_band(now.equalizer1, step.first));
        EXPECT_TRUE(same_band(now.equalizer2, step.second));
        EXPECT_TRUE(same_band(document().get_settings().equalizer1, step.first));
        // With the first band on, the play input feeds equalizer 0 directly.
        bool const first_heard = document().get_play_input().get_consumer() == &document().get_equalizer(0);
        EXPECT_EQ(first_heard, step.first_heard);
    }
}

TEST_F(MainPanelsTest, ADraggedBandIsStoredAndHeardAndKeptWhileItsSwitchIsOff) {
    Settings settings;
    settings.equalizer3 = {800.0, 0.0, 1.0, true};
    make_form(&settings);
    skinner::Container& panel = show_panel(u"PanelEqualizer");
    auto& curve = find<screens::ControlEqualizer>(panel, u"Equalizer");
    auto& third = find<skinner::ControlCheckBox>(panel, u"chkEq3");
    auto const* band = curve.find_band(u"Eq3");
    ASSERT_NE(band, nullptr);

    // The band's marker, dragged up and to the left.
    POINT from = band->position();
    // One cell to the left and a fifth of the curve's height up; the checks below expect this to
    // lower the frequency below 800 and to raise the gain above 0.
    POINT to{from.x - curve.get_cell_width(), from.y - curve.get_rect_size().height / 5};
    ClientToScreen(form().get_window(), &from);
    ClientToScreen(form().get_window(), &to);
    ASSERT_TRUE(screen_->control().drag(from.x, from.y, to.x, to.y));
    // The drag counts as done only once the settings file shows a positive gain, which proves the
    // edit was stored at once.
    ASSERT_TRUE(form_test::pump_forms_until([&] { return stored().equalizer3.amplitude > 0.0; }));
    // The band's values are read back from the curve after the drag, so the stored copy is
    // compared with what the curve shows.
    EqualizerBand const dragged{curve.get_band_frequency(u"Eq3"), curve.get_band_gain(u"Eq3"),
                                curve.get_band_width(u"Eq3"), true};
    EXPECT_LT(dragged.frequency, 800.0);
    EXPECT_TRUE(same_band(stored().equalizer3, dragged));
    EXPECT_TRUE(same_band(document().get_settings().equalizer3, dragged));
    // With the third band on, equalizer 2 is fed by the play input.
    EXPECT_EQ(document().get_play_input().get_consumer(), &document().get_equalizer(2));

    toggle(third);
    // With the band switched off, the play input goes straight to fast play, passing the equalizer
    // by.
    EXPECT_EQ(document().get_play_input().get_consumer(), &document().get_fast_play());
    toggle(third);
    // Switching the band back on restores the dragged values, both on disk and on the curve, and
    // puts equalizer 2 back in the play path.
    EXPECT_TRUE(same_band(stored().equalizer3, dragged));
    EXPECT_EQ(curve.get_band_frequency(u"Eq3"), dragged.frequency);
    EXPECT_EQ(curve.get_band_gain(u"Eq3"), dragged.amplitude);
    EXPECT_EQ(document().get_play_input().get_consumer(), &document().get_equalizer(2));
}

// A ticked switch means off, on the switch and on its lamp.
TEST_F(MainPanelsTest, TheLevelsSwitchesTurnVoiceActivationAndTheInputOnAndOff) {
    Settings settings;
    settings.record.vas_on = false;
    make_form(&settings);
    skinner::Container& panel = show_panel(u"PanelLevels");
    auto& vas = find<skinner::ControlCheckBox>(panel, u"chkVAS");
    auto& vas_lamp = find<skinner::ControlCheckBox>(panel, u"chkVASInd");
    auto& vas_bar = find<skinner::ControlProgress>(panel, u"pbVAS");
    auto& input = find<skinner::ControlCheckBox>(panel, u"chkInput");
    auto& input_lamp = find<skinner::ControlCheckBox>(panel, u"chkInputInd");
    // Voice activation starts off, so its switch shows a tick and its bar is disabled.
    EXPECT_TRUE(vas.is_checked());
    EXPECT_FALSE(vas_bar.is_enabled());
    EXPECT_FALSE(input.is_checked());

    // The first pass turns voice activation on and the second turns it off again; the lamp is
    // ticked only while it is off, and the bar is enabled only while it is on.
    for (bool const on : {true, false}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        toggle(vas);
        EXPECT_EQ(document().is_vas_on(), on);
        EXPECT_EQ(vas_lamp.is_checked(), !on);
        EXPECT_EQ(vas_bar.is_enabled(), on);
    }

    // While recording, the input switched off takes the sound out: the meter falls to nothing.
    ASSERT_TRUE(form().on_command(u"Record"));
    // Recording must first give a non-zero level, or the drop to zero below would prove nothing.
    ASSERT_TRUE(testing_support::eventually([&] { return document().get_input_level(0) > 0.0; }));
    toggle(input);
    EXPECT_FALSE(document().is_input_active());
    EXPECT_TRUE(input_lamp.is_checked());
    // The level is zero as soon as the input is switched off, with no waiting, while its return
    // after switching back on is only awaited.
    EXPECT_EQ(document().get_input_level(0), 0.0);
    toggle(input);
    EXPECT_TRUE(document().is_input_active());
    EXPECT_FALSE(input_lamp.is_checked());
    EXPECT_TRUE(testing_support::eventually([&] { return document().get_input_level(0) > 0.0; }));
    EXPECT_TRUE(document().stop());
}

}  // namespace
