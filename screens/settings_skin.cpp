/*
 * Creates the settings skin once, on first use, and keeps any language asked for before that so
 * the new skin takes it when made. Once the skin exists, language changes go straight to it.
 */
#include "screens/settings_skin.h"

#include "app/constants.h"
#include "skin/forms/form_impl.h"
#include "skin/lookup/properties.h"

namespace {

skinner::Properties* made_skin = nullptr;

std::u16string& pending_language() {
    static std::u16string language;
    return language;
}

}  // namespace

skinner::Properties& get_settings_skin() {
    // Never destroyed: forms may use it until the process ends.
    static auto* const skin = [] {
        auto* const made =
            new skinner::Properties(constants::startup_globals().settings_skin_path, skinner::get_screen_size());
        if (!pending_language().empty()) made->set_language(pending_language());
        made_skin = made;
        return made;
    }();
    return *skin;
}

// made_skin stays null until get_settings_skin first runs, so this is the only way to tell an
// early call from a later one.
void set_settings_skin_language(const std::u16string& language_path) {
    if (made_skin != nullptr) {
        made_skin->set_language(language_path);
        return;
    }
    pending_language() = language_path;
}
