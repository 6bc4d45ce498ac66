/*
 * Builds one soft key's menu entry from a form's menu items. Items are picked and ordered by their
 * soft-key tag and each becomes a menu entry; a submenu is passed to the control its id points at
 * and, if tagged, flattened into its children. Entries without an id take the submenu's id. A
 * single gathered entry is returned as the key itself; otherwise the key is a parent whose missing
 * text falls back to a translated default.
 */
#include "skin/menus/soft_key_lists.h"

#include "skin/controls/control.h"

namespace skinner {

namespace {

bool is_tag(const std::u16string& text) {
    return text == soft_key_tag_ok || text == soft_key_tag_menu || text == soft_key_tag_tab;
}

// The items of the key, in their order on it.
std::vector<MenuManager::Item*> items_of(const std::vector<MenuManager::Item*>& items, SoftKey key) {
    std::vector<MenuManager::Item*> chosen;
    // Each call makes one full pass over the items, so the right key lists every untagged item
    // before any menu-tagged one, whatever their order in the input.
    auto take = [&](auto&& wanted) {
        for (MenuManager::Item* item : items) {
            if (wanted(item->get_text())) chosen.push_back(item);
        }
    };
    if (key == SoftKey::left) {
        take([](const std::u16string& text) { return text == soft_key_tag_ok; });
    } else {
        take([](const std::u16string& text) { return !is_tag(text); });
        take([](const std::u16string& text) { return text == soft_key_tag_menu; });
        take([](const std::u16string& text) { return text == soft_key_tag_tab; });
    }
    return chosen;
}

void set_missing_receiver(MenuItemInfo& entry, std::uintptr_t receiver) {
    // An id of 0 marks an entry with no receiver of its own; ids already set are kept, at every
    // depth.
    if (entry.id == 0) entry.id = receiver;
    for (auto& child : entry.children) set_missing_receiver(child, receiver);
}

void collect(MenuManager::Item& item, MenuItemInfo& soft_key) {
    MenuItemInfo entry;
    item.make_menu_entry(entry);
    if (!item.is_submenu()) {
        soft_key.children.push_back(std::move(entry));
        return;
    }
    std::uintptr_t const receiver = entry.id;
    if (auto* control = reinterpret_cast<Control*>(receiver)) control->on_menu_create(entry);
    if (is_tag(item.get_text())) {
        // For a tagged submenu only its children are kept, and the first tagged submenu that has a
        // text names the key.
        if (soft_key.text.empty()) soft_key.text = entry.text;
        for (auto& child : entry.children) {
            set_missing_receiver(child, receiver);
            soft_key.children.push_back(std::move(child));
        }
    } else {
        set_missing_receiver(entry, receiver);
        soft_key.children.push_back(std::move(entry));
    }
}

}  // namespace

MenuItemInfo build_soft_key(const std::vector<MenuManager::Item*>& items, SoftKey key,
                            const SoftKeyTranslator& translate, const std::u16string& name) {
    MenuItemInfo soft_key;
    soft_key.command = name;
    for (MenuManager::Item* item : items_of(items, key)) collect(*item, soft_key);
    if (soft_key.children.size() == 1) return MenuItemInfo(std::move(soft_key.children.front()));
    if (soft_key.children.size() >= 2 && soft_key.text.empty()) {
        soft_key.text = key == SoftKey::left ? translate(u"menuSoftButtonOk", u"Action")
                                             : translate(u"menuSoftButtonMenu", u"Menu");
    }
    return soft_key;
}

}  // namespace skinner
