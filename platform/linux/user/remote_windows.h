// Windows of the device's other processes (inside the Linux back end only). A process
// with top-level windows listens for window links (window_links.h) on a socket named by its
// process id in <device>/run/windows/, which announces it; others ask it for its windows, read a
// window's class and state, and post or send to it. What processes that died left there
// (dead_links.h) is removed by the first process that asks for windows. Messages whose
// parameters point into the sender's memory cross only where they are carried by value
// (WM_COPYDATA, WM_SETTEXT, WM_GETTEXT); others fail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace platform::detail {

constexpr DWORD default_send_timeout_ms = 30000;

// Makes this process's windows reachable from the current device's processes. A process
// whose link cannot be made ends (exit code 1) with a line on standard error, and a message
// box on the screen when it has one.
void announce_windows();

// Top-level windows of the device's other live processes: one request per process, all
// asked at once. A process that does not answer within the link time-out is left out.
std::vector<HWND> remote_top_level_windows();

struct RemoteWindowInfo {
    HWND handle = nullptr;
    HWND parent = nullptr;
    DWORD style = 0;
    std::u16string class_name;
    std::u16string text;
};
std::optional<RemoteWindowInfo> query_remote_window(HWND window);
std::vector<RemoteWindowInfo> remote_top_level_window_infos();

// As remote_top_level_window_infos; complete is false when a process did not answer in time.
struct RemoteWindowList {
    std::vector<RemoteWindowInfo> windows;
    bool complete = true;
};
RemoteWindowList remote_top_level_window_list();

// False when the window's process cannot be reached or has no such window.
bool post_remote(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Waits for the answer and serves messages sent to the calling thread's windows
// meanwhile. WM_COPYDATA carries its payload; other messages carry their two numbers.
// Without an answer within the send time-out (default_send_timeout_ms, see
// platform::set_send_message_timeout, or timeout_ms when given) the result is 0 with the
// last error ERROR_TIMEOUT.
LRESULT send_remote(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                    std::optional<DWORD> timeout_ms = std::nullopt);

// The window of another process gains or loses activation (see activate_local and
// deactivate_local); waits like send_remote, but at most the link time-out. False when its
// process cannot be reached in time.
bool change_remote_activation(HWND window, bool active, HWND other);

}  // namespace platform::detail
