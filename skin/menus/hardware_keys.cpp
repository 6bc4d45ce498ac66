/*
 * Reads the device's buttons from the registry into keys sorted by virtual key, and hooks the
 * form's window to claim them as hot keys. Activation registers each bound key and unregisters
 * each unbound one; deactivation releases all of them only when unmap-when-inactive is set. A
 * hot-key message is matched by virtual key and its action passed to the form's listener. Without
 * the shell's UnregisterFunc1, no keys are read or registered.
 */
#include "skin/menus/hardware_keys.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/messages.h"
#include "platform/module.h"
#include "platform/resources.h"
#include "skin/forms/form.h"

namespace skinner {
namespace {

// Any non-hex character counts as 0, so a malformed name still gives a number: "4g" gives 4*16+0 =
// 64.
std::uint32_t hex_digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

std::u16string key_path(const std::u16string& subkey) {
    return std::u16string(hardware_keys_registry_path) + u"\\" + subkey;
}

std::u16string read_text(const std::u16string& path, const std::u16string& value) {
    std::u16string text;
    os::read_registry_string(path, value, text);
    return text;
}

HICON small_system_icon(const std::u16string& path, int& system_index) {
    SHFILEINFO info{};
    // Set before the call, so a failed lookup leaves the caller with the unknown marker.
    system_index = SYSTEM_ICON_UNKNOWN;
    if (SHGetFileInfo(path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON) == 0)
        return nullptr;
    system_index = info.iIcon;
    return info.hIcon;
}

// The small icon the "Icon" value names ("path,index"): first the icon of the path without
// its index; when that path names nothing the shell knows, the icon of the whole value.
HICON button_icon(const std::u16string& value) {
    if (value.empty()) return nullptr;
    // rfind takes the last comma, so "a,b,3" is split into the path "a,b" and the index "3".
    std::size_t const comma = value.rfind(u',');
    int system_index = SYSTEM_ICON_UNKNOWN;
    HICON icon = small_system_icon(comma == std::u16string::npos ? value : value.substr(0, comma), system_index);
    if (system_index != SYSTEM_ICON_UNKNOWN) return icon;
    // The first icon is destroyed before the second lookup, so its handle is not leaked.
    if (icon != nullptr) DestroyIcon(icon);
    return small_system_icon(value, system_index);
}

}  // namespace

std::uint32_t virtual_key_from_key_name(const std::u16string& name) {
    if (name.size() < 2) return 0;
    // A subkey named "40C1" gives 12*16+1 = 193 (0xC1).
    return hex_digit(name[name.size() - 2]) * 16 + hex_digit(name[name.size() - 1]);
}

HardwareKeysImpl::HardwareKeysImpl(Form* form) : listener_(form) {
    install(form->get_window());
    // Looked up at run time; without it the window stays hooked but the key list stays empty.
    HMODULE const core = LoadLibraryW(u"coredll.dll");
    if (core == nullptr) return;
    unregister_ = reinterpret_cast<UnregisterFunction>(GetProcAddressW(core, u"UnregisterFunc1"));
    if (unregister_ == nullptr) return;
    read_keys();
}

HardwareKeysImpl::~HardwareKeysImpl() {
    // The keys own their icons, so each is destroyed here before the window hook is removed.
    for (auto const& key : keys_)
        if (key.icon != nullptr) DestroyIcon(key.icon);
    uninstall();
}

void HardwareKeysImpl::read_keys() {
    for (auto const& subkey : os::enum_registry_subkeys(hardware_keys_registry_path)) {
        HardwareKey key;
        key.name = read_text(key_path(subkey), u"Name");
        key.icon = button_icon(read_text(key_path(subkey), u"Icon"));
        key.virtual_key = virtual_key_from_key_name(subkey);
        keys_.push_back(key);
    }
    // Stable, so keys sharing a virtual key keep registry order, and the hot-key lookup finds the
    // first of them.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const HardwareKey& a, const HardwareKey& b) { return a.virtual_key < b.virtual_key; });
}

void HardwareKeysImpl::set_key_action(int index, const std::u16string& action) {
    if (index < 0 || index >= static_cast<int>(keys_.size())) return;
    keys_[index].action = action;
    // Registers again every key, not only the changed one, so the binding applies at once, whether
    // or not the form is active.
    register_all_keys();
}

void HardwareKeysImpl::register_all_keys() {
    if (unregister_ == nullptr) return;
    for (auto const& key : keys_) {
        // The shell's own binding of the key is released before this window registers or drops it.
        unregister_(MOD_WIN, key.virtual_key);
        if (!key.action.empty())
            RegisterHotKey(get_window(), static_cast<int>(key.virtual_key), MOD_WIN, key.virtual_key);
        else
            UnregisterHotKey(get_window(), static_cast<int>(key.virtual_key));
    }
}

void HardwareKeysImpl::release_all_keys() {
    if (unregister_ == nullptr) return;
    for (auto const& key : keys_) {
        unregister_(MOD_WIN, key.virtual_key);
        UnregisterHotKey(get_window(), static_cast<int>(key.virtual_key));
    }
}

LRESULT HardwareKeysImpl::on_message(UINT message, WPARAM wparam, LPARAM lparam, bool&) {
    if (message == WM_ACTIVATE) {
        if (wparam != 0)
            register_all_keys();
        else if (unmap_when_inactive_)
            release_all_keys();
    } else if (message == WM_HOTKEY && listener_ != nullptr) {
        // The virtual key is the high word of lparam: 0x00C10008 gives 0xC1.
        auto const vk = static_cast<std::uint32_t>((static_cast<DWORD>(lparam) >> 16) & 0xFFFF);
        os::get_log() << "WM_HOTKEY " << static_cast<int>(vk) << "\n";
        auto const found = std::find_if(keys_.begin(), keys_.end(),
                                        [vk](const HardwareKey& key) { return key.virtual_key == vk; });
        // A found key is passed on even when its action is empty.
        if (found != keys_.end()) listener_->on_command(found->action);
    }
    return 0;
}

HardwareKeys::HardwareKeys(Form* form) : impl_(std::make_unique<HardwareKeysImpl>(form)) {}

HardwareKeys::~HardwareKeys() = default;

// Static: counts the registry subkeys without hooking a window or loading icons.
int HardwareKeys::count_keys() { return static_cast<int>(os::enum_registry_subkeys(hardware_keys_registry_path).size()); }

}  // namespace skinner
