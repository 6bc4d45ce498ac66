// Recording into files: new recordings, re-recording and appending in a file's format,
// insert recordings and their splice.
#include <algorithm>
#include <optional>
#include <utility>

#include "app/document.h"
#include "app/text_utils.h"
#include "audio/encoder_mp3.h"
#include "audio/file_reader_mp3.h"
#include "audio/format_keys.h"
#include "audio/mp3_header.h"
#include "audio/mp3_splice.h"
#include "audio/play_chain.h"
#include "audio/record_chain.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/file_ops.h"
#include "platform/sound.h"

namespace {

constexpr char16_t const* start_sound = u"Voicbeep.wav";
constexpr char16_t const* end_sound = u"RecEnd.wav";

void play_sound(const char16_t* name) { sndPlaySoundW(name, SND_SYNC); }

// Whether a file can be written at the path, found out without changing what is there. The
// WAV writers create their file only at the first block, too late to report a failure.
bool can_write_file(const std::u16string& path) {
    bool const existed = os::FileInfo(path).exists();
    bool writable;
    {
        os::File trial(path, 2);
        writable = !trial.has_errors();
    }
    if (writable && !existed) os::FileInfo(path).remove();
    return writable;
}

// Whether a recording holds any sound. One paused or stopped before its first block reached
// the writer has no file (the WAV writers make theirs at the first block) or an empty one.
// A file that holds bytes but cannot be read counts as sound: it is kept for the user.
bool holds_sound(const std::u16string& recording) {
    os::FileInfo const file(recording);
    if (!file.exists() || file.get_size() == 0) return false;
    auto const chain = audio::create_play_chain(recording, nullptr);
    return !chain || !chain->get_reader()->is_valid() || chain->get_reader()->get_size() > 0;
}

// Where the recording went in the output of a splice: it begins at `begin`, and the target
// goes on at `end`, its places after the insert moved by `moved`.
struct SplicedParts {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::int32_t moved = 0;
};

// The target's blocks up to the position, all of the recording's, then the rest of the
// target's, copied unchanged.
std::optional<SplicedParts> copy_blocks(audio::PlayChain& target, audio::PlayChain& recording,
                                        audio::RecordChain& output, std::uint32_t position) {
    audio::FileReader& t = *target.get_reader();
    audio::FileReader& r = *recording.get_reader();
    std::uint32_t const inserted = r.get_size();
    if (!target.link_to_record_chain(&output)) return std::nullopt;
    t.set_position(0);
    t.read_block(position);
    if (!recording.link_to_record_chain(&output)) return std::nullopt;
    r.read_block(inserted);
    std::uint32_t const end_of_insert = output.get_file_writer()->get_position();
    target.link_to_record_chain(&output);
    t.read_block(t.get_size() - t.get_position());
    return SplicedParts{position, end_of_insert, static_cast<std::int32_t>(inserted)};
}

// The target's frames up to the position, the recording's, then the rest of the target's,
// after the target's ID3v2 tag and the encoder's tag frame (empty when there is none).
SplicedParts splice_stretches(audio::FileReaderMP3& t, audio::FileReaderMP3& r, audio::MP3Splice& splice,
                              std::uint32_t position, const std::vector<std::uint8_t>& tag_frame) {
    audio::MP3Splice::Source original(t);
    audio::MP3Splice::Source inserted(r);
    splice.put(t.read_leading_tag());
    splice.put(tag_frame);
    t.set_position(static_cast<std::uint32_t>(std::max<std::int64_t>(t.get_sound_start(), 0)));
    r.set_position(0);
    splice.copy(original, position);
    SplicedParts parts;
    parts.begin = splice.copy(inserted, r.get_size(),
                              audio::EncoderMP3::frames_before_sound(r.get_reference_header().samples_per_frame));
    std::uint32_t const resumed_from = t.get_position();
    parts.end = splice.copy(original, t.get_size());
    splice.finish();
    parts.moved = static_cast<std::int32_t>(std::int64_t{parts.end} - resumed_from);
    return parts;
}

// The encoder's tag frame keeps its place before the sound, made to tell of the spliced
// stream: a first run to nowhere finds its frames. Empty when it cannot be made so.
std::vector<std::uint8_t> spliced_tag_frame(audio::FileReaderMP3& t, audio::FileReaderMP3& r, std::uint32_t position) {
    std::vector<std::uint8_t> frame = t.read_stream_tag_frame();
    if (frame.empty()) return frame;
    audio::MP3Splice counted;
    splice_stretches(t, r, counted, position, frame);
    auto const frame_at = static_cast<std::uint32_t>(t.read_leading_tag().size());
    std::vector<std::uint32_t> starts = counted.get_frame_starts();
    for (std::uint32_t& start : starts) start -= frame_at;
    if (!audio::mp3_rewrite_stream_tag(frame, starts, counted.get_position() - frame_at)) frame.clear();
    return frame;
}

// MP3 frames take part of their data from the frames before them: at each join the splice
// puts that data where they look for it. The recording's first frames that hold only the
// encoder's delay are left out, so that the sound runs on over the join.
std::optional<SplicedParts> splice_mp3_frames(audio::PlayChain& target, audio::PlayChain& recording,
                                              audio::RecordChain& output, std::uint32_t position) {
    auto* const t = dynamic_cast<audio::FileReaderMP3*>(target.get_reader());
    auto* const r = dynamic_cast<audio::FileReaderMP3*>(recording.get_reader());
    audio::MP3Splice splice;
    if (t == nullptr || r == nullptr) return std::nullopt;
    std::vector<std::uint8_t> const tag_frame = spliced_tag_frame(*t, *r, position);
    if (!output.link_mp3_frames(&splice)) return std::nullopt;
    // The file's tags stay where they were: before its first frame and after its last.
    SplicedParts const parts = splice_stretches(*t, *r, splice, position, tag_frame);
    splice.put(t->read_closing_tag());
    audio::connect<audio::MP3Data>(&splice, nullptr);
    return parts;
}

void remove_with_bookmarks(const std::u16string& recording) {
    os::FileInfo file(recording);
    if (file.exists()) file.remove();
    os::FileInfo bookmarks_of_recording(get_bookmark_file_path(recording));
    if (bookmarks_of_recording.exists()) bookmarks_of_recording.remove();
}

// A recording that never started, or that ended before any sound reached its writer, leaves
// no empty file behind (the one made for its name, or an MP3 writer's): no reader opens it.
// The bookmarks a pause for silence set in it go with it.
void remove_if_empty(const std::u16string& path) {
    os::FileInfo const made(path);
    if (made.exists() && !made.is_directory() && made.get_size() == 0) remove_with_bookmarks(path);
}

}  // namespace

