// The main form's timer step, its redraw on the Document's changes, the hardware keys'
// bindings and the command lines of later starts of the program.
#include "app/settings.h"
#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/log.h"
#include "platform/dialogs.h"
#include "screens/complete_form.h"
#include "screens/control_clock.h"
#include "screens/control_flash.h"
#include "screens/control_progress_bookmarks.h"
#include "screens/control_speed.h"
#include "screens/explorer_manager.h"
#include "screens/main_form.h"
#include "screens/message_forms.h"
#include "screens/panel_file_explorer.h"
#include "screens/settings_skin.h"
#include "skin/controls/button.h"
#include "skin/controls/button_multistate.h"
#include "skin/controls/check_box.h"
#include "skin/forms/form_impl.h"
#include "skin/controls/frame.h"
#include "skin/menus/hardware_keys.h"
#include "skin/forms/power_manager.h"
#include "skin/controls/progress.h"
#include "skin/lookup/properties.h"

namespace {

// All four change flags are set, so a refresh after a later start redraws everything.
Change const all_flags(true, true, true, true);

}  // namespace

// Only ticks of the form's own nonzero timer run the checks, and every tick still reaches the base
// form afterwards.
void MainForm::on_timer_broadcast(UINT_PTR id) {
    if (id == 0 || id != timer_id_) {
        skinner::Form::on_timer_broadcast(id);
        return;
    }
    // While this step shows a modal message, the ticks reach only the controls.
    UINT_PTR const own_id = timer_id_;
    // With timer_id_ at 0, a nested tick carries the old id, fails the test above and goes only to
    // the base form. The id is restored below, after the checks, so the next tick runs them again.
    timer_id_ = 0;
    Document& document = *Document::instance();
    // The display timeout is settled first, and then the stream that matches the current activity
    // is checked before the Document's own timer step.
    update_display_turn_off();
    if (document.is_recording()) check_recording_stream();
    else check_playback_stream();
    document.on_timer();
    report_failed_insert();
    timer_id_ = own_id;
    skinner::Form::on_timer_broadcast(id);
}

// Recording wins when both states hold. The two flags make the play and record timeouts get set
// only on entering each state, so the idle countdown is not restarted on every tick. When idle, 0
// is set on each tick.
void MainForm::update_display_turn_off() {
    Document& document = *Document::instance();
    Settings const& settings = document.get_settings();
    if (!document.is_recording() && !document.is_playing()) {
        set_display_turn_off(0);
        playback_turn_off_applied_ = recording_turn_off_applied_ = false;
    } else if (!document.is_recording()) {
        if (playback_turn_off_applied_) return;
        set_display_turn_off(settings.play.turn_off);
        playback_turn_off_applied_ = true;
        recording_turn_off_applied_ = false;
    } else if (!recording_turn_off_applied_) {
        set_display_turn_off(settings.record.turn_off);
        recording_turn_off_applied_ = true;
        playback_turn_off_applied_ = false;
    }
}

void MainForm::set_display_turn_off(int seconds) {
    power_manager_->set_turn_off_interval(seconds);
    // The idle time restarts so the new interval counts from now.
    power_manager_->restart_idle_time();
}

void MainForm::check_recording_stream() {
    Document& document = *Document::instance();
    // A healthy stream leaves the recording alone.
    if (document.is_stream_ok()) return;
    // The recording is paused while the message waits for the user, then stopped once it is
    // closed.
    document.pause();
    screens::show_error(this, &get_settings_skin(), u"on_recording_error_caption", u"on_recording_error");
    document.stop(this);
}

// A modal progress form is shown over the buffer until it is closed, and the result is always
// true.
bool MainForm::on_draining(audio::ActiveBuffer& buffer) {
    screens::CompleteForm progress(this, &get_settings_skin(), buffer);
    progress.do_modal();
    return true;
}

// A file that never opened has no play chain but is still asked for: it fails here too.
// The user is told of each such file before a playlist goes on to the next.
void MainForm::check_playback_stream() {
    Document& document = *Document::instance();
    // The loop repeats while the stream stays bad. Each unplayable entry gets one message, then
    // end_unplayable_entry moves on, so a run of bad entries is reported one by one.
    while (!document.is_stream_ok()) {
        std::u16string const file = document.get_current_file();
        skinner::Properties& texts = get_settings_skin();
        // An empty name skips the existence test and falls through to the other two messages.
        if (!file.empty() && !os::FileInfo(file).exists()) {
            std::u16string const text =
                texts.translate(u"on_cannot_play_missing", u"%src% cannot be played: the file is missing.");
            screens::show_error_text(this, &texts, texts.translate(u"on_cannot_play_caption", u"Cannot play"),
                                     replace_all(text, u"%src%", file));
        } else if (get_file_extension_lower(file) == u"wma") {
            screens::show_error(this, &texts, u"NO_WMA_CAPTION", u"NO_WMA");
        } else {
            std::u16string const text = texts.translate(u"on_cannot_play", u"%src% cannot be played.");
            screens::show_error_text(this, &texts, texts.translate(u"on_cannot_play_caption", u"Cannot play"),
                                     replace_all(text, u"%src%", file));
        }
        document.end_unplayable_entry();
    }
}

