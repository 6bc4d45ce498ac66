/*
 * Builds a combo drop-down as a popup form window that is visible at once, and keeps the place it
 * was given across every later layout. The constructor turns the owner-relative position into
 * screen coordinates, sets placed_, and only then lays the form out. It then takes stylus capture
 * and focus, so that a tap outside the popup reaches this window.
 */
#include "skin/forms/form_combo.h"

#include "foundation/log.h"
#include "platform/windows.h"
#include "skin/controls/control.h"
#include "skin/forms/form_impl.h"

namespace skinner {

FormCombo::FormCombo(Form* owner, Properties* properties, const std::u16string& form_name, Point position, Size size,
                     Listener* owner_listener)
    : Form(owner, new FormImpl(owner, true, true), properties, form_name, owner_listener) {
    // With no owner, the position is taken as already being in screen coordinates.
    POINT screen{position.x, position.y};
    if (owner) ClientToScreen(owner->get_window(), &screen);
    screen_position_ = {screen.x, screen.y};
    screen_size_ = size;
    placed_ = true;
    os::get_log() << "FormCombo::FormCombo 1\n";
    layout();
    os::get_log() << "FormCombo::FormCombo 2\n";
    // Losing this capture to another window closes the popup, as the form window's capture
    // handling does for every popup.
    SetCapture(get_window());
    SetFocus(get_window());
    os::get_log() << "FormCombo::FormCombo 3\n";
}

bool FormCombo::can_close() {
    os::get_log() << "FormCombo::can_close 1\n";
    return true;
}

void FormCombo::layout() {
    // Until the constructor stores the screen place, a layout would move the window to an empty
    // place, so it does nothing.
    if (!placed_) return;
    move_window(screen_position_, screen_size_);
    // The window's resize laid the controls out from their skin places: the content has none.
    if (content_) content_->set_rect(get_position(), get_current_size());
}

void FormCombo::set_content(Control* content) {
    content_ = content;
    if (content_) content_->set_rect(get_position(), get_current_size());
}

}  // namespace skinner
