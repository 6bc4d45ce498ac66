// The shell calls the form window makes: the input panel, gestures, full screen, the Back
// key and the input method's result (which stays empty until the platform has an input method). Tests
// replace them.
#pragma once

#include <functional>
#include <string>

#include "platform/windows.h"
#include "skin/file/geometry.h"

namespace skinner::shell {

constexpr DWORD GN_CONTEXTMENU = 1000;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;

// Raises (0) or lowers (1) the input panel for the window.
void sip_preference(HWND window, int state);
// True, with the visible desktop's right and bottom, when the input panel is up.
bool input_panel_visible_desktop(RECT& visible);
// What the stylus held at the point means: GN_CONTEXTMENU for tap-and-hold, else 0.
DWORD recognize_gesture(HWND window, Point point);
void full_screen(HWND window, DWORD flags);
// The input method's result text for the window, as the length in bytes it reports and the
// units read; a length of 0 or less reads nothing.
struct Composition {
    long byte_length = 0;
    std::u16string text;
};
Composition composition_result(HWND window);
// The Back key (a WM_HOTKEY message) passed on to the focus window as Backspace: a key down,
// or a key up when the message says the key was released.
void send_back_to_focus_window(UINT message, WPARAM wparam, LPARAM lparam);
// The Back key's own meaning: leave the program's screen for the one behind it.
void navigate_back();

// Replacements for tests (set through SkinHooks); an empty function leaves the default.
struct Overrides {
    std::function<bool(RECT&)> input_panel;
    std::function<DWORD(HWND, Point)> gesture;
    std::function<Composition(HWND)> composition;
    std::function<void(HWND, DWORD)> full_screen;
    std::function<void(UINT, WPARAM, LPARAM)> send_back;
    std::function<void()> navigate_back;
};

}  // namespace skinner::shell
