// play-record: the first sound from the command line. Plays a sound file (MP3, Ogg Vorbis,
// Musepack, WMA, WAV) through the play chain that the program opens for it and the player,
// or records a number of seconds through the recorder and the active buffer into a PCM WAV
// file. The device behind it is chosen by SONBRIX_AUDIO (virtual, null, sdl).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio/active_buffer.h"
#include "audio/pcm_player.h"
#include "audio/play_chain_factory.h"
#include "audio/pcm_recorder.h"
#include "platform/device.h"
#include "platform/messages.h"
#include "platform/unicode.h"
#include "tools/wav_file.h"

namespace {

// Exit codes: 0 for success and for help, 1 when playing or recording fails, 2 when the command
// line is wrong.
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

constexpr char const* usage_text =
    "usage: play-record play FILE\n"
    "       play-record record SECONDS FILE.wav [--rate N] [--channels N] [--bits N]\n"
    "  play     plays a sound file as the program does (MP3, Ogg Vorbis, Musepack, WMA,\n"
    "           WAV: PCM of 8 or 16 bits, ADPCM, GSM) and returns when it has been heard\n"
    "  record   records SECONDS of sound into a PCM WAV file\n"
    "           (default 8000 Hz, 1 channel, 16 bits; --channels 1 or 2, --bits 8 or 16)\n"
    "environment:\n"
    "  SONBRIX_AUDIO        sdl (default), virtual or null\n"
    "  SONBRIX_AUDIO_SPEED  virtual device: a multiple of real time (default 1)\n"
    "  SONBRIX_AUDIO_INPUT  virtual device: tone:FREQUENCY (default tone:440) or a WAV file\n"
    "  SONBRIX_DEVICE       the device folder (see README.md)\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "play-record: %s\n(play-record --help shows the usage)\n", what.c_str());
    return exit_usage;
}

int failure(const std::string& what) {
    std::fprintf(stderr, "play-record: %s\n", what.c_str());
    return exit_failure;
}

// Polls done every 10 ms on the calling thread, with no time limit. It returns only once done
// gives true, so each caller's condition must include a way out, such as a device failure or a
// stopped recorder.
void wait_until(const std::function<bool()>& done) {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The file as the engine sees it: a device path. A file outside the device's file system
// is copied in for the time of playing, and the copy is removed again.
class DeviceCopy {
public:
    // The path is made absolute and normalized first so that device_path can tell whether it lies
    // inside the device's file system. When it does, the file is used in place, copy_ stays empty
    // and the destructor removes nothing.
    explicit DeviceCopy(const std::filesystem::path& host) {
        std::error_code error;
        std::filesystem::path const absolute = std::filesystem::absolute(host, error).lexically_normal();
        if (auto const inside = platform::device_path(absolute.string())) {
            path_ = *inside;
            return;
        }
        // The copy keeps the file's extension, by which a reader may know the file.
        std::u16string const name = platform::utf8_to_utf16("\\play-record-" + std::to_string(::getpid()) +
                                                             absolute.extension().string());
        // The process id in the name keeps two play-record processes from sharing one copy.
        // overwrite_existing replaces a file of the same name that is already there.
        auto const copy = platform::host_path(name);  // makes the device's file system
        // path_ and copy_ are set together, and only when host_path gives a path and the copy
        // succeeds. Otherwise path_ stays empty, which play reports as a file it cannot read in.
        if (copy && std::filesystem::copy_file(absolute, *copy, std::filesystem::copy_options::overwrite_existing, error)) {
            path_ = name;
            copy_ = *copy;
        }
    }
    // Removes only a copy this object made, ignoring errors. A file that was already inside the
    // device is never removed.
    ~DeviceCopy() {
        std::error_code error;
        if (!copy_.empty()) std::filesystem::remove(copy_, error);
    }
    // Copying is deleted so that exactly one object owns the copy and removes it.
    DeviceCopy(const DeviceCopy&) = delete;
    DeviceCopy& operator=(const DeviceCopy&) = delete;

    // Empty when the file could not be copied in.
    const std::u16string& path() const { return path_; }

private:
    std::u16string path_;
    // The host path of the copy. It is empty when the file is used in place or could not be
    // copied.
    std::string copy_;
};

std::string format_text(std::uint32_t rate, std::uint32_t channels, std::uint32_t bits) {
    return std::to_string(rate) + " Hz, " + std::to_string(channels) + " channel(s), " + std::to_string(bits) +
           " bits";
}

// Reads only the first four bytes. A file shorter than four bytes, or one that cannot be opened,
// leaves the rest of head zero and so never matches "RIFF".
bool starts_as_wav(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    return std::string(head, sizeof head) == "RIFF";
}

// A file counts as WAV by its extension in any letter case (".WAV" is lowered to ".wav") or by a
// RIFF head. A WAV under another name therefore still gets the WAV reader's reason, and any other
// file gets the list of formats.
std::string why_not_playable(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".wav" || starts_as_wav(file.string())) return tools::why_wav_is_not_playable(file.string());
    return "not a sound file that the player plays (MP3, Ogg Vorbis, Musepack, WMA or WAV)";
}

