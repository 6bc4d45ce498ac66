// A process's window link is a socket named by its process id in the device's run folder,
// where no other user may make a name: another user who holds every name that process ids
// can give elsewhere hides no process of ours. A name that a dead process left gives way to
// the new process with its id; a process that cannot make its link at all ends and says why.
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/user/dead_links.h"
#include "platform/linux/user/window_link_socket.h"
#include "platform/linux/user/window_links.h"
#include "platform/windows.h"
#include "tests/support/captured_errors.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/child_work.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::CapturedErrors;
using testing_support::ChildProcess;

// -1 with errno when the name cannot be taken.
int listener_at(const sockaddr_un& address, socklen_t length) {
    int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(listener, 8) != 0) {
        int const error = errno;
        ::close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

// The host-wide name that a process's link once had.
sockaddr_un host_wide_name(pid_t pid, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string const name = "sonbrix-windows-" + std::to_string(pid);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

int listen_at_path(const std::string& path) {
    sockaddr_un address;
    if (!platform::detail::link_address(path, address)) return -1;
    return listener_at(address, sizeof address);
}

// Another user's process that holds every name of a process of ours that it can: the
// host-wide one (unless another process holds it already: the host is shared), and the one
// in the device's folder if it could make it: <victim's pid> <name in the device's folder>.
// It prints "device" or "host" once it listens, and then how many bytes it has received so
// far, at every arrival.
testing_support::ChildWork const squatting{"squat", [](const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) return 2;
    socklen_t length;
    sockaddr_un const host_wide = host_wide_name(static_cast<pid_t>(std::stol(arguments[0])), length);
    int const host_wide_listener = listener_at(host_wide, length);
    if (host_wide_listener < 0 && errno != EADDRINUSE) return 126;
    int const listeners[2] = {host_wide_listener, listen_at_path(arguments[1])};
    std::cout << (listeners[1] >= 0 ? "device" : "host") << std::endl;
    long total = 0;
    for (;;) {
        pollfd waiting[2] = {{listeners[0], POLLIN, 0}, {listeners[1], POLLIN, 0}};
        if (::poll(waiting, 2, -1) <= 0) continue;
        for (auto const& one : waiting) {
            if (!(one.revents & POLLIN)) continue;
            int const link = ::accept(one.fd, nullptr, nullptr);
            char buffer[512];
            for (ssize_t n; (n = ::read(link, buffer, sizeof buffer)) > 0;) {
                total += n;
                std::cout << total << std::endl;
            }
            ::close(link);
        }
    }
}};

class Squatter {
public:
    Squatter(pid_t victim, const std::string& device_folder_name)
        : process_(testing_support::test_program(),
                   testing_support::child_work_arguments("squat", {std::to_string(victim), device_folder_name}),
                   true) {
        std::string const ready = process_.read_line();
        listening_ = ready == "device" || ready == "host";
        in_device_folder_ = ready == "device";
    }

    // Whether the host-wide name is held, by this process or another one.
    bool listening() const { return listening_; }
    bool in_device_folder() const { return in_device_folder_; }

    // What it has received (it is stopped first, so nothing is on its way).
    std::string received() {
        process_.kill_hard();
        std::string text;
        for (std::string line; !(line = process_.read_line()).empty();) text += line + "\n";
        return text;
    }

private:
    ChildProcess process_;
    bool listening_ = false;
    bool in_device_folder_ = false;
};

class WindowLinkOwnerTest : public testing_support::DeviceTest {
protected:
    std::string link_of(pid_t pid) const { return device.folder() + "/run/windows/" + std::to_string(pid); }
};

// The test's own squatter takes the names, or finds the host-wide one held already by
// another process of that user (as on a host where someone holds every such name).
TEST_F(WindowLinkOwnerTest, AnotherUserHoldingTheProcessesNamesHidesNothing) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    for (bool const held_before : {false, true}) {
        SCOPED_TRACE(held_before ? "the host-wide name held before" : "the host-wide name free");
        ChildProcess victim({"later-window", "SquattedVictim"});
        ASSERT_EQ(victim.read_line(), "waiting");
        std::optional<Squatter> earlier;
        if (held_before) {
            earlier.emplace(victim.pid(), link_of(victim.pid()));
            ASSERT_TRUE(earlier->listening());
        }
        Squatter squatter(victim.pid(), link_of(victim.pid()));
        ASSERT_TRUE(squatter.listening());
        EXPECT_FALSE(squatter.in_device_folder()) << "another user made a name in the device's folder";
        victim.write_line("go");
        ASSERT_EQ(victim.read_line().rfind("ready ", 0), 0u);

        EXPECT_NE(FindWindowW(u"SquattedVictim", nullptr), nullptr) << "the process's windows were hidden";
        EXPECT_EQ(squatter.received(), "") << "another user was told something";
        if (earlier) {
            EXPECT_EQ(earlier->received(), "") << "another user was told something";
        }
        victim.kill_hard();
    }
}

