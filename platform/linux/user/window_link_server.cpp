#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/linux/user/window_link_socket.h"
#include "platform/linux/user/window_links.h"

namespace platform::detail {
namespace {

// A link with no request for this long is closed; the asker opens a new one when needed.
constexpr DWORD idle_link_ms = 60000;
// Once a request has begun, the rest of it must follow within this time.
constexpr DWORD partial_request_ms = 2000;

// How long the listener waits before it takes links again when the process or the system
// has no descriptor left.
constexpr auto out_of_descriptors_pause = std::chrono::milliseconds(100);

std::atomic<int> served_links{0};

// The threads that serve this process's links, and what they wait on, so that their work
// ends before the process does. A thread still serving when the process exits holds the
// request on its stack, and the leak check of a sanitized build does not look at the stack
// of every thread that still runs (not at one whose kernel id an ended thread of the
// process had before, which a busy host soon gives out again): the request would be
// reported as leaked. So at exit the links and the listener are shut down, which ends every
// wait of these threads, and the threads are let finish and joined; one that does not
// finish within the link time-out (kept by a window procedure, say) is left to the end of
// the process.
class LinkThreads {
public:
    static LinkThreads& instance() {
        static auto* const threads = new LinkThreads;  // lives to the process end
        return *threads;
    }

    // Whether the socket is taken: false once the process is ending. A socket taken is
    // shut down at the end; it is forgotten before it is closed.
    bool watch(int fd) {
        std::lock_guard lock(lock_);
        if (ending_) return false;
        watched_.insert(fd);
        return true;
    }
    void forget(int fd) {
        std::lock_guard lock(lock_);
        watched_.erase(fd);
    }

    // Runs the work on a thread of its own; false once the process is ending.
    bool run(std::function<void()> work) {
        std::vector<std::thread> finished;
        bool started = false;
        {
            std::lock_guard lock(lock_);
            finished = std::move(finished_);
            if (!ending_) {
                std::thread thread([this, work = std::move(work)] {
                    work();
                    done();
                });
                running_.emplace(thread.get_id(), std::move(thread));
                started = true;
            }
        }
        for (auto& thread : finished) thread.join();
        return started;
    }

private:
    LinkThreads() {
        std::atexit([] { instance().end_all(); });
    }

    void done() {
        std::lock_guard lock(lock_);
        auto const own = running_.find(std::this_thread::get_id());
        if (own != running_.end()) {
            finished_.push_back(std::move(own->second));
            running_.erase(own);
        }
        ended_.notify_all();
    }

    void end_all() {
        // A child forked from the process has none of its threads.
        if (::getpid() != owner_) return;
        std::vector<std::thread> finished;
        {
            std::unique_lock lock(lock_);
            ending_ = true;
            for (int fd : watched_) ::shutdown(fd, SHUT_RDWR);
            auto const self = std::this_thread::get_id();
            ended_.wait_for(lock, std::chrono::milliseconds(default_link_timeout_ms),
                            [&] { return running_.empty() || (running_.size() == 1 && running_.count(self) == 1); });
            finished = std::move(finished_);
        }
        for (auto& thread : finished) thread.join();
    }

    pid_t const owner_ = ::getpid();
    std::mutex lock_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::set<int> watched_;
    std::map<std::thread::id, std::thread> running_;
    std::vector<std::thread> finished_;  // their work is done; joined at the next start
};

bool read_request(int fd, LinkRequest& request) {
    limit_link_wait(fd, idle_link_ms);
    std::string payload;
    if (!read_link_message(fd, wire::type_code<LinkRequest>(), wire::max_payload_bytes<LinkRequest>(), payload,
                           partial_request_ms))
        return false;
    auto decoded = wire::decode<LinkRequest>(payload);
    if (!decoded) return false;
    request = std::move(*decoded);
    return true;
}

void serve_link(int fd, const LinkHandler& handler) {
    LinkRequest request;
    while (read_request(fd, request)) {
        LinkReply reply;
        std::function<void()> after_reply;
        handler(request, reply, after_reply);
        std::string const answer = wire::encode(reply);
        bool const answered = write_link_bytes(fd, answer.data(), answer.size());
        if (after_reply) after_reply();
        if (!answered) break;
    }
    LinkThreads::instance().forget(fd);
    ::close(fd);
    --served_links;
}

void accept_links(int server, const LinkHandler& handler) {
    auto& threads = LinkThreads::instance();
    for (;;) {
        int const fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the link waits in the queue until some are closed.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(out_of_descriptors_pause);
            else if (errno != EINTR && errno != ECONNABORTED) return;  // shut down at the process's end
            continue;
        }
        if (!peer_is_same_user(fd) || served_links.load() >= max_served_links) {
            ::close(fd);
            continue;
        }
        ++served_links;
        limit_link_sends(fd, partial_request_ms);
        if (!threads.watch(fd)) {
            ::close(fd);
            --served_links;
            return;
        }
        if (!threads.run([fd, handler] { serve_link(fd, handler); })) {
            threads.forget(fd);
            ::close(fd);
            --served_links;
            return;
        }
    }
}

// Whether a process listens at the address now. Not waiting: a listener whose queue of links
// is full (a stopped process) says EAGAIN, and listens.
bool answered_at(const sockaddr_un& address) {
    int const probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    bool const answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                          errno == EAGAIN;
    ::close(probe);
    return answered;
}

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// How often a link is made again when its half-made socket was taken away meanwhile.
constexpr int link_making_tries = 5;

// A listening socket made at `preparing` and renamed to `path`; -1 with errno when it
// cannot be made.
int listen_and_rename(const sockaddr_un& address, const std::string& preparing, const std::string& path) {
    int const server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return -1;
    ::unlink(preparing.c_str());
    if (::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 64) != 0 ||
        ::rename(preparing.c_str(), path.c_str()) != 0) {
        int const error = errno;
        ::close(server);
        errno = error;
        return -1;
    }
    return server;
}

// A listening socket at the path; -1 with the reason when it cannot be made. It listens
// before it appears under its name, where it takes the place of what a process that died
// left (its process id, now ours): an asker never finds it there before it takes links.
// A sweeper that took the half-made socket for a dead process's (this id's last holder
// died making it, dead_links.h) may take it away or put it back at any moment: then it is
// made again.
int listen_at(const std::string& path, const std::string& shown, std::string& why) {
    std::string const preparing = path + ".new";
    sockaddr_un address, place;
    if (!link_address(path, place) || !link_address(preparing, address)) {
        why = failure(shown);
        return -1;
    }
    if (answered_at(place)) {
        why = shown + " answers for another process";
        return -1;
    }
    for (int tries = 1;; ++tries) {
        int const server = listen_and_rename(address, preparing, path);
        if (server >= 0) return server;
        bool const taken_away = errno == ENOENT || errno == EADDRINUSE;
        if (!taken_away || tries == link_making_tries) break;
    }
    why = failure(shown);
    ::unlink(preparing.c_str());
    return -1;
}

}  // namespace

std::optional<std::string> start_link_server(LinkHandler handler) {
    std::string why;
    std::string const name = "/run/windows/" + std::to_string(::getpid());
    int const server = listen_at(link_path(::getpid()), platform::device_folder() + name, why);
    if (server < 0) return why;
    auto& threads = LinkThreads::instance();
    if (!threads.watch(server) || !threads.run([server, handler = std::move(handler)] { accept_links(server, handler); })) {
        ::close(server);
        return std::string("the process is ending");
    }
    return std::nullopt;
}

}  // namespace platform::detail
