// The virtual sound device for tests and machines without sound: output goes to a file
// as it comes, which becomes "audio/wave-out-N.wav" in the device folder when the device
// closes (PlayedSound), and virtual_wave_outputs reads it back; input is the PCM of a WAV
// file or a tone. Both run paced by the clock at a multiple of real time.
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>

#include "platform/device.h"
#include "platform/linux/sound/virtual/played_sound.h"
#include "platform/linux/sound/wave_backend.h"
#include "platform/wave_testing.h"

namespace platform::detail {

namespace {

// One output as the tests see it: its settings and state, and the sound it played.
struct OutputRecord {
    // The PlayedSound keeps the sound in memory until it grows; the audio folder is only made when
    // a file is needed.
    OutputRecord(const WaveFormat& format, const std::string& device_folder) : sound(format, device_folder) {}

    // Its bytes field stays empty here; virtual_wave_outputs fills it in each copy from sound.
    VirtualWaveOutput seen;  // without the bytes, which sound holds
    PlayedSound sound;
};

// Every field is read and written under lock. Each output is held by shared_ptr, so an open
// VirtualOutput keeps writing to its record after a reset drops it from outputs.
struct VirtualState {
    std::mutex lock;
    std::condition_variable output_limit_moved;  // also woken by a discard or a close
    std::vector<std::shared_ptr<OutputRecord>> outputs;
    // Set by a test, these take precedence over the environment; empty means the environment
    // decides.
    std::optional<double> speed;
    std::optional<std::string> input;
    bool refuse_open = false;
    bool refuse_prepare = false;
    // Both limits count frames; empty means no limit.
    std::optional<std::uint64_t> output_limit;
    std::optional<std::uint64_t> input_limit;
    std::uint64_t last_input = 0;  // the number of the input opened last; 0: none since the reset
    // Not cleared by a reset, so each input's number stays distinct and an input opened before a
    // reset never matches last_input again.
    std::uint64_t inputs_opened = 0;
    // The frames captured so far by the input numbered last_input.
    std::uint64_t last_input_captured = 0;
};

VirtualState& state() {
    // A static pointer that is never deleted, so no destructor runs at exit.
    static auto* const instance = new VirtualState;  // lives to the process end
    return *instance;
}

// The speed SONBRIX_AUDIO_SPEED names: a positive number; nothing when it names none.
std::optional<double> speed_setting() {
    char const* text = std::getenv("SONBRIX_AUDIO_SPEED");
    // Unset gives 1.0, while set but unusable gives nothing: "2" gives 2.0, "2x" stops at 'x' and
    // gives nothing, "0" gives nothing.
    if (!text) return 1.0;
    char* end = nullptr;
    double const speed = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(speed) || speed <= 0) return std::nullopt;
    return speed;
}

double current_speed() {
    std::lock_guard guard(state().lock);
    if (state().speed) return *state().speed;
    // An unusable setting counts as 1.0 here; opening checks it separately through
    // speed_setting_usable.
    return speed_setting().value_or(1.0);
}

std::string current_input() {
    std::lock_guard guard(state().lock);
    if (state().input) return *state().input;
    char const* text = std::getenv("SONBRIX_AUDIO_INPUT");
    // An empty string means no input was named.
    return text ? text : "";
}

bool open_refused() {
    std::lock_guard guard(state().lock);
    return state().refuse_open;
}

// Little-endian read of count bytes: 44 AC 00 00 gives 44100.
std::uint32_t le(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// The PCM data of a WAV file with 8 or 16 bits, or nothing.
struct PcmSource {
    WaveFormat format;
    std::vector<std::uint8_t> bytes;
};

std::optional<PcmSource> read_wav(const std::string& path) {
    // Opened at the end so tellg gives the file size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size()));
    if (all.size() < 12 || std::memcmp(all.data(), "RIFF", 4) != 0 || std::memcmp(all.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    PcmSource source;
    bool have_format = false;
    // Walks the chunks after the 12-byte RIFF/WAVE head while a chunk's 8-byte id and size still
    // fit.
    for (std::size_t at = 12; at + 8 <= all.size();) {
        std::uint32_t const size = le(all.data() + at + 4, 4);
        std::size_t const body = at + 8;
        // A chunk that claims more than the file holds is cut to what is there.
        std::size_t const available = std::min<std::size_t>(size, all.size() - body);
        if (std::memcmp(all.data() + at, "fmt ", 4) == 0 && available >= 16) {
            // A later fmt chunk replaces an earlier one; only format tag PCM counts as a usable
            // format.
            have_format = le(all.data() + body, 2) == WAVE_FORMAT_PCM;
            // Channels at offset 2, sample rate at 4 and bits per sample at 14 in the fmt body.
            source.format = {le(all.data() + body + 2, 2), le(all.data() + body + 14, 2), le(all.data() + body + 4, 4)};
        } else if (std::memcmp(all.data() + at, "data", 4) == 0) {
            source.bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(body),
                                all.begin() + static_cast<std::ptrdiff_t>(body + available));
            // The first data chunk ends the walk; chunks after it are not read.
            break;
        }
        // Chunk bodies of odd size are followed by a pad byte, so the next chunk starts at the
        // even offset.
        at = body + size + (size & 1);
    }
    WaveFormat const& f = source.format;
    if (!have_format || (f.bits != 8 && f.bits != 16) || f.channels == 0 || f.rate == 0) return std::nullopt;
    return source;
}

// One sample on the 16-bit scale.
int sample_at(const PcmSource& source, std::uint64_t frame, std::uint32_t channel) {
    // Offset of one sample: in 16-bit stereo, frame 10, channel 1 lies at 10 * 4 + 2 = 42.
    std::uint64_t const at = frame * source.format.frame_bytes() + channel * (source.format.bits / 8);
    // 8-bit samples are unsigned around 128: 255 gives 127 * 256 = 32512, 0 gives -32768.
    if (source.format.bits == 8) return (source.bytes[at] - 128) * 256;
    return static_cast<std::int16_t>(le(source.bytes.data() + at, 2));
}

// The inverse of sample_at: 8 bits keep the top byte shifted back by 128; 16 bits are written low
// byte first.
void put_sample(std::uint8_t*& out, int value, std::uint32_t bits) {
    if (bits == 8) {
        *out++ = static_cast<std::uint8_t>((value >> 8) + 128);
    } else {
        *out++ = static_cast<std::uint8_t>(value & 0xFF);
        *out++ = static_cast<std::uint8_t>(value >> 8 & 0xFF);
    }
}

class VirtualOutput : public WaveOutput {
public:
    VirtualOutput(const WaveFormat& format, std::shared_ptr<OutputRecord> record)
        : format_(format), pacer_(format.rate, current_speed()), record_(std::move(record)) {}

    // A test's limit may stop the piece part way: the rest begins once the limit moves on,
    // or never when the piece is dropped meanwhile.
    void play(const std::uint8_t* bytes, std::uint32_t size) override {
        // Taken once per piece, so a discard or stop_waiting during the piece changes drops_ and
        // ends the loop.
        std::uint64_t const drops = drops_seen();
        for (std::uint32_t done = 0; done < size;) {
            std::uint32_t const begun = begin_allowed(size - done, drops);
            if (begun == 0) return;
            // The pacer sleeps for the frames just begun, so bytes reach the record no faster than
            // the set speed allows.
            pacer_.wait(begun / format_.frame_bytes());
            std::lock_guard guard(state().lock);
            // Under the lock because virtual_wave_outputs and virtual_wave_bytes_received read the
            // sound from other threads.
            record_->sound.append(bytes + done, begun);
            done += begun;
        }
    }
    void restart() override { pacer_.restart(); }
    void discard() override { drop_waiting_piece(); }
    void stop_waiting() override { drop_waiting_piece(); }
    void set_volume(DWORD volume) override {
        std::lock_guard guard(state().lock);
        record_->seen.volume = volume;
    }
    void finish() override {
        std::lock_guard guard(state().lock);
        record_->seen.closed = true;
        // Gives the file its header and name; PlayedSound allows this only once.
        record_->sound.keep();
    }

private:
    std::uint64_t drops_seen() const {
        std::lock_guard guard(state().lock);
        return drops_;
    }
    void drop_waiting_piece() {
        std::lock_guard guard(state().lock);
        ++drops_;
        state().output_limit_moved.notify_all();
    }

    // Waits until the limit lets some of the bytes begin and counts them as begun; the
    // count, 0 when the piece was dropped first.
    std::uint32_t begin_allowed(std::uint32_t size, std::uint64_t drops) {
        std::unique_lock guard(state().lock);
        auto const allowed = [&]() -> std::uint32_t {
            if (!state().output_limit) return size;
            // The limit is in frames, so it is turned into bytes: 1000 frames of 4 bytes with 3000
            // begun lets at most 1000 more bytes begin.
            std::uint64_t const limit = *state().output_limit * format_.frame_bytes();
            std::uint64_t const begun = record_->seen.begun;
            return limit <= begun ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(size, limit - begun));
        };
        // Woken by a new limit, a discard, a close or a reset; a reset clears the limit, so all of
        // size is allowed.
        state().output_limit_moved.wait(guard, [&] { return drops_ != drops || allowed() > 0; });
        if (drops_ != drops) return 0;
        std::uint32_t const bytes = allowed();
        // Counted as begun before the pacer waits, so virtual_wave_frames_begun can run ahead of
        // what sound holds.
        record_->seen.begun += bytes;
        return bytes;
    }

    WaveFormat format_;
    WavePacer pacer_;
    std::shared_ptr<OutputRecord> record_;
    std::uint64_t drops_ = 0;  // under the state's lock: discards and closes so far
};

class VirtualInput : public WaveInput {
public:
    VirtualInput(const WaveFormat& format, std::optional<PcmSource> source, double tone)
        : format_(format), pacer_(format.rate, current_speed()), source_(std::move(source)), tone_(tone) {
        // The newest input takes over last_input, and its captured count starts again at 0.
        std::lock_guard guard(state().lock);
        number_ = ++state().inputs_opened;
        state().last_input = number_;
        state().last_input_captured = 0;
    }

    void start() override { pacer_.restart(); }

    // A piece of sound takes its time whether or not a test's limit lets it be captured.
    std::uint32_t capture(std::uint8_t* bytes, std::uint32_t size) override {
        // At most piece_frames frames, and no more than whole frames that fit in the caller's
        // buffer.
        std::uint32_t const piece = std::min(size / format_.frame_bytes(), piece_frames(format_));
        pacer_.wait(piece);
        std::uint32_t const frames = frames_allowed(piece);
        std::uint8_t* out = bytes;
        // position_ moves only over frames let through, so past the limit the input stays where it
        // stopped.
        for (std::uint32_t i = 0; i < frames; ++i, ++position_)
            for (std::uint32_t channel = 0; channel < format_.channels; ++channel)
                put_sample(out, sample(channel), format_.bits);
        note_captured();
        return frames * format_.frame_bytes();
    }

private:
    std::uint32_t frames_allowed(std::uint32_t wanted) const {
        std::lock_guard guard(state().lock);
        if (!state().input_limit) return wanted;
        std::uint64_t const limit = *state().input_limit;
        return limit <= position_ ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, limit - position_));
    }
    void note_captured() const {
        std::lock_guard guard(state().lock);
        // An older input still running does not overwrite the newest one's count.
        if (state().last_input == number_) state().last_input_captured = position_;
    }

