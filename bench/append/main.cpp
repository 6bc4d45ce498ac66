// bench-append: what the Stop of an Append into a long MP3 costs, on the thread that stops
// it (the window thread in the program). It makes an hour-long MP3 (or MINUTES), lets the
// Document append a second of sound from the virtual device and times document.stop(),
// for three files: with LAME's tag frame at the stream's start (which Stop makes tell of the
// whole stream), without one, and with the tag frame and an ID3v1 tag at the end.
//
//   bench-append [MINUTES] [RUNS]
//
// MINUTES defaults to 60, RUNS to 5; each run appends to a fresh copy. It prints the median
// and the largest wall and CPU milliseconds of the stop, and the median wall milliseconds of
// the Append's start. lame and sox make the ten seconds of sound that are repeated to the
// length.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/document.h"
#include "audio/mp3_header.h"
#include "bench/scratch_device.h"
#include "platform/testing.h"
#include "platform/wave_testing.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where each frame of the stream begins, from `from` while they follow each other.
std::vector<std::size_t> frame_starts(const std::string& file, std::size_t from) {
    std::vector<std::size_t> starts;
    audio::MP3FrameHeader header;
    auto const* const bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    for (std::size_t at = from; at + 4 <= file.size() && audio::mp3_header_parse(bytes + at, header);
         at += header.frame_length)
        starts.push_back(at);
    return starts;
}

// The ten seconds' sound frames repeated to the length, after LAME's tag frame made to tell
// of them all when `tag_frame`, and an ID3v1 tag at the end when `id3v1`.
std::string long_file(const std::string& lame_file, double minutes, bool tag_frame, bool id3v1) {
    std::vector<std::size_t> const starts = frame_starts(lame_file, 0);
    if (starts.size() < 3) return {};
    std::string const tag = lame_file.substr(0, starts[1]);
    std::string const sound = lame_file.substr(starts[1], starts.back() - starts[1]);
    std::size_t const frames_per_copy = starts.size() - 2;
    double const frames = minutes * 60 * 44100 / 1152;
    auto const copies = static_cast<std::size_t>(frames / static_cast<double>(frames_per_copy)) + 1;
    std::string file = tag_frame ? tag : std::string();
    file.reserve(file.size() + sound.size() * copies + 128);
    for (std::size_t i = 0; i < copies; ++i) file += sound;
    if (tag_frame) {
        std::vector<std::uint32_t> relative;
        for (std::size_t const at : frame_starts(file, tag.size())) relative.push_back(static_cast<std::uint32_t>(at));
        std::vector<std::uint8_t> frame(tag.begin(), tag.end());
        if (audio::mp3_rewrite_stream_tag(frame, relative, static_cast<std::uint32_t>(file.size())))
            std::copy(frame.begin(), frame.end(), file.begin());
    }
    if (id3v1) {
        std::string tag_v1 = "TAGAn hour";
        tag_v1.resize(128, '\0');
        file += tag_v1;
    }
    return file;
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Stop {
    double wall_ms = -1;
    double cpu_ms = -1;
    // The Append's start, which walks the old frames once.
    double start_wall_ms = -1;
};

// An Append of a second into a copy of the file, then its Stop, timed.
Stop append_and_stop(const std::filesystem::path& host, const std::u16string& path, const std::string& bytes) {
    write_file(host, bytes);
    std::filesystem::remove(host.string() + ".bm");
    Document document;
    platform::set_virtual_wave_input_limit(0);
    auto const started = std::chrono::steady_clock::now();
    if (!document.start_recording_append(path)) return {};
    double const start_wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    platform::set_virtual_wave_input_limit(44100);
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (platform::virtual_wave_frames_captured() < 44100 && std::chrono::steady_clock::now() < give_up) {
        document.on_timer();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    document.on_timer();
    Stop stop;
    stop.start_wall_ms = start_wall_ms;
    auto const wall = std::chrono::steady_clock::now();
    double const cpu = thread_cpu_ms();
    if (!document.stop()) return {};
    stop.cpu_ms = thread_cpu_ms() - cpu;
    stop.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    return stop;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    double const minutes = argc > 1 ? std::atof(argv[1]) : 60;
    int const runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!(minutes > 0) || runs < 1) {
        std::fputs("usage: bench-append [MINUTES] [RUNS]\n", stderr);
        return 2;
    }
    bench::ScratchDevice device("sonbrix-bench-append");
    setenv("SONBRIX_MODULE", "\\Program Files\\Sonbrix\\Sonbrix.exe", 1);
    setenv("SONBRIX_AUDIO", "virtual", 1);
    std::filesystem::path const documents = device.documents();
    std::filesystem::create_directories(documents.parent_path() / "Program Files" / "Sonbrix");
    std::string const tone = (documents / "tone.wav").string();
    std::string const made = (documents / "made.mp3").string();
    std::string const input = (documents / "input.wav").string();
    std::string const make = "sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth 10 sine 300 sine 1300 gain -6 && " +
                             "sox -n -r 44100 -c 2 -b 16 '" + input + "' synth 3 sine 440 gain -9 && " +
                             "lame --quiet -b 128 '" + tone + "' '" + made + "'";
    if (std::system(make.c_str()) != 0) {
        std::fputs("bench-append: sox and lame must make the sound\n", stderr);
        return 1;
    }
    std::string const lame_file = read_file(made);
    platform::reset_virtual_wave();
    platform::set_virtual_wave_speed(50);
    platform::set_virtual_wave_input(input);

    struct Kind {
        const char* name;
        bool tag_frame, id3v1;
    };
    Kind const kinds[] = {{"LAME's tag frame", true, false}, {"no tag frame", false, false},
                          {"tag frame and ID3v1 tag", true, true}};
    std::printf("Stop of an Append of 1 s into a %.0f-minute MP3 (128 kbit/s), %d runs\n", minutes, runs);
    std::printf("%-26s %12s %12s %12s %12s %12s\n", "file", "wall ms", "max wall", "CPU ms", "max CPU", "start ms");
    for (Kind const& kind : kinds) {
        std::string const bytes = long_file(lame_file, minutes, kind.tag_frame, kind.id3v1);
        std::vector<double> wall, cpu, start;
        for (int run = 0; run < runs; ++run) {
            Stop const stop = append_and_stop(documents / "long.mp3", u"\\My Documents\\long.mp3", bytes);
            if (stop.wall_ms < 0) {
                std::fprintf(stderr, "bench-append: the Append into the file with %s failed\n", kind.name);
                return 1;
            }
            wall.push_back(stop.wall_ms);
            cpu.push_back(stop.cpu_ms);
            start.push_back(stop.start_wall_ms);
        }
        std::printf("%-26s %12.2f %12.2f %12.2f %12.2f %12.2f\n", kind.name, median(wall),
                    *std::max_element(wall.begin(), wall.end()), median(cpu), *std::max_element(cpu.begin(), cpu.end()),
                    median(start));
    }
    return 0;
}
