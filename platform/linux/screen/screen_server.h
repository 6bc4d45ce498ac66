// The device's screen server (inside the Linux back end only). It is a program of its own,
// `sonbrix-screen-server` (server/main.cpp), which the first process that reaches for the
// screen starts when none runs.
#pragma once

#include <string>

namespace platform::screen {

// Starts the device's server unless one runs or is starting (it holds the server lock).
// False, with a line on standard error that says why, when no server can start: the server
// lock cannot be opened.
bool ensure_screen_server();

// Why the device's server lock cannot be opened or taken (the error number's text).
std::string lock_refusal(const std::string& device_folder, int error);

// The server itself, for the server's program: serves the device that SONBRIX_DEVICE names
// until a few seconds after its last window and control link have gone, then ends the
// process. It ends at once when the device has no run folder (exit code 0), or when its lock
// cannot be opened or taken (exit code 1, with a line on standard error that says why).
[[noreturn]] void run_server();

}  // namespace platform::screen
