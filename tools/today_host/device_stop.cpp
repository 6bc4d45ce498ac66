#include "tools/today_host/device_stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/device.h"
#include "platform/handles.h"
#include "platform/linux/screen/screen_control.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/message_timeout.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tools/device_programs.h"
#include "tools/held_process.h"

namespace today_host {
namespace {

constexpr auto close_wait = std::chrono::seconds(4);
// A killed process ends at once but for the kernel's work: it is not waited for longer.
constexpr auto server_end_wait = std::chrono::seconds(5);
// A stopped or hung program is not waited for at every look at the windows.
constexpr DWORD window_search_ms = 500;
// The class of the skinned programs' forms: a hidden program's main form is one.
constexpr std::u16string_view form_class_prefix = u"SkinnerClass_";

bool is_form(HWND window) {
    WCHAR name[64] = {};
    int const length = GetClassNameW(window, name, 64);
    return std::u16string_view(name, static_cast<std::size_t>(length > 0 ? length : 0)).starts_with(form_class_prefix);
}

bool has_title(HWND window) {
    WCHAR title[2] = {};
    return GetWindowTextW(window, title, 2) > 0;
}

// A program's windows as the task bar knows them: shown and titled, and its forms shown or
// not (a program started hidden). Its bars and hidden helper windows go with it.
BOOL ask_to_close(HWND window, LPARAM start_screen) {
    if (window == reinterpret_cast<HWND>(start_screen) || GetParent(window)) return TRUE;
    if ((IsWindowVisible(window) && has_title(window)) || is_form(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// A closing program tells the start screen that it is no longer in front, and waits for the
// answer: the start screen answers while it waits for the programs to end.
void serve_sent_messages(std::chrono::milliseconds period) {
    auto const until = std::chrono::steady_clock::now() + period;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()) + 1, QS_SENDMESSAGE) ==
            WAIT_OBJECT_0) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // runs the sent messages
        }
    }
}

int stop_signal_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    char const byte = 1;
    [[maybe_unused]] ssize_t const written = ::write(stop_signal_pipe[1], &byte, 1);
}

bool ignored(int signal_number) {
    struct sigaction current {};
    return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Whether the process with that id serves the device's screen now: the one that holds its
// lock, or that listens on its socket (the kernel's word for it, not the lock file's), so
// that an id taken by another process since is not taken for the server. A server whose
// queue of links is full is known by its lock alone.
bool is_screen_server(pid_t id) {
    if (platform::screen::screen_server_process() == id) return true;
    auto const socket = platform::screen::open_running_screen_socket();
    unsigned user = 0;
    int listener = 0;
    return socket && platform::screen::peer_credentials(socket.get(), user, listener) && listener == id;
}

}  // namespace

bool end_device_programs(HWND start_screen) {
    auto const device_files = platform::existing_host_path(u"\\");
    if (!device_files) return false;
    auto const programs = device_programs::running_from(*device_files);
    device_programs::end(
        programs, close_wait,
        [start_screen] {
            platform::ShortWindowSearch const short_search(window_search_ms);
            EnumWindows(ask_to_close, reinterpret_cast<LPARAM>(start_screen));
        },
        serve_sent_messages);
    return !programs.empty();
}

bool end_silent_screen_server(bool* left_silent) {
    if (left_silent) *left_silent = false;
    platform::screen::ScreenControl control;
    if (control.connect_if_running() || !control.screen_silent()) return false;
    auto const server = device_programs::HeldProcess::hold(static_cast<pid_t>(control.server_process()));
    if (!server || !is_screen_server(server->id())) {
        if (left_silent) *left_silent = true;
        return false;
    }
    server->kill();
    auto const limit = std::chrono::steady_clock::now() + server_end_wait;
    while (!server->has_ended() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

void catch_stop_signals() {
    if (::pipe2(stop_signal_pipe, O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    if (!ignored(SIGINT)) ::sigaction(SIGINT, &action, nullptr);
}

void close_on_stop_signals(HWND window) {
    if (stop_signal_pipe[0] < 0) return;
    std::thread([window] {
        char byte = 0;
        while (::read(stop_signal_pipe[0], &byte, 1) == 1) PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
}

}  // namespace today_host
