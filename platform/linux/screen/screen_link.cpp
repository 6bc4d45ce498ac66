#include "platform/linux/screen/screen_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/device.h"
#include "platform/linux/kernel/run_folder.h"
#include "platform/linux/screen/screen_server.h"

namespace platform::screen {
namespace {

void set_timeout(int socket, int option, int timeout_ms) {
    timeval limit{};
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_usec = static_cast<suseconds_t>((timeout_ms % 1000) * 1000);
    ::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit);
}

void take_descriptors(msghdr& message, UniqueFd& passed, bool& extra) {
    for (cmsghdr* control = CMSG_FIRSTHDR(&message); control; control = CMSG_NXTHDR(&message, control)) {
        if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS) continue;
        std::size_t const count = (control->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(control) + i * sizeof(int), sizeof fd);
            if (!passed) passed = UniqueFd(fd);
            else {
                ::close(fd);
                extra = true;
            }
        }
    }
    if (message.msg_flags & MSG_CTRUNC) extra = true;
}

// Reads exactly size bytes; started tells whether any byte of the message came before.
ReadResult read_bytes(int socket, char* into, std::size_t size, UniqueFd& passed, bool& extra, bool& started,
                      bool wait_for_start) {
    while (size > 0) {
        iovec part{into, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t const n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !started && wait_for_start) continue;
        if (n <= 0) return ReadResult::closed;
        take_descriptors(message, passed, extra);
        started = true;
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return ReadResult::message;
}

// A sanitized server on a machine loaded twice over may take seconds to start.
constexpr auto start_limit = std::chrono::seconds(20);
constexpr auto restart_interval = std::chrono::seconds(2);

constexpr int foreign_server = -2;

// The socket's path when its folder is there: a look for a running screen makes no folder.
std::optional<std::string> running_screen_socket_path() {
    auto const folder = platform::detail::existing_run_subfolder("screen");
    if (!folder) return std::nullopt;
    return *folder + "/socket";
}

// A socket to the server at path; -1 when none answers there, foreign_server when the one
// that answers runs as another user (it would see this user's windows and could send input).
int connect_to(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int const socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    unsigned uid = 0;
    int pid = 0;
    if (!peer_credentials(socket, uid, pid) || uid != ::geteuid()) {
        ::close(socket);
        return foreign_server;
    }
    return socket;
}

}  // namespace

UniqueFd open_screen_socket() {
    std::string const path = screen_socket_path();
    auto const limit = std::chrono::steady_clock::now() + start_limit;
    auto next_start = std::chrono::steady_clock::now();
    for (;;) {
        int const socket = connect_to(path);
        if (socket >= 0) return UniqueFd(socket);
        if (socket == foreign_server) {
            std::fprintf(stderr, "sonbrix: the screen at %s is served by another user: refused\n",
                         shown_screen_socket_path().c_str());
            return UniqueFd();
        }
        auto const now = std::chrono::steady_clock::now();
        if (now > limit) return UniqueFd();
        // A server whose start failed is started again; one still starting holds the server
        // lock, and no second one is started beside it.
        if (now >= next_start) {
            if (!ensure_screen_server()) return UniqueFd();
            next_start = now + restart_interval;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

UniqueFd open_running_screen_socket() {
    auto const path = running_screen_socket_path();
    int const socket = path ? connect_to(*path) : -1;
    return socket >= 0 ? UniqueFd(socket) : UniqueFd();
}

bool screen_server_running() {
    auto const path = running_screen_socket_path();
    int const socket = path ? connect_to(*path) : -1;
    if (socket < 0) return false;
    ::close(socket);
    return true;
}

std::string screen_socket_path() { return platform::detail::run_subfolder("screen") + "/socket"; }
std::string screen_lock_path() { return platform::detail::run_subfolder("screen") + "/server.lock"; }
std::string shown_screen_socket_path() { return platform::device_folder() + "/run/screen/socket"; }

bool send_message(int socket, const std::string& message, int pass_fd) {
    char const* bytes = message.data();
    std::size_t size = message.size();
    bool first = true;
    while (size > 0) {
        iovec part{const_cast<char*>(bytes), size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};  // zeroed: its padding is sent too
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        if (first && pass_fd >= 0) {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* slot = CMSG_FIRSTHDR(&header);
            slot->cmsg_level = SOL_SOCKET;
            slot->cmsg_type = SCM_RIGHTS;
            slot->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(slot), &pass_fd, sizeof pass_fd);
        }
        ssize_t const n = ::sendmsg(socket, &header, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        first = false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ReadResult read_message(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed, PayloadCap cap_of,
                        bool wait_for_start) {
    unsigned char raw[header_bytes];
    bool extra = false;
    bool started = false;
    passed = UniqueFd();
    ReadResult result = read_bytes(socket, reinterpret_cast<char*>(raw), sizeof raw, passed, extra, started, wait_for_start);
    if (result != ReadResult::message) return result;
    header = wire::read_header(raw);
    if (header.size > cap_of(header.type)) return ReadResult::refused;
    payload.resize(header.size);
    result = read_bytes(socket, payload.data(), payload.size(), passed, extra, started, false);
    if (result != ReadResult::message) return result;
    return extra ? ReadResult::refused : ReadResult::message;
}

bool peer_credentials(int socket, unsigned& uid, int& pid) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    uid = peer.uid;
    pid = peer.pid;
    return true;
}

void set_receive_timeout(int socket, int timeout_ms) { set_timeout(socket, SO_RCVTIMEO, timeout_ms); }
void set_send_timeout(int socket, int timeout_ms) { set_timeout(socket, SO_SNDTIMEO, timeout_ms); }

}  // namespace platform::screen