// What a process that died may leave under the process id that a new process now has.
struct Leftover {
    const char* name;
    void (*leave)(const std::string& path);
};

const Leftover leftovers[] = {
    {"ASocketNobodyListensTo",
     [](const std::string& path) {
         sockaddr_un address;
         ASSERT_TRUE(platform::detail::link_address(path, address));
         int const listener = listener_at(address, sizeof address);
         ASSERT_GE(listener, 0);
         ::close(listener);
     }},
    {"AnEmptyFileOfAnOlderVersion", [](const std::string& path) { testing_support::write_host_file(path, ""); }},
    {"AHalfMadeSocket", [](const std::string& path) { testing_support::write_host_file(path + ".new", ""); }},
};

TEST_F(WindowLinkOwnerTest, WhatADeadProcessLeftUnderItsIdGivesWayToTheNewProcess) {
    for (auto const& leftover : leftovers) {
        SCOPED_TRACE(leftover.name);
        ChildProcess process({"later-window", "RecycledId"});
        ASSERT_EQ(process.read_line(), "waiting");
        std::filesystem::create_directories(device.folder() + "/run/windows");
        leftover.leave(link_of(process.pid()));
        process.write_line("go");
        ASSERT_EQ(process.read_line().rfind("ready ", 0), 0u);
        EXPECT_NE(FindWindowW(u"RecycledId", nullptr), nullptr);
        process.kill_hard();
    }
}

// A live process answering under its name in the device's folder (one of another process-id
// name space sharing the device, say): the process would be reached by nobody.
TEST_F(WindowLinkOwnerTest, AProcessThatCannotMakeItsLinkEndsAndSaysWhy) {
    CapturedErrors errors(device.folder() + "/errors.txt");
    ChildProcess process({"later-window", "Unreachable"});
    errors.restore();
    ASSERT_EQ(process.read_line(), "waiting");
    std::filesystem::create_directories(device.folder() + "/run/windows");
    sockaddr_un address;
    ASSERT_TRUE(platform::detail::link_address(link_of(process.pid()), address));
    int const holder = listener_at(address, sizeof address);
    ASSERT_GE(holder, 0);

    process.write_line("go");
    ASSERT_TRUE(testing_support::eventually([&] { return process.exit_code_if_ended().has_value(); }))
        << "the process runs on, unreachable";
    EXPECT_EQ(process.exit_code_if_ended(), 1);
    EXPECT_NE(errors.text().find("its window link cannot be made"), std::string::npos) << errors.text();
    ::close(holder);
    EXPECT_EQ(FindWindowW(u"Unreachable", nullptr), nullptr);
}

// The system call a thread of a process is in ("running" when none), as /proc tells it.
std::string call_of(pid_t pid, const std::string& thread) {
    std::string const line =
        testing_support::read_host_file("/proc/" + std::to_string(pid) + "/task/" + thread + "/syscall");
    return line.substr(0, line.find(' '));
}

std::vector<std::string> threads_in(pid_t pid, long call) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto const& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string const thread = task.path().filename().string();
        if (call_of(pid, thread) == std::to_string(call)) found.push_back(thread);
    }
    return found;
}

// A process that does nothing but listen for window links, from its start or, with
// "when-told", from an input line on: prints "ready" once it listens ("failed" when it cannot).
testing_support::ChildWork const listening_for_links{"listen-for-links", [](const std::vector<std::string>& arguments) {
    std::string go;
    if (!arguments.empty() && arguments[0] == "when-told" && !std::getline(std::cin, go)) return 0;
    auto const failure = platform::detail::start_link_server(
        [](const platform::detail::LinkRequest&, platform::detail::LinkReply& reply, std::function<void()>&) {
            reply.ok = true;
        });
    std::cout << (failure ? "failed" : "ready") << std::endl;
    for (;;) ::pause();
}};

