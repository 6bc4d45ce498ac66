#include "platform/linux/screen/screen_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// How long one wait for bytes lasts while a deadline holds, between looks at it.
constexpr int deadline_look_ms = 100;

// Until the socket has something to read (or has closed); false once the deadline has passed,
// whether bytes came meanwhile or not: a peer that keeps sending is held to it too.
bool bytes_come(int socket, const AnswerDeadline& deadline) {
    for (;;) {
        pollfd ready{socket, POLLIN, 0};
        int const found = ::poll(&ready, 1, deadline_look_ms);
        if (deadline.passed()) return false;
        if (found > 0 || (found < 0 && errno != EINTR)) return true;
    }
}

// Reads exactly size bytes; started tells whether any byte of the message came before. With
// a deadline, no read waits past it.
ReadResult read_bytes(int socket, char* into, std::size_t size, UniqueFd& passed, bool& extra, bool& started,
                      bool wait_for_start, const AnswerDeadline* deadline = nullptr) {
    while (size > 0) {
        if (deadline && !bytes_come(socket, *deadline)) return ReadResult::timed_out;
        iovec part{into, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        errno = 0;  // a read of nothing (the peer closed) leaves it so
        ssize_t const n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | (deadline ? MSG_DONTWAIT : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ((!started && wait_for_start) || deadline)) continue;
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

constexpr int no_server = -1;
constexpr int foreign_server = -2;
constexpr int silent_server = -3;
// How long one wait in connect() lasts while the server's queue of links is full, between
// looks at whether the server has kept it full too long.
constexpr int queue_look_ms = 100;

// A file of the screen's folder when that folder is there: a look for a running screen makes
// no folder.
std::optional<std::string> running_screen_file(const char* name) {
    auto const folder = platform::detail::existing_run_subfolder("screen");
    if (!folder) return std::nullopt;
    return *folder + "/" + name;
}

bool address_of(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string text_of(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Whether the descriptor's description in /proc holds an exclusive whole-file lock.
bool holds_write_flock(const std::string& fdinfo) {
    std::string const info = text_of(fdinfo);
    for (std::size_t at = info.find("lock:"); at != std::string::npos; at = info.find("lock:", at + 1)) {
        std::string const line = info.substr(at, info.find('\n', at) - at);
        if (line.find("FLOCK") != std::string::npos && line.find("WRITE") != std::string::npos) return true;
    }
    return false;
}

// Whether the process is this user's and holds the lock on the file (its device and inode).
bool holds_lock_on(int pid, const struct stat& file) {
    std::string const process = "/proc/" + std::to_string(pid);
    struct stat status;
    if (::stat(process.c_str(), &status) != 0 || status.st_uid != ::geteuid()) return false;
    DIR* const descriptors = ::opendir((process + "/fd").c_str());
    if (!descriptors) return false;
    bool held = false;
    while (dirent const* entry = ::readdir(descriptors)) {
        std::string const name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat opened;
        if (::stat((process + "/fd/" + name).c_str(), &opened) != 0) continue;
        if (opened.st_dev != file.st_dev || opened.st_ino != file.st_ino) continue;
        held = holds_write_flock(process + "/fdinfo/" + name);
        if (held) break;
    }
    ::closedir(descriptors);
    return held;
}

// A socket to the server at path; no_server when none listens there, foreign_server when the
// one that answers runs as another user (it would see this user's windows and could send
// input), silent_server when its queue of links stays full (it takes none: its process is
// stopped or hung), with that process in server_process when it can be told.
int connect_to(const std::string& path, int& server_process) {
    sockaddr_un address;
    if (!address_of(path, address)) return no_server;
    auto const asked = std::chrono::steady_clock::now();
    server_process = 0;
    for (;;) {
        int const socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0) return no_server;
        // A connect waits while the queue is full, as long as the send time-out.
        set_timeout(socket, SO_SNDTIMEO, queue_look_ms);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            set_timeout(socket, SO_SNDTIMEO, 0);
            unsigned uid = 0;
            int pid = 0;
            if (!peer_credentials(socket, uid, pid) || uid != ::geteuid()) {
                ::close(socket);
                return foreign_server;
            }
            return socket;
        }
        int const error = errno;
        ::close(socket);
        if (error == EINTR) continue;
        if (error != EAGAIN) return no_server;
        if (server_process == 0) server_process = screen_server_process();
        if (server_silent_after(std::chrono::steady_clock::now() - asked, server_process)) return silent_server;
    }
}

// A socket when the connect gave one; else what why is told.
UniqueFd linked(int socket, int server_process, NoScreenLink* why) {
    if (socket >= 0) return UniqueFd(socket);
    if (socket == silent_server && why) {
        why->silent = true;
        why->server_process = server_process;
    }
    if (socket == foreign_server && why) why->other_user = true;
    return UniqueFd();
}

}  // namespace

UniqueFd open_screen_socket(NoScreenLink* why) {
    std::string const path = screen_socket_path();
    auto const limit = std::chrono::steady_clock::now() + start_limit;
    auto next_start = std::chrono::steady_clock::now();
    for (;;) {
        int server_process = 0;
        int const socket = connect_to(path, server_process);
        if (socket >= 0 || socket == silent_server) return linked(socket, server_process, why);
        if (socket == foreign_server) {
            // A caller that is told why says it in its own words.
            if (!why)
                std::fprintf(stderr, "sonbrix: the screen at %s %s\n", shown_screen_socket_path().c_str(),
                             other_user_words);
            return linked(socket, server_process, why);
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

UniqueFd open_running_screen_socket(NoScreenLink* why) {
    auto const path = running_screen_file("socket");
    if (!path) return UniqueFd();
    int server_process = 0;
    int const socket = connect_to(*path, server_process);
    return linked(socket, server_process, why);
}

bool screen_server_running() {
    auto const path = running_screen_file("socket");
    sockaddr_un address;
    if (!path || !address_of(*path, address)) return false;
    int const probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // Not waiting: a server whose queue of links is full (stopped) says EAGAIN, and runs.
    bool const connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    int const error = errno;
    unsigned uid = 0;
    int pid = 0;
    bool const running = connected ? peer_credentials(probe, uid, pid) && uid == ::geteuid() : error == EAGAIN;
    ::close(probe);
    return running;
}

bool process_stopped(int pid) {
    std::string const stat = text_of("/proc/" + std::to_string(pid) + "/stat");
    std::size_t const name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
    char const state = stat[name_end + 2];
    return state == 'T' || state == 't';
}

bool process_lives(int pid) {
    std::string const stat = text_of("/proc/" + std::to_string(pid) + "/stat");
    std::size_t const name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
    char const state = stat[name_end + 2];
    return state != 'Z' && state != 'X';
}

bool server_silent_after(std::chrono::steady_clock::duration waited, int server_process) {
    return waited >= silent_server_limit ||
           (waited >= stopped_server_limit && server_process > 0 && process_stopped(server_process));
}

int screen_server_process() {
    auto const path = running_screen_file("server.lock");
    if (!path) return 0;
    UniqueFd const lock(::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat file;
    if (!lock || ::fstat(lock.get(), &file) != 0) return 0;
    char text[24] = {};
    ssize_t const size = ::pread(lock.get(), text, sizeof text - 1, 0);
    if (size <= 0) return 0;
    char* end = nullptr;
    long const pid = std::strtol(text, &end, 10);
    if (end == text || (*end != '\n' && *end != '\0') || pid <= 0 || pid > 0x3FFFFFFF) return 0;
    return holds_lock_on(static_cast<int>(pid), file) ? static_cast<int>(pid) : 0;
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

namespace {

ReadResult read_whole_message(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed,
                              PayloadCap cap_of, bool wait_for_start, const AnswerDeadline* deadline) {
    unsigned char raw[header_bytes];
    bool extra = false;
    bool started = false;
    passed = UniqueFd();
    ReadResult result =
        read_bytes(socket, reinterpret_cast<char*>(raw), sizeof raw, passed, extra, started, wait_for_start, deadline);
    if (result != ReadResult::message) return result;
    header = wire::read_header(raw);
    if (header.size > cap_of(header.type)) return ReadResult::refused;
    payload.resize(header.size);
    result = read_bytes(socket, payload.data(), payload.size(), passed, extra, started, false, deadline);
    if (result != ReadResult::message) return result;
    return extra ? ReadResult::refused : ReadResult::message;
}

}  // namespace

ReadResult read_message(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed, PayloadCap cap_of,
                        bool wait_for_start) {
    return read_whole_message(socket, header, payload, passed, cap_of, wait_for_start, nullptr);
}

ReadResult read_message_by(int socket, MessageHeader& header, std::string& payload, UniqueFd& passed,
                           PayloadCap cap_of, const AnswerDeadline& deadline) {
    return read_whole_message(socket, header, payload, passed, cap_of, false, &deadline);
}

bool AnswerDeadline::passed() const {
    auto const waited = std::chrono::steady_clock::now() - asked;
    return waited >= limit || (waited >= stopped_server_limit && server_process > 0 && process_stopped(server_process));
}

HelloAnswer greet(int socket, Role role, const AnswerDeadline& deadline) {
    HelloAnswer answer;
    if (!send_message(socket, encode(Hello{protocol_version, role}))) return answer;
    bool heard = false;
    for (;;) {
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        errno = 0;
        ReadResult const read = read_message_by(socket, header, payload, passed, max_reply_payload, deadline);
        if (read == ReadResult::timed_out) answer.kind = HelloAnswer::Kind::silent;
        // A peer that closes with our bytes unread resets the link instead.
        if (read == ReadResult::closed && !heard && errno == 0) answer.kind = HelloAnswer::Kind::closed_unheard;
        if (read != ReadResult::message) return answer;
        heard = true;
        auto const reply = decode_reply(header.type, payload);
        if (!reply) return answer;
        if (auto const* welcome = std::get_if<Welcome>(&*reply)) {
            answer.kind = HelloAnswer::Kind::welcome;
            answer.metrics = welcome->metrics;
            return answer;
        }
        if (auto const* result = std::get_if<Result>(&*reply)) {
            if (result->value == hello_refused_screen_full) answer.kind = HelloAnswer::Kind::full;
            if (auto const version = refusing_version(result->value)) {
                answer.kind = HelloAnswer::Kind::other_version;
                answer.server_version = *version;
            }
            if (answer.kind != HelloAnswer::Kind::failed) return answer;
        }
    }
}

std::string silent_screen_words(int server_process) {
    return "does not answer: its server (process " + std::to_string(server_process) + ") is stopped or hung";
}

std::string other_version_words(std::uint32_t server_version, int server_process) {
    std::string const versions = server_version != 0
                                     ? "screen protocol " + std::to_string(server_version) + "; this one speaks " +
                                           std::to_string(protocol_version)
                                     : "an older screen protocol, which closes links of protocol " +
                                           std::to_string(protocol_version);
    return "runs another version of Sonbrix (" + versions +
           "): stop it with today-host --quit of the build that started it, or end its server (process " +
           std::to_string(server_process) + ")";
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
