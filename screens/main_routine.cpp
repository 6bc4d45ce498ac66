/*
 * Runs the program's start-up and main loop. It returns at once when find_previous_instance
 * reports another instance for this command line, and otherwise creates the Document, skin hooks
 * and system colours. It picks a skin that suits the screen and sets its language, then builds the
 * main form, acts on the command line and runs the form modally until it closes. Every path
 * returns 0.
 */
#include "screens/main_routine.h"

#include <memory>

#include "app/constants.h"
#include "app/document.h"
#include "foundation/application.h"
#include "foundation/log.h"
#include "platform/dialogs.h"
#include "screens/main_form.h"
#include "screens/panel_file_explorer.h"
#include "screens/settings_skin.h"
#include "screens/system_colours.h"
#include "skin/forms/form_impl.h"
#include "skin/forms/skin_hooks.h"
#include "skin/lookup/properties.h"

namespace {

// The configured skin, else the default one; false when neither suits this screen.
bool choose_main_skin(skinner::Properties& skin, skinner::Size screen) {
    // The configured skin is kept when it suits this screen.
    if (skin.is_suitable(constants::skin_compatibility_name, screen)) return true;
    // Otherwise the default skin is loaded and tested the same way.
    skin.set_skin(constants::startup_globals().default_skin_path, screen);
    return skin.is_suitable(constants::skin_compatibility_name, screen);
}

void act_on_command_line(MainForm& form, const std::u16string& command_line) {
    // A scheduled start goes through bring_to_front, which starts the recording.
    if (command_line == u"AppRunAtTime") {
        form.bring_to_front(command_line);
        form.show(true);
    } else if (command_line != u"-hide") {
        if (!command_line.empty()) {
            form.get_explorer().select_file(command_line);
            form.get_explorer().play_selected(false, 0);
        }
        form.show(true);
    }
}

}  // namespace

int run_main_routine(HINSTANCE__* instance, const std::u16string& command_line) {
    auto application = std::make_unique<os::Application>(instance, u"Sonbrix");
    // Finding a previous instance ends this start with 0, before any Document or form exists.
    if (application->find_previous_instance(command_line)) return 0;
    os::get_log() << "cmd_line[" << command_line.c_str() << "] \n";
    {
        // The Document is scoped to this block, so it outlives the main form and is destroyed
        // before the function returns.
        Document document;
        skinner::Size const screen = skinner::get_screen_size();
        skinner::set_skin_hooks(skinner::program_skin_hooks());
        screens::match_system_colours_to_skins();
        skinner::Properties skin(document.get_settings().skin, screen);
        if (!choose_main_skin(skin, screen)) {
            MessageBoxW(nullptr, u"Skin not found or it is incompatible with this version of Sonbrix", u"Warning",
                        MB_OK);
            // A missing or unsuitable skin ends the program after the warning, still returning 0.
            return 0;
        }
        std::u16string const language = document.get_settings().get_language_path();
        skin.set_language(language);
        // The dialog skin is made when a dialog first needs it, not before the main form.
        set_settings_skin_language(language);
        auto form = std::make_unique<MainForm>(&skin, u"Main");
        act_on_command_line(*form, command_line);
        application->finish_startup();
        // All four flags are refreshed before the modal loop, so every control starts out showing
        // the Document's state.
        document.refresh_views(Change(true, true, true, true));
        form->do_modal();
        // The form is destroyed before the application is told it closed, and before the Document
        // goes out of scope.
        form.reset();
        application->on_main_form_closed();
    }
    return 0;
}