class LinkListener {
public:
    enum Start { at_once, when_told };

    explicit LinkListener(Start start = at_once)
        : process_(testing_support::test_program(),
                   testing_support::child_work_arguments(
                       "listen-for-links", {start == when_told ? "when-told" : "at-once"})) {
        if (start == at_once) listening_ = made();
    }
    pid_t pid() const { return process_.pid(); }
    bool listening() const { return listening_; }

    // Makes the link now; true once it is made.
    bool make_link() {
        process_.write_line("go");
        listening_ = made();
        return listening_;
    }

private:
    bool made() { return process_.read_line() == "ready"; }

    ChildProcess process_;
    bool listening_ = false;
};

int connect_to(pid_t pid) {
    int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    if (!platform::detail::link_address(platform::detail::link_path(pid), address) ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "no link to process " << pid;
    return fd;
}

bool answered(int link) {
    platform::detail::LinkRequest request;
    request.operation = platform::detail::LinkOperation::list;
    std::string const bytes = platform::detail::encode_link_request(request);
    char answer[64];
    return ::send(link, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
           ::recv(link, answer, sizeof answer, 0) > 0;
}

// Whether the process answers at its link.
bool reachable(pid_t pid) {
    int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    bool const reached = platform::detail::link_address(platform::detail::link_path(pid), address) &&
                         ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                         answered(fd);
    ::close(fd);
    return reached;
}

// The id of a process that has ended (and been collected).
pid_t id_of_a_dead_process() {
    pid_t const pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

void leave_unanswered_socket(const std::string& path) {
    sockaddr_un address;
    ASSERT_TRUE(platform::detail::link_address(path, address));
    int const listener = listener_at(address, sizeof address);
    ASSERT_GE(listener, 0);
    ::close(listener);
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) names.insert(entry.path().filename());
    return names;
}

// A process looks for windows; what dead processes left in the folder of links is swept then.
void ask_for_windows() { FindWindowW(u"NoSuchWindowClass", nullptr); }

// What a process that died while making its link left ("<pid>.new") goes at the next look
// for windows; the half-made link of a process that runs may be being made, and stays.
TEST_F(WindowLinkOwnerTest, HalfMadeLinksOfProcessesThatDiedGoWhenWindowsAreAskedFor) {
    LinkListener running(LinkListener::when_told);
    struct Case {
        const char* what;
        pid_t pid;
        bool socket;
        bool stays;
    };
    Case const cases[] = {
        {"a socket of a dead process", id_of_a_dead_process(), true, false},
        {"a file of a dead process", id_of_a_dead_process(), false, false},
        {"a socket of a process that runs", running.pid(), true, true},
    };
    std::string const folder = device.folder() + "/run/windows";
    std::filesystem::create_directories(folder);
    for (auto const& one : cases) {
        std::string const path = link_of(one.pid) + ".new";
        if (one.socket) leave_unanswered_socket(path);
        else testing_support::write_host_file(path, "");
    }
    ask_for_windows();
    for (auto const& one : cases)
        EXPECT_EQ(std::filesystem::exists(link_of(one.pid) + ".new"), one.stays) << one.what;
    EXPECT_EQ(names_in(folder).size(), 1u) << "something was left set aside";
}

// A sweeper sets what it judges aside under a name of its own; one that died meanwhile left
// it there: once it no longer runs, what is dead goes and a live link goes back.
TEST_F(WindowLinkOwnerTest, WhatASweeperThatDiedSetAsideGoesOrGoesBack) {
    LinkListener live;
    ASSERT_TRUE(live.listening());
    std::string const folder = device.folder() + "/run/windows";
    std::string const sweeper = std::to_string(id_of_a_dead_process());
    pid_t const dead = id_of_a_dead_process();
    std::string const live_aside = link_of(live.pid()) + ".set-aside-" + sweeper + "-0123456789abcdef";
    std::string const dead_aside = link_of(dead) + ".new.set-aside-" + sweeper + "-fedcba9876543210";
    ASSERT_EQ(::rename(link_of(live.pid()).c_str(), live_aside.c_str()), 0);
    leave_unanswered_socket(dead_aside);

    ask_for_windows();
    EXPECT_EQ(names_in(folder), std::set<std::string>{std::to_string(live.pid())});
    EXPECT_TRUE(reachable(live.pid()));
}

// A new process with a dead one's id puts its link over the dead link just as the process
// that found it dead removes it: the new link stays, and the new process is reached. (The
// moment between the look and the removal cannot be met from outside: the test is told of
// it by the removal's test hook.)
TEST_F(WindowLinkOwnerTest, ALinkPutOverADeadOneAsItIsRemovedStays) {
    LinkListener newcomer(LinkListener::when_told);
    std::string const folder = device.folder() + "/run/windows";
    std::filesystem::create_directories(folder);
    leave_unanswered_socket(link_of(newcomer.pid()));
    bool made = false;
    platform::detail::set_dead_link_removal_hook([&](const std::string& name) {
        if (name == std::to_string(newcomer.pid())) made = newcomer.make_link();
    });
    struct Unhook {
        ~Unhook() { platform::detail::set_dead_link_removal_hook(nullptr); }
    } const unhook;

    ask_for_windows();
    ASSERT_TRUE(made) << "the dead link was not found dead";
    EXPECT_TRUE(reachable(newcomer.pid())) << "the new link was removed";
    EXPECT_EQ(names_in(folder), std::set<std::string>{std::to_string(newcomer.pid())});
}

// A process out of descriptors cannot take a link that waits: its listener pauses between
// tries instead of spinning, and takes the link once descriptors are free again.
TEST_F(WindowLinkOwnerTest, AListenerOutOfDescriptorsPausesAndTakesTheLinkLater) {
    LinkListener listener;
    ASSERT_TRUE(listener.listening());
    std::vector<std::string> accepting;
    ASSERT_TRUE(testing_support::eventually([&] {
        accepting = threads_in(listener.pid(), SYS_accept4);
        return accepting.size() == 1;
    }));
    // A link served before: what the next one needs is ready without new descriptors.
    int const served = connect_to(listener.pid());
    EXPECT_TRUE(answered(served));

    rlimit before;
    ASSERT_EQ(::prlimit(listener.pid(), RLIMIT_NOFILE, nullptr, &before), 0);
    // Every descriptor the process would make now is one too many. (The listener's wait
    // for a link holds the descriptor for the next one already: that one is still taken.)
    rlimit const exhausted{0, before.rlim_max};
    ASSERT_EQ(::prlimit(listener.pid(), RLIMIT_NOFILE, &exhausted, nullptr), 0);
    int const taken = connect_to(listener.pid());
    int const waiting = connect_to(listener.pid());
    EXPECT_TRUE(testing_support::eventually([&] {
        std::string const call = call_of(listener.pid(), accepting[0]);
        return call == std::to_string(SYS_clock_nanosleep) || call == std::to_string(SYS_nanosleep);
    })) << "the listener spins";

    ASSERT_EQ(::prlimit(listener.pid(), RLIMIT_NOFILE, &before, nullptr), 0);
    EXPECT_TRUE(answered(waiting)) << "the waiting link was taken and answered";
    for (int fd : {served, taken, waiting}) ::close(fd);
}

// A process that listens at a new process's name and takes no link (stopped) while its queue
// of links is full: the new process is told at once that its name answers for another, rather
// than wait in connect() for good.
TEST_F(WindowLinkOwnerTest, ANameWhoseListenerTakesNoLinkIsToldAtOnce) {
    LinkListener newcomer(LinkListener::when_told);
    std::filesystem::create_directories(device.folder() + "/run/windows");
    sockaddr_un address;
    ASSERT_TRUE(platform::detail::link_address(link_of(newcomer.pid()), address));
    int const stopped = listener_at(address, sizeof address);
    ASSERT_GE(stopped, 0);
    std::vector<int> queued;
    for (;;) {
        int const link = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            ::close(link);
            break;
        }
        queued.push_back(link);
    }
    EXPECT_FALSE(newcomer.make_link());
    for (int link : queued) ::close(link);
    ::close(stopped);
}

}  // namespace
