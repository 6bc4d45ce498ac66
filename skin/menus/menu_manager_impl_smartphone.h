// The Smartphone's menu bar: two soft keys whose texts and menus come from the form's menu
// items (the left key holds the items tagged "ok", the right key the others). A key with
// one item runs it; a key with more shows them in a popup above the key. The bar also takes
// over the Back key, which goes to an edit field holding the focus, else to the form's keys
// (Escape, then Backspace), and when neither takes it, leaves the screen.
#pragma once

#include "platform/menu_bar.h"
#include "skin/controls/control_subclass.h"
#include "skin/menus/menu_item_info.h"
#include "skin/menus/menu_manager_impl.h"

namespace skinner {

class MenuManagerImplSmartphone : public MenuManagerImpl, private ControlSubclass {
public:
    static constexpr int left_soft_key_id = 18201;
    static constexpr int right_soft_key_id = 18200;
    static constexpr UINT bar_resource_id = 18100;

    explicit MenuManagerImplSmartphone(Form* form);
    ~MenuManagerImplSmartphone() override;

    void on_menu_command(int id) override;
    void on_init_popup(HMENU, int) override {}
    void on_back_key(Form* form, WPARAM wparam, LPARAM lparam) override;
    void invalidate() override { dirty_ = true; }
    void update() override;
    void set_visible(bool visible) override;

    HWND get_bar() const { return info_.hwndMB; }
    bool wants_to_go_back() const { return want_to_go_back_; }

private:
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;
    void build();
    MenuItemInfo make_soft_key_entry(bool left) const;
    void set_key(int id, const std::u16string& text, BYTE state);

    Form* form_;
    SHMENUBARINFO info_{};
    bool dirty_ = true;
    bool want_to_go_back_ = false;
    bool updating_ = false;
};

}  // namespace skinner
