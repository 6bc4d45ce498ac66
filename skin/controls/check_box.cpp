/*
 * A check box is a button whose click flips a checked flag, and that flag chooses the looks and
 * the text shown. Texts and looks are read from the properties, and the platform impl is rebuilt,
 * both at construction and on reload. On a Smartphone the impl is a right-key menu entry whose
 * check mark follows the flag.
 */
#include "skin/controls/check_box.h"

#include "skin/forms/platform_kind.h"

namespace skinner {

ControlCheckBoxImplMenuSmartphone::ControlCheckBoxImplMenuSmartphone(ControlCheckBox* box)
    : ControlButtonImplMenuSmartphone(box, u""), box_(box) {}

void ControlCheckBoxImplMenuSmartphone::make_menu_entry(MenuItemInfo& entry) {
    ControlButtonImplMenuSmartphone::make_menu_entry(entry);
    entry.checked = box_->is_checked();
}

void ControlCheckBoxImplMenuSmartphone::set_checked(bool, int) { MenuManager::invalidate(button_->get_form()); }

ControlCheckBox::ControlCheckBox(Container* container, const std::u16string& name, int lookup_mode)
    : ControlButtonBase(container, name, lookup_mode) {
    load_check_box_properties();
    make_impl();
}

ControlCheckBox::~ControlCheckBox() = default;

void ControlCheckBox::load_check_box_properties() {
    if (get_lookup_mode() == LOOKUP_NONE) return;
    checked_ = get_integer_property(u"Checked", checked_) != 0;
    checked_looks_ = build_state_looks(*this, u"Checked");
    unchecked_text_ = get_string_property(u"Text", unchecked_text_);
    // CheckedText defaults to the unchecked text, so without it both states show the same text.
    checked_text_ = get_string_property(u"CheckedText", unchecked_text_);
    show_state_text();
}

void ControlCheckBox::load_properties() {
    ControlButtonBase::load_properties();
    load_check_box_properties();
    make_impl();
}

void ControlCheckBox::make_impl() {
    // The old impl is destroyed before the new one is built, so a menu item leaves the form before
    // its replacement enters it.
    set_impl(nullptr);
    std::unique_ptr<ControlButtonImpl> impl;
    if (is_smartphone()) {
        impl = std::make_unique<ControlCheckBoxImplMenuSmartphone>(this);
    } else {
        impl = std::make_unique<ControlCheckBoxImpl>(this);
    }
    check_impl_ = impl.get();
    set_impl(std::move(impl));
    set_want_focus(get_want_focus());
}

// Calls the base set_text, because this class's override would overwrite both stored texts.
void ControlCheckBox::show_state_text() { ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_); }

void ControlCheckBox::set_text(const std::u16string& text) {
    unchecked_text_ = text;
    checked_text_ = text;
    ControlButtonBase::set_text(text);
}

void ControlCheckBox::set_state_text(const std::u16string& text, bool checked) {
    (checked ? checked_text_ : unchecked_text_) = text;
    show_state_text();
}

void ControlCheckBox::set_checked(bool checked, int flag) {
    if (checked == checked_) return;
    checked_ = checked;
    if (check_impl_) check_impl_->set_checked(checked, flag);
    // When the two texts are equal, the text shown is already right.
    if (checked_text_ != unchecked_text_) show_state_text();
    repaint();
}

void ControlCheckBox::click(const ButtonEvent& event) {
    set_checked(!checked_);
    ControlButtonBase::click(event);
}

const StateLooks& ControlCheckBox::get_looks() const {
    return checked_ ? checked_looks_ : ControlButtonBase::get_looks();
}

}  // namespace skinner
