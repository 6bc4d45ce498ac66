// Playback: starting entries, the end-of-entry step, pause and resume, position and the
// state and texts that the screens show.
#include <algorithm>
#include <mutex>

#include "app/document.h"
#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/file_system.h"
#include "foundation/log.h"
#include "foundation/paths.h"

namespace {

std::u16string decimal(std::int64_t value) {
    std::u16string text;
    for (char const c : std::to_string(value)) text += static_cast<char16_t>(c);
    return text;
}

}  // namespace

void Document::cut_play_chain() {
    if (!play_chain) return;
    audio::connect<audio::PCMData>(play_chain->get_provider(), nullptr);
    play_chain.reset();
    drop_held_sound();
    player.drop_queued();
}

void Document::drop_held_sound() {
    if (play_chain) play_chain->drop_sound();
    for (audio::EqualizerPCM& equalizer : equalizers) equalizer.drop_sound();
    fast_play.drop_sound();
    stretch_filter.drop_sound();
    level_filter.drop_sound();
}

bool Document::play_item(int index, std::uint32_t start_position) {
    ChangeGroup const group(*this);
    int const size = get_playlist_size();
    if (index < 0 || index >= size) {
        if (settings.play.mode == play_playlist_repeat) index = play_order.step(0);
        else if (settings.play.mode == play_playlist_shuffle) index = play_order.step(+1);
        else index = 0;
    }
    if (index < 0 || index >= size) {
        caption.clear();
        mark_state_changed();
        return false;
    }
    play_requested = true;
    current_entry = playlist[static_cast<std::size_t>(index)];
    cut_play_chain();
    os::get_log() << "play item: " << current_entry.path.c_str() << "\n";
    bookmarks = Bookmarks(get_bookmark_file_path(current_entry.path));
    play_chain = audio::create_play_chain(current_entry.path, play_ranges ? &bookmarks : nullptr);
    // An empty file opens without a sound format: it cannot be played either.
    if (play_chain && play_chain->is_pcm_output() && play_chain->get_reader()->get_sample_rate() == 0) {
        play_chain.reset();
    }
    if (!play_chain) {
        // Still asked for: the stream check reports the file, then end_unplayable_entry.
        caption.clear();
        mark_state_changed();
        return false;
    }
    unplayable_in_a_row = 0;
    auto const title = current_entry.attributes.find(u"title");
    caption = title != current_entry.attributes.end() && !title->second.empty() ? title->second
                                                                                : play_chain->get_title();
    if (start_position != 0) play_chain->get_reader()->set_position(start_position);
    drop_held_sound();
    mark_state_changed();
    if (play_chain->is_pcm_output()) {
        audio::connect<audio::PCMData>(play_chain->get_provider(), &play_input);
        return player.play();
    }
    play_chain->set_pause_state(false);
    return true;
}

bool Document::play_step(int steps) { return play_item(play_order.step(steps), 0); }

bool Document::end_unplayable_entry() {
    ChangeGroup const group(*this);
    ++unplayable_in_a_row;
    bool const go_on = !play_ranges && settings.play.mode >= play_playlist_once && play_order.has_next() &&
                       unplayable_in_a_row < get_playlist_size();
    stop();
    if (!go_on) {
        unplayable_in_a_row = 0;
        return false;
    }
    return play_item(play_order.step(+1), 0);
}

bool Document::has_next() const { return play_chain && play_order.has_next(); }
bool Document::has_previous() const { return play_chain && play_order.has_previous(); }

// A sound fed to the player ends when the device has played its last sample, not when the
// reader has read it; one that the device refused ends at once, as it is never played.
bool Document::has_entry_ended() {
    if (!play_requested) return false;
    if (!play_chain) return true;
    if (!play_chain->is_pcm_output()) return play_chain->get_reader()->is_at_end();
    return player.has_played_all() || player.has_device_failed();
}

