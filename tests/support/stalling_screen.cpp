#include "tests/support/stalling_screen.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tests/support/child_work.h"

namespace testing_support {
namespace {

constexpr std::size_t hello_bytes = 16;
constexpr std::uint32_t picture_type = 103;
constexpr std::uint32_t long_picture_bytes = 60u << 20;
constexpr int trickle_ms = 20000;
constexpr int most_links = 64;

struct Link {
    int fd = -1;
    std::size_t hello_read = 0;
    bool answered = false;
};

void send_header(int fd) {
    unsigned char header[8];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(picture_type >> (8 * i));
        header[4 + i] = static_cast<unsigned char>(long_picture_bytes >> (8 * i));
    }
    (void)!::send(fd, header, sizeof header, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The child's loop: no allocation, as it runs in a fork of a process with threads.
[[noreturn]] void serve(int listener, StallingScreen::Answer answer) {
    Link links[most_links];
    for (;;) {
        pollfd waiting[most_links + 1];
        waiting[0] = {listener, POLLIN, 0};
        for (int i = 0; i < most_links; ++i) waiting[i + 1] = {links[i].fd, POLLIN, 0};
        int const found = ::poll(waiting, most_links + 1, trickle_ms);
        if (found < 0 && errno != EINTR) ::_exit(2);
        if (found == 0 && answer == StallingScreen::Answer::trickle) {
            for (Link const& link : links)
                if (link.answered) (void)!::send(link.fd, "\0", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (found <= 0) continue;
        if (waiting[0].revents & POLLIN) {
            int const fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            for (Link& link : links) {
                if (fd < 0 || link.fd >= 0) continue;
                link = Link{fd, 0, false};
                break;
            }
        }
        for (int i = 0; i < most_links; ++i) {
            Link& link = links[i];
            if (link.fd < 0 || waiting[i + 1].revents == 0) continue;
            char bytes[256];
            ssize_t const n = ::recv(link.fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(link.fd);
                link = Link{};
                continue;
            }
            if (n > 0) link.hello_read += static_cast<std::size_t>(n);
            if (!link.answered && link.hello_read >= hello_bytes && answer != StallingScreen::Answer::nothing) {
                send_header(link.fd);
                link.answered = true;
            }
        }
    }
}

}  // namespace

StallingScreen::StallingScreen(const std::string& device_folder, Answer answer, bool as_other_user) {
    for (std::string const& folder : {device_folder + "/run", device_folder + "/run/screen"}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
    std::string const path = device_folder + "/run/screen/socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    int ready[2];
    if (::pipe(ready) != 0) return;
    process_ = ::fork();
    if (process_ == 0) {
        ::close(ready[0]);
        // Bound by this user in its folder; the peer's credentials are those of the listen.
        int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(124);
        if (as_other_user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(other_user_id) != 0 || ::setuid(other_user_id) != 0))
            ::_exit(125);
        if (::listen(listener, 16) != 0) ::_exit(126);
        (void)!::write(ready[1], "r", 1);
        ::close(ready[1]);
        serve(listener, answer);
    }
    ::close(ready[1]);
    char byte = 0;
    listening_ = process_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

StallingScreen::~StallingScreen() {
    if (process_ <= 0 || reaped_) return;
    ::kill(process_, SIGKILL);
    while (::waitpid(process_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool StallingScreen::ended() {
    if (reaped_) return true;
    if (process_ <= 0) return true;
    reaped_ = ::waitpid(process_, nullptr, WNOHANG) == process_;
    return reaped_;
}

}  // namespace testing_support
