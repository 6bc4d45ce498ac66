/*
 * Mirrors the document's audio levels in a panel of meters, bars and check boxes, and sends the
 * user's changes back to it. Clicks and bar drags go through on_click and on_value_changed to the
 * Document singleton. on_document_changed then reads the document back, so the controls show the
 * document's state and not the state of the control that was touched. Switches and lamps are
 * checked while their feature is off.
 */
#include "screens/panel_levels.h"

#include "screens/control_progress_2scale.h"
#include "skin/check_box.h"
#include "skin/progress.h"

namespace {

// Builds a control of type T inside the panel's inner container and finds it by its skin name.
template <class T>
std::unique_ptr<T> make_in(skinner::ControlPanel& panel, const char16_t* name) {
    return std::make_unique<T>(panel.get_panel_container(), name);
}

}  // namespace

PanelLevels::PanelLevels(skinner::Container* container, const std::u16string& name)
    : skinner::ControlPanel(container, name),
      vas_(make_in<skinner::ControlProgress>(*this, u"pbVAS")),
      input_(make_in<skinner::ControlProgress>(*this, u"pbInput")),
      output_(make_in<skinner::ControlProgress>(*this, u"pbOutput")),
      vas_left_(make_in<screens::ControlProgress2Scale>(*this, u"pbVASLeft")),
      vas_right_(make_in<screens::ControlProgress2Scale>(*this, u"pbVASRight")),
      input_left_(make_in<skinner::ControlProgress>(*this, u"pbInputLeft")),
      input_right_(make_in<skinner::ControlProgress>(*this, u"pbInputRight")),
      output_left_(make_in<skinner::ControlProgress>(*this, u"pbOutputLeft")),
      output_right_(make_in<skinner::ControlProgress>(*this, u"pbOutputRight")),
      vas_switch_(make_in<skinner::ControlCheckBox>(*this, u"chkVAS")),
      input_switch_(make_in<skinner::ControlCheckBox>(*this, u"chkInput")),
      output_switch_(make_in<skinner::ControlCheckBox>(*this, u"chkOutput")),
      vas_lamp_(make_in<skinner::ControlCheckBox>(*this, u"chkVASInd")),
      input_lamp_(make_in<skinner::ControlCheckBox>(*this, u"chkInputInd")),
      output_lamp_(make_in<skinner::ControlCheckBox>(*this, u"chkOutputInd")) {
    // The output has no switch to act on. It stays unchecked and disabled, and on_click never
    // looks at it.
    output_switch_->set_checked(false);
    output_switch_->set_enabled(false);
    output_lamp_->set_checked(false);
    // The lamps are disabled so they only show state. Only on_document_changed sets their checked
    // state.
    for (skinner::ControlCheckBox* lamp : {vas_lamp_.get(), input_lamp_.get(), output_lamp_.get()}) lamp->set_enabled(false);
    // The meters only show levels.
    for (skinner::ControlProgress* meter : std::initializer_list<skinner::ControlProgress*>
         {vas_left_.get(), vas_right_.get(), input_left_.get(), input_right_.get(), output_left_.get(), output_right_.get()}) {
        meter->set_enabled(false);
    }
}

PanelLevels::~PanelLevels() = default;

// Values strictly between 0.45 and 0.55 become 0.5. For example, 0.47 gives 0.5, while 0.45 and
// 0.55 stay as they are.
double PanelLevels::snap_input_gain(double value) { return value > 0.45 && value < 0.55 ? 0.5 : value; }

void PanelLevels::on_click(skinner::Control* sender) {
    Document& document = *Document::instance();
    // A checked switch means off.
    if (sender == vas_switch_.get()) document.set_vas_on(!vas_switch_->is_checked());
    else if (sender == input_switch_.get()) document.set_input_enabled(!input_switch_->is_checked());
}

void PanelLevels::on_value_changed(skinner::Control* sender, double value) {
    Document& document = *Document::instance();
    // Each bar goes to its own setting. Only the input gain passes through snap_input_gain first.
    if (sender == vas_.get()) document.set_vas_threshold(value);
    else if (sender == input_.get()) document.set_input(snap_input_gain(value));
    else if (sender == output_.get()) document.set_volume(value);
}

void PanelLevels::on_document_changed(const Change& change) {
    Document& document = *Document::instance();
    // A position change or a state change refreshes both bars and all six meters. Index 0 is the
    // left channel and index 1 the right.
    if (change.position_changed || change.state_changed) {
        vas_->set_progress(document.get_vas_threshold());
        input_->set_progress(document.get_input_gain());
        // Both VAS meters get the threshold as a second value beside their channel's input level.
        vas_left_->set_second_value(document.get_vas_threshold());
        vas_right_->set_second_value(document.get_vas_threshold());
        vas_left_->set_progress(document.get_vas_input_level(0));
        vas_right_->set_progress(document.get_vas_input_level(1));
        input_left_->set_progress(document.get_input_level(0));
        input_right_->set_progress(document.get_input_level(1));
        output_left_->set_progress(document.get_output_level(0));
        output_right_->set_progress(document.get_output_level(1));
    }
    if (change.state_changed) {
        bool const vas_on = document.is_vas_on();
        bool const input_active = document.is_input_active();
        // The lamp and the switch get the same value, checked when the feature is off. This
        // matches how on_click reads the switch.
        vas_lamp_->set_checked(!vas_on);
        vas_switch_->set_checked(!vas_on);
        input_lamp_->set_checked(!input_active);
        input_switch_->set_checked(!input_active);
        // The threshold bar can be dragged only while voice activation is on.
        vas_->set_enabled(vas_on);
    }
    // Volume has its own flag, so the output bar does not move on each level update.
    if (change.volume_changed) output_->set_progress(document.get_volume());
}