    int sample(std::uint32_t channel) const {
        if (!source_) {
            // A sine at about half of full scale: 440 Hz at 8000 Hz, position 5 gives sin(1.728) *
            // 16383, which rounds to 16181.
            double const phase = 2 * std::numbers::pi * tone_ * static_cast<double>(position_) / format_.rate;
            return static_cast<int>(std::lround(std::sin(phase) * 16383.0));
        }
        // Nearest frame of the source at its own rate; a missing channel repeats the last.
        WaveFormat const& from = source_->format;
        // Picks the source frame at or before the same moment: a 22050 Hz source on a 44100 Hz
        // device gives frame 4 for position 9.
        std::uint64_t const frame = position_ * from.rate / format_.rate;
        // Past the end of the source the input is silence.
        if (frame >= source_->bytes.size() / from.frame_bytes()) return 0;
        if (format_.channels == 1 && from.channels > 1) {
            int sum = 0;
            for (std::uint32_t c = 0; c < from.channels; ++c) sum += sample_at(*source_, frame, c);
            // A multi-channel source on a mono device is averaged over its channels.
            return sum / static_cast<int>(from.channels);
        }
        // A mono source on a stereo device plays the same sample on both channels.
        return sample_at(*source_, frame, std::min(channel, from.channels - 1));
    }