void Document::on_timer() {
    ChangeGroup const group(*this);
    if (has_entry_ended()) {
        play_requested = false;
        int const mode = settings.play.mode;
        if (play_ranges && mode >= play_playlist_once) {
            stop();
        } else if (mode == play_single_repeat) {
            play_item(play_order.step(0), 0);
        } else if (mode >= play_playlist_once && play_order.has_next()) {
            play_item(play_order.step(+1), 0);
        } else {
            stop();
        }
        mark_position_changed();
        mark_state_changed();
    } else if (is_recording()) {
        // A playback may run beside the recording: these steps act on the recording only.
        if (settings.record.vas_on) {
            bool const silent = level_meter_record.is_silence_too_long();
            // While paused in silence, the meter keeps what follows a loud block for the step
            // that resumes, which may come several of the device's buffers later, and drops it
            // itself when the input has been quiet too long again before that step.
            if (silent) level_meter_record.hold_after_loud_block(true);
            if (silent && !is_record_paused()) {
                pause_recording();
                // The bookmark goes where the pause cuts, after the sound the pause handed on.
                wait_until_written();
                add_recording_bookmark();
            } else if (!silent && is_record_paused()) {
                // The loud block has passed the meter: the link hands on the buffers held since,
                // and the one the device fills now follows them without a gap. A restart of the
                // device, as a user's resume makes, would hand that one on while still unlinked.
                // The quiet may have grown too long since the test: then nothing is resumed.
                if (level_meter_record.link_unless_silent(&time_meter)) mark_state_changed();
            }
        } else {
            level_meter_record.hold_after_loud_block(false);
        }
        if (!(stop_time == os::DateTime()) && now() > stop_time) {
            stop_time = os::DateTime();
            mark_state_changed();
            stop_recording(nullptr);
        }
    }
    if (is_recording() && !record_chain->get_file_writer()->is_open()) {
        mark_state_changed();
        stop_recording(nullptr);
    }
    if (is_recording()) save_marks_once_sound_came();
    if (is_playing() || is_recording()) mark_position_changed();
}

bool Document::is_record_paused() { return level_meter_record.get_consumer() == nullptr; }

bool Document::pause() {
    ChangeGroup const group(*this);
    level_meter.set_paused(true);
    if (play_chain) {
        mark_state_changed();
        return play_chain->is_pcm_output() ? player.pause() : play_chain->set_pause_state(true);
    }
    return pause_recording();
}

bool Document::pause_recording() {
    if (!is_recording() || is_record_paused()) return false;
    mark_state_changed();
    link_time_meter(false);
    return true;
}

// The device keeps filling its buffer until it is full; stopped first, it hands on the part
// filled so far, so that the sound up to a pause is written and none of the pause's is.
void Document::link_time_meter(bool linked) {
    bool const capturing = !recorder->is_stopped();
    recorder->stop();
    level_meter_record.link_to(linked ? &time_meter : nullptr);
    if (capturing && !recorder->start()) os::get_log() << "record: the sound device did not start again\n";
}

bool Document::resume() {
    ChangeGroup const group(*this);
    level_meter.set_paused(false);
    mark_state_changed();
    if (play_chain) return play_chain->is_pcm_output() ? player.play() : play_chain->set_pause_state(false);
    if (is_recording()) {
        if (is_record_paused()) link_time_meter(true);
        return true;
    }
    return false;
}

bool Document::is_paused() {
    if (is_recording()) return is_record_paused();
    return is_playback_paused();
}

bool Document::is_playback_paused() {
    if (play_chain) return play_chain->is_pcm_output() ? player.is_paused() : play_chain->get_pause_state();
    return false;
}

// Under the player's lock no pull runs: the sound held in the graph is the old place's,
// and all of it goes.
void Document::seek_to(std::uint32_t position) {
    std::lock_guard<liba::CriticalSection> const guard(player.get_lock());
    play_chain->get_reader()->set_position(position);
    drop_held_sound();
    player.drop_queued();
}

