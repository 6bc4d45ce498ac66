#include "platform/linux/screen/screen_server.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/display/display_driver.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_state.h"
#include "platform/linux/screen/shell_layout.h"

namespace platform::screen {
namespace {

// Greeted links; and links not yet greeted, each of which says its whole hello within
// hello_timeout_ms of being accepted or is closed (however it trickles its bytes), so that
// idle connections cannot keep programs off the screen.
constexpr std::size_t max_links = 32;
constexpr int max_pending_links = 128;
constexpr int hello_timeout_ms = 2000;
constexpr std::size_t max_queued_bytes = 32 * 1024 * 1024;
constexpr int send_timeout_ms = 2000;
constexpr auto grace = std::chrono::milliseconds(3000);
// How often the device folder is looked at where the host cannot tell when it goes.
constexpr int device_poll_ms = 50;

// One connection: its socket and the messages waiting to go out on it. A writer thread
// sends them, so that nobody waits on a slow or stopped client while holding a lock.
class ServerLink {
public:
    explicit ServerLink(int socket) : socket_(socket) {}

    int socket() const { return socket_.get(); }

    // Drops the message when the queue is over its cap (a client that does not read).
    bool enqueue(std::string message) {
        std::lock_guard lock(mutex_);
        if (closed_ || queued_bytes_ + message.size() > max_queued_bytes) return false;
        queued_bytes_ += message.size();
        queue_.push_back(std::move(message));
        ready_.notify_one();
        return true;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ::shutdown(socket_.get(), SHUT_RDWR);
        ready_.notify_all();
    }

    void write_until_closed() {
        for (;;) {
            std::string message;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return closed_ || !queue_.empty(); });
                if (closed_) return;
                message = std::move(queue_.front());
                queue_.pop_front();
                queued_bytes_ -= message.size();
            }
            if (!send_message(socket_.get(), message)) {
                close();
                return;
            }
        }
    }

private:
    UniqueFd socket_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    bool closed_ = false;
};

class ScreenServer {
public:
    ScreenServer(std::string device, std::string socket_path)
        : device_(std::move(device)),
          socket_path_(std::move(socket_path)),
          state_(display::screen_mode_from_environment(),
                 [this](LinkId link, std::string message) { return deliver(link, std::move(message)); },
                 shell_shown_from_environment()) {}

    [[noreturn]] void run(int listener) {
        driver_ = display::open_display(state_.mode());
        driver_mode_ = state_.mode();
        device_watched_ = watch_device();
        std::thread([this, listener] { accept_links(listener); }).detach();
        display_loop();
        ::unlink(socket_path_.c_str());
        ::_exit(0);
    }

private:
    bool deliver(LinkId id, std::string message) {
        auto found = links_.find(id);
        return found != links_.end() && found->second->enqueue(std::move(message));
    }

    void changed() {
        if (driver_) driver_->wake();
        idle_changed_.notify_all();
    }