    WaveFormat format_;
    WavePacer pacer_;
    std::optional<PcmSource> source_;
    double tone_;
    std::uint64_t position_ = 0;
    std::uint64_t number_ = 0;
};

// A setting of the environment that names no speed or no input opens no device, so that a
// mistyped setting is seen rather than played or recorded as something else.
bool speed_set_by_test() {
    std::lock_guard guard(state().lock);
    return state().speed.has_value();
}

bool input_set_by_test() {
    std::lock_guard guard(state().lock);
    return state().input.has_value();
}

bool speed_setting_usable() {
    // Only reached with the variable set, since speed_setting gives 1.0 when it is unset, so
    // getenv below is not null.
    if (speed_set_by_test() || speed_setting()) return true;
    note_setting_once(std::string("SONBRIX_AUDIO_SPEED=") + std::getenv("SONBRIX_AUDIO_SPEED") +
                      " is not a positive number; the virtual sound device does not open");
    return false;
}

bool input_setting_usable() {
    char const* text = std::getenv("SONBRIX_AUDIO_INPUT");
    // A test's own input and an unset variable pass without checks.
    if (input_set_by_test() || !text) return true;
    std::string const input = text;
    if (input.rfind("tone:", 0) == 0) {
        char* end = nullptr;
        double const frequency = std::strtod(input.c_str() + 5, &end);
        // The text after "tone:" must be a whole positive finite number, as "tone:440".
        if (end != input.c_str() + 5 && *end == '\0' && std::isfinite(frequency) && frequency > 0) return true;
    } else if (read_wav(input)) {
        return true;
    }
    note_setting_once("SONBRIX_AUDIO_INPUT=" + input +
                      " is neither tone:FREQUENCY nor an 8- or 16-bit PCM WAV file; the virtual sound input does not open");
    return false;
}

