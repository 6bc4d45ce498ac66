#pragma once

#include "platform/dialogs.h"

namespace platform::detail {

// What MessageBoxW needs of the window system, handed over with the presenter by
// set_message_box_presenter, so that a program without windows does not take in the window
// system (and the drawing libraries behind it) only for its error messages.
struct WindowSystemHooks {
    bool (*screen_reachable)();
    HWND (*foreground)();
};

// Installs the presenter (null: none) with the hooks it needs; the previous presenter.
MessageBoxPresenter install_message_box_presenter(MessageBoxPresenter next, const WindowSystemHooks* hooks);

// An MB_OK box over the foreground window on the screen, for a program that writes its
// message to the standard error stream itself: false, with nothing written, when it has no
// screen or has not started the native controls.
bool show_box_on_screen(LPCWSTR text, LPCWSTR caption);

}  // namespace platform::detail