    void accept_links(int listener) {
        for (;;) {
            int const timeout_ms = close_links_past_hello_deadline();
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, timeout_ms) <= 0) continue;
            int const socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) continue;
            unsigned uid = 0;
            int pid = 0;
            std::lock_guard lock(mutex_);
            if (ending_ || !peer_credentials(socket, uid, pid) || uid != ::geteuid() || pending_links_ >= max_pending_links) {
                ::close(socket);
                continue;
            }
            LinkId const id = ++last_link_;
            auto link = std::make_shared<ServerLink>(socket);
            set_receive_timeout(socket, hello_timeout_ms);
            set_send_timeout(socket, send_timeout_ms);
            links_[id] = link;
            pending_links_++;
            hello_deadlines_[id] = std::chrono::steady_clock::now() + std::chrono::milliseconds(hello_timeout_ms);
            std::thread([link] { link->write_until_closed(); }).detach();
            std::thread([this, link, id, pid] { serve(link, id, pid); }).detach();
        }
    }

    // The read of a hello waits for each piece only so long: the whole of it must come by
    // its deadline, checked here between accepts. Returns how long the next wait for a
    // connection may be: until the nearest deadline still to come, or without limit (-1).
    int close_links_past_hello_deadline() {
        auto const now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        auto nearest = std::chrono::steady_clock::time_point::max();
        for (auto const& [id, deadline] : hello_deadlines_) {
            auto const link = links_.find(id);
            if (link == links_.end()) continue;
            if (deadline <= now) link->second->close();
            else nearest = std::min(nearest, deadline);
        }
        if (nearest == std::chrono::steady_clock::time_point::max()) return -1;
        return wait_ms(nearest - now);
    }

    // Whole milliseconds, rounded up so that a wait ends at or after the time.
    static int wait_ms(std::chrono::steady_clock::duration left) {
        auto const ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(std::clamp<long long>(ms, 1, INT_MAX));
    }

    // False when the screen serves its most links already.
    bool greet(ServerLink& link, LinkId id, int pid, Role role) {
        std::lock_guard lock(mutex_);
        if (greeted_links_ >= max_links) return false;
        pending_links_--;
        greeted_links_++;
        hello_deadlines_.erase(id);
        set_receive_timeout(link.socket(), message_timeout_ms);
        state_.add_link(id, pid, role);
        changed();
        return true;
    }

    void serve(const std::shared_ptr<ServerLink>& link, LinkId id, int pid) {
        bool greeted = false;
        Role role = Role::client;
        for (;;) {
            MessageHeader header;
            std::string payload;
            UniqueFd passed;
            if (read_message(link->socket(), header, payload, passed, max_request_payload, greeted) != ReadResult::message)
                break;
            auto request = decode_request(header.type, payload);
            if (!request) break;
            if (!greeted) {
                auto const* hello = std::get_if<Hello>(&*request);
                if (!hello) break;
                if (hello->version != protocol_version) {
                    send_message(link->socket(), encode(Result{other_version_refusal(protocol_version)}));
                    break;
                }
                if (!greet(*link, id, pid, hello->role)) {
                    // Told, so that the other side does not take the screen for gone.
                    send_message(link->socket(), encode(Result{hello_refused_screen_full}));
                    break;
                }
                greeted = true;
                role = hello->role;
                continue;
            }
            auto const type = type_of(*request);
            if (type == MessageType::hello || (control_only(type) && role != Role::control)) break;
            answer(*link, id, *request, std::move(passed));
        }
        std::lock_guard lock(mutex_);
        if (greeted) greeted_links_--;
        else pending_links_--;
        hello_deadlines_.erase(id);
        state_.remove_link(id);
        fences_passed_.erase(id);
        links_.erase(id);
        link->close();
        changed();
    }

    void answer(ServerLink& link, LinkId id, const Request& request, UniqueFd passed) {
        if (answer_alone(link, id, request)) return;
        std::unique_ptr<SurfacePixels> memory;
        if (passed) memory = map_memory(request, passed);
        std::lock_guard lock(mutex_);
        if (std::holds_alternative<Present>(request)) ++presents_;
        bool const done = state_.handle(id, request, std::move(memory));
        if (std::holds_alternative<SetSize>(request) || std::holds_alternative<RegisterHotkey>(request) ||
            std::holds_alternative<SetDisplayPower>(request))
            link.enqueue(encode(Result{done ? 1u : 0u}));
        // After the panel's events, so that the caller finds them posted when it has its answer.
        if (std::holds_alternative<SetInputPanel>(request) || std::holds_alternative<InputPanelState>(request))
            link.enqueue(encode(Result{state_.input_panel_up() ? 1u : 0u}));
        // A process's report of its state changes nothing on the screen: only a wait for
        // idle hears of it.
        if (std::holds_alternative<ReportIdle>(request)) idle_changed_.notify_all();
        else changed();
    }

    // The memory of a new surface, or of a surface's new size.
    static std::unique_ptr<SurfacePixels> map_memory(const Request& request, const UniqueFd& passed) {
        ScreenRect rect;
        if (auto const* create = std::get_if<CreateSurface>(&request)) rect = create->rect;
        else if (auto const* moved = std::get_if<SetRect>(&request)) rect = moved->rect;
        else return nullptr;
        return map_shared_pixels(passed, rect.right - rect.left, rect.bottom - rect.top);
    }

    // The requests that the server answers without the screen's state changing; false for the others.
    bool answer_alone(ServerLink& link, LinkId id, const Request& request) {
        return std::visit([&](const auto& message) { return answer_alone(link, id, message); }, request);
    }

    template <class Message>
    bool answer_alone(ServerLink&, LinkId, const Message&) {
        return false;
    }

    bool answer_alone(ServerLink& link, LinkId, const Sync&) {
        link.enqueue(encode(Result{1}));
        return true;
    }

    bool answer_alone(ServerLink& link, LinkId, const Screenshot&) {
        std::lock_guard lock(mutex_);
        link.enqueue(state_.picture_message());
        return true;
    }

    bool answer_alone(ServerLink& link, LinkId, const ListWindows&) {
        std::lock_guard lock(mutex_);
        link.enqueue(state_.windows_message());
        return true;
    }

    bool answer_alone(ServerLink& link, LinkId, const LastDamage&) {
        std::lock_guard lock(mutex_);
        link.enqueue(encode(Rectangles{state_.take_composed_area()}));
        return true;
    }

    bool answer_alone(ServerLink& link, LinkId, const NextInFront& request) {
        std::lock_guard lock(mutex_);
        link.enqueue(encode(Result{state_.next_in_front(request.window)}));
        return true;
    }

    bool answer_alone(ServerLink& link, LinkId, const QueryState& request) {
        std::lock_guard lock(mutex_);
        link.enqueue(encode(Result{queried(request.what)}));
        return true;
    }

    std::uint32_t queried(std::uint32_t what) const {
        switch (what) {
        case query_cursor: return state_.cursor();
        case query_wake_ups: return wake_ups_;
        case query_presents: return presents_;
        default: return state_.display_on() ? 1 : 0;
        }
    }

    bool answer_alone(ServerLink&, LinkId id, const PassFence& request) {
        std::lock_guard lock(mutex_);
        // The first answer (0) says that the link answers fences: those raised before it
        // do not concern it.
        auto const entry = fences_passed_.try_emplace(id, last_fence_).first;
        entry->second = std::max(entry->second, request.fence);
        idle_changed_.notify_all();
        return true;
    }

    bool answer_alone(ServerLink& link, LinkId, const WaitIdle& request) {
        std::unique_lock lock(mutex_);
        std::uint64_t const fence = raise_fence();
        bool const idle = idle_changed_.wait_for(lock, std::chrono::milliseconds(request.timeout_ms),
                                                 [&] { return fence_passed(fence) && state_.idle(); });
        link.enqueue(encode(Result{idle ? 1u : 0u}));
        return true;
    }

    // A paint fence to every link that answers fences, with mutex_ held. A process's busy reports travel
    // on its own link, so without it a wait that comes first on the control link could find
    // the screen idle before it has read that a window waits to be painted.
    std::uint64_t raise_fence() {
        std::uint64_t const fence = ++last_fence_;
        for (auto const& entry : fences_passed_) deliver(entry.first, encode(Fence{fence}));
        return fence;
    }

    bool fence_passed(std::uint64_t fence) const {
        return std::all_of(fences_passed_.begin(), fences_passed_.end(),
                           [fence](const auto& entry) { return entry.second >= fence; });
    }

    bool device_gone() const {
        struct stat status;
        return ::stat((device_ + "/run/screen").c_str(), &status) != 0;
    }

    // Wakes the display loop when something in the device folder or its run folder is
    // removed or moved away, or either folder itself: the screen's folder goes so. (A folder
    // that holds the server's open files tells of its own removal only once they are closed;
    // its parent tells at once.) False when the host cannot watch them.
    bool watch_device() {
        int const watcher = ::inotify_init1(IN_CLOEXEC);
        if (watcher < 0) return false;
        std::uint32_t const gone = IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
        for (std::string const& folder : {device_, device_ + "/run"}) {
            if (::inotify_add_watch(watcher, folder.c_str(), gone) < 0) {
                ::close(watcher);
                return false;
            }
        }
        std::thread([this, watcher] {
            alignas(inotify_event) char events[4096];
            while (::read(watcher, events, sizeof events) > 0 || errno == EINTR) {
                std::lock_guard lock(mutex_);
                changed();
            }
        }).detach();
        return true;
    }

    // How long the display loop may wait for input or a change: without limit (-1) while
    // the screen is in use, else until its grace runs out; the device folder is looked at
    // now and then where it cannot be watched.
    int display_wait_ms(std::chrono::steady_clock::time_point unused_since) const {
        int wait = -1;
        if (state_.unused() && pending_links_ == 0)
            wait = wait_ms(unused_since + grace - std::chrono::steady_clock::now());
        if (!device_watched_) wait = wait < 0 ? device_poll_ms : std::min(wait, device_poll_ms);
        return wait;
    }

    // The screen ends a little after it was last used, so that it goes with the device's
    // programs. A desktop window that has not shown a program's window yet stays until it
    // is closed: it was opened to start programs on.
    void display_loop() {
        bool const on_desktop = std::string_view(driver_->name()) != "headless";
        auto unused_since = std::chrono::steady_clock::now();
        int wait = 0;
        for (;;) {
            display::InputEvent event;
            bool const got = driver_->wait_input(event, wait);
            std::lock_guard lock(mutex_);
            ++wake_ups_;
            if (got && event.kind == display::InputKind::quit) break;
            if (got) state_.route(event);
            present_changes();
            auto const now = std::chrono::steady_clock::now();
            // A window made and gone between two turns of this loop (which a busy machine may
            // not run for a while) counts too, or the desktop window would wait for ever.
            bool const awaits_programs = on_desktop && !state_.had_a_surface();
            if (!state_.unused() || pending_links_ > 0 || awaits_programs) unused_since = now;
            if (now - unused_since > grace || device_gone()) break;
            wait = display_wait_ms(unused_since);
        }
        std::lock_guard lock(mutex_);
        ending_ = true;
        for (auto& [id, link] : links_) link->close();
    }

    void present_changes() {
        auto const& mode = state_.mode();
        bool const resized = mode.width != driver_mode_.width || mode.height != driver_mode_.height;
        if (resized) {
            driver_->resize(mode);
            driver_mode_ = mode;
        }
        std::vector<ScreenRect> rects;
        bool const composed = state_.needs_compose();
        if (composed) rects = state_.compose();
        bool const lit = state_.display_on();
        if (lit != driver_lit_ || (!lit && resized)) {
            // The whole screen goes dark, or comes back.
            driver_lit_ = lit;
            driver_->present(lit ? state_.frame() : dark_frame(mode), {});
        } else if (lit && composed) {
            driver_->present(state_.frame(), rects);
        }
        if (state_.cursor() != driver_cursor_) {
            driver_cursor_ = state_.cursor();
            driver_->set_cursor(driver_cursor_);
        }
        idle_changed_.notify_all();
    }

    display::Frame dark_frame(const display::ScreenMode& mode) {
        dark_.assign(static_cast<std::size_t>(mode.width) * mode.height, 0);
        return {dark_.data(), mode.width, mode.height, mode.width};
    }

    std::string device_;
    std::string socket_path_;
    std::mutex mutex_;
    std::condition_variable idle_changed_;
    ScreenState state_;
    std::map<LinkId, std::shared_ptr<ServerLink>> links_;
    // The last fence each link that answers fences has passed, and the last one raised.
    std::map<LinkId, std::uint64_t> fences_passed_;
    std::uint64_t last_fence_ = 0;
    LinkId last_link_ = 0;
    int pending_links_ = 0;
    std::map<LinkId, std::chrono::steady_clock::time_point> hello_deadlines_;
    std::size_t greeted_links_ = 0;
    bool ending_ = false;
    std::unique_ptr<display::DisplayDriver> driver_;
    display::ScreenMode driver_mode_;
    bool driver_lit_ = true;
    std::uint32_t driver_cursor_ = 0;
    std::vector<std::uint32_t> dark_;
    bool device_watched_ = false;
    std::uint32_t wake_ups_ = 0;
    std::uint32_t presents_ = 0;
};

