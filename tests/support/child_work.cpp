/*
 * Lets a test run a named piece of work in a fresh process of the test program itself. Each static
 * ChildWork object adds its body to a map under a name. run_child_work_if_named, given the
 * process's argc and argv, runs the body named after "--child-work" and ends the process; it
 * returns -1 when the arguments are not such a call. run_child_work starts the program with those
 * arguments, reads its standard error through a pipe until every writer has closed it, then reaps
 * the child. start_child_work only spawns it and returns its pid.
 */
#include "tests/support/child_work.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string_view>

extern char** environ;

namespace testing_support {

namespace {

constexpr std::string_view work_flag = "--child-work";

// A function-local static is built on first use, so ChildWork objects in other files can register
// during static initialisation, whatever order the files are initialised in.
std::map<std::string, ChildWorkBody>& pieces() {
    static std::map<std::string, ChildWorkBody> all;
    return all;
}

// The pointers point into texts, so they stay valid only while texts lives and is not changed.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program with its standard error on the pipe's end; between the fork and the exec
// the child only calls async-signal-safe functions.
pid_t start(std::vector<std::string> arguments, int error_end, bool as_other_user) {
    auto const argv = pointers_to(arguments);
    if (!as_other_user) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, error_end, STDERR_FILENO);
        pid_t pid = -1;
        int const result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return result == 0 ? pid : -1;
    }
    // After fork the child has its own copy of argv and its strings, so the exec can use them.
    pid_t const pid = ::fork();
    if (pid == 0) {
        gid_t const id = other_user_id;
        if (::dup2(error_end, STDERR_FILENO) < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 ||
            ::setuid(id) != 0)
            ::_exit(125);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    return pid;
}

}  // namespace

// Only a process running as root can change to another user's ids.
bool can_run_as_other_user() { return ::geteuid() == 0; }

ChildWork::ChildWork(const char* name, ChildWorkBody body) { pieces()[name] = std::move(body); }

const std::string& test_program() {
    // The link names the running executable; it is read once and kept.
    static std::string const program = std::filesystem::read_symlink("/proc/self/exe").string();
    return program;
}

std::vector<std::string> child_work_arguments(const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{std::string(work_flag), name};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

ChildResult run_child_work(const std::string& name, const std::vector<std::string>& arguments, bool as_other_user) {
    ChildResult result;
    int ends[2];
    // If the pipe cannot be made, the default result is returned and nothing is started.
    if (::pipe2(ends, O_CLOEXEC) != 0) return result;
    std::vector<std::string> all{test_program()};
    for (auto& argument : child_work_arguments(name, arguments)) all.push_back(std::move(argument));
    pid_t const child = start(std::move(all), ends[1], as_other_user);
    ::close(ends[1]);
    char buffer[4096];
    for (;;) {
        ssize_t const n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.error_output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    // A failed start still ends the loop above, because the test's write end was already closed.
    if (child <= 0) return result;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported as 128 plus the signal number; SIGKILL (9), for example, gives
    // 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

int start_child_work(const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{test_program()};
    for (auto& argument : child_work_arguments(name, arguments)) all.push_back(std::move(argument));
    auto const argv = pointers_to(all);
    pid_t pid = -1;
    // No file actions, so the child shares the test's standard error, and the child is not waited
    // for here.
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int run_child_work_if_named(int argc, char** argv) {
    // argv[1] is compared as a string_view, so the comparison is by content and not by pointer.
    if (argc < 3 || argv[1] != work_flag) return -1;
    auto const piece = pieces().find(argv[2]);
    if (piece == pieces().end()) {
        std::fprintf(stderr, "no piece of test work named %s\n", argv[2]);
        return 2;
    }
    // The body gets only the arguments after the name, from argv[3] on.
    int const code = piece->second(std::vector<std::string>(argv + 3, argv + argc));
    // Ends as the piece left things, as a process of the device that is cut off would: no
    // clean-up of the test program's own (its static objects, the leak check at exit).
    std::cout.flush();
    // fflush(nullptr) flushes every C stream before _exit, which runs no atexit handlers and no
    // static destructors.
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace testing_support
