// Window links are abstract sockets, which no file permission guards: another user may bind
// the name of a process of ours before it starts. The process that finds its name taken
// says so and does not announce its windows, and an asker talks only to its own user.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/linux/user/window_link_socket.h"
#include "platform/windows.h"
#include "tests/support/child_process.h"
#include "tests/support/forked_run.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::ChildProcess;

// Another user's process listening on the link name of a process of ours; it writes on a
// pipe how many bytes it has received so far, at every arrival.
class Squatter {
public:
    explicit Squatter(pid_t victim) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(counts_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(counts_[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(testing_support::other_user_id) != 0 ||
                ::setuid(testing_support::other_user_id) != 0)
                ::_exit(125);
            int const listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            socklen_t length;
            sockaddr_un const address = platform::detail::link_address(victim, length);
            if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(listener, 8) != 0)
                ::_exit(126);
            (void)!::write(ready[1], "r", 1);
            long total = 0;
            for (;;) {
                int const link = ::accept(listener, nullptr, nullptr);
                char buffer[512];
                for (ssize_t n; (n = ::read(link, buffer, sizeof buffer)) > 0;) {
                    total += n;
                    std::string const line = std::to_string(total) + "\n";
                    (void)!::write(counts_[1], line.data(), line.size());
                }
                ::close(link);
            }
        }
        ::close(ready[1]);
        ::close(counts_[1]);
        char byte = 0;
        listening_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Squatter() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(counts_[0]);
    }

    bool listening() const { return listening_; }

    // What it has received (it is stopped first, so nothing is on its way).
    std::string received() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(counts_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int counts_[2] = {-1, -1};
    bool listening_ = false;
};

class WindowLinkOwnerTest : public testing_support::DeviceTest {};

TEST_F(WindowLinkOwnerTest, ANameTakenByAnotherUserIsNeitherAnnouncedNorAsked) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    ChildProcess victim({"later-window", "SquattedVictim"});
    ASSERT_EQ(victim.read_line(), "waiting");
    Squatter squatter(victim.pid());
    ASSERT_TRUE(squatter.listening());
    victim.write_line("go");
    ASSERT_EQ(victim.read_line().rfind("ready ", 0), 0u);

    std::string const marker = device.folder() + "/run/windows/" + std::to_string(victim.pid());
    EXPECT_FALSE(testing_support::host_file_exists(marker)) << "announced a link that another user holds";

    // An asker that finds the process announced (as an older program did) reaches the
    // squatter's socket, and tells it nothing.
    testing_support::write_host_file(marker, "");
    EXPECT_EQ(FindWindowW(u"SquattedVictim", nullptr), nullptr);
    EXPECT_EQ(squatter.received(), "");
    victim.kill_hard();
}

}  // namespace
