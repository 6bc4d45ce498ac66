/*
 * Each call tries its test override first and falls back to the shell or window call when that
 * function is empty.
 */
#include "skin/forms/shell_calls.h"

#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/shell_ui.h"
#include "platform/windows.h"
#include "skin/forms/skin_hooks.h"

namespace skinner::shell {

namespace {

constexpr WPARAM backspace_key = 0x08;

const Overrides& overrides() { return shell_overrides(); }

}  // namespace

// State 0 raises the panel; any other value lowers it.
void sip_preference(HWND window, int state) { SHSipPreference(window, state == 0 ? SIP_UP : SIP_DOWN); }

bool input_panel_visible_desktop(RECT& visible) {
    if (overrides().input_panel) return overrides().input_panel(visible);
    SIPINFO info{};
    info.cbSize = sizeof(info);
    // Returns false when the query fails or the panel is down; visible is left untouched then.
    if (!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) || (info.fdwFlags & SIPF_ON) == 0) return false;
    visible = info.rcVisibleDesktop;
    return true;
}

DWORD recognize_gesture(HWND window, Point point) {
    if (overrides().gesture) return overrides().gesture(window, point);
    SHRGINFO info{};
    info.cbSize = sizeof(info);
    info.hwndClient = window;
    info.ptDown = POINT{point.x, point.y};
    // SHRG_RETURNCMD makes the call return the gesture's result instead of notifying the window.
    info.dwFlags = SHRG_RETURNCMD;
    return SHRecognizeGesture(&info);
}

void full_screen(HWND window, DWORD flags) {
    if (overrides().full_screen) {
        overrides().full_screen(window, flags);
        return;
    }
    SHFullScreen(window, flags);
}

Composition composition_result(HWND window) {
    if (overrides().composition) return overrides().composition(window);
    // With no override the result is empty: length 0 and no text.
    return {};
}

void send_back_to_focus_window(UINT message, WPARAM wparam, LPARAM lparam) {
    if (overrides().send_back) {
        overrides().send_back(message, wparam, lparam);
        return;
    }
    HWND const focus = GetFocus();
    // Only WM_HOTKEY is passed on, and only when some window has focus; wparam is not read.
    if (message != WM_HOTKEY || !focus) return;
    // The MOD_KEYUP bit of lparam marks the release, which becomes WM_KEYUP.
    bool const released = (lparam & MOD_KEYUP) != 0;
    SendMessageW(focus, released ? WM_KEYUP : WM_KEYDOWN, backspace_key, 0);
}

// There is no screen of the shell's own here: the program's window goes behind the others.
void navigate_back() {
    if (overrides().navigate_back) {
        overrides().navigate_back();
        return;
    }
    if (HWND const front = GetForegroundWindow()) {
        // HWND_BOTTOM sends the window to the back without moving, sizing or activating it; with
        // no foreground window nothing happens.
        SetWindowPos(front, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

}  // namespace skinner::shell
