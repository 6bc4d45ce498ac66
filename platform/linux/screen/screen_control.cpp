/*
 * Drives the device's screen from the control side over one socket. connect greets the server and
 * tries again only when a server closed the link at its hello. The stylus, wheel and key calls
 * send messages and wait for no answer. screenshot, windows, wait_idle, set_size and the queries
 * send a request, then read replies until one of the wanted kind comes, taking metrics from any
 * size change met on the way. A read that fails or times out drops the socket, so later sends fail
 * until connect runs again.
 */
#include "platform/linux/screen/screen_control.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/screen/screen_link.h"

namespace platform::screen {
namespace {

constexpr std::uint32_t vk_shift = 0x10, vk_return = 0x0D, vk_space = 0x20, vk_first_button = 0xC1;
constexpr int drag_steps = 8;
// A request's whole answer comes within the time a silent screen is told in, after the wait
// that the request itself asks for (a wait for idle).
constexpr auto reply_limit = silent_server_limit;
// A link is tried again when the server closes it before its welcome; one that is ending has
// gone after a pause, one of another version closes every link so.
constexpr int connect_attempts = 3;
constexpr auto closed_link_pause = std::chrono::milliseconds(300);

// Maps a character to the key that types it. A capital sets shifted and keeps its own code ('A'
// gives 0x41, shifted); a small letter gives the same key unshifted ('a' gives 0x41); a digit
// keeps its code ('5' gives 0x35). Any other character gives 0 and is still sent as the typed
// character.
std::uint32_t key_of(char16_t c, bool& shifted) {
    shifted = c >= u'A' && c <= u'Z';
    if (c >= u'a' && c <= u'z') return static_cast<std::uint32_t>(c - u'a' + 'A');
    if (shifted || (c >= u'0' && c <= u'9')) return c;
    if (c == u' ') return vk_space;
    if (c == u'\n' || c == u'\r') return vk_return;
    return 0;
}

}  // namespace

ScreenControl::ScreenControl() = default;
ScreenControl::~ScreenControl() = default;

bool ScreenControl::connect() { return connect(true); }

bool ScreenControl::connect_if_running() { return connect(false); }

bool ScreenControl::connect(bool start_server) {
    // Every flag is reset so that the getters describe this connect alone.
    greeted_ = false;
    full_ = false;
    silent_ = false;
    other_user_ = false;
    other_version_ = false;
    server_version_ = 0;
    server_process_ = 0;
    int closed_at_hello = 0;
    int first_closer = 0;
    // The limits hold for the whole greeting, however many links it takes.
    std::optional<std::chrono::steady_clock::time_point> first_asked;
    for (int attempt = 0; attempt < connect_attempts; ++attempt) {
        // The pause comes only after a server closed the link at its hello, giving an ending
        // server time to go.
        if (closed_at_hello > 0) std::this_thread::sleep_for(closed_link_pause);
        NoScreenLink why;
        socket_ = start_server ? open_screen_socket(&why) : open_running_screen_socket(&why);
        // A socket that cannot be opened ends the greeting at once, with the reason kept; it is
        // not tried again.
        if (!socket_) {
            silent_ = why.silent;
            other_user_ = why.other_user;
            server_process_ = why.server_process;
            return false;
        }
        unsigned uid = 0;
        peer_credentials(socket_.get(), uid, server_process_);
        set_send_timeout(socket_.get(), message_timeout_ms);
        if (!first_asked) first_asked = std::chrono::steady_clock::now();
        // The deadline watches server_process_, the process at the other end of this socket.
        auto const answer = greet(socket_.get(), Role::control, AnswerDeadline{*first_asked, server_process_});
        using Kind = HelloAnswer::Kind;
        if (answer.kind == Kind::welcome) {
            auto const& sent = answer.metrics;
            metrics_ = {sent.width, sent.height, sent.dpi, sent.bar};
            greeted_ = true;
            return true;
        }
        full_ = answer.kind == Kind::full;
        silent_ = answer.kind == Kind::silent;
        other_version_ = answer.kind == Kind::other_version;
        server_version_ = answer.server_version;
        // Full, silent and other-version answers are final, so no further attempt is made.
        if (full_ || silent_ || other_version_) break;
        // Closed after reading the hello, without a word: a server of an older version, unless
        // it was ending (then it is gone, or another one answers, at the next attempt).
        if (answer.kind == Kind::closed_unheard && (closed_at_hello == 0 || first_closer == server_process_)) {
            first_closer = server_process_;
            ++closed_at_hello;
        }
    }
    // For example, with three attempts each closed at the hello by the same process,
    // closed_at_hello reaches 3 and the screen counts as of another version.
    other_version_ = other_version_ || closed_at_hello == connect_attempts;
    socket_ = UniqueFd();
    return false;
}

bool ScreenControl::send_encoded(const std::string& message) {
    return socket_ && send_message(socket_.get(), message);
}

std::optional<Reply> ScreenControl::next_reply(const AnswerDeadline& deadline) {
    MessageHeader header;
    std::string payload;
    UniqueFd passed;
    ReadResult const read = read_message_by(socket_.get(), header, payload, passed, max_reply_payload, deadline);
    // Only a timeout marks the screen silent, but any read other than a whole message drops the
    // link.
    if (read == ReadResult::timed_out) silent_ = true;
    if (read != ReadResult::message) {
        socket_ = UniqueFd();
        return std::nullopt;
    }
    auto reply = decode_reply(header.type, payload);
    // An undecodable reply yields nothing but leaves the link open.
    if (!reply) return std::nullopt;
    if (auto const* changed = std::get_if<SizeChanged>(&*reply)) {
        auto const& sent = changed->metrics;
        metrics_ = {sent.width, sent.height, sent.dpi, sent.bar};
    }
    return reply;
}

AnswerDeadline ScreenControl::answer_deadline(std::chrono::milliseconds asked_wait) const {
    // The limit runs from now, and the wait the request asked for is added to reply_limit.
    return AnswerDeadline{std::chrono::steady_clock::now(), server_process_, reply_limit + asked_wait};
}

bool ScreenControl::stylus(std::uint32_t kind, int x, int y) {
    return send(InjectStylus{static_cast<display::InputKind>(kind), x, y});
}

// Kind 1 puts the stylus down and kind 3 lifts it; the lift is sent only if the down was sent.
bool ScreenControl::tap(int x, int y) { return stylus(1, x, y) && stylus(3, x, y); }

bool ScreenControl::hold(int x, int y, int milliseconds) {
    if (!stylus(1, x, y)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return stylus(3, x, y);
}

bool ScreenControl::drag(int x1, int y1, int x2, int y2) {
    if (!stylus(1, x1, y1)) return false;
    // Each step is an integer share of the way. From (0,0) to (100,50), step 1 moves to (12,6) and
    // step 8 to (100,50), so the last move reaches the end point before the lift.
    for (int step = 1; step <= drag_steps; ++step) {
        if (!stylus(2, x1 + (x2 - x1) * step / drag_steps, y1 + (y2 - y1) * step / drag_steps)) return false;
    }
    return stylus(3, x2, y2);
}

bool ScreenControl::wheel(int x, int y, int turn) {
    // Zero or out-of-range turns are refused before anything is sent.
    if (turn == 0 || turn < -max_wheel_turn || turn > max_wheel_turn) return false;
    return send(InjectWheel{x, y, turn});
}

bool ScreenControl::key(std::uint32_t vk, bool down, char16_t character) {
    // Only the low byte of vk is sent, so 0x1C1 goes as 0xC1.
    return send(InjectKey{down, vk & 0xFF, character});
}

bool ScreenControl::press(std::uint32_t vk, char16_t character) { return key(vk, true, character) && key(vk, false); }

bool ScreenControl::text(std::u16string_view text) {
    for (char16_t c : text) {
        bool shifted = false;
        std::uint32_t const vk = key_of(c, shifted);
        if (shifted && !key(vk_shift, true)) return false;
        if (!press(vk, c)) return false;
        if (shifted && !key(vk_shift, false)) return false;
    }
    return true;
}

bool ScreenControl::button(int number) {
    // Button 1 is 0xC1 and button 6 is 0xC6.
    if (number < 1 || number > 6) return false;
    return press(vk_first_button + static_cast<std::uint32_t>(number - 1));
}

bool ScreenControl::screenshot(ScreenPicture& picture) {
    if (!send(Screenshot{})) return false;
    auto const sent = reply<Picture>();
    if (!sent) return false;
    picture.width = sent->width;
    picture.height = sent->height;
    // The pixels come as bytes, 4 a pixel, and any bytes past a whole pixel are dropped. Alpha is
    // then forced to 0xFF to give 0xFFRRGGBB.
    picture.pixels.resize(sent->pixels.size() / 4);
    std::memcpy(picture.pixels.data(), sent->pixels.data(), picture.pixels.size() * 4);
    for (auto& pixel : picture.pixels) pixel |= 0xFF000000u;
    return true;
}

bool ScreenControl::windows(std::vector<ScreenWindow>& windows) {
    if (!send(ListWindows{})) return false;
    auto const list = reply<Windows>();
    if (!list) return false;
    windows.clear();
    for (auto const& sent : list->windows) {
        windows.push_back({static_cast<int>(sent.pid), sent.window, sent.class_name, sent.title, sent.rect, sent.visible,
                           sent.enabled, sent.foreground, sent.focus});
    }
    return true;
}

bool ScreenControl::wait_idle(std::uint32_t timeout_ms) {
    // The clamped wait is also what extends the reply deadline, so a long wait does not count as
    // silence.
    std::uint32_t const wait = std::min(timeout_ms, max_wait_ms);
    return ask(WaitIdle{wait}, std::chrono::milliseconds(wait)) == 1u;
}

bool ScreenControl::set_size(int width, int height) {
    // The local metrics change only when the screen answers 1.
    if (ask(SetSize{width, height}) != 1u) return false;
    metrics_.width = width;
    metrics_.height = height;
    return true;
}

bool ScreenControl::query(std::uint32_t what, std::uint32_t& value) {
    auto const answer = ask(QueryState{what});
    if (!answer) return false;
    value = static_cast<std::uint32_t>(*answer);
    return true;
}

bool ScreenControl::cursor(std::uint32_t& cursor) { return query(query_cursor, cursor); }

bool ScreenControl::display_on(bool& on) {
    std::uint32_t value = 0;
    if (!query(query_display_power, value)) return false;
    // Only the value 1 means on.
    on = value == 1;
    return true;
}

bool ScreenControl::composed_area(std::vector<ScreenRect>& area) {
    if (!send(LastDamage{})) return false;
    auto const sent = reply<Rectangles>();
    if (!sent) return false;
    area = sent->rects;
    return true;
}

}  // namespace platform::screen