// An insert whose splice failed has left the target as it was and kept the recording
// beside it; the user is told where it is.
void MainForm::report_failed_insert() {
    // At most one failed insert is reported per tick.
    auto const failed = Document::instance()->take_failed_insert();
    if (!failed) return;
    skinner::Properties& texts = get_settings_skin();
    std::u16string const text = texts.translate(u"on_insert_failed",
                                                u"The recording could not be inserted into %dst%. It is kept as %src%.");
    // %src% is replaced first, then %dst%. Each placeholder is filled from its own field.
    std::u16string message = replace_all(text, u"%src%", failed->recording);
    message = replace_all(message, u"%dst%", failed->target);
    screens::show_error_text(this, &texts, texts.translate(u"on_insert_failed_caption", u"Insert"), message);
}

void MainForm::on_document_changed(const Change& change) {
    // No control is touched until whole_ is set.
    if (!whole_) return;
    Document& document = *Document::instance();
    // The explorer's menu depends on both the file and the state, so it is rebuilt when either
    // changes.
    if (change.file_changed || change.state_changed) explorer_->update_menu();
    bool const playing = document.is_playing();
    bool const recording = document.is_recording();
    if (change.state_changed) {
        title_->set_text(document.get_caption());
        vas_->set_checked(document.is_vas_on());
        stereo_->set_checked(document.is_stereo());
        play_lamp_->set_flashing(playing);
        rec_lamp_->set_flashing(recording);
        speed_->set_speed(document.get_speed());
        new_mark_->set_enabled(playing || recording);
        stop_->set_enabled(playing || recording);
        rewind_->set_enabled(document.has_previous());
        forward_->set_enabled(document.has_next());
        // Play stays enabled while playing so it can pause or resume. Record stays enabled while
        // recording for the same reason.
        play_->set_enabled(playing || document.can_play());
        record_->set_enabled(recording || document.can_record());
        // State 1 means actively playing. Paused and stopped both show state 0.
        play_->set_state(playing && !document.is_playback_paused() ? 1 : 0);
        record_->set_state(recording && !document.is_recording_paused() ? 1 : 0);
    }
    if (change.position_changed || change.state_changed) {
        std::u16string info;
        // A sample rate of 0 leaves the format text empty, and the line is cleared.
        if (document.get_sample_rate() != 0) {
            info = document.get_sample_rate_text() + u" " + document.get_bits_text() + u" " +
                   document.get_bitrate_text();
        }
        info_->set_text(info);
        // Bookmarks are drawn only during playback. A null list hides them.
        position_->set_bookmarks(document.get_length(), playing ? &document.get_bookmarks() : nullptr);
        position_->set_progress(document.get_position_fraction());
        clock_->set_time(document.get_position_seconds(), document.get_remaining_seconds());
    }
    if (change.volume_changed) output_->set_progress(document.get_volume());
}

void MainForm::apply_settings(const Settings& settings) {
    hardware_keys_->set_unmap_when_inactive(settings.buttons.unmap_when_inactive);
    auto const& keys = hardware_keys_->get_keys();
    // Every hardware key gets the action at its own index, and keys past the end of the settings
    // list get an empty one. With 6 keys and 4 actions, keys 4 and 5 are unbound.
    for (std::size_t index = 0; index < keys.size(); ++index) {
        std::u16string const action = index < settings.buttons.keys.size() ? settings.buttons.keys[index] : u"";
        hardware_keys_->set_key_action(static_cast<int>(index), action);
    }
}

// This handles the command line of a later start of the program.
void MainForm::bring_to_front(const std::u16string& text) {
    Document& document = *Document::instance();
    // "-hide" does nothing at all: the form is neither shown nor refreshed.
    if (text == u"-hide") return;
    if (text == u"AppRunAtTime") {
        // A scheduled start records into a new file and selects it. An empty path means nothing is
        // selected.
        std::u16string const path = document.start_scheduled_recording();
        if (!path.empty()) explorer_->select_file(path);
    } else if (text.empty()) {
        // An empty command line acts only when the form is already in front. It stops a recording,
        // or starts one through the Record command while the display is on.
        if (GetForegroundWindow() == get_window()) {
            if (document.is_recording()) document.stop();
            else if (power_manager_->is_display_on()) on_command(u"Record");
        }
    } else {
        // Any other text is taken as a file to select and play.
        explorer_->select_file(text);
        explorer_->play_selected(false, 0);
    }
    show(true);
    skinner::Form::bring_to_front(text);
    document.refresh_views(all_flags);
}
