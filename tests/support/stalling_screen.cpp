/*
 * Starts the test helper as a child process that listens on a Unix socket at <device
 * folder>/run/screen/socket and answers links in the chosen way. The constructor makes the
 * folders, forks, and in the child binds, optionally drops to another user, listens and execs the
 * helper. A pipe tells the parent whether the child got as far as listening. The destructor kills
 * and reaps the child unless ended() has already reaped it.
 */
#include "tests/support/stalling_screen.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/child_work.h"

namespace testing_support {
namespace {

// The helper's name of each answer.
const char* answer_name(StallingScreen::Answer answer) {
    switch (answer) {
    case StallingScreen::Answer::nothing: return "nothing";
    case StallingScreen::Answer::long_header: return "long-header";
    case StallingScreen::Answer::trickle: return "trickle";
    case StallingScreen::Answer::chatter: return "chatter";
    case StallingScreen::Answer::results: return "results";
    }
    return "nothing";
}

constexpr int listener_descriptor = 3;

}  // namespace

StallingScreen::StallingScreen(const std::string& device_folder, Answer answer, bool as_other_user) {
    // Both levels are made in turn; a folder that already exists is accepted, and any other
    // failure leaves listening() false.
    for (std::string const& folder : {device_folder + "/run", device_folder + "/run/screen"}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
    // Bound through the folder, so that a long device folder is no limit.
    int const folder = ::open((device_folder + "/run/screen").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    // The folder descriptor is inherited across fork, so the child can bind through this path;
    // O_CLOEXEC closes it at exec, and the parent closes its copy once the child has been started.
    std::string const path = "/proc/self/fd/" + std::to_string(folder) + "/socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    char const* const arguments[] = {SONBRIX_TEST_HELPER, "stalling-screen", answer_name(answer), nullptr};
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(folder);
        return;
    }
    process_ = ::fork();
    if (process_ == 0) {
        // Only calls that are safe between fork and exec: the helper serves the links.
        // Bound by this user in its folder; the peer's credentials are those of the listen.
        int const listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Each failing step ends the child with its own exit code, before anything is written to
        // the pipe.
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(124);
        if (as_other_user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(other_user_id) != 0 || ::setuid(other_user_id) != 0))
            ::_exit(125);
        // The listener is duplicated onto descriptor 3, which the helper inherits across execv.
        if (::listen(listener, 16) != 0 || ::dup2(listener, listener_descriptor) != listener_descriptor) ::_exit(126);
        (void)!::write(ready[1], "r", 1);
        ::execv(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(ready[1]);
    ::close(folder);
    char byte = 0;
    // Exactly one byte arrives only when the child reached listen. If the child exits early, the
    // read sees end of file, because the parent has already closed its own write end.
    listening_ = process_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

StallingScreen::~StallingScreen() {
    if (process_ <= 0 || reaped_) return;
    ::kill(process_, SIGKILL);
    // The wait is retried when a signal interrupts it, so the killed child is always reaped.
    while (::waitpid(process_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool StallingScreen::ended() {
    if (reaped_) return true;
    if (process_ <= 0) return true;
    // WNOHANG returns 0 while the child still runs. reaped_ remembers a successful wait, so the
    // destructor does not kill or wait on a pid that has already been collected.
    reaped_ = ::waitpid(process_, nullptr, WNOHANG) == process_;
    return reaped_;
}

}  // namespace testing_support