std::unique_ptr<audio::RecorderPCM> Document::make_recorder_for_file(const std::u16string& path) {
    auto const chain = audio::create_play_chain(path, nullptr);
    if (!chain) return nullptr;
    audio::FileReader& reader = *chain->get_reader();
    auto made = std::make_unique<audio::RecorderPCM>(static_cast<std::int32_t>(reader.get_channels()),
                                                     static_cast<std::int32_t>(reader.get_sample_rate()),
                                                     static_cast<std::int32_t>(reader.get_bits_per_sample()));
    if (!made->is_recording()) return nullptr;
    return made;
}

std::unique_ptr<audio::RecordChain> Document::make_record_chain_for_file(const std::u16string& source,
                                                                         const std::u16string& output, bool append,
                                                                         std::uint32_t* old_size) {
    auto const chain = audio::create_play_chain(source, nullptr);
    if (!chain) return nullptr;
    audio::FileReader& reader = *chain->get_reader();
    if (old_size) *old_size = reader.get_size();
    auto made = audio::create_record_chain(output, chain->get_name(), static_cast<std::int32_t>(reader.get_channels()),
                                           static_cast<std::int32_t>(reader.get_sample_rate()),
                                           static_cast<std::int32_t>(reader.get_bits_per_sample()),
                                           static_cast<std::int32_t>(reader.get_bit_rate()), append);
    if (made && !made->get_file_writer()->is_open()) return nullptr;
    // What is recorded joins the file's stream (or replaces it in its format): its frames
    // keep the file's rate, which the encoder would lower for a low bit rate.
    if (auto* const encoder = made ? dynamic_cast<audio::EncoderMP3*>(made->get_encoder()) : nullptr)
        encoder->set_stream_rate(reader.get_sample_rate());
    // An MP3 file cut off inside a frame is continued after its last whole frame.
    if (made && append && old_size && chain->get_name() == audio::key_mp3) *old_size = made->get_file_writer()->get_position();
    return made;
}

void Document::link_record_graph() {
    time_meter.reset();
    audio::connect<audio::PCMData>(recorder.get(), &muter);
    audio::connect<audio::PCMData>(static_cast<audio::Provider<audio::PCMData>*>(&active_buffer),
                                   record_chain->get_consumer());
}

