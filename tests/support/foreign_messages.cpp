#include "tests/support/foreign_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/kernel.h"
#include "platform/linux/user/message_queue.h"
#include "platform/linux/user/window_link_protocol.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tests/support/eventually.h"

namespace testing_support {
namespace {

constexpr std::uintptr_t address = 0x1000;
// Posted to the serving thread (not to a window, as the sweep posts) after the last message:
// every message before it is handled once it comes out of the queue (posts keep their order).
constexpr UINT all_posted = WM_USER + 0x7000;

bool ends_window_or_loop(UINT message) {
    return message == WM_CLOSE || message == WM_DESTROY || message == WM_NCDESTROY || message == WM_QUIT;
}

struct Arguments {
    WPARAM wparam;
    LPARAM lparam;
};
Arguments const pairs[] = {{0, static_cast<LPARAM>(address)},
                           {static_cast<WPARAM>(address), static_cast<LPARAM>(address)}};

void send_and_post_everything_to(HWND window, const std::function<bool(UINT)>& kept_out) {
    for (UINT message = 0; message <= 0xFFFF; ++message) {
        if (ends_window_or_loop(message) || (kept_out && kept_out(message))) continue;
        for (auto const& pair : pairs) {
            if (platform::detail::carries_addresses(message, static_cast<std::int64_t>(pair.lparam))) continue;
            SendMessageW(window, message, pair.wparam, pair.lparam);
            PostMessageW(window, message, pair.wparam, pair.lparam);
        }
    }
}

// As the window link hands them on: marked as coming from another process.
void send_and_post_everything(const std::vector<HWND>& windows, const std::function<bool(UINT)>& kept_out = {}) {
    platform::detail::SendingForOtherProcess const for_other_process;
    for (HWND window : windows) send_and_post_everything_to(window, kept_out);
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

void send_and_post_every_message_from_other_process_while(const std::function<void()>& run_loop,
                                                         const std::function<HWND()>& find_window,
                                                         const std::function<bool(UINT)>& kept_out) {
    std::thread link([&] {
        HWND window = nullptr;
        EXPECT_TRUE(eventually([&] { return (window = find_window()) != nullptr; })) << "the window did not come";
        if (!window) return;
        send_and_post_everything({window}, kept_out);
        // Behind every posted message: once the key is taken, all of them have been.
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    run_loop();
    link.join();
}

void send_and_post_every_message_to_other_process(HWND window) { send_and_post_everything_to(window, {}); }

void post_every_message_to_other_process(const std::vector<HWND>& windows) {
    // A thread a window: each window's posts keep their order.
    std::vector<std::thread> posters;
    for (HWND window : windows) {
        posters.emplace_back([window] {
            for (UINT message = 0; message <= 0xFFFF; ++message) {
                if (ends_window_or_loop(message)) continue;
                for (auto const& pair : pairs) {
                    if (platform::detail::carries_addresses(message, static_cast<std::int64_t>(pair.lparam))) continue;
                    PostMessageW(window, message, pair.wparam, pair.lparam);
                }
            }
        });
    }
    for (auto& poster : posters) poster.join();
}

void serve_posted_messages() {
    PostThreadMessageW(GetCurrentThreadId(), all_posted, 0, 0);
    serve_until_all_posted();
}

}  // namespace testing_support
