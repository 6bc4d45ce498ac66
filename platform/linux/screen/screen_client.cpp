#include "platform/linux/screen/screen_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/device.h"
#include "platform/linux/gdi/device_context.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/unicode.h"

namespace platform::screen {
namespace {

// How long a screen that closes the link before its welcome (it is ending) is asked again.
// One that says it has all the links it takes is not asked again.
constexpr auto welcome_retry_limit = std::chrono::seconds(10);
// A server that closes so many links in a row at their hello, without a word, is of an older
// version; one that is ending has gone after the pause.
constexpr int older_version_closes = 3;
constexpr auto closed_link_pause = std::chrono::milliseconds(300);

std::uint64_t key(HWND window) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window)); }
HWND window_of(std::uint64_t key) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(key)); }
ScreenRect screen_rect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
int width_of(const RECT& rect) { return rect.right - rect.left; }
int height_of(const RECT& rect) { return rect.bottom - rect.top; }

bool fits_screen(const RECT& rect) {
    return valid_rect(screen_rect(rect)) && width_of(rect) <= max_surface_side && height_of(rect) <= max_surface_side;
}

ScreenMetrics metrics_of(const Metrics& sent) { return {sent.width, sent.height, sent.dpi, sent.bar}; }

// Drawing (device capabilities, default font sizes) follows the screen linked now.
void tell_drawing(const ScreenMetrics& metrics) {
    if (metrics.width > 0) gdi::set_screen_metrics({metrics.width, metrics.height, metrics.dpi});
}

ScreenEvent event_of(const Event& sent) {
    ScreenEvent event;
    event.kind = sent.kind;
    event.window = window_of(sent.window);
    event.point = {sent.x, sent.y};
    event.on_window = sent.on_window;
    event.vk = sent.vk;
    event.character = static_cast<char16_t>(sent.character);
    event.hotkey_id = static_cast<int>(sent.hotkey_id);
    event.modifiers = sent.modifiers;
    event.input_panel_up = sent.input_panel_up;
    event.wheel = sent.wheel;
    return event;
}

}  // namespace

// The surface memory of one window; its pixels move when it changes size.
class ScreenClient::Surface final : public gdi::PixelSurface {
public:
    Surface(HWND window, const SurfaceSettings& settings, std::unique_ptr<SharedPixels> memory)
        : window_(window), settings_(settings), memory_(std::move(memory)) {}

    std::uint32_t* pixels() override { return memory_->pixels(); }
    int width() const override { return memory_->width(); }
    int height() const override { return memory_->height(); }
    int stride() const override { return memory_->width(); }

    HWND window() const { return window_; }
    SurfaceSettings& settings() { return settings_; }
    int fd() const { return memory_->fd(); }

    // New memory of the new size, keeping the overlap.
    bool resize(int width, int height) {
        auto memory = SharedPixels::create(width, height);
        if (!memory) return false;
        int const rows = std::min(height, memory_->height());
        int const columns = std::min(width, memory_->width());
        for (int y = 0; y < rows; ++y) {
            std::memcpy(memory->pixels() + static_cast<std::ptrdiff_t>(y) * width,
                        memory_->pixels() + static_cast<std::ptrdiff_t>(y) * memory_->width(),
                        static_cast<std::size_t>(columns) * 4);
        }
        memory_ = std::move(memory);
        return true;
    }

    std::string create_message() const {
        CreateSurface request;
        request.window = key(window_);
        request.rect = screen_rect(settings_.rect);
        request.visible = settings_.visible;
        request.enabled = settings_.enabled;
        request.insert_after = key(settings_.insert_after);
        request.class_name = utf16_to_utf8(settings_.class_name).substr(0, max_text_bytes);
        request.title = utf16_to_utf8(settings_.title).substr(0, max_text_bytes);
        request.shell_flags = settings_.shell_flags;
        return encode(request);
    }

private:
    HWND window_;
    SurfaceSettings settings_;
    std::unique_ptr<SharedPixels> memory_;
};

struct ScreenClient::Link {
    UniqueFd socket;
    std::mutex mutex;  // guards sending and the metrics
    std::atomic<bool> alive{true};
    std::thread reader;
    ScreenMetrics metrics;
    std::string device = platform::device_folder();  // whose screen it links to

    bool send(const std::string& message, int pass_fd) {
        std::lock_guard lock(mutex);
        if (!alive) return false;
        if (send_message(socket.get(), message, pass_fd)) return true;
        alive = false;
        return false;
    }