int listen_at(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    ::unlink(path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        int const error = errno;
        ::close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

// The server ends by _exit() on its own paths, each of which says why; a library that ends it
// by exit() (the X library when the display's connection is lost or a request fails, which
// writes its own line first, or another) is named in the device's log by the calls that led
// there. Only async-signal-safe calls: exit() may come on any thread.
void tell_who_ended_the_server(int status, void*) {
    if (status == 0) return;
    char line[96];
    int const length = std::snprintf(line, sizeof line, "sonbrix-screen-server: ended by exit(%d), called from:\n", status);
    if (length > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    void* frames[24];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 24), STDERR_FILENO);
}

}  // namespace

void run_server() {
    ::signal(SIGPIPE, SIG_IGN);
    // backtrace() loads what it needs at its first call, which must not come inside exit().
    void* first[1];
    ::backtrace(first, 1);
    ::on_exit(tell_who_ended_the_server, nullptr);
    char const* device = std::getenv("SONBRIX_DEVICE");
    if (!device || !*device) ::_exit(0);
    std::string const lock_path = screen_lock_path();
    int const lock = platform::detail::open_lock_file(lock_path, 0600);
    // Waits while another server ends; the lock is released when this process ends.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        std::fprintf(stderr, "sonbrix-screen-server: %s: no screen is served\n", lock_refusal(device, errno).c_str());
        ::_exit(1);
    }
    // The lock file names the server, for users and tests that look for it.
    std::string const pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(lock, 0) != 0 || ::pwrite(lock, pid.data(), pid.size(), 0) < 0) {
    }
    // The device may have been removed while this one waited; nothing is made there then.
    std::string const folder = std::string(device) + "/run/screen";
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) ::_exit(0);
    // Reached through the device folder held open, as the clients reach it: short whatever
    // the device folder's length, and no link swapped in on the way is followed.
    std::string const socket_path = screen_socket_path();
    int const listener = listen_at(socket_path);
    if (listener < 0) {
        std::fprintf(stderr, "sonbrix-screen-server: the screen's socket %s cannot be made (%s): no screen is served\n",
                     socket_path.c_str(), std::strerror(errno));
        ::_exit(1);
    }
    static ScreenServer* server = new ScreenServer(device, socket_path);
    server->run(listener);
}

}  // namespace platform::screen
