// Retrieving, dispatching, posting and sending messages.
#include "platform/messages.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/linux/user/input_state.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/screen_windows.h"
#include "platform/linux/user/remote_windows.h"
#include "platform/linux/user/window_tree.h"
#include "platform/message_timeout.h"
#include "platform/testing.h"
#include "platform/timers.h"
#include "platform/windows.h"

using namespace platform::detail;

namespace {

// The window filter of -1, which valid_window_filter lets through without looking it up as a
// window.
HWND const thread_messages_only = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Null (any window) and the thread-only filter pass. Any other handle must name an existing
// window; otherwise ERROR_INVALID_WINDOW_HANDLE is set and false is returned, so the caller fails
// before it touches the queue.
bool valid_window_filter(HWND window) {
    if (!window || window == thread_messages_only || IsWindow(window)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Null when no thread is recorded for the window, or when that thread has no queue yet.
std::shared_ptr<MessageQueue> queue_of_window(HWND window) {
    auto const thread = window_thread(window);
    return thread ? find_queue(*thread) : nullptr;
}

// Posts to each local top-level window and then to each remote one. A failure of a single post is
// ignored, and TRUE is always returned.
BOOL broadcast(UINT message, WPARAM wparam, LPARAM lparam) {
    for (HWND window : top_level_windows()) PostMessageW(window, message, wparam, lparam);
    for (HWND window : remote_top_level_windows()) post_remote(window, message, wparam, lparam);
    return TRUE;
}

// A tap brings its window's top-level window to the front, as on the device, unless that
// window asked not to be activated (menus and the like).
void activate_tapped_window(MessageQueue& queue, const MSG& taken) {
    // Only a stylus down, single or double, takes the tapped window. For any other message it
    // stays pending.
    if (taken.message != WM_LBUTTONDOWN && taken.message != WM_LBUTTONDBLCLK) return;
    HWND const tapped = queue.take_tapped_window();
    if (!tapped) return;
    HWND const top = top_level_of(tapped);
    auto const facts = window_facts(top);
    // A window that is gone, is being destroyed or has WS_EX_NOACTIVATE is left where it is.
    if (!facts || facts->destroying || (facts->ex_style & WS_EX_NOACTIVATE)) return;
    // A window already in front is neither raised nor made foreground again.
    if (GetForegroundWindow() == top) return;
    BringWindowToTop(top);
    SetForegroundWindow(top);
}

// Runs for each message the thread removes from its queue. The input state learns of it first, and
// then a tap may activate its window.
void note_taken(MessageQueue& queue, const MSG& message) {
    input_state().note_taken(GetCurrentThreadId(), message);
    activate_tapped_window(queue, message);
}

}  // namespace

// Returns -1 on bad arguments. ERROR_INVALID_PARAMETER is set only for a null message, because
// valid_window_filter sets its own error. Since it waits, retrieve always fills the message, and
// FALSE is returned only for WM_QUIT.
BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
    if (!message || !valid_window_filter(window)) {
        if (!message) SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto const queue = current_queue();
    queue->retrieve(*message, MessageFilter{window, first, last}, true, true);
    note_taken(*queue, *message);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

// With PM_NOREMOVE the message stays queued and note_taken is skipped, so a peeked tap activates
// nothing until it is removed.
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!valid_window_filter(window)) return FALSE;
    bool const taken = (remove & PM_REMOVE) != 0;
    auto const queue = current_queue();
    if (!queue->retrieve(*message, MessageFilter{window, first, last}, taken, false)) return FALSE;
    if (taken) note_taken(*queue, *message);
    return TRUE;
}

// A key-down that types a character posts WM_CHAR, so that the next retrieval finds it
// before any later input.
BOOL TranslateMessage(const MSG* message) {
    // take_typed_character gives the character out only once, so translating the same key-down
    // twice posts a single WM_CHAR.
    if (!message || message->message != WM_KEYDOWN) return FALSE;
    char16_t const character = current_queue()->take_typed_character(*message);
    if (!character) return FALSE;
    // Posted with the key-down's lParam through PostMessageW, so it joins the window thread's
    // posted messages.
    return PostMessageW(message->hwnd, WM_CHAR, character, message->lParam);
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message) return 0;
    // A message posted by another process is passed on to the window procedure marked as such, and
    // it never runs a timer callback.
    bool const from_other_process = message->lPrivate == msg_posted_by_other_process;
    // A WM_TIMER with a nonzero lParam carries a TIMERPROC. It is called directly with the
    // message's time, and the window procedure is not called.
    if (message->message == WM_TIMER && message->lParam) {
        if (from_other_process) return 0;  // an address in another process: never called
        auto const procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    // A thread message has no window to dispatch to, so it gives 0.
    if (!message->hwnd) return 0;
    return call_window_procedure(message->hwnd, message->message, message->wParam, message->lParam,
                                 from_other_process);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // HWND_BROADCAST is checked first. A null window then becomes a thread message for the calling
    // thread.
    if (window == HWND_BROADCAST) return broadcast(message, wparam, lparam);
    if (!window) return PostThreadMessageW(GetCurrentThreadId(), message, wparam, lparam);
    // A window of another process goes through post_remote, and a failure there is reported as a
    // bad handle.
    if (!is_local_window(window)) {
        if (post_remote(window, message, wparam, lparam)) return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto const queue = queue_of_window(window);
    // Also fails when the window's thread has no queue, or when its queue no longer accepts posts
    // because the thread has ended.
    if (!queue || !queue->post(MSG{window, message, wparam, lparam, 0, {}})) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// A thread without a queue, or with a closed queue, gives ERROR_INVALID_THREAD_ID.
BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
    auto const queue = find_queue(thread_id);
    if (!queue || !queue->post(MSG{nullptr, message, wparam, lparam, 0, {}})) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exit_code) { current_queue()->post_quit(exit_code); }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window == HWND_BROADCAST) {
        // Sends to each target one after another, waiting for each answer, and always returns 0.
        for (HWND target : top_level_windows()) SendMessageW(target, message, wparam, lparam);
        for (HWND target : remote_top_level_windows()) send_remote(target, message, wparam, lparam);
        return 0;
    }
    if (!is_local_window(window)) {
        // A null window is not local. The error is set, and send_remote is still called and its
        // answer returned.
        if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return send_remote(window, message, wparam, lparam);
    }
    auto const thread = window_thread(window);
    if (!thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the same thread the procedure is called directly, with no queue involved. On another
    // thread, send_to_thread waits for the answer, and a thread without a queue gives 0.
    if (*thread == GetCurrentThreadId()) return call_window_procedure(window, message, wparam, lparam);
    auto const queue = find_queue(*thread);
    return queue ? send_to_thread(queue, window, message, wparam, lparam) : 0;
}

// The flags argument is unused, and timeout_ms applies only to remote windows. Local and broadcast
// sends wait without limit and return TRUE.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT, UINT timeout_ms,
                            ULONG_PTR* result) {
    if (result) *result = 0;
    if (window == HWND_BROADCAST || is_local_window(window)) {
        LRESULT const answer = SendMessageW(window, message, wparam, lparam);
        if (result) *result = static_cast<ULONG_PTR>(answer);
        return TRUE;
    }
    // The error is cleared first so that ERROR_TIMEOUT can only come from this send_remote call.
    // On a timeout, *result stays 0.
    SetLastError(ERROR_SUCCESS);
    LRESULT const answer = send_remote(window, message, wparam, lparam, timeout_ms);
    if (GetLastError() == ERROR_TIMEOUT) return FALSE;
    if (result) *result = static_cast<ULONG_PTR>(answer);
    return TRUE;
}

bool platform::post_input_message(const MSG& message) {
    // Input for a window of another process, or for a thread without a queue, is refused.
    // Otherwise post_input answers, giving false when the thread's pending input is full.
    auto const queue = is_local_window(message.hwnd) ? queue_of_window(message.hwnd) : nullptr;
    return queue && queue->post_input(message);
}