    // Alive, not hung up by its server, and the screen of the device the process uses now.
    // The reader finds out that the server ended only when it next reads, which may be late
    // (it may be busy delivering an event), and a server that is ending may not have hung
    // up yet; until then the link would pass for this process's screen and give the ended
    // one's metrics.
    bool usable() {
        if (!alive) return false;
        if (device != platform::device_folder()) {
            alive = false;
            return false;
        }
        pollfd state{socket.get(), POLLRDHUP, 0};
        if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) alive = false;
        return alive;
    }

    ~Link() {
        ::shutdown(socket.get(), SHUT_RDWR);
        if (reader.joinable()) reader.join();
    }
};

ScreenClient::ScreenClient() = default;

void ScreenClient::refuse(int server_process, std::optional<std::uint32_t> server_version) {
    refusal_ = Refusal{platform::device_folder(), server_process, server_version.has_value(), server_version.value_or(0)};
}

ScreenClient::~ScreenClient() {
    std::unique_ptr<Link> link;
    std::vector<std::unique_ptr<Link>> retired;
    {
        std::lock_guard lock(mutex_);
        link = std::move(link_);
        retired = std::move(retired_);
    }
}

bool ScreenClient::connect() {
    std::lock_guard lock(mutex_);
    return connect_locked();
}

bool ScreenClient::screen_full() {
    std::lock_guard lock(mutex_);
    return full_;
}

std::string ScreenClient::refusal_words() {
    std::lock_guard lock(mutex_);
    if (!refusal_) return {};
    return refusal_->server_version_told ? other_version_words(refusal_->server_version, refusal_->server_process)
                                         : silent_screen_words(refusal_->server_process);
}

bool ScreenClient::refusal_stands() const {
    return refusal_ && !ever_linked_ && refusal_->device == platform::device_folder() &&
           (refusal_->server_process <= 0 || process_lives(refusal_->server_process));
}

bool ScreenClient::connect_locked() {
    if (link_ && link_->usable()) return true;
    full_ = false;
    if (link_) {
        ::shutdown(link_->socket.get(), SHUT_RDWR);
        retired_.push_back(std::move(link_));
    }
    // A process that starts beside a screen that did not answer, or of another version, is
    // not held the whole limit again at each call while that server lives.
    if (refusal_stands()) return false;
    refusal_.reset();
    auto const give_up = std::chrono::steady_clock::now() + welcome_retry_limit;
    std::optional<std::chrono::steady_clock::time_point> first_asked;
    int closed_at_hello = 0;
    int first_closer = 0;
    for (bool first = true; !link_; first = false) {
        if (!first) {
            if (std::chrono::steady_clock::now() > give_up) break;
            std::this_thread::sleep_for(closed_at_hello > 0 ? closed_link_pause : std::chrono::milliseconds(50));
        }
        auto link = std::make_unique<Link>();
        NoScreenLink why;
        link->socket = open_screen_socket(&why);
        if (!link->socket) {
            if (why.other_user)
                std::fprintf(stderr, "sonbrix: the screen at %s %s\n", shown_screen_socket_path().c_str(),
                             other_user_words);
            if (why.silent) refuse(why.server_process);
            return false;
        }
        set_send_timeout(link->socket.get(), message_timeout_ms);
        unsigned uid = 0;
        int server = 0;
        peer_credentials(link->socket.get(), uid, server);
        if (!first_asked) first_asked = std::chrono::steady_clock::now();
        auto const answer = greet(link->socket.get(), Role::client, AnswerDeadline{*first_asked, server});
        using Kind = HelloAnswer::Kind;
        if (answer.kind == Kind::full) {
            full_ = true;
            return false;
        }
        if (answer.kind == Kind::silent) {
            refuse(server);
            return false;
        }
        if (answer.kind == Kind::other_version) {
            refuse(server, answer.server_version);
            return false;
        }
        if (answer.kind == Kind::closed_unheard) {
            if (closed_at_hello > 0 && first_closer != server) closed_at_hello = 0;
            first_closer = server;
            if (++closed_at_hello == older_version_closes) {
                refuse(server, 0);
                return false;
            }
            continue;
        }
        closed_at_hello = 0;
        if (answer.kind != Kind::welcome) continue;
        link->metrics = metrics_of(answer.metrics);
        set_receive_timeout(link->socket.get(), message_timeout_ms);
        link_ = std::move(link);
        ever_linked_ = true;
    }
    if (!link_) return false;
    tell_drawing(link_->metrics);
    // This link answers paint fences: said before anything else it sends (fence 0).
    link_->send(encode(PassFence{}), -1);
    // A server that went away took the surfaces with it: the new one gets them again.
    for (auto const& surface : surfaces_) link_->send(surface->create_message(), surface->fd());
    if (cursor_ != 0) link_->send(encode(SetCursor{cursor_}), -1);
    {
        std::lock_guard events(events_mutex_);
        syncs_answered_ = syncs_sent_;
        results_.clear();
        display_power_.reset();
        display_power_ask_ = 0;
        // Serials are counted by each server: one handled on a server that went away says
        // nothing of this one's events, and a process busy then is busy for this one too.
        last_serial_ = 0;
        told_serial_ = 0;
        told_busy_ = false;
        events_link_ = link_.get();
        if (busy_) tell_idle_state(*link_);
    }
    Link* link = link_.get();
    link->reader = std::thread([this, link] { read_events(*link); });
    return true;
}

