/*
 * Builds and keeps a Pocket PC menu bar over a form's window: either one toolbar button per menu
 * item of the form, or two soft keys made from those items. It watches the form window's messages.
 * update rebuilds the bar when the form's items or this object are dirty. A popup about to open is
 * filled from the item behind its button. Commands come back through the parallel lists commands_
 * and controls_, indexed by command id, to the control that gave the entry. The bar is made only
 * once the window is visible and there is something to show; until then, changes wait in the dirty
 * flags.
 */
#include "skin/menus/menu_manager_impl.h"

#include <string>

#include "foundation/application.h"
#include "foundation/log.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/windows.h"
#include "skin/controls/control.h"
#include "skin/forms/form.h"
#include "skin/menus/menu_manager.h"
#include "skin/menus/native_menu.h"
#include "skin/lookup/properties.h"
#include "skin/menus/resource_id_pool.h"
#include "skin/menus/soft_key_lists.h"

namespace skinner {

namespace {

constexpr int toolbar_bitmap_small = 115;
constexpr int toolbar_bitmap_large = 125;
constexpr int soft_key_left_id = 40000;
constexpr int soft_key_right_id = 40001;
constexpr char16_t fake_id[] = u"#FakeId#";

// The two modes have separate pools; each acquire hands out a toolbar resource id that the
// destructor gives back.
ResourceIdPool& pool(bool soft_key_mode) {
    static ResourceIdPool toolbar_ids(117);
    static ResourceIdPool soft_key_ids(1117);
    return soft_key_mode ? soft_key_ids : toolbar_ids;
}

HINSTANCE program_instance() {
    os::Application* const application = os::Application::instance();
    return application ? application->get_instance_handle() : nullptr;
}

// Menu texts mark mnemonics with '&'; a button's caption is the entry text with every one taken
// out, so "&File" becomes "File".
std::u16string without_ampersands(std::u16string text) {
    std::erase(text, u'&');
    return text;
}

// Digits and the minus sign are ASCII, so widening each char gives the same text in UTF-16: -1
// becomes u"-1".
std::u16string number(int value) {
    auto const text = std::to_string(value);
    return {text.begin(), text.end()};
}

}  // namespace

// Marks the form's items dirty so the first update builds the bar; while there is no window yet,
// no messages are watched.
MenuManagerImplPocket::MenuManagerImplPocket(Form* form, bool soft_key_mode)
    : form_(form), soft_key_mode_(soft_key_mode) {
    MenuManager::invalidate(form_);
    if (HWND const window = form_->get_window()) install(window);
}

MenuManagerImplPocket::~MenuManagerImplPocket() {
    uninstall();
    // Popups stay in popups_ until the bar is cleared or this object goes. The bar is destroyed
    // only if its window still exists, and the resource id goes back to its mode's pool.
    for (HMENU popup : popups_) DestroyMenu(popup);
    if (info_.hwndMB && IsWindow(info_.hwndMB)) DestroyWindow(info_.hwndMB);
    if (resource_id_ != 0) {
        pool(soft_key_mode_).release(resource_id_);
        os::get_log() << u"~MenuManagerImplPocket() returning id" << number(resource_id_) << u"\n";
    }
}

LRESULT MenuManagerImplPocket::on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) {
    // The bar sends its commands without a control handle; lower ids are other senders'.
    int const id = static_cast<int>(wparam & 0xFFFF);
    bool const from_bar = lparam == 0 || reinterpret_cast<HWND>(lparam) == info_.hwndMB;
    // Only ids from first_item_id up are handled and kept from the form; everything else is passed
    // on untouched.
    if (message == WM_COMMAND && from_bar && info_.hwndMB && id >= first_item_id) {
        pass_on = false;
        on_menu_command(id);
    } else if (message == WM_INITMENUPOPUP && info_.hwndMB) {
        on_init_popup(reinterpret_cast<HMENU>(wparam), static_cast<int>(lparam));
    } else if (message == WM_UNINITMENUPOPUP) {
        // Closing a popup lets a waiting update rebuild the bar again.
        popup_open_ = false;
    }
    return 0;
}

