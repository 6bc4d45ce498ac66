#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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
    ::close(fd);
    --served_links;
}

void accept_links(int server, LinkHandler handler) {
    for (;;) {
        int const fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the link waits in the queue until some are closed.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(out_of_descriptors_pause);
            else if (errno != EINTR && errno != ECONNABORTED) return;
            continue;
        }
        if (!peer_is_same_user(fd) || served_links.load() >= max_served_links) {
            ::close(fd);
            continue;
        }
        ++served_links;
        limit_link_sends(fd, partial_request_ms);
        std::thread(serve_link, fd, handler).detach();
    }
}

// Whether a process listens at the address now.
bool answered_at(const sockaddr_un& address) {
    int const probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    bool const answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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
    std::thread(accept_links, server, std::move(handler)).detach();
    return std::nullopt;
}

}  // namespace platform::detail
