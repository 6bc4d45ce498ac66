// The device stops with its start screen: closing the start screen ends every program of the
// device, and the signals that end a program from the host's side (SIGTERM, and SIGINT, Ctrl+C
// in its terminal) close the start screen as `today-host --quit` does.
#pragma once

#include "platform/types.h"

namespace today_host {

// Asks every program of the device to close, as its user would (its forms and other windows
// get WM_CLOSE: the program saves what it keeps as on Exit), and ends those still running
// after a few seconds (a stopped or hung one). The start screen's own window is left alone;
// without one (null) every program is asked. Whether any program of the device ran.
bool end_device_programs(HWND start_screen);

// A screen server of the device that does not answer (stopped or hung) would hold every later
// start of the device: it is ended (SIGKILL). One that answers is left to end on its own after
// its last window. Whether one was ended; left_silent tells of one that did not answer and
// could not be ended (not the device's server), which a second look would wait for again.
bool end_silent_screen_server(bool* left_silent = nullptr);

// From now on SIGTERM, and SIGINT unless this process was started to ignore it (a job in the
// background of a script), close the start screen: before it is up (while it loads its items,
// its window shown already) they are kept for close_on_stop_signals.
void catch_stop_signals();

// Posts WM_CLOSE to the window for every stop signal caught, those kept included.
void close_on_stop_signals(HWND window);

}  // namespace today_host
