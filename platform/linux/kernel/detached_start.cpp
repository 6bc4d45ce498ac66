/*
 * Starts programs detached through a double fork. The intermediate child makes a new session,
 * forks the process that runs the program and exits, so the program is not left as our child.
 * Environment copies our environ without the named variables, adds the given ones and builds the
 * null-terminated pointer array that execve takes. BackgroundOutput is built in the parent before
 * forking, so the standard error replacement is already an open descriptor that the grandchild can
 * dup.
 */
#include "platform/linux/kernel/detached_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/linux/kernel/background_output.h"

extern char** environ;

namespace platform::detail {
namespace {

// In a child between fork and exec: only calls that are safe there. error_to is the
// descriptor that becomes standard error, -1 to keep ours.
void prepare_child_for_exec(ErrorOutput error_output, int error_to) {
    // If /dev/null cannot be opened, descriptors 0 and 1 stay as inherited.
    int const null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        if (error_output == ErrorOutput::dropped) ::dup2(null, 2);
    }
    // Done after the /dev/null dups, so a replacement overrides descriptor 2.
    if (error_to >= 0) ::dup2(error_to, 2);
    ::close_range(3, UINT_MAX, 0);
    // exec keeps the signal mask, so clearing it here starts the program with no signal blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGCHLD, SIG_DFL);
}

}  // namespace

Environment::Environment(std::initializer_list<const char*> drop, std::initializer_list<std::string> add) {
    for (char** entry = environ; *entry; ++entry) {
        bool const dropped = std::any_of(drop.begin(), drop.end(), [&](const char* name) {
            std::size_t const length = std::strlen(name);
            // Only a whole name followed by '=' matches: dropping "TZ" keeps "TZDATA=...".
            return std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=';
        });
        if (!dropped) texts_.emplace_back(*entry);
    }
    texts_.insert(texts_.end(), add.begin(), add.end());
    // Pointers are taken only once texts_ is complete, since growing it could move the strings.
    for (auto& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

void start_detached(const std::string& program, std::vector<std::string> arguments, Environment& environment,
                    ErrorOutput error_output) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::optional<BackgroundOutput> output;
    if (error_output == ErrorOutput::kept) output.emplace();
    int const error_to = output ? output->replacement(STDERR_FILENO) : -1;
    pid_t const child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        ::setsid();
        // When execve fails, the grandchild also reaches _exit(0).
        if (::fork() == 0) {
            prepare_child_for_exec(error_output, error_to);
            ::execve(program.c_str(), argv.data(), environment.get());
        }
        ::_exit(0);
    }
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace platform::detail
