// today-host: the device's start screen. Shows the items registered under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Today\Items, each made by its item library, on the
// start screen's wallpaper; reloads them when told that the items changed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/message_timeout.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tools/today_host/host_log.h"
#include "tools/today_host/device_stop.h"
#include "tools/today_host/today_host.h"

namespace {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr DWORD start_screen_search_ms = 500;

constexpr char const* usage_text =
    "usage: today-host [--log FILE] [--text-colour RRGGBB] [--refresh-ms N]\n"
    "       today-host --quit\n"
    "  shows the device's start screen with its registered items until it is closed\n"
    "  --log FILE          test mode: every message sent and received, every library loaded\n"
    "                      and unloaded, one line each, to FILE (- for standard error)\n"
    "  --text-colour RRGGBB  the text colour the items ask for (else \"TextColor\" under\n"
    "                      HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today, a COLORREF)\n"
    "  --refresh-ms N      how often the items are asked for their heights (default 1000)\n"
    "  --quit              stops the device: closes its start screen and every program of the\n"
    "                      device (as on Exit; a stopped or hung one is ended) and waits\n"
    "                      until they have gone\n"
    "environment:\n"
    "  SONBRIX_DEVICE      the device folder (see README.md)\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "today-host: %s\n(today-host --help shows the usage)\n", what.c_str());
    return exit_usage;
}

bool parse_colour(const std::string& text, COLORREF& colour) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    unsigned long const rgb = std::strtoul(text.c_str(), nullptr, 16);
    colour = RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
    return true;
}

// The start screen's window. A stopped or hung program of the device is not waited for the
// whole link time-out at every look: a look that misses the window while a process did not
// answer in time looks again at full length, as the start screen may be the one that is slow.
HWND find_start_screen() {
    {
        platform::ShortWindowSearch const short_search(start_screen_search_ms);
        HWND const found = FindWindowW(today_host::host_class_name, nullptr);
        if (found || GetLastError() != ERROR_TIMEOUT) return found;
    }
    return FindWindowW(today_host::host_class_name, nullptr);
}

// Closes the start screen, which ends the device's programs as it closes.
bool close_start_screen(HWND start_screen) {
    PostMessageW(start_screen, WM_CLOSE, 0, 0);
    auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (find_start_screen()) {
        if (std::chrono::steady_clock::now() > limit) {
            std::fprintf(stderr, "today-host: the start screen did not close\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// No program runs from a device that has no files yet: a quit makes none for it.
bool device_has_files() {
    std::error_code ignored;
    return std::filesystem::is_directory(platform::device_folder() + "/fs", ignored);
}

// Stops the device: its start screen closes and ends the programs, or, where none runs, the
// programs are ended here the same way. A screen server that does not answer is ended first,
// since a program that closes waits for its screen (it would be ended before it has saved
// what it keeps); they close on a new one. One that falls silent meanwhile is ended after.
int quit_running_host() {
    bool left_silent = false;
    bool stopped = today_host::end_silent_screen_server(&left_silent);
    if (HWND const running = find_start_screen()) {
        if (!close_start_screen(running)) return exit_failure;
        stopped = true;
    } else {
        stopped = (device_has_files() && today_host::end_device_programs(nullptr)) || stopped;
    }
    // A silent screen that could not be ended is not waited for a second time.
    if (!left_silent) stopped = today_host::end_silent_screen_server() || stopped;
    if (!stopped) {
        std::fprintf(stderr, "today-host: nothing runs on the device: no start screen, no program\n");
        return exit_failure;
    }
    return 0;
}

int run(const today_host::HostOptions& options, today_host::HostLog& log) {
    if (HWND const running = FindWindowW(today_host::host_class_name, nullptr)) {
        SetForegroundWindow(running);
        return 0;
    }
    today_host::TodayHost host(options, log);
    today_host::catch_stop_signals();
    if (!host.start()) {
        std::fprintf(stderr, "today-host: the start screen's window cannot be made\n");
        return exit_failure;
    }
    today_host::close_on_stop_signals(host.window());
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    today_host::HostOptions options;
    today_host::HostLog log;
    bool quit = false;
    for (int index = 1; index < argc; ++index) {
        std::string const argument = argv[index];
        bool const has_value = index + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (argument == "--quit") {
            quit = true;
        } else if (argument == "--log" && has_value) {
            std::string const path = argv[++index];
            if (!log.open_trace(path)) return usage_error("cannot write the log " + path);
        } else if (argument == "--text-colour" && has_value) {
            COLORREF colour = 0;
            if (!parse_colour(argv[++index], colour)) return usage_error("a colour is six hexadecimal digits RRGGBB");
            options.text_colour = colour;
        } else if (argument == "--refresh-ms" && has_value) {
            char* end = nullptr;
            long const period = std::strtol(argv[++index], &end, 10);
            if (*end != '\0' || period < 10 || period > 600000) return usage_error("--refresh-ms takes 10 to 600000");
            options.refresh_ms = static_cast<UINT>(period);
        } else {
            return usage_error("unknown argument " + argument);
        }
    }
    return quit ? quit_running_host() : run(options, log);
}
