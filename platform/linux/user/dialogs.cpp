/*
 * Message boxes go to a presenter installed at run time, but only while the installed window hooks
 * report the screen as reachable. When that is not so, or when the presenter answers 0, the
 * caption and text go to standard error and the call returns the answer of the box's first button.
 * The presenter and the hooks are atomics, so installing them takes no lock against callers on
 * other threads.
 */
#include "platform/dialogs.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/linux/user/message_box_hooks.h"
#include "platform/unicode.h"

namespace {

std::atomic<platform::MessageBoxPresenter> presenter{nullptr};
std::atomic<const platform::detail::WindowSystemHooks*> window_system{nullptr};

std::string to_utf8(LPCWSTR text) { return text ? platform::utf16_to_utf8(text) : std::string(); }

void write_to_stderr(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t const n = write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes, or any failure other than EINTR, stops the output and drops the
        // rest.
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

// The answer a user who presses the first button of the box gives.
int first_button(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    // Example: for MB_YESNO, type & MB_TYPEMASK picks IDYES.
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

}  // namespace

platform::MessageBoxPresenter platform::detail::install_message_box_presenter(MessageBoxPresenter next,
                                                                             const WindowSystemHooks* hooks) {
    // A null hooks argument keeps the hooks installed before; the presenter it replaces is
    // returned.
    if (hooks) window_system.store(hooks);
    return presenter.exchange(next);
}

bool platform::detail::show_box_on_screen(LPCWSTR text, LPCWSTR caption) {
    auto const show = presenter.load();
    auto const* const windows = window_system.load();
    // An answer of 0 from the presenter counts as not shown, and so does a missing presenter or
    // hooks.
    return show && windows && windows->screen_reachable() && show(windows->foreground(), text, caption, MB_OK) != 0;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    auto const show = presenter.load();
    auto const* const windows = window_system.load();
    if (show && windows && windows->screen_reachable()) {
        int const answer = show(owner, text, caption, type);
        if (answer != 0) return answer;
    }
    write_to_stderr(to_utf8(caption) + ": " + to_utf8(text) + "\n");
    return first_button(type);
}

int platform::show_error_box(LPCWSTR text, LPCWSTR caption) {
    auto const* const windows = window_system.load();
    // The owner is the device's foreground window when hooks are installed, else null.
    return MessageBoxW(windows ? windows->foreground() : nullptr, text, caption, MB_OK);
}
