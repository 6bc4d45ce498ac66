// bench-program: the program Sonbrix as a user meets it, on a headless screen of its own.
//
//   bench-program start [RUNS] [--files N] [--size WxH] [--before PROGRAM]
//   bench-program folder COUNT [RUNS] [--size WxH] [--before PROGRAM]
//   bench-program playlist COUNT [RUNS] [--size WxH] [--before PROGRAM]
//   bench-program play FILE [SECONDS] [--size WxH]
//   bench-program idle [SECONDS] [RUNS] [--size WxH] [--before PROGRAM]
//
// start: starts the program RUNS times (default 11) on one device folder and times each
// start from the process's spawn to its main form drawn on the screen (the main window is
// visible and in front, and its area on the screen shows what the program painted: no longer
// the screen as it was before the start, nor one colour), and on to the screen idle (every
// process has painted and nothing is left to compose: the explorer has listed its folder);
// then ends it by its File menu. The first start meets a new device (no settings yet) and is
// shown apart; the rest give the median. With --files N, "\My Documents" (the folder the
// explorer opens) holds N files.
//
// folder: "\My Documents" holds one folder of COUNT files; each run starts the program on a
// new device (no settings, so the explorer shows "\My Documents"), taps the folder's row and
// times the tap until the screen is idle again with the folder shown.
//
// playlist: the same with a playlist beside that folder that names each of its COUNT files;
// the tap is on the playlist's row, so the time is that of the playlist shown.
//
// --before PROGRAM: each run is made twice, taking turns, with our program and with PROGRAM
// (an earlier build's Sonbrix), and both medians and their ratio are printed.
//
// play: starts the program with FILE (a host path, copied to "\My Documents") as its command
// line, so that it plays the file with the main form in front, waits a second and then
// measures for SECONDS (default 20) the CPU time of the program and of the screen server
// (user + system, from /proc), while the virtual sound device plays in real time. Then it
// runs `bench-job mp3-decode` on the same file (the play chain alone, no device, no screen)
// and prints both as CPU milliseconds per second of sound, and the program's peak resident
// memory up to the end of the measurement.
//
// idle: starts the program with nothing to do (its main form in front, nothing playing) on a
// new device, lets it settle for a few seconds and measures for SECONDS (default 60) the CPU
// time of the program and of the screen server. The program starts the screen itself, so
// with --before the earlier build's program meets its own build's screen server; the
// benchmark itself does not link to the screen (the two builds' links may differ) and ends
// both processes with SIGTERM. RUNS (default 1) runs a contestant, taking turns.
//
// Every run makes its own device folder in the host's temporary folder and removes it.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/linux/screen/screen_control.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* main_window_class = "SkinnerClass_Sonbrix";

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// user + system CPU seconds of a live process, from /proc/PID/stat.
std::optional<double> process_cpu_seconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t const end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index < 14; ++index) fields >> field;
    long long utime = 0;
    long long stime = 0;
    if (!(fields >> utime >> stime)) return std::nullopt;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident memory of a live process in MiB (VmHWM of /proc/PID/status), or 0.
double process_peak_mib(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// The device's screen server: its lock file holds its process id (the last server's, once it
// has ended, so the process must still be the server program).
std::optional<pid_t> find_screen_server(const std::string& device) {
    std::ifstream lock(fs::path(device) / "run" / "screen" / "server.lock");
    long pid = 0;
    if (!(lock >> pid) || pid <= 0) return std::nullopt;
    std::error_code error;
    fs::path const program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || program.filename() != "sonbrix-screen-server") return std::nullopt;
    return static_cast<pid_t>(pid);
}

