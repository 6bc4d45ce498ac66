/*
 * Gives skinned buttons their Pocket PC title-bar behaviour through the form's window, found by
 * form_window_of. The caption copies the button's text into that window, and the close kind posts
 * WM_CLOSE to it. The OK kind shows the title bar's OK button and subclasses the window so that an
 * IDOK command clicks the button.
 */
#include "skin/controls/button_impl_pocket.h"

#include "foundation/log.h"
#include "platform/dialogs.h"
#include "skin/controls/button.h"
#include "skin/forms/form.h"
#include "skin/forms/shell_buttons.h"

namespace skinner {

HWND form_window_of(const ControlButtonBase* button) {
    Form* const form = button ? button->get_form() : nullptr;
    return form ? form->get_window() : nullptr;
}

// The command identifier of WM_COMMAND is in the low word of wparam.
bool is_ok_command(UINT message, WPARAM wparam) { return message == WM_COMMAND && (wparam & 0xFFFF) == IDOK; }

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButtonBase* button) : ControlButtonImpl(button) {
    // Copies the text at once, so the title is right before any later set_text.
    set_text(button->get_text());
}

void ControlButtonImplCaptionPocket::set_text(const std::u16string& text) {
    if (HWND const window = form_window_of(button_)) SetWindowTextW(window, text.c_str());
}

ControlButtonImplClosePocket::ControlButtonImplClosePocket(ControlButtonBase* button)
    : ControlButtonImpl(button, true, true) {}

void ControlButtonImplClosePocket::on_click(const ButtonEvent&) {
    os::get_log() << "ControlButtonImplClosePocket WM_CLOSE sent\n";
    PostMessageW(form_window_of(button_), WM_CLOSE, 0, 0);
}

ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase* button)
    : ControlButtonImpl(button), form_window_(form_window_of(button)) {
    // With no form window, the OK button is not shown and no subclass is installed.
    if (!form_window_) return;
    shell::title_ok_button(form_window_, shell::TITLE_OK_SHOW);
    install(form_window_);
}

ControlButtonImplOKPocket::~ControlButtonImplOKPocket() {
    // The OK button is hidden only while the window still exists; uninstall runs either way.
    if (form_window_ && IsWindow(form_window_)) shell::title_ok_button(form_window_, shell::TITLE_OK_HIDE);
    uninstall();
}

LRESULT ControlButtonImplOKPocket::on_message(UINT message, WPARAM wparam, LPARAM, bool& pass_on) {
    if (!is_ok_command(message, wparam)) return 0;
    // Swallowing IDOK keeps the form from handling it as well; any other message leaves pass_on as
    // it came.
    pass_on = false;
    button_->activate();
    return 0;
}

}  // namespace skinner
