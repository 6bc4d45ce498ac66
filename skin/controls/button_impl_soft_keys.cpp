/*
 * Turns buttons into entries of their form's soft-key menus. Each item registers with MenuManager
 * while its button is shown and, if it has a slot, also claims the form's soft-key slot; it gives
 * both up when the button is hidden or the impl is destroyed. Changes of text or enabled state
 * only invalidate the form's menu, which is rebuilt through make_menu_entry. The Pocket PC OK kind
 * also subclasses the form window to answer IDOK.
 */
#include "skin/controls/button_impl_soft_keys.h"

#include <cstdint>
#include <utility>

#include "foundation/log.h"
#include "skin/controls/button.h"
#include "skin/controls/button_impl_pocket.h"
#include "skin/forms/form.h"
#include "skin/controls/handle_text.h"

namespace skinner {

namespace {

// Only the ok and menu tags get a slot, 0 and 1; an empty or any other tag gets none.
int slot_of_tag(const std::u16string& tag) {
    if (tag == soft_key_tag_ok) return 0;
    if (tag == soft_key_tag_menu) return 1;
    return ControlButtonImplMenuItem::no_slot;
}

}  // namespace

ControlButtonImplMenuItem::ControlButtonImplMenuItem(ControlButtonBase* button, std::u16string tag, int soft_key_slot)
    : ControlButtonImpl(button), tag_(std::move(tag)), soft_key_slot_(soft_key_slot) {
    // A hidden button enters the form later, through on_shown_changed.
    if (button->is_visible()) enter_form();
}

ControlButtonImplMenuItem::~ControlButtonImplMenuItem() { leave_form(); }

void ControlButtonImplMenuItem::enter_form() {
    Form* const form = button_->get_form();
    MenuManager::add_item(form, this);
    if (form && soft_key_slot_ != no_slot) form->set_soft_key(soft_key_slot_, button_);
}

void ControlButtonImplMenuItem::leave_form() {
    Form* const form = button_->get_form();
    MenuManager::remove_item(form, this);
    // The slot is cleared only while it still holds this button, so a button that has taken it
    // since keeps it.
    if (form && soft_key_slot_ != no_slot && form->get_soft_key(soft_key_slot_) == button_) {
        form->set_soft_key(soft_key_slot_, nullptr);
    }
}

// The text is not stored, because make_menu_entry reads the button's current text when the menu is
// rebuilt.
void ControlButtonImplMenuItem::set_text(const std::u16string&) { MenuManager::invalidate(button_->get_form()); }

void ControlButtonImplMenuItem::on_shown_changed(bool shown) {
    if (shown) {
        enter_form();
    } else {
        leave_form();
    }
}

void ControlButtonImplMenuItem::on_active_changed(bool) { MenuManager::invalidate(button_->get_form()); }

void ControlButtonImplMenuItem::make_menu_entry(MenuItemInfo& entry) {
    entry.command = button_->get_name();
    entry.text = button_->get_text();
    // The id is the button's address taken after the upcast, so it is the address of its Control
    // part.
    entry.id = reinterpret_cast<std::uintptr_t>(static_cast<Control*>(button_));
    entry.enabled = button_->is_enabled();
}

// For example, z-order 3 gives command id 1000003.
std::int32_t ControlButtonImplMenuItem::get_command_id() { return button_->get_z_order() + 1000000; }

ControlButtonImplMenu5PocketOK::ControlButtonImplMenu5PocketOK(ControlButtonBase* button)
    : ControlButtonImplMenu5Pocket(button, soft_key_tag_ok, 0) {
    if (HWND const window = form_window_of(button)) install(window);
}

LRESULT ControlButtonImplMenu5PocketOK::on_message(UINT message, WPARAM wparam, LPARAM, bool& pass_on) {
    if (!is_ok_command(message, wparam)) return 0;
    pass_on = false;
    button_->activate();
    return 0;
}

ControlButtonImplMenuSmartphone::ControlButtonImplMenuSmartphone(ControlButtonBase* button, std::u16string tag)
    : ControlButtonImplMenuItem(button, tag, slot_of_tag(tag)) {}

ControlButtonCloseSmartphone::ControlButtonCloseSmartphone(ControlButtonBase* button)
    : ControlButtonImplMenuSmartphone(button, u"") {}

void ControlButtonCloseSmartphone::on_click(const ButtonEvent&) {
    os::get_log() << "ControlButtonCloseSmartphone WM_CLOSE sent\n";
    PostMessageW(form_window_of(button_), WM_CLOSE, 0, 0);
}

void ControlButtonImplCaptionSmartphone::set_text(const std::u16string& text) {
    HWND const window = form_window_of(button_);
    os::get_log() << "Setting gext of hwnd=" << handle_text(window) << " to {" << text;
    if (window) SetWindowTextW(window, text.c_str());
}

}  // namespace skinner
