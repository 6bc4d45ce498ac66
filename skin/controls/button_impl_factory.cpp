/*
 * Chooses a button's platform side from the kind of platform and the button's action. On a
 * Smartphone one switch runs, and on a Pocket PC another runs, told whether soft-key mode is on.
 * Actions with behaviour of their own get their own classes. The rest get the plain base impl, and
 * those differ only in whether they are painted and whether they are a focus stop.
 */
#include "skin/controls/button.h"
#include "skin/controls/button_impl.h"
#include "skin/controls/button_impl_pocket.h"
#include "skin/controls/button_impl_soft_keys.h"
#include "skin/forms/form.h"
#include "skin/forms/form_impl.h"

namespace skinner {

namespace {

// The actions whose buttons are soft-key items in soft-key mode.
constexpr int ACTION_BUTTON_CANCEL = 15;
constexpr int ACTION_BUTTON_YES = 16;

std::unique_ptr<ControlButtonImpl> plain(ControlButtonBase* button, bool painted, bool focusable) {
    return std::make_unique<ControlButtonImpl>(button, painted, focusable);
}

std::unique_ptr<ControlButtonImpl> create_pocket_impl(ControlButtonBase* button, bool soft_keys) {
    switch (button->get_action()) {
    case ACTION_CAPTION: return std::make_unique<ControlButtonImplCaptionPocket>(button);
    // Actions 2 to 9 keep no skinned presence: the plain impl is neither painted nor focusable, so
    // the button neither draws nor takes the focus.
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: return plain(button, false, false);
    case ACTION_BUTTON_CLOSE: return std::make_unique<ControlButtonImplClosePocket>(button);
    // The system menu has nothing of its own here: neither drawn nor a focus stop.
    case ACTION_BUTTON_SYSMENU: return plain(button, false, false);
    // In soft-key mode OK becomes the left key's item in slot 0, which also answers the title
    // bar's OK; otherwise the title bar's OK button itself stands for it.
    case ACTION_BUTTON_OK:
        if (soft_keys) return std::make_unique<ControlButtonImplMenu5PocketOK>(button);
        return std::make_unique<ControlButtonImplOKPocket>(button);
    case ACTION_BUTTON_CANCEL:
        // Cancel goes under the menu tag but takes no slot here, because the inherited constructor
        // defaults the slot to none; outside soft-key mode, Cancel and Yes are ordinary painted,
        // focusable buttons.
        if (soft_keys) return std::make_unique<ControlButtonImplMenu5Pocket>(button, soft_key_tag_menu);
        return plain(button, true, true);
    case ACTION_BUTTON_YES:
        if (soft_keys) return std::make_unique<ControlButtonImplMenu5Pocket>(button, soft_key_tag_ok);
        return plain(button, true, true);
    default: return plain(button, true, true);
    }
}

std::unique_ptr<ControlButtonImpl> create_smartphone_impl(ControlButtonBase* button) {
    switch (button->get_action()) {
    case ACTION_CAPTION: return std::make_unique<ControlButtonImplCaptionSmartphone>(button);
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: return plain(button, false, false);
    case ACTION_BUTTON_CLOSE: return std::make_unique<ControlButtonCloseSmartphone>(button);
    case 11: case 12: return plain(button, false, false);
    case ACTION_BUTTON_SYSMENU: return plain(button, false, false);
    case ACTION_BUTTON_OK:
    // OK and Yes both take the ok tag, which slot_of_tag maps to slot 0; Cancel's menu tag maps to
    // slot 1.
    case ACTION_BUTTON_YES: return std::make_unique<ControlButtonImplMenuSmartphone>(button, soft_key_tag_ok);
    case ACTION_BUTTON_CANCEL: return std::make_unique<ControlButtonImplMenuSmartphone>(button, soft_key_tag_menu);
    case ACTION_BUTTON_NO_MENU: return plain(button, true, true);
    default:
        // A focusable button that lies on its form itself (not inside a panel).
        if (button->Control::can_focus() && button->get_container() == button->get_form()) {
            // Such a button becomes one of the right key's plain menu items, with an empty tag and
            // no slot; any other button is drawn but never a focus stop.
            return std::make_unique<ControlButtonImplMenuSmartphone>(button, u"");
        }
        return plain(button, true, false);
    }
}

}  // namespace

std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase* button) {
    if (is_smartphone()) return create_smartphone_impl(button);
    return create_pocket_impl(button, has_soft_keys());
}

}  // namespace skinner