void MenuManagerImplPocket::update() {
    // The bar's own messages to the form window come back here while it is being made. While
    // one of its popups is open the bar waits: rebuilding it would take away the popup and
    // the commands of its items.
    if (updating_ || popup_open_ || (!MenuManager::is_dirty(form_) && !dirty_)) return;
    updating_ = true;
    rebuild();
    updating_ = false;
}

// Empties the bar and inserts a button for each entry. In soft-key mode there are always two
// buttons, left then right, each a drop-down when its key has children.
void MenuManagerImplPocket::rebuild() {
    build();
    // Without a bar (the window is hidden, or there is nothing to show) the change waits.
    if (!info_.hwndMB) return;
    // Both dirty flags are cleared only once a bar exists, so a change made while the window is
    // hidden is still pending afterwards.
    MenuManager::take_dirty(form_);
    dirty_ = false;
    clear_bar();
    int position = 0;
    if (soft_key_mode_) {
        for (bool const left : {true, false}) {
            MenuItemInfo const entry = make_soft_key_entry(left);
            add_button(entry, !entry.children.empty(), false, position);
        }
    } else {
        auto const items = MenuManager::get_items(form_);
        for (std::size_t i = 0; i < items.size(); ++i) {
            MenuItemInfo entry;
            items[i]->make_menu_entry(entry);
            // The last item may not add a separator after itself, so the bar never ends with one.
            add_button(entry, items[i]->is_submenu(), i + 1 < items.size(), position);
        }
    }
    // Button command ids run from first_item_id up to this count minus one, and popup items get
    // ids from here on; three items give buttons 100, 101 and 102 and a count of 103.
    toolbar_entry_count_ = commands_.size();
}

void MenuManagerImplPocket::build() {
    // Does nothing while a bar exists or while the window is missing or hidden; rebuild then looks
    // at info_.hwndMB to tell whether a bar is there.
    if (info_.hwndMB || !form_->get_window() || !IsWindowVisible(form_->get_window())) return;
    // A form without a main menu or menu buttons gets no empty bar over the screen.
    if (!form_->get_menu_main() && MenuManager::get_items(form_).empty()) return;
    info_ = SHMENUBARINFO{};
    info_.cbSize = 36;
    info_.hwndParent = form_->get_window();
    resource_id_ = pool(soft_key_mode_).acquire();
    // A result of 0 means the pool has no id left.
    if (resource_id_ == 0) {
        os::fatal_error(u"ControlMenuMainImpl", u"Add more tolbar ids to the resource file! :)");
    }
    info_.nToolBarId = static_cast<UINT>(resource_id_);
    info_.hInstRes = program_instance();
    os::get_log() << u"MenuManagerImplPocket::build() creating " << number(resource_id_) << u"\n";
    // On failure hwndMB is reset, and the dirty flags stay set, so the next update tries again.
    if (!SHCreateMenuBar(&info_)) {
        info_.hwndMB = nullptr;
        os::get_log() << u"ERROR: SHCreateMenuBar failed\n";
        return;
    }
    if (soft_key_mode_) {
        os::get_log() << u"MenuManagerImplPocket::build() creating softbuttons\n";
        for (int const id : {soft_key_left_id, soft_key_right_id}) {
            TBBUTTONINFOW button{};
            button.cbSize = sizeof(button);
            button.dwMask = TBIF_COMMAND | TBIF_STATE | TBIF_TEXT;
            button.idCommand = id;
            button.fsState = TBSTATE_INDETERMINATE;
            WCHAR empty[1] = {0};
            button.pszText = empty;
            SendMessageW(info_.hwndMB, TB_SETBUTTONINFO, id, reinterpret_cast<LPARAM>(&button));
        }
    } else {
        load_images();
    }
}

