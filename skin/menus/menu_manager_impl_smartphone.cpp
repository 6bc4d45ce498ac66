/*
 * Runs a form's Smartphone menu bar. The bar is made from a fixed resource once the window is
 * visible, and update sets the two soft keys' captions from the form's menu items whenever they or
 * this object are dirty. A soft-key command builds that key's entry anew and either runs its
 * single command or shows its children in a popup at the bottom corner of the work area. Back-key
 * hotkeys reach on_back_key, which holds want_to_go_back_ from the press until the release.
 */
#include "skin/menus/menu_manager_impl_smartphone.h"

#include <cstdint>
#include <string>

#include "foundation/log.h"
#include "foundation/application.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "skin/controls/control.h"
#include "skin/forms/form.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager.h"
#include "skin/menus/native_menu.h"
#include "skin/lookup/properties.h"
#include "skin/forms/shell_calls.h"
#include "skin/menus/soft_key_lists.h"

namespace skinner {

namespace {

// Compared with the high word of the hotkey's lparam, which holds the key code.
constexpr WPARAM back_key = 27;
// The bar's takeover of the Back key: no default action, and a WM_HOTKEY for each press.
constexpr LPARAM back_key_takeover = (static_cast<LPARAM>(SHMBOF_NODEFAULT | SHMBOF_NOTIFY) << 16) |
                                     (SHMBOF_NODEFAULT | SHMBOF_NOTIFY);
constexpr char16_t left_key_name[] = u"#FakeIdSoft1#";
constexpr char16_t right_key_name[] = u"#FakeIdSoft2#";

// The menu-bar resources are the program's own here (libraries have none of their own).
HINSTANCE program_instance() {
    os::Application* const application = os::Application::instance();
    return application ? application->get_instance_handle() : nullptr;
}

// With a buffer of 11, GetClassNameW copies at most 10 characters, so a longer class name is cut
// and never matches. ASCII case is ignored, so "Edit" and "CAPEDIT" both count.
bool is_edit_class(HWND window) {
    char16_t name[11] = {};
    int const length = GetClassNameW(window, name, 11);
    std::u16string lowered;
    for (int i = 0; i < length; ++i) {
        char16_t const c = name[i];
        lowered.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
    }
    return lowered == u"edit" || lowered == u"capedit";
}

}  // namespace

MenuManagerImplSmartphone::MenuManagerImplSmartphone(Form* form) : form_(form) {
    MenuManager::invalidate(form_);
    // Marks the form's items dirty so the first update sets the keys.
    if (HWND const window = form_->get_window()) install(window);
}

MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
    uninstall();
    if (info_.hwndMB && IsWindow(info_.hwndMB)) DestroyWindow(info_.hwndMB);
}

LRESULT MenuManagerImplSmartphone::on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) {
    int const id = static_cast<int>(wparam & 0xFFFF);
    bool const from_bar = lparam == 0 || reinterpret_cast<HWND>(lparam) == info_.hwndMB;
    // Only the two soft-key ids are kept from the form; other commands are passed on.
    if (message == WM_COMMAND && from_bar && info_.hwndMB && (id == left_soft_key_id || id == right_soft_key_id)) {
        pass_on = false;
        on_menu_command(id);
    }
    return 0;
}

void MenuManagerImplSmartphone::build() {
    HWND const window = form_->get_window();
    // Nothing to do while a bar exists or while the window is missing or hidden; update then sees
    // no bar and keeps its dirty flags.
    if (info_.hwndMB || !window || !IsWindowVisible(window)) return;
    info_ = SHMENUBARINFO{};
    info_.cbSize = 36;
    info_.hwndParent = window;
    info_.nToolBarId = bar_resource_id;
    info_.hInstRes = program_instance();
    if (!SHCreateMenuBar(&info_)) {
        info_.hwndMB = nullptr;
        os::get_log() << u"ERROR: SHCreateMenuBar failed\n";
        return;
    }
    // The keys start empty and indeterminate until update gives them captions; the bar then takes
    // over the Back key.
    for (int const id : {left_soft_key_id, right_soft_key_id}) set_key(id, u"", TBSTATE_INDETERMINATE);
    SendMessageW(info_.hwndMB, SHCMBM_OVERRIDEKEY, back_key, back_key_takeover);
}

