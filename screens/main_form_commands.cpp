// The main form's commands: buttons, menu items, hardware keys and the joystick all name a
// command; the names the form does not know go to the file explorer.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "app/settings.h"
#include "screens/message_forms.h"
#include "screens/settings_form.h"
#include "screens/settings_skin.h"
#include "foundation/file_system.h"
#include "foundation/paths.h"
#include "screens/control_clock.h"
#include "screens/control_progress_bookmarks.h"
#include "screens/main_form.h"
#include "screens/panel_file_explorer.h"
#include "skin/button_multistate.h"
#include "skin/control.h"
#include "skin/form_impl.h"
#include "skin/hardware_keys.h"
#include "skin/menu_item_info.h"
#include "skin/menu_main_button.h"
#include "skin/power_manager.h"
#include "skin/progress.h"
#include "skin/properties.h"

namespace {

// The Mode command cycles the play mode through 0 to 4 with this count: from mode 4, (4 + 1) % 5
// gives 0.
constexpr int play_mode_count = 5;
// Volume is kept on a 0 to 1 scale. From 0.95, VolumeUp gives 1.05, which the clamp in step_volume
// brings down to 1.0.
constexpr double volume_step = 0.1;
// Forward seeks this many seconds ahead, and Rewind seeks the same amount back.
constexpr double seek_step_seconds = 5.0;

// This sets only the first of the four flags, and the Panel command sends it. all_flags sets all
// four, for commands and updates that can touch every view.
Change const view_only(true, false, false, false);
Change const all_flags(true, true, true, true);

// The handlers of the pairs of commands that differ only in their direction.
void seek(MainForm&, Document& document, const std::u16string& command) {
    // Only "Forward" and "Rewind" are mapped to this handler, so any name other than "Forward"
    // seeks backwards.
    document.seek_relative(command == u"Forward" ? seek_step_seconds : -seek_step_seconds);
}

void step_volume(MainForm&, Document& document, const std::u16string& command) {
    // VolumeUp steps by +0.1. VolumeDown, the only other name mapped here, steps by -0.1.
    double const step = command == u"VolumeUp" ? volume_step : -volume_step;
    document.set_volume(std::clamp(document.get_volume() + step, 0.0, 1.0));
}

}  // namespace

