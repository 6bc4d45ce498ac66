// Buttons that become entries of the form's soft-key menus (in the Pocket PC's soft-key
// mode and on the Smartphone) and the Smartphone's own caption and close kinds.
#pragma once

#include <string>

#include "skin/controls/button_impl.h"
#include "skin/controls/control_subclass.h"
#include "skin/menus/menu_manager.h"
#include "skin/forms/platform_kind.h"
#include "skin/menus/soft_key_lists.h"

namespace skinner {

// A button as a menu item of its form, listed while the button is shown, under a soft-key
// tag (empty: the right key's plain items). A soft-key item also stands in the form's
// soft-key slot while shown (0: the one Return presses, 1: the one Escape presses).
class ControlButtonImplMenuItem : public ControlButtonImpl, public MenuManager::Item {
public:
    static constexpr int no_slot = -1;

    ControlButtonImplMenuItem(ControlButtonBase* button, std::u16string tag, int soft_key_slot = no_slot);
    ~ControlButtonImplMenuItem() override;

    void set_text(const std::u16string& text) override;
    void on_shown_changed(bool shown) override;
    void on_active_changed(bool active) override;

    void make_menu_entry(MenuItemInfo& entry) override;
    bool is_submenu() override { return false; }
    std::u16string get_text() override { return tag_; }
    // After every menu-bar button of the form.
    std::int32_t get_command_id() override;

private:
    void enter_form();
    void leave_form();

    std::u16string tag_;
    int soft_key_slot_;
};

class ControlButtonImplMenu5Pocket : public ControlButtonImplMenuItem {
public:
    using ControlButtonImplMenuItem::ControlButtonImplMenuItem;
};

// The left soft key's item that also answers the title bar's OK.
class ControlButtonImplMenu5PocketOK : public ControlButtonImplMenu5Pocket, public ControlSubclass {
public:
    explicit ControlButtonImplMenu5PocketOK(ControlButtonBase* button);
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;
};

// The left key's items answer Return, the right key's "menu" items Escape (and the Back key).
class ControlButtonImplMenuSmartphone : public ControlButtonImplMenuItem {
public:
    ControlButtonImplMenuSmartphone(ControlButtonBase* button, std::u16string tag);
};

// A right-key item that asks the form window to close.
class ControlButtonCloseSmartphone : public ControlButtonImplMenuSmartphone {
public:
    explicit ControlButtonCloseSmartphone(ControlButtonBase* button);
    void on_click(const ButtonEvent& event) override;
};

// The form window's text follows the button's text.
class ControlButtonImplCaptionSmartphone : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionSmartphone(ControlButtonBase* button) : ControlButtonImpl(button) {}
    void set_text(const std::u16string& text) override;
};

}  // namespace skinner
