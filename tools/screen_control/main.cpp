// screen-control: drives the screen of the device that SONBRIX_DEVICE names (by default the
// user's own, as for the other tools), for tests, scripts and users on a server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/display/display_driver.h"
#include "platform/device.h"
#include "platform/linux/screen/screen_control.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/unicode.h"
#include "tools/screen_control/png_file.h"

namespace {

using platform::screen::ScreenControl;
using Arguments = std::vector<std::string>;

// Printed to stdout for --help. It is printed to stderr, with exit code 2, when there is no
// command or an unknown one.
constexpr const char* usage =
    "usage: screen-control COMMAND ...\n"
    "  tap X Y                 stylus down and up\n"
    "  hold X Y MS             stylus down, MS milliseconds, up\n"
    "  drag X1 Y1 X2 Y2        stylus down, moves, up\n"
    "  wheel X Y NOTCHES       the wheel turned over the point: up the page when positive\n"
    "  key VK                  a key down and up (VK decimal or 0x hex)\n"
    "  text \"...\"              the text's keys\n"
    "  button N                hardware button N (1-6)\n"
    "  screenshot FILE.png     the screen as a PNG, once a window is on it and drawn\n"
    "  windows                 the top-level windows, top first\n"
    "  wait-idle [MS]          until nothing is left to paint (default 10000 ms)\n"
    "  size WxH                240x320, 480x640 or 480x800\n"
    "The device is the folder SONBRIX_DEVICE names (default ~/.local/share/sonbrix/device).\n"
    "screenshot, windows and wait-idle need its screen running (scripts/run starts it) and\n"
    "refuse a device folder that is not there (exit code 2); the other commands start the\n"
    "screen when none runs.\n";

// Long enough for a start screen on a busy machine, short enough for a script to report.
constexpr std::uint32_t drawn_limit_ms = 30000;

// The three commands that read the screen without sending input. They need an existing device
// folder and connect only to a screen already running, while the others may start one.
bool only_looks(const std::string& command) {
    return command == "screenshot" || command == "windows" || command == "wait-idle";
}

// True only when the list was obtained and holds at least one visible window. A failed query
// counts as no window.
bool shows_a_window(ScreenControl& control) {
    std::vector<platform::screen::ScreenWindow> windows;
    return control.windows(windows) &&
           std::any_of(windows.begin(), windows.end(), [](const auto& window) { return window.visible; });
}

// Until a window is on the screen and every process has painted, at most drawn_limit_ms.
bool wait_until_drawn(ScreenControl& control) {
    // There are two phases: up to drawn_limit_ms polling every 100 ms for a visible window, then
    // wait_idle with its own full drawn_limit_ms. The whole wait can therefore approach twice the
    // limit.
    auto const limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(drawn_limit_ms);
    while (!shows_a_window(control)) {
        if (std::chrono::steady_clock::now() > limit) {
            std::fputs("screen-control: the screen shows no window yet (is the start screen still starting?)\n", stderr);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (control.wait_idle(drawn_limit_ms)) return true;
    std::fputs("screen-control: the screen's windows are still painting\n", stderr);
    return false;
}

// A decimal number, leading zeros and all ("08" is eight); a key's VK may also be written in
// hexadecimal with 0x.
bool number(const std::string& text, int& value, bool hexadecimal_too = false) {
    // Base 16 is used only when allowed and the text starts with 0x or 0X; strtol accepts that
    // prefix in base 16. "0x1B" gives 27, but without hexadecimal_too it stops at 'x' and fails.
    bool const hexadecimal = hexadecimal_too && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0);
    char* end = nullptr;
    long const parsed = std::strtol(text.c_str(), &end, hexadecimal ? 16 : 10);
    // The bound of ±1000000 keeps the value well inside int before the cast and rejects overlong
    // numbers.
    if (text.empty() || *end != '\0' || parsed < -1000000 || parsed > 1000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Stops at the first argument that fails, leaving later values at 0. run ignores the result
// because argument_error has already parsed every argument of a numeric command.
bool numbers(const std::string& command, const Arguments& arguments, std::vector<int>& values) {
    values.resize(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!number(arguments[i], values[i], command == "key")) return false;
    }
    return true;
}

// done tells whether the list was obtained. Each window takes one line, with its window and focus
// handles in hexadecimal.
void print_windows(ScreenControl& control, bool& done) {
    std::vector<platform::screen::ScreenWindow> windows;
    done = control.windows(windows);
    for (auto const& window : windows) {
        std::printf("pid=%d window=0x%llx class=\"%s\" title=\"%s\" rect=%d,%d,%d,%d visible=%d enabled=%d "
                    "foreground=%d focus=0x%llx\n",
                    window.pid, static_cast<unsigned long long>(window.window), window.class_name.c_str(),
                    window.title.c_str(), window.rect.left, window.rect.top, window.rect.right, window.rect.bottom,
                    window.visible, window.enabled, window.foreground, static_cast<unsigned long long>(window.focus));
    }
}

// A command's operands as the usage names them, how many it takes, and whether they are
// numbers.
struct Syntax {
    const char* command;
    const char* operands;
    // The smallest and largest argument count. Only wait-idle has them differ, 0 or 1.
    std::size_t least;
    std::size_t most;
    // Whether every argument must parse through number.
    bool numbers;
};

// main rejects any command not found here before doing anything else. run has a branch for each of
// these eleven commands.
constexpr Syntax syntaxes[] = {
    {"tap", "X Y", 2, 2, true},         {"hold", "X Y MS", 3, 3, true},       {"drag", "X1 Y1 X2 Y2", 4, 4, true},
    {"wheel", "X Y NOTCHES", 3, 3, true}, {"key", "VK", 1, 1, true},          {"text", "\"...\"", 1, 1, false},
    {"button", "N", 1, 1, true},        {"screenshot", "FILE.png", 1, 1, false}, {"windows", "", 0, 0, false},
    {"wait-idle", "[MS]", 0, 1, true},  {"size", "WxH", 1, 1, false},
};

// Returns nullptr for a command not in syntaxes.
const Syntax* syntax_of(const std::string& command) {
    for (Syntax const& syntax : syntaxes) {
        if (command == syntax.command) return &syntax;
    }
    return nullptr;
}

// The %c makes sscanf return 3 when anything follows the height, so "480x640" passes and
// "480x640p" fails. The size must then be one that screen_mode_of_size knows.
bool screen_size(const std::string& text, int& width, int& height) {
    char extra = 0;
    platform::display::ScreenMode mode;
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &extra) == 2 &&
           platform::display::screen_mode_of_size(width, height, mode);
}

// The name of the operand at the index ("MS" of "X Y MS").
std::string operand(const Syntax& syntax, std::size_t index) {
    std::string names = syntax.operands;
    // Brackets are dropped so that the optional "[MS]" is named MS.
    names.erase(std::remove_if(names.begin(), names.end(), [](char c) { return c == '[' || c == ']'; }), names.end());
    std::size_t start = 0;
    // start moves past one space per index. In "X Y MS", index 2 skips the spaces at 1 and 3,
    // giving start 4. substr then runs to the end because find gives npos.
    for (std::size_t i = 0; i < index; ++i) start = names.find(' ', start) + 1;
    return names.substr(start, names.find(' ', start) - start);
}

// What is wrong with the command's arguments, in a sentence; empty when they are right.
std::string argument_error(const Syntax& syntax, const Arguments& arguments) {
    std::string const command = syntax.command;
    // The count is checked first, then whether each argument is a number, then each command's
    // range. For example, "tap 5" gives "tap takes X Y, not 1 argument".
    if (arguments.size() < syntax.least || arguments.size() > syntax.most) {
        std::string const taken = *syntax.operands ? std::string(" takes ") + syntax.operands : " takes no arguments";
        return command + taken + ", not " + std::to_string(arguments.size()) + " argument" +
               (arguments.size() == 1 ? "" : "s");
    }
    // v gets one int per argument for numeric syntaxes only. The range tests below index v just
    // for commands whose count has already matched.
    std::vector<int> v;
    for (std::string const& argument : arguments) {
        if (!syntax.numbers) break;
        // emplace_back returns a reference to the new element, which number fills in.
        if (!number(argument, v.emplace_back(), command == "key"))
            return command + ": \"" + argument + "\" is not a number";
    }
    auto const out_of_range = [&](std::size_t index, const char* range) {
        return command + ": " + operand(syntax, index) + " is " + range + ", not " + arguments[index];
    };
    // Out-of-range values name the operand and its range. For example, "hold 1 2 70000" gives
    // "hold: MS is 0 to 60000, not 70000".
    if (command == "hold" && (v[2] < 0 || v[2] > 60000)) return out_of_range(2, "0 to 60000");
    if (command == "wheel" && (v[2] == 0 || v[2] < -100 || v[2] > 100)) return out_of_range(2, "-100 to 100 but 0");
    if (command == "key" && (v[0] <= 0 || v[0] > 0xFF)) return out_of_range(0, "1 to 255 (0xFF)");
    if (command == "button" && (v[0] < 1 || v[0] > 6)) return out_of_range(0, "1 to 6");
    if (command == "wait-idle" && !v.empty() && v[0] < 0) return out_of_range(0, "0 or more");
    int width = 0;
    int height = 0;
    // A size is checked here and parsed again in run.
    if (command == "size" && !screen_size(arguments[0], width, height))
        return "size: \"" + arguments[0] + "\" is none of 240x320, 480x640 and 480x800";
    return {};
}

// Carries out the command with arguments already checked; 0 done, 1 failed.
int run(ScreenControl& control, const std::string& command, const Arguments& arguments) {
    std::vector<int> v;
    // Only numeric commands read v, and argument_error has already checked their arguments.
    numbers(command, arguments, v);
    auto const done = [](bool done) { return done ? 0 : 1; };
    if (command == "tap") return done(control.tap(v[0], v[1]));
    if (command == "hold") return done(control.hold(v[0], v[1], v[2]));
    if (command == "drag") return done(control.drag(v[0], v[1], v[2], v[3]));
    // Each notch is sent as 120 wheel units: 3 gives 360 and -1 gives -120.
    if (command == "wheel") return done(control.wheel(v[0], v[1], v[2] * 120));
    if (command == "key") return done(control.press(static_cast<unsigned>(v[0])));
    if (command == "button") return done(control.button(v[0]));
    // With no MS the wait is 10000 ms, as the usage says.
    if (command == "wait-idle") return done(control.wait_idle(arguments.empty() ? 10000u : static_cast<std::uint32_t>(v[0])));
    if (command == "text") return done(control.text(platform::utf8_to_utf16(arguments[0])));
    if (command == "size") {
        int width = 0;
        int height = 0;
        screen_size(arguments[0], width, height);
        return done(control.set_size(width, height));
    }
    if (command == "windows") {
        bool listed = false;
        print_windows(control, listed);
        return done(listed);
    }
    if (command == "screenshot") {
        platform::screen::ScreenPicture picture;
        std::string error;
        // On a failed wait, wait_until_drawn has already printed why. The 1 then also makes main
        // add its own failure line.
        if (!wait_until_drawn(control) || !control.screenshot(picture)) return 1;
        if (screen_control::write_png(arguments[0], picture, error)) return 0;
        std::fprintf(stderr, "screen-control: %s\n", error.c_str());
        return 1;
    }
    // Only a command missing from syntaxes could reach this line.
    return 1;
}

// A screen of another version of the device's programs (a build of another tree) serves
// none of this one's: the user stops it with the tools that started it.
void tell_other_version(const ScreenControl& control, const char* device) {
    std::fprintf(stderr, "screen-control: the screen of %s %s\n", device,
                 platform::screen::other_version_words(control.server_version(), control.server_process()).c_str());
}

void tell_silent(const ScreenControl& control, const char* device) {
    std::fprintf(stderr, "screen-control: the screen of %s %s\n", device,
                 platform::screen::silent_screen_words(control.server_process()).c_str());
}

}  // namespace

// Exit 2 is for a wrong command line, or a missing device folder for a looking command. Exit 1 is
// for a failed connection or command, and 0 for success.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string const command = argv[1];
    Arguments const arguments(argv + 2, argv + argc);
    if (command == "--help" || command == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    Syntax const* const syntax = syntax_of(command);
    if (!syntax) {
        std::fprintf(stderr, "screen-control: \"%s\" is not a command\n%s", command.c_str(), usage);
        return 2;
    }
    if (std::string const error = argument_error(*syntax, arguments); !error.empty()) {
        std::fprintf(stderr, "screen-control: %s\n", error.c_str());
        return 2;
    }
    std::string const folder = platform::device_folder();
    char const* const device = folder.c_str();
    std::error_code ignored;
    // Only the looking commands refuse a missing folder, since they never start a screen that
    // would create it.
    if (only_looks(command) && !std::filesystem::is_directory(folder, ignored)) {
        std::fprintf(stderr, "screen-control: there is no device folder %s: no screen runs for it (scripts/run makes it)\n",
                     device);
        return 2;
    }
    ScreenControl control;
    // Looking commands attach only to a running screen. The others use connect, which the usage
    // says starts the screen when none runs.
    bool const connected = only_looks(command) ? control.connect_if_running() : control.connect();
    // The causes of a failed connection are tested in this order, each with its own message. The
    // general "does not answer" comes only when none of them applies.
    if (!connected && control.screen_full()) {
        std::fprintf(stderr, "screen-control: the screen of %s is full: it serves its most programs and tools already\n",
                     device);
        return 1;
    }
    if (!connected && control.screen_silent()) {
        tell_silent(control, device);
        return 1;
    }
    // Its windows are not this user's to see, nor its input to send.
    if (!connected && control.screen_of_other_user()) {
        std::fprintf(stderr, "screen-control: the screen of %s %s\n", device, platform::screen::other_user_words);
        return 1;
    }
    if (!connected && control.screen_of_other_version()) {
        tell_other_version(control, device);
        return 1;
    }
    if (!connected && only_looks(command)) {
        std::fprintf(stderr, "screen-control: no screen runs for the device %s (scripts/run starts it)\n", device);
        return 1;
    }
    if (!connected) {
        std::fprintf(stderr, "screen-control: the screen of %s does not answer\n", device);
        return 1;
    }
    int const status = run(control, command, arguments);
    // A failed command is blamed on a silent screen when the control reports one, otherwise on the
    // command by name.
    if (status == 1 && control.screen_silent()) tell_silent(control, device);
    else if (status == 1) std::fprintf(stderr, "screen-control: %s failed\n", command.c_str());
    return status;
}