void MenuManagerImplPocket::load_images() {
    os::get_log() << u"MenuManagerImplPocket::build() loading bitmaps\n";
    HDC const screen = GetDC(nullptr);
    int bitmap_id = toolbar_bitmap_small;
    int size = 16;
    HBITMAP bitmap = nullptr;
    // A 192 dpi screen tries the large strip first and falls back to the small one if the large
    // one cannot be loaded; images are then 32 or 16 pixels square.
    if (GetDeviceCaps(screen, LOGPIXELSX) == 192) {
        bitmap = LoadBitmapW(program_instance(), MAKEINTRESOURCEW(toolbar_bitmap_large));
        if (bitmap) {
            bitmap_id = toolbar_bitmap_large;
            size = 32;
        }
    }
    if (!bitmap) {
        bitmap = LoadBitmapW(program_instance(), MAKEINTRESOURCEW(toolbar_bitmap_small));
        if (!bitmap) os::get_log() << u"ERROR: LoadBitmap failed\n";
    }
    BITMAP description{};
    if (bitmap && GetObjectW(bitmap, sizeof(description), &description) != 0) {
        // The strip holds square images side by side: a strip 160 pixels wide at size 16 gives 10
        // images.
        image_count_ = description.bmWidth / size;
        // first_image_ stays -1 unless this runs, and add_button then gives no button an image.
        first_image_ = CommandBar_AddBitmap(info_.hwndMB, program_instance(), bitmap_id, image_count_, size, size);
    } else {
        os::get_log() << u"ERROR: Toolbar image failed to load\n";
    }
    if (bitmap) DeleteObject(bitmap);
    // Leaves the bar with no buttons and the command lists reset to their reserved part.
    clear_bar();
    ReleaseDC(nullptr, screen);
}

void MenuManagerImplPocket::clear_bar() {
    // Deleting button 0 once for each button empties the bar.
    auto const count = SendMessageW(info_.hwndMB, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) SendMessageW(info_.hwndMB, TB_DELETEBUTTON, 0, 0);
    for (HMENU popup : popups_) DestroyMenu(popup);
    popups_.clear();
    // Slots below first_item_id stay empty so that a button's command id can be its index in these
    // lists.
    commands_.assign(first_item_id, std::u16string{});
    controls_.assign(first_item_id, 0);
}

// A button's command id is the index its command and control get in commands_ and controls_: the
// first button after clear_bar gets 100, the next 101. position counts inserted buttons and
// separators alike.
void MenuManagerImplPocket::add_button(const MenuItemInfo& entry, bool submenu, bool separators_allowed,
                                       int& position) {
    os::get_log() << u"wince_bug_resource_id=" << number(entry.image_index) << u" text=" << entry.text
                  << u" id=" << entry.command << u"\n";
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    // Images are offsets into the strip added by load_images: entry index 2 with first_image_ 5
    // gives 7, provided the strip holds more than 2 images.
    if (entry.image_index >= 0 && first_image_ >= 0) {
        if (entry.image_index < image_count_) {
            button.iBitmap = entry.image_index + first_image_;
            os::get_log() << u"Using bitmap with wince_bug_resource_id=" << number(entry.image_index) << u"\n";
        } else {
            os::get_log() << u"ERROR: invalid toolbar image requested. wince_bug_resource_id="
                          << number(entry.image_index) << u"\n";
        }
    }
    button.fsState = entry.enabled ? TBSTATE_ENABLED : 0;
    std::u16string const text = without_ampersands(entry.text);
    button.idCommand = static_cast<int>(commands_.size());
    commands_.push_back(entry.command);
    controls_.push_back(entry.id);
    bool const has_text = !text.empty();
    if (submenu) {
        button.fsStyle = has_text ? (TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE | BTNS_SHOWTEXT) : (TBSTYLE_DROPDOWN | BTNS_SHOWTEXT);
        HMENU const popup = CreatePopupMenu();
        popups_.push_back(popup);
        // The popup is kept in dwData and is filled only when it is about to open; on_init_popup
        // first removes the items it had.
        button.dwData = reinterpret_cast<DWORD_PTR>(popup);
    } else {
        button.fsStyle = has_text ? TBSTYLE_AUTOSIZE : TBSTYLE_BUTTON;
    }
    button.iString = has_text ? reinterpret_cast<INT_PTR>(text.c_str()) : 0;
    SendMessageW(info_.hwndMB, TB_INSERTBUTTON, position++, reinterpret_cast<LPARAM>(&button));
    if (entry.separator_after && separators_allowed) {
        TBBUTTON separator{};
        separator.iBitmap = I_IMAGENONE;
        separator.fsStyle = TBSTYLE_SEP;
        SendMessageW(info_.hwndMB, TB_INSERTBUTTON, position++, reinterpret_cast<LPARAM>(&separator));
    }
}

