/*
 * Carries the window links' bytes over Unix-domain stream sockets: it names each process's socket
 * in the device's run folder, builds socket addresses, checks the peer's user, sets send and
 * receive time-outs, and moves whole runs of bytes across partial sends and receives.
 * read_link_message ties these together: it reads the fixed wire header under the receive time-out
 * already set, refuses a wrong type or oversized payload before resizing, then narrows the wait
 * for the payload.
 */
#include "platform/linux/user/window_link_socket.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/kernel/run_folder.h"
#include "platform/linux/kernel/wire.h"

namespace platform::detail {
namespace {

// A zeroed timeval means no limit on Linux, which is how INFINITE is set; a requested 0 ms becomes
// 1 microsecond so it still times out. For example, 2500 ms gives 2 s and 500000 microseconds.
void limit(int fd, int option, DWORD timeout_ms) {
    timeval limit{};
    if (timeout_ms != INFINITE) {
        limit.tv_sec = static_cast<time_t>(timeout_ms / 1000);
        limit.tv_usec = static_cast<suseconds_t>((timeout_ms % 1000) * 1000);
        if (timeout_ms == 0) limit.tv_usec = 1;
    }
    ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit);
}

}  // namespace

std::string link_folder() { return run_subfolder("windows"); }

std::string link_path(pid_t pid) { return link_folder() + "/" + std::to_string(pid); }

std::optional<std::string> existing_link_folder() { return existing_run_subfolder("windows"); }

bool link_address(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating null, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peer_is_same_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

void limit_link_wait(int fd, DWORD timeout_ms) { limit(fd, SO_RCVTIMEO, timeout_ms); }
void limit_link_sends(int fd, DWORD timeout_ms) { limit(fd, SO_SNDTIMEO, timeout_ms); }

bool write_link_bytes(int fd, const void* data, std::size_t size) {
    auto const* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer fail the send with EPIPE instead of raising SIGPIPE. An
        // interrupted send is retried, while a send time-out ends the write with false.
        ssize_t const n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_link_bytes(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t const n = ::recv(fd, bytes, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // End of stream before all bytes arrive gets an errno like any other failure.
        if (n == 0) errno = ECONNRESET;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_link_message(int fd, std::uint32_t type, std::uint32_t cap, std::string& payload, DWORD rest_timeout_ms) {
    unsigned char raw[wire::header_bytes];
    if (!read_link_bytes(fd, raw, sizeof raw)) return false;
    auto const header = wire::read_header(raw);
    if (header.type != type || header.size > cap) {
        errno = EPROTO;
        return false;
    }
    // This limit stays on the socket after return; the server's read_request sets the idle wait
    // again before each header.
    limit_link_wait(fd, rest_timeout_ms);
    payload.resize(header.size);
    return header.size == 0 || read_link_bytes(fd, payload.data(), header.size);
}

}  // namespace platform::detail