bool Document::seek_fraction(double fraction) {
    ChangeGroup const group(*this);
    mark_position_changed();
    if (!play_chain) return false;
    fraction = std::clamp(fraction, 0.0, 1.0);
    seek_to(static_cast<std::uint32_t>(play_chain->get_reader()->get_size() * fraction));
    return true;
}

bool Document::seek_relative(double seconds) {
    ChangeGroup const group(*this);
    mark_position_changed();
    if (!play_chain) return false;
    audio::FileReader& reader = *play_chain->get_reader();
    seek_to(reader.time_to_bytes(std::clamp(get_played_seconds() + seconds, 0.0, reader.get_duration())));
    return true;
}

// Input seconds of sound between the reader and the ear: the player's and the filters'
// after fast play count at the speed, those after the stretch at its factor too.
double Document::get_held_seconds() {
    EqualizerBand const* const bands[] = {&settings.equalizer1, &settings.equalizer2, &settings.equalizer3};
    double before_fast_play = 0.0;
    for (std::size_t band = 0; band < equalizers.size(); ++band)
        if (bands[band]->active) before_fast_play += equalizers[band].get_held_seconds();
    double const after_stretch = level_filter.get_held_seconds() + player.get_held_seconds();
    double const stretch = static_cast<double>(std::max<std::uint32_t>(stretch_filter.get_factor(), 1));
    return before_fast_play + fast_play.get_speed() * (stretch_filter.get_held_seconds() + after_stretch / stretch);
}

// The reader's place less what the graph and the device still hold: what is heard. Taken
// under the player's lock, so that no pull moves the reader between the two looks.
double Document::get_played_seconds() {
    audio::FileReader& reader = *play_chain->get_reader();
    if (!play_chain->is_pcm_output()) return reader.get_time();
    std::lock_guard<liba::CriticalSection> const guard(player.get_lock());
    return std::max(0.0, reader.get_time() - get_held_seconds());
}

std::uint32_t Document::get_played_position() {
    audio::FileReader& reader = *play_chain->get_reader();
    if (!play_chain->is_pcm_output()) return reader.get_position();
    std::lock_guard<liba::CriticalSection> const guard(player.get_lock());
    double const held = get_held_seconds();
    std::uint32_t const read = reader.get_position();
    if (held <= 0.0) return read;
    double const played = reader.bytes_to_time(read) - held;
    return played <= 0.0 ? 0 : std::min(reader.time_to_bytes(played), read);
}

double Document::get_position_fraction() {
    if (!play_chain) return 0.0;
    std::uint32_t const size = play_chain->get_reader()->get_size();
    return size == 0 ? 0.0 : static_cast<double>(get_played_position()) / size;
}

double Document::get_position_seconds() {
    if (play_chain) return get_played_seconds();
    if (is_recording()) return time_meter.get_seconds();
    return 0.0;
}

double Document::get_remaining_seconds() {
    if (play_chain) return std::max(0.0, play_chain->get_reader()->get_duration() - get_played_seconds());
    if (is_recording()) {
        std::uint32_t const bit_rate = record_chain->get_encoder()->get_bit_rate();
        if (bit_rate == 0) return 0.0;
        double const free_bytes = static_cast<double>(os::get_disk_free_space(os::get_parent_folder(record_file)));
        return free_bytes / bit_rate * 8.0;
    }
    return 0.0;
}

std::uint32_t Document::get_length() {
    if (play_chain) return play_chain->get_reader()->get_size();
    if (is_recording()) return record_chain->get_file_writer()->get_position();
    return 0;
}

std::uint32_t Document::get_position() {
    if (play_chain) return get_played_position();
    if (is_recording()) return record_chain->get_file_writer()->get_position();
    return 0;
}

double Document::get_output_level(int) { return play_chain ? level_meter.get_current_level() : 0.0; }

std::uint32_t Document::get_sample_rate() {
    if (play_chain) return play_chain->get_reader()->get_sample_rate();
    if (is_recording()) return static_cast<std::uint32_t>(recorder->get_sample_rate());
    return 0;
}