// An unusable speed setting is reported before a test's refusal.
std::unique_ptr<WaveOutput> open_virtual_output(const WaveFormat& format, MMRESULT& error) {
    if (!speed_setting_usable()) {
        error = MMSYSERR_NODRIVER;
        return nullptr;
    }
    if (open_refused()) {
        error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    auto record = std::make_shared<OutputRecord>(format, device_folder());
    record->seen.channels = format.channels;
    record->seen.bits_per_sample = format.bits;
    record->seen.sample_rate = format.rate;
    {
        std::lock_guard guard(state().lock);
        // Registered before the device is returned, so a test sees the output as soon as it opens.
        state().outputs.push_back(record);
    }
    return std::make_unique<VirtualOutput>(format, std::move(record));
}

std::unique_ptr<WaveInput> open_virtual_input(const WaveFormat& format, MMRESULT& error) {
    if (!speed_setting_usable() || !input_setting_usable()) {
        error = MMSYSERR_NODRIVER;
        return nullptr;
    }
    if (open_refused()) {
        error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    std::string const input = current_input();
    // Without any input named, the input plays a 440 Hz tone.
    double tone = 440.0;
    std::optional<PcmSource> source;
    if (input.rfind("tone:", 0) == 0) {
        tone = std::strtod(input.c_str() + 5, nullptr);
    } else if (!input.empty()) {
        source = read_wav(input);
        // An unreadable file gives silence, so that a test sees the fault.
        if (!source) source = PcmSource{format, {}};
    }
    return std::make_unique<VirtualInput>(format, std::move(source), tone);
}

}  // namespace

const WaveDriver virtual_wave_driver{"virtual", true, open_virtual_output, open_virtual_input};

bool wave_prepare_refused() {
    std::lock_guard guard(state().lock);
    return state().refuse_prepare;
}

}  // namespace platform::detail