// A chain that plays by itself (WMA, through the platform's media player control, whose
// window messages this thread serves meanwhile).
int play_by_itself(audio::PlayChain& chain) {
    // Unpausing is what starts the chain. If it fails, nothing is waited for.
    if (!chain.set_pause_state(false)) return failure("the media player did not start");
    // Each poll drains every message queued for this thread before asking whether the reader has
    // reached its end.
    wait_until([&] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        return chain.get_reader()->is_at_end();
    });
    return 0;
}

int play_through_player(audio::PlayChain& chain, const std::string& format) {
    // The player is connected to the chain's provider only while it plays. It is disconnected
    // before returning on both paths, so the provider no longer refers to this local player once
    // the function ends.
    audio::PlayerPCM player;
    audio::connect<audio::PCMData>(chain.get_provider(), &player);
    bool const started = player.play();
    // If play() refuses, no wait happens. Otherwise the wait ends when everything has been played
    // or the device fails midway.
    if (started) wait_until([&] { return player.has_played_all() || player.has_device_failed(); });
    // A refusal to start and a failure midway are reported alike, together with the format that
    // was tried.
    bool const refused = !started || player.has_device_failed();
    audio::connect<audio::PCMData>(chain.get_provider(), nullptr);
    if (refused)
        return failure("the sound device refused " + format + "; it plays PCM of 8 or 16 bits, 1 or 2 channels");
    return 0;
}

int play(const std::string& file) {
    std::error_code error;
    // The folder case is tested first so it gets its own message. The error_code forms turn a
    // missing or unreadable path into false instead of an exception.
    if (std::filesystem::is_directory(file, error)) return failure(file + " is a folder; give a sound file");
    if (!std::filesystem::is_regular_file(file, error)) return failure("no such file: " + file);
    DeviceCopy const copy(file);
    if (copy.path().empty()) return failure("cannot read " + file + " into the device folder " + platform::device_folder());
    // The chain opens the device path of copy, which lives until play returns. A copied file
    // therefore stays in place for the whole time of playing.
    auto const chain = audio::create_play_chain(copy.path(), nullptr);
    // An empty file opens without a sound format: the program does not play it either.
    if (!chain || (chain->is_pcm_output() && chain->get_reader()->get_sample_rate() == 0))
        return failure(file + ": " + why_not_playable(file));
    audio::FileReader& reader = *chain->get_reader();
    std::string const format = format_text(reader.get_sample_rate(), reader.get_channels(), reader.get_bits_per_sample());
    std::fprintf(stderr, "playing %s, %s, %.2f s\n", platform::utf16_to_utf8(chain->get_name()).c_str(), format.c_str(),
                 reader.get_duration());
    // PCM chains go through PlayerPCM. The others are the chains that play by themselves.
    return chain->is_pcm_output() ? play_through_player(*chain, format) : play_by_itself(*chain);
}

// The defaults match the usage text: 8000 Hz, 1 channel, 16 bits. parse_record sets seconds and
// file on every success.
struct RecordOptions {
    double seconds = 0;
    std::string file;
    int rate = 8000;
    int channels = 1;
    int bits = 16;
};

// The end of the record chain: writes the sound as it comes, up to a number of bytes.
class WavSink : public audio::Consumer<audio::PCMData> {
public:
    // limit is the number of bytes the file may hold. The writer is opened here, and is_open tells
    // record whether that worked.
    WavSink(const RecordOptions& options, std::uint64_t limit)
        : file_(options.file, static_cast<std::uint32_t>(options.channels), static_cast<std::uint32_t>(options.bits),
                static_cast<std::uint32_t>(options.rate)),
          limit_(limit) {}
    void on_data(const audio::PCMData& block) override {
        // Writes no more than the bytes left before the limit, so the file ends at the exact
        // length and later blocks write 0 bytes. For example, with a limit of 16000, 15000 written
        // and a 2048-byte block, only 1000 bytes are written.
        std::uint64_t const count = std::min<std::uint64_t>(block.get_size(), limit_ - written_);
        file_.write(block.buffer.get_data(), count);
        written_ += count;
    }
    bool is_open() const { return file_.is_open(); }
    bool is_full() const { return written_.load() >= limit_; }
    bool finish() { return file_.finish(); }

private:
    tools::WavFileWriter file_;
    std::uint64_t limit_;
    // Atomic so that record's polling loop can read it through is_full while on_data adds to it.
    std::atomic<std::uint64_t> written_{0};
};

