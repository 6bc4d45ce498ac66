/*
 * Keeps one set of four looks for each state and hands out the set of the current state. The sets
 * are read under the prefixes State0, State1 and so on, at construction and again on every reload.
 */
#include "skin/controls/button_multistate.h"

#include <string>

namespace skinner {

ControlButtonMultistate::ControlButtonMultistate(std::uint32_t state_count, Container* container,
                                                 const std::u16string& name, int lookup_mode)
    : ControlButton(container, name, lookup_mode), state_looks_(state_count) {
    load_states();
}

ControlButtonMultistate::~ControlButtonMultistate() = default;

void ControlButtonMultistate::load_states() {
    if (get_lookup_mode() == LOOKUP_NONE) return;
    for (std::size_t index = 0; index < state_looks_.size(); ++index) {
        std::string const number = std::to_string(index);
        // The decimal digits are widened one by one; index 12 gives the prefix State12, so its
        // looks are read as State12Normal and the rest.
        state_looks_[index] = build_state_looks(*this, u"State" + std::u16string(number.begin(), number.end()));
    }
}

void ControlButtonMultistate::load_properties() {
    ControlButton::load_properties();
    load_states();
}

void ControlButtonMultistate::set_state(std::uint32_t index) {
    if (index >= state_looks_.size() || index == state_) return;
    state_ = index;
    repaint();
}

void ControlButtonMultistate::click(const ButtonEvent& event) {
    ++state_;
    // With 3 states, state 2 wraps to 0; with none, state_ still returns to 0 and get_looks falls
    // back to the base looks.
    if (state_ >= state_looks_.size()) state_ = 0;
    ControlButtonBase::click(event);
}

const StateLooks& ControlButtonMultistate::get_looks() const {
    if (state_looks_.empty()) return ControlButton::get_looks();
    return state_looks_[state_];
}

}  // namespace skinner