class Bench {
public:
    // link: links to the screen (starting it); without, the first program starts it.
    explicit Bench(const std::string& size, bool link = true) {
        char pattern[] = "/tmp/sonbrix-bench-program-XXXXXX";
        if (!mkdtemp(pattern)) return;
        device_ = pattern;
        setenv("SONBRIX_DEVICE", device_.c_str(), 1);
        setenv("SONBRIX_DISPLAY", "headless", 1);
        setenv("SONBRIX_DISPLAY_SIZE", size.c_str(), 1);
        setenv("SONBRIX_SHELL", "on", 1);
        setenv("SONBRIX_AUDIO", "virtual", 1);
        fs::create_directories(fs::path(device_) / "fs");
        fs::copy(SONBRIX_BENCH_STAGE, fs::path(device_) / "fs", fs::copy_options::recursive);
        ready_ = !link || control_.connect();
        if (ready_ && link) metrics_size();
    }

    ~Bench() {
        if (auto const server = find_screen_server(device_)) kill(*server, SIGTERM);
        std::error_code error;
        if (!device_.empty()) fs::remove_all(device_, error);
    }

    bool ready() const { return ready_; }
    const std::string& device() const { return device_; }
    platform::screen::ScreenControl& control() { return control_; }

    std::optional<pid_t> start(const std::string& command_line, const std::string& program = SONBRIX_BENCH_PROGRAM) {
        std::vector<std::string> arguments = {program};
        if (!command_line.empty()) arguments.push_back(command_line);
        std::vector<char*> pointers;
        for (auto& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return std::nullopt;
        return pid;
    }

    // The main form visible, in front and drawn; false after the limit (a start that opens
    // a large folder may take long).
    bool wait_for_main_form() {
        auto const limit = Clock::now() + patience;
        while (Clock::now() < limit) {
            std::vector<platform::screen::ScreenWindow> windows;
            control_.windows(windows);
            for (auto const& window : windows) {
                if (window.class_name == main_window_class && window.visible && window.foreground)
                    return wait_idle();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The screen as it is now, to tell the main form's first frame from it.
    bool remember_screen() { return control_.screenshot(before_start_); }

    // The main form visible, in front and showing its first painted frame: its area differs
    // from the remembered screen in most pixels and holds more than a few colours (a surface
    // shown before its first paint is one colour); false after the limit.
    bool wait_for_drawn_main_form() {
        auto const limit = Clock::now() + patience;
        while (Clock::now() < limit) {
            std::vector<platform::screen::ScreenWindow> windows;
            control_.windows(windows);
            for (auto const& window : windows) {
                if (window.class_name == main_window_class && window.visible && window.foreground &&
                    shows_painted_frame(window.rect))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Nothing left to paint or compose; false after the limit.
    bool wait_idle() {
        auto const limit = Clock::now() + patience;
        while (Clock::now() < limit) {
            if (control_.wait_idle(60000)) return true;
        }
        return false;
    }

    // A tap at a point given on the 240 x 320 screen, answered and drawn.
    bool tap_scaled(int x, int y) { return control_.tap(x * scale_, y * scale_) && wait_idle(); }

    fs::path documents() const { return fs::path(device_) / "fs" / "My Documents"; }

    // The settings as the last program that ended left them; removed, the next start meets
    // a new device again.
    fs::path settings_file() const { return fs::path(device_) / "fs" / "Program Files" / "Sonbrix" / "Sonbrix.xml"; }

    // By the File menu's Exit, as a user ends it; killed when it does not end.
    void end(pid_t pid) {
        tap(16 * scale_, height_ - 13 * scale_);
        tap(27 * scale_, height_ - 38 * scale_);
        for (int wait = 0; wait < 3000; ++wait) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::fprintf(stderr, "bench-program: the program did not end by its menu; killed\n");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

private:
    static constexpr auto patience = std::chrono::minutes(5);

    void metrics_size() {
        height_ = control_.metrics().height;
        scale_ = control_.metrics().width >= 480 ? 2 : 1;
    }
    void tap(int x, int y) {
        control_.tap(x, y);
        wait_idle();
    }

    bool shows_painted_frame(const platform::screen::ScreenRect& rect) {
        platform::screen::ScreenPicture now;
        if (!control_.screenshot(now) || now.width != before_start_.width || now.height != before_start_.height)
            return false;
        std::unordered_set<std::uint32_t> colours;
        std::size_t changed = 0;
        std::size_t pixels = 0;
        for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, now.height); ++y) {
            for (int x = std::max(rect.left, 0); x < std::min(rect.right, now.width); ++x) {
                ++pixels;
                if (now.at(x, y) != before_start_.at(x, y)) ++changed;
                if (colours.size() <= few_colours) colours.insert(now.at(x, y));
            }
        }
        return pixels > 0 && changed * 2 > pixels && colours.size() > few_colours;
    }

    static constexpr std::size_t few_colours = 8;

    std::string device_;
    platform::screen::ScreenControl control_;
    bool ready_ = false;
    platform::screen::ScreenPicture before_start_;
    int height_ = 320;
    int scale_ = 1;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Options {
    std::string size = "240x320";
    int files = 0;       // start: files in "\My Documents"
    std::string before;  // an earlier build's program, run in turns with ours
};

// One program timed: ours, or the earlier build's.
struct Contestant {
    std::string label;
    std::string program;
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> idle_times;  // start: on to the screen idle
    std::vector<double> idle_cpu;

    void print(const char* what) const { print(what, times, cpu); }
    void print_idle(const char* what) const { print(what, idle_times, idle_cpu); }

private:
    void print(const char* what, const std::vector<double>& wall, const std::vector<double>& used) const {
        if (wall.empty()) return;
        std::printf("%-7s %s (%zu): median %.1f ms (min %.1f, max %.1f), median %.0f ms CPU\n", label.c_str(), what,
                    wall.size(), median(wall), *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()), median(used));
    }
};

std::vector<Contestant> contestants(const Options& options) {
    std::vector<Contestant> all = {{"ours", SONBRIX_BENCH_PROGRAM, {}, {}, {}, {}}};
    if (!options.before.empty()) all.push_back({"before", options.before, {}, {}, {}, {}});
    return all;
}

// With two contestants: the median time of the earlier build over ours (above 1: ours is faster).
void print_ratio(const std::vector<Contestant>& all) {
    if (all.size() < 2 || all[0].times.empty() || all[1].times.empty()) return;
    std::printf("before / ours: %.2f (time), %.2f (CPU)\n", median(all[1].times) / median(all[0].times),
                median(all[0].cpu) > 0 ? median(all[1].cpu) / median(all[0].cpu) : 0.0);
    if (all[0].idle_times.empty() || all[1].idle_times.empty()) return;
    std::printf("before / ours, to idle: %.2f (time), %.2f (CPU)\n",
                median(all[1].idle_times) / median(all[0].idle_times),
                median(all[0].idle_cpu) > 0 ? median(all[1].idle_cpu) / median(all[0].idle_cpu) : 0.0);
}

// Empty files "take 1.wav"... in the folder.
void fill_folder(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i) std::ofstream(folder / ("take " + std::to_string(i) + ".wav"));
}

// The run order of a round: the contestants in turn, each round starting with another one.
std::vector<Contestant*> round_order(std::vector<Contestant>& all, int round) {
    std::vector<Contestant*> order;
    for (std::size_t index = 0; index < all.size(); ++index) order.push_back(&all[(index + round) % all.size()]);
    return order;
}

int run_starts(int runs, const Options& options) {
    Bench bench(options.size);
    if (!bench.ready()) {
        std::fprintf(stderr, "bench-program: no screen\n");
        return 1;
    }
    if (options.files > 0) fill_folder(bench.documents(), options.files);
    auto all = contestants(options);
    for (int run = 0; run < runs; ++run) {
        for (Contestant* contestant : round_order(all, run)) {
            if (!bench.wait_idle() || !bench.remember_screen()) {
                std::fprintf(stderr, "bench-program: no screenshot\n");
                return 1;
            }
            auto const started = Clock::now();
            auto const pid = bench.start("", contestant->program);
            if (!pid || !bench.wait_for_drawn_main_form()) {
                std::fprintf(stderr, "bench-program: the main form did not appear\n");
                if (pid) bench.end(*pid);
                return 1;
            }
            double const elapsed = milliseconds_since(started);
            double const used = process_cpu_seconds(*pid).value_or(0.0) * 1000.0;
            if (!bench.wait_for_main_form()) {
                std::fprintf(stderr, "bench-program: the screen did not become idle\n");
                bench.end(*pid);
                return 1;
            }
            double const to_idle = milliseconds_since(started);
            double const used_to_idle = process_cpu_seconds(*pid).value_or(0.0) * 1000.0;
            bench.end(*pid);
            if (run == 0) {
                std::printf("%-7s first start (new device for the first): %.1f ms to the drawn main form, %.0f ms CPU; "
                            "%.1f ms to idle\n",
                            contestant->label.c_str(), elapsed, used, to_idle);
            } else {
                contestant->times.push_back(elapsed);
                contestant->cpu.push_back(used);
                contestant->idle_times.push_back(to_idle);
                contestant->idle_cpu.push_back(used_to_idle);
            }
        }
    }
    std::printf("with %d files in \\My Documents:\n", options.files);
    for (const Contestant& contestant : all) contestant.print("later starts to the drawn main form");
    for (const Contestant& contestant : all) contestant.print_idle("later starts to the screen idle");
    print_ratio(all);
    return 0;
}

// Whether the settings file names the folder last shown (UTF-8 or UTF-16).
bool settings_name(const fs::path& file, const std::string& name) {
    std::ifstream stream(file, std::ios::binary);
    std::string const text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::string wide;
    for (char c : name) wide += std::string{c, '\0'};
    return text.find(name) != std::string::npos || text.find(wide) != std::string::npos;
}

// A tap on a row of the explorer's list, timed to the screen idle again. "\My Documents" holds
// the folder "Many" of count files and the playlist "all.m3u" of them: the folder is the first
// row (folders first), the playlist the second.
int run_open(const std::string& what, int count, int runs, const Options& options) {
    bool const playlist = what == "playlist";
    Bench bench(options.size);
    if (!bench.ready()) {
        std::fprintf(stderr, "bench-program: no screen\n");
        return 1;
    }
    fill_folder(bench.documents() / "Many", count);
    {
        std::ofstream list(bench.documents() / "all.m3u", std::ios::binary);
        list << "#EXTM3U\r\n";
        for (int i = 1; i <= count; ++i) list << "#EXTINF:1,\r\n\\My Documents\\Many\\take " << i << ".wav\r\n";
    }
    constexpr int row_x = 60;
    int const row_y = playlist ? 210 : 190;
    char const* const expected = playlist ? "all.m3u" : "Many";
    auto all = contestants(options);
    for (int run = 0; run < runs; ++run) {
        for (Contestant* contestant : round_order(all, run)) {
            std::error_code ignored;
            fs::remove(bench.settings_file(), ignored);
            auto const pid = bench.start("", contestant->program);
            if (!pid || !bench.wait_for_main_form()) {
                std::fprintf(stderr, "bench-program: the main form did not appear\n");
                if (pid) bench.end(*pid);
                return 1;
            }
            double const cpu_before = process_cpu_seconds(*pid).value_or(0.0);
            auto const started = Clock::now();
            bool const idle = bench.tap_scaled(row_x, row_y);
            double const elapsed = milliseconds_since(started);
            double const used = (process_cpu_seconds(*pid).value_or(0.0) - cpu_before) * 1000.0;
            bench.end(*pid);
            if (!idle || !settings_name(bench.settings_file(), expected)) {
                std::fprintf(stderr, "bench-program: the tap did not show %s\n", expected);
                return 1;
            }
            contestant->times.push_back(elapsed);
            contestant->cpu.push_back(used);
        }
    }
    std::printf("a tap on the %s of %d files to the screen idle:\n", playlist ? "playlist" : "folder", count);
    for (const Contestant& contestant : all) contestant.print("tap to idle");
    print_ratio(all);
    return 0;
}

std::optional<double> sound_seconds(const std::string& file) {
    std::string const command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    double seconds = 0;
    int const read = std::fscanf(pipe, "%lf", &seconds);
    pclose(pipe);
    if (read != 1 || seconds <= 0) return std::nullopt;
    return seconds;
}

// CPU seconds of `bench-job mp3-decode FILE` as a whole process.
std::optional<double> job_cpu_seconds(const std::string& file) {
    std::string job = (fs::path(SONBRIX_BENCH_PROGRAM).parent_path().parent_path() / "bench" / "bench-job").string();
    std::vector<std::string> arguments = {job, "mp3-decode", file};
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, job.c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    auto const seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int run_play(const std::string& file, double seconds, const std::string& size) {
    auto const length = sound_seconds(file);
    if (!length || *length < seconds + 2) {
        std::fprintf(stderr, "bench-program: %s must be a sound file longer than %.0f s (ffprobe reads it)\n",
                     file.c_str(), seconds + 2);
        return 1;
    }
    Bench bench(size);
    if (!bench.ready()) {
        std::fprintf(stderr, "bench-program: no screen\n");
        return 1;
    }
    fs::path const documents = fs::path(bench.device()) / "fs" / "My Documents";
    fs::create_directories(documents);
    fs::copy_file(file, documents / "bench.mp3");
    auto const pid = bench.start("\\My Documents\\bench.mp3");
    if (!pid || !bench.wait_for_main_form()) {
        std::fprintf(stderr, "bench-program: the main form did not appear\n");
        if (pid) bench.end(*pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto const server = find_screen_server(bench.device());
    double const program_before = process_cpu_seconds(*pid).value_or(0.0);
    double const server_before = server ? process_cpu_seconds(*server).value_or(0.0) : 0.0;
    auto const started = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double const wall = milliseconds_since(started) / 1000.0;
    double const program = process_cpu_seconds(*pid).value_or(0.0) - program_before;
    double const screen = server ? process_cpu_seconds(*server).value_or(0.0) - server_before : 0.0;
    double const peak = process_peak_mib(*pid);
    bench.end(*pid);
    std::uintmax_t played = 0;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(fs::path(bench.device()) / "audio", error))
        played += entry.file_size(error);
    if (played == 0) {
        std::fprintf(stderr, "bench-program: the device played nothing\n");
        return 1;
    }

    auto const job = job_cpu_seconds((fs::path(bench.device()) / "fs" / "My Documents" / "bench.mp3").string());
    std::printf("playing %.0f s of %s with the main form in front (CPU ms per second of sound):\n", wall,
                fs::path(file).filename().c_str());
    std::printf("  (the device received %.1f MB of sound)\n", static_cast<double>(played) / 1e6);
    std::printf("  program  %6.1f ms/s  (%.1f %% of a core)\n", program * 1000.0 / wall, program * 100.0 / wall);
    std::printf("  program's peak resident memory %.1f MiB\n", peak);
    if (server) std::printf("  screen   %6.1f ms/s  (the screen server's composing and presenting)\n", screen * 1000.0 / wall);
    if (job) std::printf("  bench-job mp3-decode  %6.1f ms/s  (the play chain alone, %.1f s of sound)\n",
                         *job * 1000.0 / *length, *length);
    if (job) std::printf("  program less play chain: %.1f ms/s (the form, the clock, the meters, the device)\n",
                         program * 1000.0 / wall - *job * 1000.0 / *length);
    return 0;
}

// The screen server of the device once it runs; nothing after the limit.
std::optional<pid_t> wait_for_screen_server(const std::string& device) {
    auto const limit = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < limit) {
        if (auto const server = find_screen_server(device)) return server;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// User + system CPU seconds of a live process to the nanosecond (the process's CPU-time
// clock), where /proc counts in ticks of 10 ms: at rest a process spends a few ticks a minute.
std::optional<double> precise_cpu_seconds(pid_t pid) {
    clockid_t clock{};
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return process_cpu_seconds(pid);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct IdleFigures {
    double program = 0;  // CPU ms per second
    double server = 0;
};

std::optional<IdleFigures> idle_once(const std::string& program, double seconds, const std::string& size) {
    Bench bench(size, false);
    if (!bench.ready()) return std::nullopt;
    auto const pid = bench.start("", program);
    if (!pid) return std::nullopt;
    auto const server = wait_for_screen_server(bench.device());
    std::optional<IdleFigures> figures;
    if (server) {
        // The start, its first paints and the explorer's listing are over by then.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        auto const program_before = precise_cpu_seconds(*pid);
        auto const server_before = precise_cpu_seconds(*server);
        auto const started = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        double const wall = milliseconds_since(started) / 1000.0;
        auto const program_after = precise_cpu_seconds(*pid);
        auto const server_after = precise_cpu_seconds(*server);
        if (program_before && server_before && program_after && server_after)
            figures = IdleFigures{(*program_after - *program_before) * 1000.0 / wall,
                                  (*server_after - *server_before) * 1000.0 / wall};
    }
    kill(*pid, SIGTERM);
    waitpid(*pid, nullptr, 0);
    return figures;
}

int run_idle(double seconds, int runs, const Options& options) {
    auto all = contestants(options);
    std::vector<std::vector<IdleFigures>> taken(all.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t turn = 0; turn < all.size(); ++turn) {
            std::size_t const index = (turn + static_cast<std::size_t>(run)) % all.size();
            auto const figures = idle_once(all[index].program, seconds, options.size);
            if (!figures) {
                std::fprintf(stderr, "bench-program: %s did not start on its screen\n", all[index].label.c_str());
                return 1;
            }
            taken[index].push_back(*figures);
        }
    }
    std::printf("at rest for %.0f s on a %s screen, main form in front (CPU ms per second, %% of a core), "
                "median of %d run(s):\n", seconds, options.size.c_str(), runs);
    for (std::size_t index = 0; index < all.size(); ++index) {
        std::vector<double> program, server;
        for (auto const& figures : taken[index]) {
            program.push_back(figures.program);
            server.push_back(figures.server);
        }
        std::printf("%-7s idle program %.3f ms/s (%.3f %%), idle screen server %.3f ms/s (%.3f %%)\n",
                    all[index].label.c_str(), median(program), median(program) / 10.0, median(server),
                    median(server) / 10.0);
    }
    return 0;
}

int usage() {
    std::fputs("usage: bench-program start [RUNS] [--files N] [--size WxH] [--before PROGRAM]\n"
               "       bench-program folder|playlist COUNT [RUNS] [--size WxH] [--before PROGRAM]\n"
               "       bench-program play FILE [SECONDS] [--size WxH]\n"
               "       bench-program idle [SECONDS] [RUNS] [--size WxH] [--before PROGRAM]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    Options options;
    for (int index = 1; index < argc; ++index) {
        std::string const argument = argv[index];
        bool const has_value = index + 1 < argc;
        if (argument == "--size" && has_value) options.size = argv[++index];
        else if (argument == "--files" && has_value) options.files = std::atoi(argv[++index]);
        else if (argument == "--before" && has_value) options.before = argv[++index];
        else arguments.push_back(argument);
    }
    if (arguments.empty()) return usage();
    if (arguments[0] == "start" && arguments.size() <= 2)
        return run_starts(arguments.size() == 2 ? std::atoi(arguments[1].c_str()) : 11, options);
    if ((arguments[0] == "folder" || arguments[0] == "playlist") && (arguments.size() == 2 || arguments.size() == 3)) {
        int const count = std::atoi(arguments[1].c_str());
        int const runs = arguments.size() == 3 ? std::atoi(arguments[2].c_str()) : 5;
        if (count < 1 || runs < 1) return usage();
        return run_open(arguments[0], count, runs, options);
    }
    if (arguments[0] == "play" && (arguments.size() == 2 || arguments.size() == 3))
        return run_play(arguments[1], arguments.size() == 3 ? std::atof(arguments[2].c_str()) : 20.0, options.size);
    if (arguments[0] == "idle" && arguments.size() <= 3) {
        double const seconds = arguments.size() >= 2 ? std::atof(arguments[1].c_str()) : 60.0;
        int const runs = arguments.size() == 3 ? std::atoi(arguments[2].c_str()) : 1;
        if (seconds <= 0 || runs < 1) return usage();
        return run_idle(seconds, runs, options);
    }
    return usage();
}
