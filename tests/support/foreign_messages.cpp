#include "tests/support/foreign_messages.h"

#include <cstdint>
#include <thread>

#include "platform/kernel.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/window_link_protocol.h"
#include "platform/messages.h"

namespace testing_support {
namespace {

constexpr std::uintptr_t address = 0x1000;
// Posted to the serving thread (not to a window, as the sweep posts) after the last message:
// every message before it is handled once it comes out of the queue (posts keep their order).
constexpr UINT all_posted = WM_USER + 0x7000;

bool ends_window_or_loop(UINT message) {
    return message == WM_CLOSE || message == WM_DESTROY || message == WM_NCDESTROY || message == WM_QUIT;
}

void send_and_post_everything(const std::vector<HWND>& windows) {
    struct Arguments {
        WPARAM wparam;
        LPARAM lparam;
    };
    Arguments const pairs[] = {{0, static_cast<LPARAM>(address)},
                               {static_cast<WPARAM>(address), static_cast<LPARAM>(address)}};
    platform::detail::SendingForOtherProcess const for_other_process;
    for (HWND window : windows) {
        for (UINT message = 0; message <= 0xFFFF; ++message) {
            if (ends_window_or_loop(message)) continue;
            for (auto const& pair : pairs) {
                if (platform::detail::carries_addresses(message, static_cast<std::int64_t>(pair.lparam))) continue;
                SendMessageW(window, message, pair.wparam, pair.lparam);
                PostMessageW(window, message, pair.wparam, pair.lparam);
            }
        }
    }
}

// Serves the calling thread's windows until the all_posted message comes out of its queue.
void serve_until_all_posted() {
    for (;;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!message.hwnd && message.message == all_posted) return;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace

void send_and_post_every_message_from_other_process(const std::vector<HWND>& windows) {
    DWORD const serving_thread = GetCurrentThreadId();
    std::thread link([&] {
        send_and_post_everything(windows);
        PostThreadMessageW(serving_thread, all_posted, 0, 0);
    });
    serve_until_all_posted();  // without naps: the other thread's sends come one after another
    link.join();
}

void serve_posted_messages() {
    PostThreadMessageW(GetCurrentThreadId(), all_posted, 0, 0);
    serve_until_all_posted();
}

}  // namespace testing_support
