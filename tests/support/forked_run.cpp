/*
 * Runs a function in a forked child whose standard error feeds a pipe, reads the pipe to its end,
 * then reaps the child and folds its wait status into one exit code; reading first keeps a child
 * that fills the pipe from blocking.
 */
#include "tests/support/forked_run.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

bool can_run_as_other_user() { return ::geteuid() == 0; }

ForkedResult run_forked(const std::function<void()>& body, bool as_other_user) {
    ForkedResult result;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return result;
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        ::dup2(pipe_ends[1], 2);
        // Supplementary groups and group id are dropped before setuid, which would take away the
        // right to change them; a failed drop exits with 125 before body runs.
        if (as_other_user && (::setgroups(0, nullptr) != 0 || ::setgid(other_user_id) != 0 ||
                              ::setuid(other_user_id) != 0))
            ::_exit(125);
        body();
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    char buffer[4096];
    for (;;) {
        ssize_t const n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.error_output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace testing_support
