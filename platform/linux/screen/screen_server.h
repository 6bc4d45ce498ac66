// The device's screen server (inside the Linux back end only). It is a program of its own,
// `sonbrix-screen-server` (server/main.cpp), which the first process that reaches for the
// screen starts when none runs.
#pragma once

namespace platform::screen {

// Starts the device's server unless one runs or is starting (it holds the server lock).
void ensure_screen_server();

// The server itself, for the server's program: serves the device that SONBRIX_DEVICE names
// until a few seconds after its last window and control link have gone, then ends the
// process. It ends at once (exit code 0) when another server holds the lock or the device
// has no run folder.
[[noreturn]] void run_server();

}  // namespace platform::screen