void ScreenClient::read_events(Link& link) {
    {
        std::lock_guard lock(events_mutex_);
        link_thread_ = std::this_thread::get_id();
    }
    for (;;) {
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        if (read_message(link.socket.get(), header, payload, passed, max_reply_payload, true) != ReadResult::message) break;
        auto const reply = decode_reply(header.type, payload);
        if (!reply) break;
        if (auto const* event = std::get_if<Event>(&*reply)) {
            if (event->kind == ScreenEventKind::display_power) {
                std::lock_guard lock(events_mutex_);
                display_power_ = event->display_on ? 1u : 0u;
            }
            deliver(link, event->serial, event_of(*event));
        } else if (auto const* changed = std::get_if<SizeChanged>(&*reply)) {
            ScreenEvent event;
            event.kind = ScreenEventKind::size_changed;
            event.metrics = metrics_of(changed->metrics);
            {
                std::lock_guard lock(link.mutex);
                link.metrics = event.metrics;
            }
            tell_drawing(event.metrics);
            deliver(link, 0, event);
        } else if (auto const* fence = std::get_if<Fence>(&*reply)) {
            // A wait for idle asks: the screen hears now whether this process is busy. The
            // answer follows on the same link whatever this process sent before.
            std::lock_guard lock(events_mutex_);
            if (busy_ != told_busy_ || last_serial_ != told_serial_) tell_idle_state(link);
            link.send(encode(PassFence{fence->fence}), -1);
        } else if (auto const* result = std::get_if<Result>(&*reply)) {
            std::lock_guard lock(events_mutex_);
            results_[++syncs_answered_] = result->value;
            if (syncs_answered_ == display_power_ask_) display_power_ = static_cast<std::uint32_t>(result->value);
            synced_.notify_all();
        }
    }
    link.alive = false;
    std::lock_guard lock(events_mutex_);
    synced_.notify_all();
}

bool ScreenClient::sync() {
    std::uint32_t value = 0;
    return ask(encode(Sync{}), value);
}

bool ScreenClient::ask(const std::string& request, std::uint32_t& value) {
    std::uint64_t wide = 0;
    if (!ask(request, wide)) return false;
    value = static_cast<std::uint32_t>(wide);
    return true;
}

bool ScreenClient::ask(const std::string& request, std::uint64_t& value, bool display_power_query) {
    if (!connect()) return false;
    std::uint64_t target = 0;
    Link* sent_on = nullptr;
    {
        std::lock_guard lock(mutex_);
        // A link whose server has gone is found out only when the request cannot be sent; the
        // new link counts the requests sent before it as answered, so this one is counted
        // anew on the link that takes it.
        for (bool first = true;; first = false) {
            {
                std::lock_guard events(events_mutex_);
                if (std::this_thread::get_id() == link_thread_) return false;
                target = ++syncs_sent_;
                if (display_power_query) display_power_ask_ = target;
            }
            if (link_ && link_->send(request, -1)) break;
            if (!first || !connect_locked()) return false;
        }
        sent_on = link_.get();
    }
    // A link whose server ends (a silent one that the device's stop ends) answers nothing
    // more: the request fails then, not after the whole wait. Retired links live as long as
    // this client, so the pointer stays good.
    std::unique_lock events(events_mutex_);
    if (!synced_.wait_for(events, std::chrono::seconds(5),
                          [&] { return syncs_answered_ >= target || !sent_on->alive; }) ||
        syncs_answered_ < target)
        return false;
    auto const answer = results_.find(target);
    if (answer == results_.end()) return false;
    value = answer->second;
    results_.erase(results_.begin(), std::next(answer));
    return true;
}

