// Active, foreground, focus and capture windows, and the key state.
#include "platform/linux/user/activation.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/linux/user/input_state.h"
#include "platform/linux/user/remote_windows.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/linux/user/window_tree.h"

using namespace platform::detail;

namespace {

// Window handles carried inside message parameters.
WPARAM as_wparam(HWND window) { return reinterpret_cast<WPARAM>(window); }
LPARAM as_lparam(HWND window) { return reinterpret_cast<LPARAM>(window); }

// Sets the error and returns null, for the calls that return a window.
HWND fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// A window of this process that still exists, or null.
HWND live_or_null(HWND window) { return window && window_facts(window) ? window : nullptr; }

// Windows of other processes go through change_remote_activation, and local ones are handled here
// directly.
void change_activation(HWND window, bool active, HWND other) {
    if (!is_local_window(window)) {
        change_remote_activation(window, active, other);
    } else if (active) {
        activate_local(window, other);
    } else {
        deactivate_local(window, other);
    }
}

}  // namespace

namespace platform::detail {

void activate_local(HWND window, HWND other) {
    // A window with no known thread is ignored.
    auto const thread = window_thread(window);
    if (!thread) return;
    if (device_foreground() == window) screen_foreground_changed(window);
    // Activation is tracked per thread of the window. When the window was already active, no
    // message is sent.
    HWND const previous = live_or_null(input_state().exchange_active(*thread, window));
    if (previous == window) return;
    // A previous window equal to other was already deactivated by the caller, as
    // SetForegroundWindow does, so it is not deactivated twice.
    if (previous && previous != other) deactivate_local(previous, window);
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, as_lparam(other ? other : previous));
}

void deactivate_local(HWND window, HWND other) {
    auto const thread = window_thread(window);
    if (!thread) return;
    // The active window is cleared only if it is still this one.
    input_state().clear_active_if(*thread, window);
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, as_lparam(other));
    HWND const focus = input_state().focus(*thread);
    // Focus inside the window is taken away only if the WM_ACTIVATE handler did not already move
    // it. The exchange confirms that focus still held the same window.
    if (focus && is_window_within(focus, window) && input_state().exchange_focus(*thread, nullptr) == focus) {
        SendMessageW(focus, WM_KILLFOCUS, as_wparam(other), 0);
    }
}

void focus_on_activation(HWND window) {
    auto const thread = window_thread(window);
    if (!thread) return;
    HWND const focus = input_state().focus(*thread);
    // Focus already inside the window stays where it is. Otherwise the window itself takes focus.
    if (!focus || !is_window_within(focus, window)) SetFocus(window);
}

void leave_input(HWND window) {
    input_state().forget_window(window);
    clear_device_foreground_if(window);
}

bool holds_front(HWND window) {
    auto const facts = window_facts(window);
    // The window must be top-level, hold the device foreground and be known to the screen.
    return facts && !facts->is_child() && device_foreground() == window && screen_window_known(window);
}

// Only to another program's window: this program's own windows are brought forward by the
// program itself (a closed form brings its parent), and activating one here would reach a form
// in the middle of taking its window down.
void pass_front_on(HWND leaving) {
    HWND const next = screen_next_in_front(leaving);
    // next can be the leaving window itself, which is skipped.
    if (next && next != leaving && !is_local_window(next) && IsWindow(next)) SetForegroundWindow(next);
}

}  // namespace platform::detail

HWND SetActiveWindow(HWND window) {
    if (!is_local_window(window) || !window_facts(window)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    HWND const top = top_level_of(window);
    // Activation uses the thread of the window, not the caller's, and always applies to the
    // window's top level.
    DWORD const thread = *window_thread(top);
    HWND const previous = live_or_null(input_state().active(thread));
    if (previous == top) return previous;
    bool const held_foreground = previous && device_foreground() == previous;
    // The foreground moves only when the previous active window held it. Setting it first lets
    // activate_local see the window in front and tell the screen.
    if (held_foreground) set_device_foreground(top);
    activate_local(top, nullptr);
    return previous;
}

HWND GetActiveWindow() { return live_or_null(input_state().active(GetCurrentThreadId())); }

BOOL SetForegroundWindow(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Windows of other processes are used as given. Local ones are raised to their top level.
    HWND const top = is_local_window(window) ? top_level_of(window) : window;
    HWND const previous = device_foreground();
    set_device_foreground(top);
    // The previous window is deactivated first and then passed as other, so activate_local does
    // not deactivate it again.
    if (previous && previous != top) change_activation(previous, false, top);
    change_activation(top, true, previous == top ? nullptr : previous);
    return TRUE;
}

HWND GetForegroundWindow() { return device_foreground(); }

HWND SetFocus(HWND window) {
    if (window && (!is_local_window(window) || !window_facts(window))) return fail(ERROR_INVALID_WINDOW_HANDLE);
    // A null window clears focus for the caller's thread.
    DWORD const thread = window ? *window_thread(window) : GetCurrentThreadId();
    if (window) {
        HWND const top = top_level_of(window);
        // The top level is activated first. Its messages may destroy the window, which the next
        // line checks.
        if (live_or_null(input_state().active(thread)) != top) SetActiveWindow(top);
        if (!window_facts(window)) return nullptr;  // destroyed by an activation message
    }
    HWND const previous = live_or_null(input_state().exchange_focus(thread, window));
    // When focus does not change, no message is sent.
    if (previous == window) return previous;
    if (window) screen_focus_changed(top_level_of(window), window);
    // The old window loses focus before the new one gains it.
    if (previous) SendMessageW(previous, WM_KILLFOCUS, as_wparam(window), 0);
    if (window) SendMessageW(window, WM_SETFOCUS, as_wparam(previous), 0);
    return previous;
}

HWND GetFocus() { return live_or_null(input_state().focus(GetCurrentThreadId())); }

HWND SetCapture(HWND window) {
    if (!is_local_window(window) || !window_facts(window)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    HWND const previous = live_or_null(input_state().exchange_capture(*window_thread(window), window));
    // Only the previous holder hears of the change, with the new window in lParam.
    if (previous != window) screen_capture_changed(previous, window);
    if (previous && previous != window) SendMessageW(previous, WM_CAPTURECHANGED, 0, as_lparam(window));
    return previous;
}

BOOL ReleaseCapture() {
    HWND const previous = live_or_null(input_state().exchange_capture(GetCurrentThreadId(), nullptr));
    if (previous) screen_capture_changed(previous, nullptr);
    // TRUE is returned even when nothing was captured.
    if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return live_or_null(input_state().capture(GetCurrentThreadId())); }

// Key state is read for the calling thread.
SHORT GetKeyState(int virtual_key) { return input_state().key_state(GetCurrentThreadId(), virtual_key); }
