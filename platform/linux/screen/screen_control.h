// The control side of the device's screen (inside the Linux back end only), for the control
// tool and tests: stylus, wheel, keys, text and hardware buttons as if from the device, a picture
// of the screen, the list of windows, a wait until nothing is left to paint, the size.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/screen/screen_client.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_protocol.h"
#include "platform/linux/screen/shared_pixels.h"

namespace platform::screen {

// The screen's pixels, 0xFFRRGGBB, rows top-down.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// One top-level window on the screen, as its process described it.
struct ScreenWindow {
    int pid = 0;
    std::uint64_t window = 0;
    std::string class_name;  // UTF-8
    std::string title;
    ScreenRect rect;
    bool visible = false;
    bool enabled = false;
    bool foreground = false;
    std::uint64_t focus = 0;  // the focus window, on the foreground window's line
};

class ScreenControl {
public:
    ScreenControl();
    ~ScreenControl();
    ScreenControl(const ScreenControl&) = delete;
    ScreenControl& operator=(const ScreenControl&) = delete;

    // Links to the device's screen, starting its server when none runs.
    bool connect();
    // Links to the device's screen only when it runs now: starts none.
    bool connect_if_running();
    // Whether the last connect found the screen serving its most links already.
    bool screen_full() const { return full_; }
    // Whether the last connect reached a server that took the link but did not answer it, or
    // a request's answer did not come whole: in 5 s when its process is stopped, in 30 s
    // otherwise (hung, or sending a byte now and then); and that server's process id.
    bool screen_silent() const { return silent_; }
    int server_process() const { return server_process_; }
    // Whether the last connect found the screen's socket served by another user.
    bool screen_of_other_user() const { return other_user_; }
    // Whether the last connect found a screen of another version: one that named its version
    // (server_version()), or an older one that closed every link at its hello (version 0).
    bool screen_of_other_version() const { return other_version_; }
    std::uint32_t server_version() const { return server_version_; }
    ScreenMetrics metrics() const { return metrics_; }

    bool tap(int x, int y);
    bool hold(int x, int y, int milliseconds);
    // Down at the first point, moves in steps, up at the second.
    bool drag(int x1, int y1, int x2, int y2);
    bool stylus(std::uint32_t kind, int x, int y);
    // The wheel turned with the pointer there: 120 a notch, positive away from the user
    // (up the page); at most a hundred notches either way, never 0.
    bool wheel(int x, int y, int turn);
    bool key(std::uint32_t vk, bool down, char16_t character = 0);
    // Down and up.
    bool press(std::uint32_t vk, char16_t character = 0);
    bool text(std::u16string_view text);
    // Hardware buttons 1-6 (VK 0xC1-0xC6).
    bool button(int number);

    bool screenshot(ScreenPicture& picture);
    bool windows(std::vector<ScreenWindow>& windows);
    // True once nothing waits to be composed and every process has handled its input and
    // painted; false after timeout_ms (at most 60000).
    bool wait_idle(std::uint32_t timeout_ms);
    // 240x320, 480x640 or 480x800; every process gets a size-change event.
    bool set_size(int width, int height);
    // The device-wide cursor's system id (0: none) and whether the display is on.
    bool cursor(std::uint32_t& cursor);
    bool display_on(bool& on);
    // How often the server's display loop has woken, and how many presents the server has
    // been sent, since it started (modulo 2^32): what a screen at rest must leave alone.
    bool wake_ups(std::uint32_t& count) { return query(query_wake_ups, count); }
    bool presents(std::uint32_t& count) { return query(query_presents, count); }
    // The rectangles composed since the last call.
    bool composed_area(std::vector<ScreenRect>& area);

private:
    bool connect(bool start_server);
    template <class Message>
    bool send(const Message& message) {
        return send_encoded(encode(message));
    }
    bool send_encoded(const std::string& message);
    // The next reply of that kind, whole by the deadline of a request that asked the server to
    // wait so long; size changes that come meanwhile update the metrics. A reply that did not
    // come in time ends the link.
    template <class Message>
    std::optional<Message> reply(std::chrono::milliseconds asked_wait = {}) {
        auto const deadline = answer_deadline(asked_wait);
        for (;;) {
            auto const next = next_reply(deadline);
            if (!next) return std::nullopt;
            if (auto const* wanted = std::get_if<Message>(&*next)) return *wanted;
        }
    }
    std::optional<Reply> next_reply(const AnswerDeadline& deadline);
    AnswerDeadline answer_deadline(std::chrono::milliseconds asked_wait) const;
    // The value of the answer to the request, nothing when it did not come.
    template <class Message>
    std::optional<std::uint64_t> ask(const Message& request, std::chrono::milliseconds asked_wait = {}) {
        if (!send(request)) return std::nullopt;
        auto const result = reply<Result>(asked_wait);
        if (!result) return std::nullopt;
        return result->value;
    }
    bool query(std::uint32_t what, std::uint32_t& value);
    UniqueFd socket_;
    ScreenMetrics metrics_;
    bool greeted_ = false;
    bool full_ = false;
    bool silent_ = false;
    bool other_user_ = false;
    bool other_version_ = false;
    std::uint32_t server_version_ = 0;
    int server_process_ = 0;
};

}  // namespace platform::screen