// The result is always true, whether the table ran the command or the explorer got it. Buttons,
// menu items, bound keys and later program starts all come through here.
bool MainForm::on_command(const std::u16string& command) {
    // Each name the main form runs, looked up once; the command is passed on for the handlers
    // that serve a pair of names.
    using Handler = void (*)(MainForm& form, Document& document, const std::u16string& command);
    // The table is built once, on the first call. Its keys view string literals, which live for
    // the whole program, so the views never dangle. Only "Forward"/"Rewind" and
    // "VolumeUp"/"VolumeDown" read the command argument.
    static std::unordered_map<std::u16string_view, Handler> const handlers = {
        {u"Settings", [](MainForm& form, Document&, const std::u16string&) { form.run_settings_form(); }},
        {u"Mode",
         [](MainForm& form, Document& document, const std::u16string&) {
             // The new mode is stored in the Document, and then the mode menu's picture is set to
             // the same index so the button shows it.
             int const mode = (document.get_play_mode() + 1) % play_mode_count;
             document.set_play_mode(mode);
             form.mode_menu_->set_image_index(mode);
         }},
        {u"Exit", [](MainForm& form, Document&, const std::u16string&) { form.close(); }},
        {u"Next",
         [](MainForm&, Document& document, const std::u16string&) {
             document.play_next();
         }},
        {u"Prev",
         [](MainForm&, Document& document, const std::u16string&) {
             document.play_previous();
         }},
        {u"Play",
         [](MainForm& form, Document& document, const std::u16string&) {
             // When nothing is playing, this starts the explorer's selected file. Otherwise it
             // toggles pause, so one button serves play, pause and resume.
             if (!document.is_playing()) form.explorer_->play_selected(false, 0);
             else if (document.is_playback_paused()) document.resume();
             else document.pause();
         }},
        {u"PlayStop",
         [](MainForm& form, Document& document, const std::u16string&) {
             // Unlike Play, this never pauses: it starts the selection or stops playback.
             if (!document.is_playing()) form.explorer_->play_selected(false, 0);
             else document.stop();
         }},
        {u"Record",
         [](MainForm& form, Document&, const std::u16string&) { form.run_record_command(); }},
        {u"RecordStop",
         [](MainForm& form, Document& document, const std::u16string&) {
             // This starts recording through the same path as the Record command, or stops a
             // recording in progress, whether paused or not.
             if (!document.is_recording()) form.run_record_command();
             else document.stop();
         }},
        {u"Forward", seek},
        {u"Rewind", seek},
        {u"Stop",
         [](MainForm& form, Document& document, const std::u16string&) {
             // Stop is the only command here that hands the form to Document::stop.
             document.stop(&form);
         }},
        {u"VolumeUp", step_volume},
        {u"VolumeDown", step_volume},
        {u"Panel",
         [](MainForm& form, Document& document, const std::u16string&) {
             // The panel shown follows the state of the mode_ button. Only the views are refreshed
             // afterwards, not the file, position or volume displays.
             form.show_panel(form.mode_->get_state());
             document.refresh_views(view_only);
         }},
        {u"ClockMode",
         [](MainForm& form, Document&, const std::u16string&) { form.clock_->set_mode(!form.clock_->get_mode()); }},
        {u"NewBookmark",
         [](MainForm&, Document& document, const std::u16string&) {
             // Every new bookmark gets the same fixed name.
             document.add_bookmark(u"Bookmark");
         }},
        {u"Help",
         [](MainForm& form, Document&, const std::u16string&) {
             // The help file's path is the skin's text for "Help_link", joined under %app_path%.
             // It is opened with no arguments.
             execute_file(os::join_path(u"%app_path%", form.get_properties().translate(u"Help_link")), u"");
         }},
        {u"#ScreenResolution#",
         [](MainForm& form, Document& document, const std::u16string&) {
             Settings const& settings = document.get_settings();
             // The skin is reloaded with the current screen size so its layout matches the new
             // resolution. All four flags then redraw every control.
             form.get_properties().load(settings.skin, settings.get_language_path(), skinner::get_screen_size());
             document.refresh_views(all_flags);
         }},
    };
    auto const found = handlers.find(command);
    // An unknown name is not an error. The explorer gets it, and the result is still true.
    if (found != handlers.end()) found->second(*this, *Document::instance(), command);
    else explorer_->run_command(command);
    return true;
}

// With no recording, this starts a new one. Otherwise it toggles between paused and running.
void MainForm::run_record_command() {
    Document& document = *Document::instance();
    // The new recording and its file selected in the list reach the views as one change.
    auto const record_new_file = [&] {
        // The group lives only inside the lambda, so the change is closed before any error form
        // opens.
        Document::ChangeGroup const group(document);
        // The new file goes into the folder the explorer shows. On failure the selection is left
        // as it was.
        if (!document.record_new_file(explorer_->get_folder())) return false;
        explorer_->select_file(document.get_record_file());
        return true;
    };
    if (!document.is_recording()) {
        // A failed start is reported unless the Document is in the middle of stopping.
        if (!record_new_file() && !document.is_stopping()) {
            screens::show_error(this, &get_settings_skin(), u"on_recording_not_started_caption",
                                u"on_recording_not_started");
        }
    } else if (document.is_recording_paused()) {
        document.resume();
    } else {
        document.pause();
    }
}