// The soft key's caption and children come from build_soft_key over the form's items, with texts
// translated through the form's properties.
MenuItemInfo MenuManagerImplPocket::make_soft_key_entry(bool left) const {
    Properties& properties = form_->get_properties();
    auto const translate = [&properties](const std::u16string& key, const std::u16string& default_text) {
        return properties.translate(key, default_text);
    };
    return build_soft_key(MenuManager::get_items(form_), left ? SoftKey::left : SoftKey::right, translate, fake_id);
}

// Stamps the control on the entry and on every descendant that has no id yet, so commands from
// children added by on_menu_create reach that control; ids already set are kept.
void MenuManagerImplPocket::receive_in(MenuItemInfo& entry, Control* control) const {
    if (entry.id == 0) entry.id = reinterpret_cast<std::uintptr_t>(control);
    for (MenuItemInfo& child : entry.children) receive_in(child, control);
}

void MenuManagerImplPocket::on_init_popup(HMENU popup, int id) {
    // Only popups opened from the bar's own buttons are filled here.
    if (id < first_item_id || static_cast<std::size_t>(id) >= toolbar_entry_count_) return;
    popup_open_ = true;
    // Drops the command slots of the popup opened before, so this popup's items get ids from
    // toolbar_entry_count_ on; with three buttons, its first item gets 103.
    commands_.resize(toolbar_entry_count_);
    controls_.resize(toolbar_entry_count_);
    // DeleteMenu fails once the popup is empty, which ends the loop.
    while (DeleteMenu(popup, 0, MF_BYPOSITION)) {
    }
    MenuItemInfo entry;
    if (soft_key_mode_) {
        // In soft-key mode the left key is the first button, first_item_id.
        entry = make_soft_key_entry(id == first_item_id);
    } else {
        auto const items = MenuManager::get_items(form_);
        auto const index = static_cast<std::size_t>(id - first_item_id);
        if (index >= items.size()) return;
        items[index]->make_menu_entry(entry);
        // Every item whose entry has the same command as the opened button, and names a control,
        // may add children to the entry; each then stamps its control on those still without one.
        for (MenuManager::Item* item : items) {
            MenuItemInfo own;
            item->make_menu_entry(own);
            if (own.command != entry.command) continue;
            auto* const control = reinterpret_cast<Control*>(own.id);
            if (!control) continue;
            control->on_menu_create(entry);
            receive_in(entry, control);
        }
    }
    append_menu_items(entry.children, popup, commands_, &controls_);
}

void MenuManagerImplPocket::on_menu_command(int id) {
    popup_open_ = false;
    // The id may be a button or a popup item, since both were numbered by their index in
    // commands_.
    if (id < first_item_id || static_cast<std::size_t>(id) >= commands_.size()) return;
    // Once the form's items changed since the bar was built, a control named in the lists
    // may have gone: the command goes only to a control that is still one of the items.
    if ((dirty_ || MenuManager::is_dirty(form_)) && !is_item_control(controls_[id])) return;
    if (auto* const control = reinterpret_cast<Control*>(controls_[id])) control->on_command(commands_[id]);
}

// Compares against the id each item gives in its own menu entry; the entries are made anew on each
// call.
bool MenuManagerImplPocket::is_item_control(std::uintptr_t control) const {
    for (MenuManager::Item* item : MenuManager::get_items(form_)) {
        MenuItemInfo own;
        item->make_menu_entry(own);
        if (own.id == control) return true;
    }
    return false;
}

void MenuManagerImplPocket::set_visible(bool visible) {
    // Showing marks the bar dirty, so the next update builds it (build needs a visible window) or
    // refreshes its buttons; hiding leaves the flag as it is.
    if (visible) dirty_ = true;
    if (!info_.hwndMB) return;
    os::get_log() << u"MenuManagerImplPocket::set_visible=" << (visible ? u"1" : u"0");
    ShowWindow(info_.hwndMB, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace skinner
