/*
 * Starts a program as a child process whose standard input and output are pipes to the test, and
 * keeps its pid, the test's two pipe ends, output read but not yet returned as a line, and the
 * exit code once the child has been reaped. exit_code_if_ended, wait_for_exit and kill_hard each
 * set exit_code_ when they reap the child. Once it is set, stop and resume return false and
 * kill_hard does nothing, so the pid is never signalled again after the child has been reaped. The
 * destructor kills and reaps a child whose end has not been seen yet.
 */
#include "tests/support/child_process.h"

#include "tests/support/child_work.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <grp.h>

#include <cerrno>
#include <utility>
#include <stdexcept>

// Passed to each spawn and exec so the child inherits the test's environment.
extern char** environ;

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) : ChildProcess(SONBRIX_TEST_HELPER, arguments) {}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           bool as_other_user) {
    int input[2], output[2];
    // Close-on-exec keeps these ends out of the new program; the copies that dup2 makes onto
    // descriptors 0 and 1 do not carry the flag, so those two alone survive the exec.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int result = 0;
    if (as_other_user) {
        // Between the fork and the exec the child only calls async-signal-safe functions.
        pid_ = fork();
        if (pid_ == 0) {
            // setgroups and setgid come before setuid because, once the user id is changed, the
            // process can no longer change its groups; exit code 125 marks a failed setup, and 127
            // marks a failed exec.
            gid_t const id = other_user_id;
            if (dup2(input[0], STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0 || setgroups(0, nullptr) != 0 ||
                setgid(id) != 0 || setuid(id) != 0)
                _exit(125);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        // On this path a failed exec is not an error here; it shows only as exit code 127 from
        // wait_for_exit.
        result = pid_ > 0 ? 0 : errno;
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // posix_spawn returns the error number itself rather than setting errno.
        result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The test closes the child's ends, so read_line sees the end of output once the child and
    // everything it started have closed their standard output.
    close(input[0]);
    close(output[1]);
    to_child_ = input[1];
    from_child_ = output[0];
    if (result != 0) throw std::runtime_error("cannot start the test helper");
}

ChildProcess::~ChildProcess() {
    if (!exit_code_) {
        kill_hard();
    }
    close(to_child_);
    close(from_child_);
}

// Returns whole lines from buffered_ first; at the end of output it hands back whatever is left
// and empties the buffer. For example, with the output "ab\ncd" and then the end, it returns "ab",
// then "cd", then "" on every later call.
std::string ChildProcess::read_line() {
    for (;;) {
        auto const end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        char chunk[256];
        ssize_t const n = read(from_child_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::exchange(buffered_, {});
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChildProcess::write_line(const std::string& line) {
    std::string const bytes = line + "\n";
    ssize_t const n = write(to_child_, bytes.data(), bytes.size());
    (void)n;
}

std::optional<int> ChildProcess::exit_code_if_ended() {
    if (exit_code_) return exit_code_;
    int status = 0;
    // A child that died from a signal is recorded as -1.
    if (waitpid(pid_, &status, WNOHANG) == pid_) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_code_;
}

int ChildProcess::wait_for_exit() {
    if (exit_code_) return *exit_code_;
    int status = 0;
    // The wait is retried when a signal interrupts it; any other failure falls through and reads
    // status as it stands.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return *exit_code_;
}

bool ChildProcess::stop() {
    if (exit_code_ || ::kill(pid_, SIGSTOP) != 0) return false;
    int status = 0;
    pid_t result;
    // WUNTRACED makes waitpid report a stop and not only an exit, so this returns once the child
    // has actually stopped.
    while ((result = waitpid(pid_, &status, WUNTRACED)) < 0 && errno == EINTR) {
    }
    return result == pid_ && WIFSTOPPED(status);
}

bool ChildProcess::resume() { return !exit_code_ && ::kill(pid_, SIGCONT) == 0; }

void ChildProcess::kill_hard() {
    if (exit_code_) return;
    ::kill(pid_, SIGKILL);
    wait_for_exit();
}

}  // namespace testing_support
