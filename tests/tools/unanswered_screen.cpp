/*
 * Sets up screen servers that do not answer the way a working one does. StoppedScreenWithFullQueue
 * reads the running server's pid from its lock file, stops it with SIGSTOP, and opens nonblocking
 * connections to its socket until one is refused with EAGAIN, holding the others open; its
 * destructor closes them and resumes the server. OtherVersionScreen binds its own socket at the
 * device's screen socket path, and a thread accepts each connection, reads a 16-byte hello, counts
 * it and, when given a version, answers with a result carrying that version. Its destructor wakes
 * the thread through a pipe and joins it before closing the descriptors.
 */
#include "tests/tools/unanswered_screen.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/test_device.h"

namespace tools_test {
namespace {

// The path plus its terminating null must fit in sun_path; on Linux that is 108 bytes, so a
// 108-character path is refused.
bool address_of(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Loops over short reads. It returns false on an error, on the receive timeout, or when the peer
// closes before size bytes have come.
bool read_all(int socket, char* into, std::size_t size) {
    while (size > 0) {
        ssize_t const n = ::recv(socket, into, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A result message as every version frames it: type 105 and a payload of 8 bytes (both
// little-endian), the value the mark "VERS" over the version.
std::string version_answer(std::uint32_t version) {
    // The version fills the low 32 bits of the payload value and the fixed mark fills the high 32.
    std::uint64_t const value = (std::uint64_t{0x56455253} << 32) | version;
    std::string bytes(16, '\0');
    std::uint32_t const head[2] = {105, 8};
    // Each field is written byte by byte, least significant first; for example, type 105 becomes
    // the bytes 0x69, 0, 0, 0.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(head[0] >> (8 * i));
        bytes[4 + i] = static_cast<char>(head[1] >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

}  // namespace

StoppedScreenWithFullQueue::StoppedScreenWithFullQueue(const std::string& device_folder) {
    std::string const lock = testing_support::read_host_file(device_folder + "/run/screen/server.lock");
    // Only a lock holding nothing but digits and newlines is used; otherwise nothing is stopped
    // and server_ is never set.
    if (lock.empty() || lock.find_first_not_of("0123456789\n") != std::string::npos) return;
    pid_t const server = static_cast<pid_t>(std::stol(lock));
    if (::kill(server, SIGSTOP) != 0) return;
    // server_ is set only after the stop succeeded, so the destructor resumes only a server this
    // object stopped.
    server_ = server;
    sockaddr_un address;
    if (!address_of(device_folder + "/run/screen/socket", address)) return;
    // Without waiting: the connect that finds the queue full says EAGAIN.
    for (int tries = 0; tries < 4096; ++tries) {
        int const link = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // A failed socket call reaches connect as -1, whose error is not EAGAIN, so the loop ends
        // with full_ false.
        if (::connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            full_ = errno == EAGAIN;
            ::close(link);
            break;
        }
        queued_.push_back(link);
    }
}

StoppedScreenWithFullQueue::~StoppedScreenWithFullQueue() {
    for (int link : queued_) ::close(link);
    if (server_ > 0) ::kill(server_, SIGCONT);
}

OtherVersionScreen::OtherVersionScreen(const std::string& device_folder,
                                       std::optional<std::uint32_t> answered_version) {
    for (std::string const& folder : {device_folder + "/run", device_folder + "/run/screen"}) {
        // A folder that already exists is accepted; any other mkdir failure leaves the object
        // without a listener or thread.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
    sockaddr_un address;
    if (!address_of(device_folder + "/run/screen/socket", address) || ::pipe(stop_) != 0) return;
    int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind fails if something already exists at the socket path, and the object then stays without
    // a thread.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        ::close(listener);
        return;
    }
    listener_ = listener;
    // The thread is started last, after listener_ is set, because serve reads listener_.
    server_ = std::thread([this, answered_version] { serve(answered_version); });
}

OtherVersionScreen::~OtherVersionScreen() {
    if (server_.joinable()) {
        (void)!::write(stop_[1], "s", 1);
        server_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0) ::close(fd);
}

void OtherVersionScreen::serve(std::optional<std::uint32_t> answered_version) {
    for (;;) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0 && errno != EINTR) return;
        // The stop check comes before the listener, so a pending connection does not delay the
        // stop.
        if (waiting[1].revents != 0) return;
        if (waiting[0].revents == 0) continue;
        int const link = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (link < 0) continue;
        // The 5-second receive limit keeps a client that sends less than a hello from holding the
        // thread, and with it the destructor's join.
        timeval limit{5, 0};
        ::setsockopt(link, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // A hello: its header and its two 32-bit fields, the version and the role.
        char hello[16];
        // A hello counts only when all 16 bytes arrived. When no version was given, the link is
        // closed without any answer.
        if (read_all(link, hello, sizeof hello)) {
            ++hellos_;
            if (answered_version) {
                std::string const answer = version_answer(*answered_version);
                (void)!::send(link, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
        ::close(link);
    }
}

}  // namespace tools_test
