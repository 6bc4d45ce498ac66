/*
 * Puts a native edit window over a skinned field, as a child of the form window, and keeps the two
 * in step. The field's setters reach the window as window calls and edit messages. The edit window
 * is subclassed, so its key messages are offered to the form first and its focus changes are
 * logged. A nested monitor subclasses the form window, where the edit window's change
 * notifications arrive, and passes the window's text back to the field through take_native_text.
 * The destructor takes down the hooks and the window.
 */
#include "skin/controls/edit_native_impl.h"

#include "foundation/log.h"
#include "native/edit_control.h"
#include "platform/messages.h"
#include "skin/controls/edit.h"
#include "skin/forms/form.h"
#include "skin/forms/form_impl.h"
#include "skin/controls/handle_text.h"
#include "skin/forms/platform_kind.h"

namespace skinner {

namespace {

// The handheld's input modes of an edit window.
constexpr LPARAM input_mode_numbers = 2;
constexpr LPARAM input_mode_text = 3;
constexpr UINT no_z_order_no_activate = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

// The buffer has one extra element for the terminator, and it is then cut to the count actually
// copied: for "abc" it holds 4 and ends with length 3.
std::u16string window_text(HWND window) {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Null when the control sits in no form; no change monitor is made then.
HWND form_window_of(const ControlEdit& edit) {
    Form* const form = edit.get_form();
    return form ? form->get_window() : nullptr;
}

}  // namespace

ControlEditNativeImpl::ControlEditNativeImpl(ControlEdit& edit)
    : ControlEditImpl(false), edit_(edit), form_window_(form_window_of(edit)) {
    // The class has to be registered before CreateWindowExW can create a window of it.
    native::register_edit_class();
    edit_window_ = CreateWindowExW(0, native::edit_class_name, u"",
                                   WS_CHILD | WS_BORDER | native::WS_TABSTOP | native::ES_AUTOHSCROLL, 0, 0, 100, 30,
                                   form_window_, nullptr, nullptr, nullptr);
    if (edit_window_) install(edit_window_);
    // The change notifications arrive at the form window, so without one no typed text reaches the
    // field.
    if (form_window_) monitor_ = std::make_unique<ControlEditParentMonitor>(*this);
    os::get_log() << "ControlEditNativeImpl::ControlEditNativeImpl hwnd=" << handle_text(edit_window_)
                  << " form_hwnd=" << handle_text(form_window_) << "\n";
}

ControlEditNativeImpl::~ControlEditNativeImpl() {
    // The monitor is removed first, while the edit window it compares against still exists. The
    // subclass is uninstalled before the window is destroyed.
    monitor_.reset();
    uninstall();
    if (edit_window_) DestroyWindow(edit_window_);
}

void ControlEditNativeImpl::set_input_mode(const std::u16string& mode) {
    // Only the two mode names below change anything; any other name leaves the window's mode as it
    // is.
    if (!is_smartphone() || !edit_window_) return;
    if (mode == u"TextDefault") SendMessageW(edit_window_, native::EM_SETINPUTMODE, 0, input_mode_text);
    if (mode == u"Numbers") SendMessageW(edit_window_, native::EM_SETINPUTMODE, 0, input_mode_numbers);
}

void ControlEditNativeImpl::set_text(const std::u16string& text) {
    if (edit_window_) SetWindowTextW(edit_window_, text.c_str());
}

bool ControlEditNativeImpl::take_focus() {
    SetFocus(edit_window_);
    return true;
}

void ControlEditNativeImpl::set_selection(int start, int end) {
    SendMessageW(edit_window_, native::EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void ControlEditNativeImpl::set_readonly(bool readonly) {
    SendMessageW(edit_window_, native::EM_SETREADONLY, readonly ? 1 : 0, 0);
}

void ControlEditNativeImpl::set_shown(bool shown) {
    if (edit_window_) ShowWindow(edit_window_, shown ? SW_SHOW : SW_HIDE);
}

void ControlEditNativeImpl::on_focus_gained() {
    // Taking the focus selects the whole text, since 0 to -1 means all of it to an edit window.
    SetFocus(edit_window_);
    SendMessageW(edit_window_, native::EM_SETSEL, 0, -1);
}

// Keys typed after the field lost the focus belong to the form, not to the edit window.
void ControlEditNativeImpl::on_focus_lost() {
    if (edit_window_ && GetFocus() == edit_window_ && form_window_) SetFocus(form_window_);
}

void ControlEditNativeImpl::set_rect(Point position, Size size) {
    if (edit_window_) SetWindowPos(edit_window_, nullptr, position.x, position.y, size.width, size.height, no_z_order_no_activate);
}

void ControlEditNativeImpl::log_focus(UINT message, HWND other) {
    // With WM_SETFOCUS, wparam is the window that lost the focus; with WM_KILLFOCUS, it is the one
    // that gains it. "ours" means the form window or any window under it.
    bool const gained = message == WM_SETFOCUS;
    bool const ours = other && (other == form_window_ || IsChild(form_window_, other));
    os::get_log() << (gained ? "ControlEditNativeImpl::WM_SETFOCUS hwnd=" : "ControlEditNativeImpl::WM_KILLFOCUS hwnd=")
                  << handle_text(edit_window_) << (gained ? " old_hwnd=" : " new_hwnd=") << handle_text(other)
                  << " par=" << handle_text(form_window_) << "\n";
    if (gained) {
        os::get_log() << (ours ? "ControlEditNativeImpl::WM_SETFOCUS from us\n" : "ControlEditNativeImpl::WM_SETFOCUS from another app\n");
    } else {
        os::get_log() << (ours ? "ControlEditNativeImpl::WM_KILLFOCUS to us\n" : "ControlEditNativeImpl::WM_KILLFOCUS to another app\n");
    }
}

LRESULT ControlEditNativeImpl::on_message(UINT message, WPARAM wparam, LPARAM, bool& pass_on) {
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: log_focus(message, reinterpret_cast<HWND>(wparam)); break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        Form* const form = edit_.get_form();
        // Keys that map to no key of the form go straight to the edit window and are not offered
        // to the form.
        int const key = map_virtual_key(wparam);
        if (!form || key == KEY_NONE) break;
        bool const taken = message == WM_KEYDOWN ? form->on_keydown(key) : form->on_keyup(key);
        // A key the form took (Return for its soft key, Tab to the next field) is not typed.
        if (taken) pass_on = false;
        break;
    }
    default: break;
    }
    // pass_on is left untouched except for a key the form took, so every other message still
    // reaches the edit window.
    return 0;
}

void ControlEditNativeImpl::on_text_changed_natively() {
    std::u16string const text = window_text(edit_window_);
    // Setting the window's text from the field raises a change notification carrying the field's
    // own text; this check keeps that echo from becoming a second change event.
    if (text == edit_.get_text()) return;
    edit_.take_native_text(text);
    os::get_log() << "ControlEditNativeImpl::on_en_change text=" << text.c_str() << "\n";
}

ControlEditNativeImpl::ControlEditParentMonitor::ControlEditParentMonitor(ControlEditNativeImpl& owner) : owner_(owner) {
    install(owner_.form_window_);
}

ControlEditNativeImpl::ControlEditParentMonitor::~ControlEditParentMonitor() { uninstall(); }

LRESULT ControlEditNativeImpl::ControlEditParentMonitor::on_message(UINT message, WPARAM wparam, LPARAM lparam,
                                                                    bool&) {
    // The high word of wparam is the notification code and lparam is the window that sent it, so
    // only this field's edit window is handled.
    if (message == WM_COMMAND && ((wparam >> 16) & 0xFFFF) == native::EN_CHANGE &&
        reinterpret_cast<HWND>(lparam) == owner_.edit_window_ && owner_.edit_window_) {
        owner_.on_text_changed_natively();
    }
    return 0;
}

}  // namespace skinner
