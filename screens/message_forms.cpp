/*
 * Provides skinned modal message forms. ErrorForm closes on its OK button or on Escape.
 * ConfirmForm records the button pressed as an answer code that run returns once the modal loop
 * ends. set_form_texts writes a caption and a message into the frames named frmCaption and
 * frmMessage. show_error translates both texts from keys and blocks until the form is closed.
 */
#include "screens/message_forms.h"

#include <array>
#include <utility>

#include "skin/lookup/properties.h"

namespace screens {

void set_form_texts(skinner::Form& form, const std::u16string& caption, const std::u16string& message) {
    // A control that is missing from the skin, or is not a frame, is skipped and its text dropped.
    if (auto* const frame = dynamic_cast<skinner::ControlFrame*>(form.find_control(u"frmCaption"))) {
        frame->set_text(caption);
    }
    if (auto* const frame = dynamic_cast<skinner::ControlFrame*>(form.find_control(u"frmMessage"))) {
        frame->set_text(message);
    }
}

ErrorForm::ErrorForm(skinner::Form* owner, skinner::Properties* properties)
    : skinner::Form(owner, properties, u"Error", owner), message_(this, u"frmMessage"), caption_(this, u"frmCaption") {
    set_closes_on_escape(true);  // as its one button does
}

ErrorForm::~ErrorForm() = default;

void ErrorForm::on_click(skinner::Control* sender) {
    // Only btnOk closes the form. Other clicks and a null sender are ignored.
    if (sender != nullptr && sender->get_name() == u"btnOk") close();
}

void show_error(skinner::Form* owner, skinner::Properties* properties, const std::u16string& caption_key,
                const std::u16string& message_key) {
    ErrorForm form(owner, properties);
    // Both keys go through the skin's translations before they are shown.
    set_form_texts(form, properties->translate(caption_key), properties->translate(message_key));
    form.do_modal();
}

ConfirmForm::ConfirmForm(skinner::Form* owner, skinner::Properties* properties, const std::u16string& form_name)
    : skinner::Form(owner, properties, form_name, owner),
      message_(this, u"frmMessage"),
      caption_(this, u"frmCaption") {}

ConfirmForm::~ConfirmForm() = default;

std::int32_t ConfirmForm::run() {
    do_modal();
    return answer_;
}

bool ConfirmForm::on_keydown(int key) {
    // The base form's key handling comes first. Only an Escape key that the base form has not
    // already handled is treated here.
    if (skinner::Form::on_keydown(key)) return true;
    if (key != skinner::KEY_ESCAPE) return false;
    // Escape means Cancel when the skin has a btnCancel, and No otherwise.
    answer_ = find_control(u"btnCancel") != nullptr ? CONFIRM_CANCEL : CONFIRM_NO;
    close();
    return true;
}

void ConfirmForm::on_click(skinner::Control* sender) {
    static constexpr std::array<std::pair<const char16_t*, std::int32_t>, 5> buttons{{
        {u"btnYes", CONFIRM_YES},
        {u"btnNo", CONFIRM_NO},
        {u"btnYesAll", CONFIRM_YES_TO_ALL},
        {u"btnNoAll", CONFIRM_NO_TO_ALL},
        {u"btnCancel", CONFIRM_CANCEL},
    }};
    if (sender == nullptr) return;
    // The first matching name sets the answer and closes the form. A click on any other control
    // leaves it open.
    for (auto const& [name, answer] : buttons) {
        if (sender->get_name() != name) continue;
        answer_ = answer;
        close();
        return;
    }
}

}  // namespace screens