// Clicks on controls named in this table run their commands. Any other control's click does
// nothing. btnForward and btnRewind move between entries through Next and Prev; they do not seek.
void MainForm::on_click(skinner::Control* sender) {
    struct Binding {
        const char16_t* control;
        const char16_t* command;
    };
    static constexpr Binding bindings[] = {
        {u"btnForward", u"Next"}, {u"btnRewind", u"Prev"},          {u"btnPlay", u"Play"},
        {u"btnRecord", u"Record"}, {u"btnStop", u"Stop"},            {u"btnMode", u"Panel"},
        {u"btnClockMode", u"ClockMode"}, {u"btnNewMark", u"NewBookmark"},
    };
    for (Binding const& binding : bindings) {
        if (sender->get_name() == binding.control) {
            on_command(binding.command);
            return;
        }
    }
}

void MainForm::on_value_changed(skinner::Control* sender, double value) {
    Document& document = *Document::instance();
    // The volume slider's value goes straight to the Document as the volume, and the position
    // bar's value as a fraction of the length. Other controls are ignored.
    if (sender == output_.get()) document.set_volume(value);
    else if (sender == position_.get()) document.seek_fraction(value);
}

bool MainForm::on_keydown(int key) {
    // While a name is typed in the explorer, the keys are the field's: the arrows move its caret.
    if (explorer_->is_visible() && explorer_->is_typing_name()) return skinner::Form::on_keydown(key);
    // The joystick left and right bindings come from the current settings, read on every key
    // press, so an edit takes effect at once.
    ButtonSettings const& buttons = Document::instance()->get_settings().buttons;
    // A key without its own binding goes to the form's key handling; it never runs the
    // binding of another key.
    if (key == skinner::KEY_LEFT && !buttons.joy_left_action.empty()) {
        on_command(buttons.joy_left_action);
        return true;
    }
    if (key == skinner::KEY_RIGHT && !buttons.joy_right_action.empty()) {
        on_command(buttons.joy_right_action);
        return true;
    }
    // Up, Down and Return move and open entries in the explorer, but only while it is shown, and
    // its answer becomes this method's result.
    bool const explorer_key = key == skinner::KEY_UP || key == skinner::KEY_DOWN || key == skinner::KEY_RETURN;
    if (explorer_key && explorer_->is_visible()) return explorer_->on_keydown(key);
    return skinner::Form::on_keydown(key);
}

// Only the File menu is filled. Its three entries name commands that on_command's table runs, and
// each text is the translation of its command name.
void MainForm::on_menu_create(skinner::MenuItemInfo& menu) {
    if (menu.command != u"File") return;
    struct Item {
        const char16_t* command;
        bool separator_after;
    };
    // Separators follow Settings and Exit.
    static constexpr Item items[] = {{u"Settings", true}, {u"Help", false}, {u"Exit", true}};
    for (Item const& item : items) {
        skinner::MenuItemInfo entry;
        entry.command = item.command;
        entry.text = get_properties().translate(item.command);
        entry.separator_after = item.separator_after;
        menu.children.push_back(entry);
    }
}

void MainForm::run_settings_form() {
    Document& document = *Document::instance();
    // The settings form edits a copy. The Document's settings change only through set_settings
    // below.
    Settings edited = document.get_settings();
    {
        // The form lives in its own block, so it is destroyed before anything is saved or applied.
        SettingsForm form(this, &get_settings_skin(), &edited);
        form.do_modal();
    }
    // When saving fails, the error is shown but the edited settings are still applied for this
    // session.
    if (!document.set_settings(edited)) {
        screens::show_error(this, &get_settings_skin(), u"on_settings_not_saved_caption", u"on_settings_not_saved");
    }
    // apply_settings already sets unmap_when_inactive, so the next line sets it a second time.
    apply_settings(edited);
    hardware_keys_->set_unmap_when_inactive(edited.buttons.unmap_when_inactive);
    // The interval in force changes at once; the timer step applies the next state's.
    power_manager_->set_turn_off_interval(playback_turn_off_applied_ ? edited.play.turn_off : edited.record.turn_off);
    // The mode image is refreshed from the Document in case the edit changed the play mode.
    mode_menu_->set_image_index(document.get_play_mode());
    document.refresh_views(all_flags);
}