std::uint32_t Document::get_bits_per_sample() {
    if (play_chain) return play_chain->get_reader()->get_bits_per_sample();
    if (is_recording()) return static_cast<std::uint32_t>(recorder->get_bits_per_sample());
    return 0;
}

std::uint32_t Document::get_bitrate_kbps() {
    if (play_chain) return play_chain->get_reader()->get_bit_rate() / 1000;
    if (is_recording()) return record_chain->get_encoder()->get_bit_rate() / 1000;
    return 0;
}

bool Document::is_stereo() {
    if (play_chain) return play_chain->get_reader()->get_channels() == 2;
    if (is_recording()) return recorder->get_channels() == 2;
    return false;
}

std::u16string Document::get_sample_rate_text() {
    if (!is_playing() && !is_recording()) return {};
    return decimal(get_sample_rate() / 1000) + u"kHz";
}

std::u16string Document::get_bits_text() {
    if (!is_playing() && !is_recording()) return {};
    return decimal(get_bits_per_sample()) + u"bit";
}

std::u16string Document::get_bitrate_text() {
    if (!is_playing() && !is_recording()) return {};
    return decimal(get_bitrate_kbps()) + u"kbps";
}

std::u16string Document::get_codec() const {
    if (play_chain) return play_chain->get_name();
    if (record_chain && recorder) return record_chain->get_format_key();
    return settings.record.codec;
}

std::u16string Document::get_caption() const { return is_playing() || is_recording() ? caption : std::u16string(); }

std::u16string Document::get_current_file() const {
    if (play_chain || play_requested) return current_entry.path;
    if (is_recording()) return get_record_file();
    return {};
}

bool Document::is_stream_ok() {
    // A writer that failed (a full card) ends the recording as a failing device does.
    if (is_recording()) {
        return recorder->is_recording() && !recorder->is_stopped() && active_buffer.is_buffering() && record_chain &&
               record_chain->get_file_writer()->is_open();
    }
    if (play_chain) return play_chain->get_reader()->is_valid();
    return !play_requested;
}

void Document::add_bookmark(const std::u16string&) {
    ChangeGroup const group(*this);
    mark_position_changed();
    if (play_chain) {
        bookmarks.add(static_cast<std::int32_t>(get_played_position()), u"Bookmark");
        bookmarks.save(get_bookmark_file_path(current_entry.path));
    } else {
        add_recording_bookmark();
    }
}

void Document::add_recording_bookmark() {
    if (!is_recording() || !record_chain) return;
    mark_position_changed();
    std::uint32_t const position = record_chain->get_file_writer()->get_position();
    // While a playback runs beside the recording, the bookmarks in memory are the played file's;
    // the bookmark file holds the recording's once it has saved them.
    Bookmarks marks = unsaved_marks ? *unsaved_marks
                      : play_chain  ? Bookmarks(get_bookmark_file_path(record_file))
                                    : bookmarks;
    marks.add(static_cast<std::int32_t>(position), u"Bookmark");
    if (!play_chain) bookmarks = marks;
    unsaved_marks = std::move(marks);
    save_marks_once_sound_came();
}

// Before the first sound reaches the file, its bookmark file stays as it is: an overwrite
// stopped then leaves it whole. From then on it holds the recording's marks and no others:
// a file written anew keeps none of the old file's, whether the take ends by a stop or a crash.
void Document::save_marks_once_sound_came() {
    if (!unsaved_marks || !record_chain || !record_chain->get_file_writer()->has_sound_in_file()) return;
    std::u16string const file = get_bookmark_file_path(record_file);
    if (unsaved_marks->size() > 0) {
        unsaved_marks->save(file);
    } else if (os::FileInfo old(file); old.exists()) {
        old.remove();
    }
    unsaved_marks.reset();
}

bool Document::reload_bookmarks() {
    if (!is_playing() && !is_recording()) return false;
    ChangeGroup const group(*this);
    mark_position_changed();
    bookmarks = Bookmarks(get_bookmark_file_path(get_current_file()));
    return true;
}
