/*
 * Keeps the start-screen item library's one plug-in object and its list of forms waiting for
 * deletion in pointers at namespace level. initialize_custom_item sets the registry marker to "not
 * made" and deletes any waiting forms. It then creates the plug-in on its first call and makes an
 * item window only when a suitable skin let the class be registered, setting the marker to "made"
 * once the window stands. detach_plugin deletes the plug-in, whose destructor unregisters the item
 * class, deletes the waiting forms and tears down the command channel.
 */
#include "todayplugin/today_plugin.h"

#include <deque>
#include <memory>

#include "app/comm/comm_channel.h"
#include "app/comm/comm_clipboard.h"
#include "app/comm/comm_identifiers.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "skin/forms/form_impl.h"
#include "todayplugin/main_form.h"
#include "todayplugin/plugin_names.h"

namespace todayplugin {
namespace {

TodayPlugin* the_plugin = nullptr;
std::deque<MainForm*>* waiting_forms = nullptr;

void set_plugin(TodayPlugin* plugin) {
    // Setting the object already held must not delete it while it stays the current plug-in; a
    // different one replaces the pointer before the old object is deleted.
    if (plugin == the_plugin) return;
    TodayPlugin* const old = the_plugin;
    the_plugin = plugin;
    delete old;
}

std::u16string default_today_skin() { return os::join_path(u"%windows%", default_today_skin_name); }

// The channel's hidden window and its class, and the shared stack, go with the library.
void end_command_channel() {
    remove_comm_module(comm_identifiers::main_module_id);
    UnregisterClassW(comm_identifiers::main_module_id, nullptr);
    CCommClipboard::install(new CCommClipboard);
}

}  // namespace

TodayPlugin::TodayPlugin(HINSTANCE instance) : application_(instance, application_name) {
    std::u16string path;
    if (!os::read_registry_string(program_registry_key, today_skin_value, path)) path = default_today_skin();
    // The set skin is tried first, then the default; when neither suits the screen the class stays
    // unregistered and can_make_items() returns false.
    if (!load_suitable_skin(path) && !load_suitable_skin(default_today_skin())) return;
    register_item_class();
}

TodayPlugin::~TodayPlugin() {
    if (class_registered_) UnregisterClassW(item_class_name, application_.get_instance_handle());
    run_deferred_deletes();
    end_command_channel();
}

bool TodayPlugin::load_suitable_skin(const std::u16string& path) {
    skinner::Size const screen = skinner::get_screen_size();
    skin_.set_skin(path, screen);
    return skin_.is_suitable(today_skin_compatibility_name, screen);
}

void TodayPlugin::register_item_class() {
    HINSTANCE const instance = application_.get_instance_handle();
    // RegisterClassW fails for a name already registered with this instance, so any earlier
    // registration is removed first.
    UnregisterClassW(item_class_name, instance);
    WNDCLASSW window_class{};
    window_class.style = CS_VREDRAW | CS_HREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = item_class_name;
    class_registered_ = RegisterClassW(&window_class) != 0;
}

HWND TodayPlugin::make_item_window(HWND parent) {
    HWND const window =
        CreateWindowExW(0, item_class_name, item_title, WS_CHILD | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN), 0,
                        parent, nullptr, application_.get_instance_handle(), nullptr);
    if (!window) return nullptr;
    auto* const impl = new skinner::FormImpl(window, false);
    auto* const form = new MainForm(impl, &skin_, item_form_name);
    form->refresh_skin();
    return impl->get_window();
}

HWND initialize_custom_item(TODAYLISTITEM* item, HWND parent) {
    if (!item || !item->fEnabled) return nullptr;
    // Written before any step that can fail, so a failed attempt leaves 0 and only a window that
    // stands turns it to 1.
    os::write_registry_dword(item_made_key, item_made_value, 0);
    run_deferred_deletes();
    if (!the_plugin) set_plugin(new TodayPlugin(item->hinstDLL));
    if (!the_plugin->can_make_items()) return nullptr;
    HWND const window = the_plugin->make_item_window(parent);
    if (window) os::write_registry_dword(item_made_key, item_made_value, 1);
    return window;
}

void detach_plugin() { set_plugin(nullptr); }

void defer_delete(MainForm* form) {
    // Allocated on first use; run_deferred_deletes frees it once it is emptied.
    if (!waiting_forms) waiting_forms = new std::deque<MainForm*>;
    waiting_forms->push_back(form);
}

void run_deferred_deletes() {
    if (!waiting_forms) return;
    while (!waiting_forms->empty()) {
        delete waiting_forms->front();
        waiting_forms->pop_front();
    }
    delete waiting_forms;
    waiting_forms = nullptr;
}

}  // namespace todayplugin