void MenuManagerImplSmartphone::set_key(int id, const std::u16string& text, BYTE state) {
    // A copy, since pszText needs a pointer to non-const characters.
    std::u16string shown = text;
    TBBUTTONINFOW button{};
    button.cbSize = sizeof(button);
    button.dwMask = TBIF_COMMAND | TBIF_STATE | TBIF_TEXT;
    button.idCommand = id;
    button.fsState = state;
    button.pszText = shown.data();
    SendMessageW(info_.hwndMB, TB_SETBUTTONINFO, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&button));
}

void MenuManagerImplSmartphone::update() {
    // The bar's own messages to the form window come back here while it is being made.
    if (updating_ || (!dirty_ && !MenuManager::is_dirty(form_))) return;
    updating_ = true;
    build();
    // Without a bar the dirty flags stay set, so a later update tries again.
    if (info_.hwndMB) {
        MenuManager::take_dirty(form_);
        dirty_ = false;
        set_key(left_soft_key_id, make_soft_key_entry(true).text, TBSTATE_ENABLED);
        set_key(right_soft_key_id, make_soft_key_entry(false).text, TBSTATE_ENABLED);
    }
    updating_ = false;
}

MenuItemInfo MenuManagerImplSmartphone::make_soft_key_entry(bool left) const {
    Properties& properties = form_->get_properties();
    auto const translate = [&properties](const std::u16string& key, const std::u16string& default_text) {
        return properties.translate(key, default_text);
    };
    return build_soft_key(MenuManager::get_items(form_), left ? SoftKey::left : SoftKey::right, translate,
                          left ? left_key_name : right_key_name);
}

// The key's menu is made anew from the form's items at each press.
void MenuManagerImplSmartphone::on_menu_command(int id) {
    if (id != left_soft_key_id && id != right_soft_key_id) return;
    bool const left = id == left_soft_key_id;
    MenuItemInfo const key = make_soft_key_entry(left);
    // A key without children runs its own command on its control, and only when the key is
    // enabled.
    if (key.children.empty()) {
        auto* const control = reinterpret_cast<Control*>(key.id);
        if (control && key.enabled) control->on_command(key.command);
        return;
    }
    Point origin;
    Size size;
    get_work_area(false, origin, size);
    // The bottom-left or bottom-right corner of the work area, turned into the form's client
    // coordinates. With bottom alignment, and left alignment for the left key or right alignment
    // for the right one, the popup opens above its key.
    POINT corner{left ? 0 : size.width, origin.y + size.height};
    ScreenToClient(form_->get_window(), &corner);
    std::uintptr_t chosen = 0;
    std::u16string const command =
        track_popup_menu(*form_, key.children, {corner.x, corner.y}, MenuAlignment{left ? 0 : 2, 2}, &chosen);
    // A dismissed popup gives an empty command, and no control is called.
    if (command.empty()) return;
    if (auto* const control = reinterpret_cast<Control*>(chosen)) control->on_command(command);
}

void MenuManagerImplSmartphone::on_back_key(Form* form, WPARAM wparam, LPARAM lparam) {
    // Hotkeys for other keys, or calls without a form, are ignored.
    if (((static_cast<DWORD>(lparam) >> 16) & 0xFFFF) != back_key || !form) return;
    HWND const focus = GetFocus();
    // An edit field with the focus gets both the press and the release, and the form sees neither.
    if (focus && is_edit_class(focus)) {
        shell::send_back_to_focus_window(WM_HOTKEY, wparam, lparam);
        return;
    }
    // A clear MOD_KEYUP bit means a press. Backspace is tried only when Escape is not taken, and a
    // disabled window never marks going back.
    if ((lparam & MOD_KEYUP) == 0) {
        bool const taken = form->on_keydown(KEY_ESCAPE) || form->on_keydown(KEY_BACK);
        if (!taken && IsWindowEnabled(form->get_window())) {
            os::get_log() << "want_to_go_back = true\n";
            want_to_go_back_ = true;
        }
        return;
    }
    // Both releases go to the form whatever happened on the press; going back waits for the
    // release.
    form->on_keyup(KEY_ESCAPE);
    form->on_keyup(KEY_BACK);
    if (!want_to_go_back_) return;
    want_to_go_back_ = false;
    os::get_log() << "SHSendBackToFocusWindow\n";
    shell::navigate_back();
}

void MenuManagerImplSmartphone::set_visible(bool visible) {
    // Showing marks the keys dirty, so the next update builds the bar if needed and refreshes the
    // captions.
    if (visible) dirty_ = true;
    if (info_.hwndMB) ShowWindow(info_.hwndMB, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace skinner
