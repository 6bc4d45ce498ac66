/*
 * Turns trees of menu item descriptions into native menus and shows them as popups. Each leaf gets
 * its index in the command list as its native command id, and its id goes to the id list beside
 * it, so the id the popup returns leads back to both; submenus get no entry. track_popup_menu
 * builds a popup, waits for the choice, then destroys the menu.
 */
#include "skin/menus/native_menu.h"

#include "skin/forms/form.h"

namespace skinner {

namespace {

UINT item_flags(const MenuItemInfo& item) {
    UINT flags = MF_STRING;
    if (!item.enabled) flags |= MF_GRAYED;
    if (item.checked) flags |= MF_CHECKED;
    return flags;
}

std::u16string item_text(const MenuItemInfo& item) {
    // The tab puts the shortcut in the menu's right-hand column.
    if (item.shortcut.empty()) return item.text;
    return item.text + u"\t" + item.shortcut;
}

UINT horizontal_flag(int alignment) {
    // Any value other than 1 or 2 aligns left here, and top in vertical_flag.
    switch (alignment) {
    case 1: return TPM_CENTERALIGN;
    case 2: return TPM_RIGHTALIGN;
    default: return TPM_LEFTALIGN;
    }
}

UINT vertical_flag(int alignment) {
    switch (alignment) {
    case 1: return TPM_VCENTERALIGN;
    case 2: return TPM_BOTTOMALIGN;
    default: return TPM_TOPALIGN;
    }
}

// A submenu made with its items: a popup menu that opens it sends no request to fill it.
void append_submenu(const MenuItemInfo& item, const std::u16string& text, HMENU menu, MenuCommandList& commands,
                    MenuIdList* ids) {
    HMENU const submenu = CreatePopupMenu();
    if (!submenu) return;
    // A submenu that cannot be appended is destroyed, since no menu holds it.
    if (!AppendMenuW(menu, item_flags(item) | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text.c_str())) {
        DestroyMenu(submenu);
        return;
    }
    append_menu_items(item.children, submenu, commands, ids);
}

}  // namespace

void append_menu_items(const std::vector<MenuItemInfo>& items, HMENU menu, MenuCommandList& commands,
                       MenuIdList* ids) {
    for (std::size_t index = 0; index < items.size(); ++index) {
        append_menu_item(items[index], menu, commands, ids, index + 1 == items.size());
    }
}

void append_menu_item(const MenuItemInfo& item, HMENU menu, MenuCommandList& commands, MenuIdList* ids,
                      bool is_last) {
    std::u16string const text = item_text(item);
    if (item.children.empty()) {
        // The command id is the list's size before the push: with one entry already in commands,
        // this item gets 1.
        AppendMenuW(menu, item_flags(item), commands.size(), text.c_str());
        commands.push_back(item.command);
        if (ids) ids->push_back(item.id);
    } else {
        append_submenu(item, text, menu, commands, ids);
    }
    if (item.separator_after && !is_last) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

std::u16string track_popup_menu(HWND owner, const std::vector<MenuItemInfo>& items, Point point,
                                MenuAlignment alignment, std::uintptr_t* chosen_id) {
    // Slot 0 holds an empty command and id 0, because TrackPopupMenuEx returns 0 when nothing is
    // chosen; the first item thus gets id 1.
    MenuCommandList commands{u""};
    MenuIdList ids{0};
    // Reset first, so the early return when no menu can be made also leaves 0.
    if (chosen_id) *chosen_id = 0;
    HMENU const menu = CreatePopupMenu();
    if (!menu) return {};
    append_menu_items(items, menu, commands, &ids);
    POINT screen_point{point.x, point.y};
    ClientToScreen(owner, &screen_point);
    UINT const flags = horizontal_flag(alignment.horizontal) | vertical_flag(alignment.vertical) | TPM_RETURNCMD;
    auto const chosen = static_cast<std::size_t>(TrackPopupMenuEx(menu, flags, screen_point.x, screen_point.y, owner, nullptr));
    DestroyMenu(menu);
    // Any returned id outside the list gives an empty command.
    if (chosen >= commands.size()) return {};
    if (chosen_id) *chosen_id = ids[chosen];
    return commands[chosen];
}

std::u16string track_popup_menu(const Form& form, const std::vector<MenuItemInfo>& items, Point point,
                                MenuAlignment alignment, std::uintptr_t* chosen_id) {
    return track_popup_menu(form.get_window(), items, point, alignment, chosen_id);
}

bool show_popup_menu(const std::vector<MenuItemInfo>& items, std::u16string& command, const Form& form, Point point,
                     std::uintptr_t* chosen_id) {
    command = track_popup_menu(form, items, point, {}, chosen_id);
    return !command.empty();
}

}  // namespace skinner