int record(const RecordOptions& options) {
    // Bytes per frame, with bits rounded up to whole bytes. Two channels of 16 bits give 2 × 2 =
    // 4; one channel of 8 bits gives 1.
    std::uint64_t const frame = static_cast<std::uint64_t>(options.channels) * ((options.bits + 7) / 8);
    // seconds × rate is truncated to whole frames before it is scaled. For example, 1.5 s at 8000
    // Hz mono 16-bit gives 12000 frames × 2 = 24000 bytes, the sink's limit.
    auto const bytes = static_cast<std::uint64_t>(options.seconds * options.rate) * frame;
    WavSink sink(options, bytes);
    if (!sink.is_open()) return failure("cannot write " + options.file);
    audio::ActiveBuffer buffer;
    // The chain runs recorder → buffer → sink. Buffer and sink outlive the recorder's scope so
    // that blocks still buffered can reach the file.
    audio::connect<audio::PCMData>(&buffer, &sink);
    std::string problem;
    {
        // The inner scope ends the recorder's life only after it has been stopped and disconnected
        // from the buffer.
        audio::RecorderPCM recorder(options.channels, options.rate, options.bits);
        audio::connect<audio::PCMData>(&recorder, &buffer);
        if (!recorder.start()) {
            problem = "the sound input cannot be opened";
        } else {
            // The wait ends on a full sink, a recorder that stopped or a buffer that stopped
            // buffering. Only a full sink counts as success.
            wait_until([&] { return sink.is_full() || !recorder.is_recording() || !buffer.is_buffering(); });
            if (!sink.is_full()) problem = "the recording failed";
            recorder.stop();
        }
        audio::connect<audio::PCMData>(&recorder, nullptr);
    }
    // Waits for the blocks still held by the buffer to reach the sink before disconnecting it, so
    // finish closes a file with everything written.
    wait_until([&] { return buffer.get_block_count() == 0; });
    audio::connect<audio::PCMData>(&buffer, nullptr);
    // A failed finish is reported only when nothing failed before, so the first cause is the one
    // shown.
    if (!sink.finish() && problem.empty()) problem = "cannot write " + options.file;
    if (!problem.empty()) return failure(problem);
    std::fprintf(stderr, "recorded %.2f s into %s: PCM WAV, %s\n", options.seconds, options.file.c_str(),
                 format_text(options.rate, options.channels, options.bits).c_str());
    return 0;
}

// The whole text must be a decimal in [low, high]. "", "12abc" and out-of-range numbers give
// nullopt.
std::optional<int> parse_int(const std::string& text, int low, int high) {
    char* end = nullptr;
    long const parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < low || parsed > high) return std::nullopt;
    return static_cast<int>(parsed);
}

// The options after "record"; the error names the argument that is wrong.
std::optional<RecordOptions> parse_record(const std::vector<std::string>& args, std::string& error) {
    // args are what follows "record": SECONDS, FILE, then pairs of option and value.
    if (args.size() < 2) {
        error = "record needs SECONDS and FILE.wav";
        return std::nullopt;
    }
    RecordOptions options;
    char* end = nullptr;
    options.seconds = std::strtod(args[0].c_str(), &end);
    // The whole text must be a number above 0 and below 86400. The negated comparison also rejects
    // NaN, for which both tests are false.
    if (args[0].empty() || *end != '\0' || !(options.seconds > 0 && options.seconds < 86400)) {
        error = "not a number of seconds (above 0, below 86400): " + args[0];
        return std::nullopt;
    }
    options.file = args[1];
    // Options come in pairs, so i steps by 2. A repeated option overwrites the earlier value.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        std::string const& option = args[i];
        if (option != "--rate" && option != "--channels" && option != "--bits") {
            error = "unknown argument: " + option;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        std::string const& value = args[i + 1];
        std::optional<int> parsed;
        if (option == "--rate") parsed = parse_int(value, 1000, 192000);
        if (option == "--channels") parsed = parse_int(value, 1, 2);
        if (option == "--bits") {
            // The range 8 to 16 admits values such as 12, which the next line drops, so only 8 or
            // 16 remain.
            parsed = parse_int(value, 8, 16);
            if (parsed && *parsed != 8 && *parsed != 16) parsed.reset();
        }
        if (!parsed) {
            error = option + " " + value + ": " +
                    (option == "--rate" ? "give 1000 to 192000 Hz" : option == "--channels" ? "give 1 or 2" : "give 8 or 16");
            return std::nullopt;
        }
        (option == "--rate" ? options.rate : option == "--channels" ? options.channels : options.bits) = *parsed;
    }
    return options;
}

}  // namespace

// --help or -h anywhere in the arguments wins over everything else, even after a command.
int main(int argc, char** argv) {
    std::vector<std::string> const args(argv + 1, argv + argc);
    for (auto const& arg : args)
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        }
    // Every wrong command line returns exit_usage (2) through usage_error.
    if (args.empty()) return usage_error("say play or record");
    std::vector<std::string> const rest(args.begin() + 1, args.end());
    if (args[0] == "play") {
        if (rest.size() != 1) return usage_error("play takes one sound file");
        return play(rest[0]);
    }
    if (args[0] == "record") {
        std::string error;
        auto const options = parse_record(rest, error);
        if (!options) return usage_error(error);
        return record(*options);
    }
    return usage_error("unknown command: " + args[0] + " (play or record)");
}