bool Document::prepare_recording(const std::u16string& source, const std::u16string& output, bool append) {
    // The running recording's stages are still linked: it ends as an ordinary file first.
    stop_recording(nullptr);
    if (!append && !can_write_file(output)) return false;
    std::uint32_t old_size = 0;
    recorder = make_recorder_for_file(source);
    record_chain = recorder ? make_record_chain_for_file(source, output, append, &old_size) : nullptr;
    if (!recorder || !record_chain) {
        recorder.reset();
        record_chain.reset();
        return false;
    }
    if (append) {
        bookmarks = Bookmarks(get_bookmark_file_path(source));
        bookmarks.add(static_cast<std::int32_t>(old_size), u"Bookmark");
        bookmarks.save(get_bookmark_file_path(source));
    } else {
        bookmarks = Bookmarks();
        unsaved_marks = Bookmarks();
    }
    record_file = output;
    link_record_graph();
    return true;
}

// The recording writes over the file itself, which its writer empties only when the first
// sound reaches it: an overwrite stopped before that leaves the file and its bookmarks as
// they were, and one cut off by a crash leaves what it captured in the file.
bool Document::start_recording(const std::u16string& path) {
    ChangeGroup const group(*this);
    mark_state_changed();
    if (stopping || !prepare_recording(path, path, false)) return false;
    caption = os::get_file_name(path);
    play_sound(start_sound);
    return start_recorder();
}

bool Document::start_recording_append(const std::u16string& path) {
    ChangeGroup const group(*this);
    mark_state_changed();
    if (stopping || !prepare_recording(path, path, true)) return false;
    caption = os::get_file_name(path);
    play_sound(start_sound);
    return start_recorder();
}

bool Document::record_to_file(std::unique_ptr<audio::RecordChain> chain, const std::u16string& path) {
    ChangeGroup const group(*this);
    mark_state_changed();
    if (stopping || !chain || !can_write_file(path)) return false;
    stop_recording(nullptr);
    record_chain = std::move(chain);
    record_file = path;
    caption = os::get_file_name(path);
    bookmarks = Bookmarks();
    unsaved_marks = Bookmarks();
    recorder = std::make_unique<audio::RecorderPCM>(settings.record.channels, settings.record.samples,
                                                    settings.record.bits);
    link_record_graph();
    play_sound(start_sound);
    return start_recorder();
}

// The file of the name is made here, empty, and only when nothing is there: a new recording
// never goes over an existing file. A place that takes no new file gives the dated name in
// My Documents; "" when that cannot be made either.
std::u16string Document::make_record_file_name(const std::u16string& folder) {
    std::u16string const extension = settings.record.codec == u"mp3" ? u"mp3" : u"wav";
    std::u16string const& prefix = settings.record.prefix;
    std::u16string name = settings.record.include_date ? create_dated_recording_file(folder, prefix, extension, now())
                                                       : create_numbered_file(folder, prefix, extension);
    if (name.empty()) {
        name = create_dated_recording_file(os::expanded_path(u"%my_documents%"), prefix, extension, now());
    }
    return name;
}

bool Document::record_new_file(const std::u16string& folder) {
    ChangeGroup const group(*this);
    mark_state_changed();
    if (stopping) return false;
    stop_everything(nullptr);
    // The encoders write nothing for a format they cannot make: the file would stay empty
    // while the screen showed a recording.
    if (!is_recordable_format(settings.record)) {
        os::get_log() << "record: the recording format cannot be made\n";
        return false;
    }
    std::u16string const name = make_record_file_name(get_record_folder(folder));
    if (name.empty()) {
        os::get_log() << "record: no new file can be made for the recording\n";
        return false;
    }
    record_file = name;
    RecordSettings const& r = settings.record;
    if (record_to_file(audio::create_record_chain(name, r.codec, r.channels, r.samples, r.bits, r.bitrate, false),
                       name)) {
        return true;
    }
    remove_if_empty(name);
    return false;
}

bool Document::start_insert_recording(const std::u16string& target, std::uint32_t position) {
    ChangeGroup const group(*this);
    mark_state_changed();
    if (stopping) return false;
    stop_everything(nullptr);
    insert_position = position;
    insert_target = target;
    std::u16string const temporary = make_numbered_file_path(os::get_parent_folder(target), u"insert", u"tmp");
    if (prepare_recording(target, temporary, false)) {
        caption = os::get_file_name(temporary) + u" for " + os::get_file_name(target);
        play_sound(start_sound);
        if (start_recorder()) return true;
    }
    insert_target.clear();
    return false;
}

bool Document::insert_at_play_position() {
    ChangeGroup const group(*this);
    mark_state_changed();
    if (!play_chain) return false;
    // The stop before the insert empties the current entry.
    std::u16string const target = current_entry.path;
    return start_insert_recording(target, get_played_position());
}