void ScreenClient::set_cursor(std::uint32_t cursor) {
    if (cursor > max_cursor_id) cursor = 0;
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
    if (link_ && link_->alive) link_->send(encode(SetCursor{cursor}), -1);
}

bool ScreenClient::set_display_power(bool on) {
    std::uint32_t done = 0;
    return ask(encode(SetDisplayPower{on}), done) && done == 1;
}

bool ScreenClient::next_in_front(HWND leaving, HWND& next) {
    std::uint64_t window = 0;
    if (!ask(encode(NextInFront{key(leaving)}), window)) return false;
    next = window_of(window);
    return true;
}

bool ScreenClient::query(std::uint32_t what, std::uint32_t& value) {
    return ask(encode(QueryState{what}), value);
}

bool ScreenClient::display_power(std::uint32_t& on) {
    if (!connect()) return false;
    {
        std::lock_guard events(events_mutex_);
        if (display_power_) {
            on = *display_power_;
            return true;
        }
    }
    std::uint64_t value = 0;
    if (!ask(encode(QueryState{query_display_power}), value, true)) return false;
    on = static_cast<std::uint32_t>(value);
    return true;
}

bool ScreenClient::register_hotkey(HWND window, int id, std::uint32_t modifiers, std::uint32_t vk) {
    RegisterHotkey const request{key(window), static_cast<std::uint32_t>(id), modifiers, vk};
    if (!request.valid()) return false;
    std::uint32_t held = 0;
    return ask(encode(request), held) && held == 1;
}

bool ScreenClient::unregister_hotkey(HWND window, int id) {
    return send_request(UnregisterHotkey{key(window), static_cast<std::uint32_t>(id)});
}

void ScreenClient::deliver(Link& link, std::uint64_t serial, const ScreenEvent& event) {
    EventHandler handler;
    {
        std::lock_guard lock(events_mutex_);
        handler = handler_;
    }
    if (handler) handler(event);
    if (serial == 0) return;
    std::lock_guard lock(events_mutex_);
    last_serial_ = serial;
    if (!busy_) tell_idle_state(link);
}

void ScreenClient::tell_idle_state(Link& link) {
    link.send(encode(ReportIdle{last_serial_, busy_}), -1);
    told_busy_ = busy_;
    told_serial_ = last_serial_;
}

void ScreenClient::set_event_handler(EventHandler handler) {
    std::lock_guard lock(events_mutex_);
    handler_ = std::move(handler);
}

void ScreenClient::set_busy(bool busy) {
    std::lock_guard lock(events_mutex_);
    busy_ = busy;
    // The screen hears that the process is busy only when a wait for idle asks (at its
    // fence), so a repaint that nobody waits for sends nothing; once it has heard, it hears
    // the end too, with the events handled meanwhile.
    if (!busy && events_link_ && (told_busy_ || told_serial_ != last_serial_)) tell_idle_state(*events_link_);
}

ScreenMetrics ScreenClient::metrics() {
    if (!connect()) return {};
    std::lock_guard lock(mutex_);
    std::lock_guard link_lock(link_->mutex);
    return link_->metrics;
}

bool ScreenClient::linked_metrics(ScreenMetrics& metrics) {
    std::lock_guard lock(mutex_);
    if (!link_ || !link_->usable()) return false;
    std::lock_guard link_lock(link_->mutex);
    metrics = link_->metrics;
    return metrics.width > 0;
}

bool ScreenClient::send(const std::string& message, int pass_fd) {
    if (link_ && link_->send(message, pass_fd)) return true;
    // The server went away: a new one gets the surfaces as they are now, then the message.
    return connect_locked() && link_->send(message, pass_fd);
}

bool ScreenClient::send_encoded(const std::string& message) {
    if (!connect()) return false;
    std::lock_guard lock(mutex_);
    return send(message);
}

ScreenClient::Surface* ScreenClient::find(HWND window) {
    for (auto& surface : surfaces_) {
        if (surface->window() == window) return surface.get();
    }
    return nullptr;
}

std::shared_ptr<gdi::PixelSurface> ScreenClient::create_surface(HWND window, const SurfaceSettings& settings) {
    if (key(window) <= place_bottom || !fits_screen(settings.rect) || !connect()) return nullptr;
    std::lock_guard lock(mutex_);
    if (find(window)) return nullptr;
    auto memory = SharedPixels::create(width_of(settings.rect), height_of(settings.rect));
    if (!memory) return nullptr;
    auto surface = std::make_shared<Surface>(window, settings, std::move(memory));
    if (!send(surface->create_message(), surface->fd())) return nullptr;
    surfaces_.push_back(surface);
    return surface;
}