namespace platform {

// Copies are made under the lock, so no append lands half way through a read.
std::vector<VirtualWaveOutput> virtual_wave_outputs() {
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    std::vector<VirtualWaveOutput> copies;
    for (auto const& output : s.outputs) {
        copies.push_back(output->seen);
        copies.back().bytes = output->sound.bytes();
    }
    return copies;
}

std::uint64_t virtual_wave_bytes_received() {
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    std::uint64_t total = 0;
    for (auto const& output : s.outputs) total += output->sound.size();
    return total;
}

void set_virtual_wave_speed(double multiple) {
    std::lock_guard guard(detail::state().lock);
    // A non-positive multiple gives 1.0. Open devices keep the speed their pacer took at opening.
    detail::state().speed = multiple > 0 ? multiple : 1.0;
}

void set_virtual_wave_input(const std::string& wav_host_path) {
    std::lock_guard guard(detail::state().lock);
    detail::state().input = wav_host_path;
}

void set_virtual_wave_output_limit(std::uint64_t frames) {
    std::lock_guard guard(detail::state().lock);
    detail::state().output_limit = frames;
    // Wakes outputs waiting in begin_allowed to look at the new limit.
    detail::state().output_limit_moved.notify_all();
}

std::uint64_t virtual_wave_frames_begun() {
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    if (s.outputs.empty()) return 0;
    // Only the output opened last is counted; its bytes begun are turned into frames with 32-bit
    // arithmetic.
    VirtualWaveOutput const& seen = s.outputs.back()->seen;
    std::uint64_t const frame_bytes = std::uint64_t{seen.channels} * seen.bits_per_sample / 8;
    return frame_bytes == 0 ? 0 : seen.begun / frame_bytes;
}

void set_virtual_wave_input_limit(std::uint64_t frames) {
    std::lock_guard guard(detail::state().lock);
    // No wake-up is needed: capture reads the limit after each piece rather than waiting on it.
    detail::state().input_limit = frames;
}

std::uint64_t virtual_wave_frames_captured() {
    std::lock_guard guard(detail::state().lock);
    return detail::state().last_input_captured;
}

void set_virtual_wave_refusals(bool refuse_open, bool refuse_prepare) {
    std::lock_guard guard(detail::state().lock);
    detail::state().refuse_open = refuse_open;
    detail::state().refuse_prepare = refuse_prepare;
}

void reset_virtual_wave() {
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    // Open devices go on with their records, but those are no longer reported.
    s.outputs.clear();
    s.speed.reset();
    s.input.reset();
    s.refuse_open = false;
    s.refuse_prepare = false;
    s.output_limit.reset();
    // With the limit gone, outputs waiting in begin_allowed go on at once.
    s.output_limit_moved.notify_all();
    s.input_limit.reset();
    s.last_input = 0;
    s.last_input_captured = 0;
}

}  // namespace platform