// A recorder that cannot start (a sound device that refuses the format) leaves no
// recording running and no empty file behind.
bool Document::start_recorder() {
    if (recorder->start()) return true;
    insert_target.clear();
    std::u16string const file = record_file;
    stop_recording(nullptr);
    remove_if_empty(file);
    return false;
}

bool Document::finish_recording(DrainListener* owner) {
    pending.text = record_file;
    // Stopped while still linked, the recorder hands the part of its current buffer
    // recorded so far down the graph; unlinked first, that part would be lost.
    recorder->stop();
    audio::connect<audio::PCMData>(recorder.get(), nullptr);
    recorder.reset();
    level_meter_record.link_to(&time_meter);
    wait_for_drain(owner);
    active_buffer.reset();
    audio::connect<audio::PCMData>(static_cast<audio::Provider<audio::PCMData>*>(&active_buffer), nullptr);
    // The encoder's last bytes may be the first to reach the file (a take shorter than a frame).
    record_chain->finish();
    save_marks_once_sound_came();
    unsaved_marks.reset();
    record_chain.reset();
    play_sound(end_sound);
    if (!insert_target.empty()) return splice_insert();
    remove_if_empty(record_file);
    return true;
}

bool Document::stop(DrainListener* owner) {
    ChangeGroup const group(*this);
    mark_state_changed();
    play_requested = false;
    stop_time = os::DateTime();
    if (play_chain) {
        cut_play_chain();
        level_meter.clear();
        player.stop();
        current_entry = playlist::Entry();
        return true;
    }
    return stop_recording(owner);
}

bool Document::stop_everything(DrainListener* owner) {
    bool const played = stop(owner);
    bool const recorded = stop_recording(owner);
    return played || recorded;
}

bool Document::stop_recording(DrainListener* owner) {
    if (!recorder) return false;
    stopping = true;
    finish_recording(owner);
    stopping = false;
    return true;
}

// Copies the first P units of T, all of R and the rest of T into a new file O in T's format,
// then puts O in T's place in one step. T is replaced only when O was written whole;
// otherwise T and R stay and O goes.
bool Document::splice_insert() {
    std::u16string const target = insert_target;
    std::u16string const recording = record_file;
    insert_target.clear();
    record_file.clear();
    // Nothing was recorded: there is nothing to insert, and the target stays as it was.
    if (!holds_sound(recording)) {
        remove_with_bookmarks(recording);
        return true;
    }
    std::u16string const output = make_numbered_file_path(os::get_parent_folder(target), u"insert", u"tmp");
    Bookmarks merged(get_bookmark_file_path(target));
    bool written = false;
    {
        auto const target_chain = audio::create_play_chain(target, nullptr);
        auto const recording_chain = audio::create_play_chain(recording, nullptr);
        auto const output_chain = make_record_chain_for_file(recording, output, false, nullptr);
        if (target_chain && recording_chain && output_chain) {
            written = copy_spliced(*target_chain, *recording_chain, *output_chain, merged, recording);
        }
    }  // the output chain completes O here
    bool const replaced = written && MoveFileExW(os::expanded_path(output).c_str(),
                                                 os::expanded_path(target).c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!replaced) {
        os::get_log() << "insert failed: " << target.c_str() << " kept, the recording is " << recording.c_str() << "\n";
        os::FileInfo(output).remove();
        failed_insert = FailedInsert{target, recording};
        return false;
    }
    merged.save(get_bookmark_file_path(target));
    remove_with_bookmarks(recording);
    return true;
}

std::optional<Document::FailedInsert> Document::take_failed_insert() {
    return std::exchange(failed_insert, std::nullopt);
}

bool Document::copy_spliced(audio::PlayChain& target, audio::PlayChain& recording, audio::RecordChain& output,
                            Bookmarks& merged, const std::u16string& recording_path) {
    audio::FileReader& t = *target.get_reader();
    audio::FileReader& r = *recording.get_reader();
    if (!t.is_valid() || !r.is_valid()) return false;
    // The position came from another process, maybe for another state of the file.
    std::uint32_t const position = std::min(insert_position, t.get_size());
    std::optional<SplicedParts> const parts = target.get_name() == audio::key_mp3
                                                  ? splice_mp3_frames(target, recording, output, position)
                                                  : copy_blocks(target, recording, output, position);
    if (!parts || !output.get_file_writer()->is_open()) return false;
    // The recording's own bookmark file: a playback started meanwhile replaced the ones in memory.
    Bookmarks const made(get_bookmark_file_path(recording_path));
    merged.splice(static_cast<std::int32_t>(position), parts->moved, made.get_records());
    merged.add(static_cast<std::int32_t>(parts->begin), u"Bookmark");
    merged.add(static_cast<std::int32_t>(parts->end), u"Bookmark");
    return true;
}