gdi::PixelSurface* ScreenClient::surface(HWND window) {
    std::lock_guard lock(mutex_);
    return find(window);
}

bool ScreenClient::move_surface(HWND window, const RECT& rect) {
    if (!fits_screen(rect) || !connect()) return false;
    std::lock_guard lock(mutex_);
    Surface* surface = find(window);
    if (!surface) return false;
    bool const resized = width_of(rect) != surface->width() || height_of(rect) != surface->height();
    if (resized && !surface->resize(width_of(rect), height_of(rect))) return false;
    surface->settings().rect = rect;
    return send(encode(SetRect{key(window), screen_rect(rect)}), resized ? surface->fd() : -1);
}

bool ScreenClient::show_surface(HWND window, bool visible) {
    if (!connect()) return false;
    std::lock_guard lock(mutex_);
    Surface* surface = find(window);
    if (!surface) return false;
    surface->settings().visible = visible;
    return send(encode(SetVisible{key(window), visible}));
}

bool ScreenClient::place_surface(HWND window, HWND insert_after) {
    if (!connect()) return false;
    std::lock_guard lock(mutex_);
    if (!find(window)) return false;
    return send(encode(SetZ{key(window), key(insert_after)}));
}

bool ScreenClient::describe_surface(HWND window, bool enabled, const std::u16string& class_name,
                                    const std::u16string& title) {
    if (!connect()) return false;
    std::lock_guard lock(mutex_);
    Surface* surface = find(window);
    if (!surface) return false;
    surface->settings().enabled = enabled;
    surface->settings().class_name = class_name;
    surface->settings().title = title;
    return send(encode(SetProperties{key(window), enabled, utf16_to_utf8(class_name).substr(0, max_text_bytes),
                                     utf16_to_utf8(title).substr(0, max_text_bytes)}));
}

bool ScreenClient::destroy_surface(HWND window) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(surfaces_.begin(), surfaces_.end(), [&](auto const& s) { return s->window() == window; });
    if (found == surfaces_.end()) return false;
    surfaces_.erase(found);
    send(encode(DestroySurface{key(window)}));
    return true;
}

bool ScreenClient::set_shell_flags(HWND window, std::uint32_t flags) {
    if (!connect()) return false;
    std::lock_guard lock(mutex_);
    Surface* surface = find(window);
    if (!surface) return false;
    surface->settings().shell_flags = flags;
    return send(encode(SetShellFlags{key(window), flags}));
}

bool ScreenClient::set_input_panel(bool raise, bool& up) {
    std::uint32_t state = 0;
    if (!ask(encode(SetInputPanel{raise}), state)) return false;
    up = state != 0;
    return true;
}

bool ScreenClient::input_panel_up(bool& up) {
    std::uint32_t state = 0;
    if (!ask(encode(InputPanelState{}), state)) return false;
    up = state != 0;
    return true;
}

bool ScreenClient::show_hold_cue(POINT point, int dots) {
    return send_request(HoldCue{point.x, point.y, static_cast<std::uint32_t>(dots)});
}

bool ScreenClient::present(HWND window, const std::vector<RECT>& damage) {
    if (!connect()) return false;
    std::lock_guard lock(mutex_);
    Surface const* surface = find(window);
    if (!surface) return false;
    Present request;
    request.window = key(window);
    for (auto const& rect : damage) {
        ScreenRect const inside{std::max<int>(rect.left, 0), std::max<int>(rect.top, 0),
                                std::min<int>(rect.right, surface->width()), std::min<int>(rect.bottom, surface->height())};
        if (inside.left < inside.right && inside.top < inside.bottom) request.rects.push_back(inside);
    }
    if (!damage.empty() && request.rects.empty()) return true;
    // So many rectangles are as good as the whole surface.
    if (request.rects.size() > max_present_rects) request.rects.clear();
    return send(encode(request));
}

bool ScreenClient::set_foreground(HWND window) {
    return send_request(SetForeground{key(window)});
}

bool ScreenClient::set_capture(HWND window) {
    return send_request(SetCapture{key(window)});
}

bool ScreenClient::set_focus(HWND top_level, HWND focus) {
    return send_request(SetFocus{key(top_level), key(focus)});
}

}  // namespace platform::screen
