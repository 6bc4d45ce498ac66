// Where the screen's stylus and key input goes (inside the Linux back end only). The screen
// aims each event at a top-level window as it routes it; which window of the thread takes
// it, and where in that window a stylus point lies, are decided when the thread takes the
// event from its queue, as on the handheld. So a capture, a focus or a window that came or
// went between the screen's routing and the thread's taking is followed, and a point is
// kept in screen coordinates until a window is chosen for it.
// The thread's queue asks with its lock held: these ask only the window tree and the input
// state (the lock order in window_tree.h).
#pragma once

#include "platform/messages.h"
#include "platform/windows.h"

namespace platform::detail {

// Double taps: the second tap within this time and this distance (device pixels, each
// way) of the first makes WM_LBUTTONDBLCLK for a class with CS_DBLCLKS.
constexpr DWORD double_tap_time_ms = 500;
constexpr int double_tap_distance = 8;

// A window that is gone or disabled: it takes no input.
bool is_disabled(HWND window);

// The deepest shown window under the point (on the screen), from the top-level window down.
HWND window_under(HWND top_level, POINT point);

// A stylus message of the screen as the thread takes it.
struct StylusAim {
    MSG message;            // to its window (null: to none), the point in the window's client area
    bool captured = false;  // the capture chose the window
};

// The stylus of one thread between the messages it takes: the window a press went to
// without a capture (its moves and release follow it), a press that went to none (nor do
// they), and the last press, for double taps.
class StylusTrack {
public:
    // The window and point of the screen's stylus message for the thread: `aimed` has the
    // top-level window the screen aimed at as hwnd, the point on the screen as pt and the
    // time it came; a press may become a double tap. on_window: the aimed window showed
    // under the point when the screen aimed at it. A press made on a window that is gone or
    // hidden since goes to none, and so do its moves and release; never to what lay beneath.
    StylusAim aim(DWORD thread_id, const MSG& aimed, bool on_window) const;
    // The thread took the message aim() decided (or dropped it, when it went to none).
    void taken(const StylusAim& aim);
    void forget_window(HWND window);

private:
    bool is_double_tap(HWND target, const MSG& press) const;

    HWND owner_ = nullptr;
    bool press_dropped_ = false;  // the stylus is down and its press went to no window
    HWND last_tap_ = nullptr;
    DWORD last_tap_time_ = 0;
    POINT last_tap_point_{};
};

// The window of the thread that takes the screen's key aimed at the top-level window: the
// thread's focus window, else the aimed window; null when neither is there or it is disabled.
HWND key_window(DWORD thread_id, HWND aimed);

}  // namespace platform::detail
