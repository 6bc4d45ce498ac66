/*
 * Starts the command-line tools as child processes and collects how each one ended. run_tool and
 * run_tool_as_other_user send the tool's stdout and stderr to tool-out.txt and tool-err.txt in the
 * given folder. finish_run then polls waitpid every 20 ms, kills the tool after four minutes, and
 * reads both files. run_tool_killed_before_change forks a child that asks to be traced, and
 * follow_until_change steps it from one system call to the next until it kills it on entry to the
 * chosen file-changing call. PipedTool spawns the tool with both outputs going into one
 * nonblocking pipe: read_to_end drains the pipe, wait reaps the tool, and the destructor kills a
 * tool that was never waited for. Every path builds argv and envp through environment_with and
 * pointers_to, whose strings must outlive the spawn or exec call.
 */
#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/eventually.h"
#include "tests/support/child_work.h"

extern char** environ;

namespace tools_test {

namespace {

// A file that cannot be opened gives an empty string rather than an error.
std::string read_all(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The test's environment with the variables added; a later value of a name wins.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& added) {
    // The std::map keeps one value per name and sorts the names. Entries without '=' are dropped.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string const text = *entry;
        std::size_t const equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Assigning in order lets a later pair win; for example, {{"A","1"},{"A","2"}} gives A=2, and
    // an empty value overrides the inherited one instead of removing it.
    for (auto const& [name, value] : added) variables[name] = value;
    std::vector<std::string> result;
    for (auto const& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

// The pointers point into texts, so they stay valid only while texts lives and is not resized. The
// trailing null is the terminator that execve and posix_spawn require.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program with its descriptors as the actions set them; -1 when it did not start.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::pair<std::string, std::string>>& environment, const posix_spawn_file_actions_t& actions) {
    // argv[0] is the program path exactly as given.
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = environment_with(environment);
    auto argv = pointers_to(argv_texts);
    auto envp = pointers_to(env_texts);
    pid_t pid = -1;
    // posix_spawn returns an error number, and pid is only meaningful when that number is 0. The
    // program is taken as a path, with no PATH search.
    return posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// Waits for the tool (killed when it hangs) and keeps what it said in its output files.
ToolRun finish_run(pid_t pid, const std::string& out_path, const std::string& err_path) {
    ToolRun run;
    // A tool that never started yields exit_code -1 with empty out and err, and its output files
    // are not read.
    if (pid < 0) return run;
    // Far beyond what any of these runs needs on a busy machine: only a hang reaches it.
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // Setting status to -1 marks the kill, so exit_code stays -1 instead of becoming
            // 128+9.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A tool ended by a signal is reported the way shells report it; for example, SIGSEGV (11)
    // gives 139.
    if (status != -1) run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_all(out_path);
    run.err = read_all(err_path);
    return run;
}

}  // namespace

ToolRun run_tool(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment, const std::string& folder) {
    // The names are fixed, so consecutive runs in one folder replace each other's files, and two
    // runs at the same time in one folder would write the same files.
    std::string const out_path = folder + "/tool-out.txt";
    std::string const err_path = folder + "/tool-err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin comes from /dev/null, so a tool that reads its input sees end-of-file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t const pid = spawn(program, arguments, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    return finish_run(pid, out_path, err_path);
}

ToolRun run_tool_as_other_user(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::pair<std::string, std::string>>& environment,
                               const std::string& folder) {
    std::string const out_path = folder + "/tool-out.txt";
    std::string const err_path = folder + "/tool-err.txt";
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = environment_with(environment);
    auto argv = pointers_to(argv_texts);
    auto envp = pointers_to(env_texts);
    // The files are opened here, by this process's user, before the child drops its privileges.
    // O_CLOEXEC keeps these descriptors out of the exec; the copies that dup2 makes on 0, 1 and 2
    // survive it.
    int const input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int const out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int const err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // If any open failed, there is no fork; finish_run then gets -1 and returns exit code -1.
    pid_t const pid = input < 0 || out < 0 || err < 0 ? -1 : ::fork();
    if (pid == 0) {
        gid_t const id = testing_support::other_user_id;
        // setgroups and setgid must come before setuid, because after setuid the process may no
        // longer change its groups. The same id serves as both uid and gid. A failure here shows
        // up as exit code 125, and a failed execve as 127.
        if (::dup2(input, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::setgroups(0, nullptr) != 0 ||
            ::setgid(id) != 0 || ::setuid(id) != 0)
            ::_exit(125);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its own copies; a descriptor whose open failed is -1 and is skipped.
    for (int const fd : {input, out, err}) {
        if (fd >= 0) ::close(fd);
    }
    return finish_run(pid, out_path, err_path);
}

namespace {

// Returns true for the renames and the file and folder removals. The old single-path calls are
// included only where the architecture defines them.
bool changes_files(unsigned long long call) {
    switch (call) {
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
#ifdef SYS_rmdir
    case SYS_rmdir:
#endif
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat: return true;
    default: return false;
    }
}

// Follows the traced tool from one system call to the next; true when it was killed before
// its change-th change, false when it ended first.
bool follow_until_change(pid_t pid, int change, bool* traced) {
    // After PTRACE_TRACEME, the exec stops the child, and this waitpid collects that stop.
    // TRACESYSGOOD sets bit 0x80 on syscall stops, and EXITKILL kills the tool if this process
    // ends.
    int status = 0;
    *traced = ::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status) &&
              ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
    int seen = 0;
    int signal = 0;
    // PTRACE_SYSCALL resumes the tool until the next syscall entry or exit, handing it the signal
    // held from the previous stop.
    while (*traced && ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) == 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
        signal = 0;
        // Stops without the 0x80 bit are signals meant for the tool; each one is passed on at the
        // next resume instead of being swallowed.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        // Only syscall entries are counted, so each call counts once, and the kill lands before
        // the kernel carries it out. For example, change 2 ends the tool as it enters its second
        // rename or removal.
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) *traced = false;
        else if (info.op == PTRACE_SYSCALL_INFO_ENTRY && changes_files(info.entry.nr) && ++seen == change) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return true;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    *traced = false;
    // Reached when tracing failed partway; the tool is killed and reaped, and *traced becomes
    // false.
    return false;
}

}  // namespace

bool run_tool_killed_before_change(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::vector<std::pair<std::string, std::string>>& environment, int change,
                                   bool* traced) {
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    // The leak check at the end of a sanitized tool follows its threads itself.
    auto variables = environment;
    char const* const sanitizer = std::getenv("ASAN_OPTIONS");
    // The inherited options come first and detect_leaks=0 is appended last; with none inherited
    // the value is ":detect_leaks=0". Being the last pair, it also wins over any ASAN_OPTIONS the
    // caller passed.
    variables.emplace_back("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0");
    std::vector<std::string> env_texts = environment_with(variables);
    auto argv = pointers_to(argv_texts);
    auto envp = pointers_to(env_texts);
    // One /dev/null descriptor, opened read-write, serves as all three standard streams.
    int const nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t const pid = nowhere < 0 ? -1 : ::fork();
    if (pid == 0) {
        // PTRACE_TRACEME has to precede execve so that the exec stops the child for this process
        // to follow.
        if (::dup2(nowhere, 0) < 0 || ::dup2(nowhere, 1) < 0 || ::dup2(nowhere, 2) < 0 ||
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(125);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (nowhere >= 0) ::close(nowhere);
    *traced = false;
    // *traced is cleared first, so a failed open or fork reports both false and untraced.
    return pid > 0 && follow_until_change(pid, change, traced);
}

PipedTool::PipedTool(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment) {
    int ends[2];
    // If pipe2 fails, pid_ and pipe_ stay -1, and read_to_end and wait have nothing to act on.
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both descriptors are duplicates of the one write end, so stdout and stderr appear in the
    // pipe in the order the tool wrote them.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    // pid_ stays -1 when the spawn fails, but the pipe is still kept, and reading it then ends at
    // once.
    if (pid_t const pid = spawn(program, arguments, environment, actions); pid >= 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    pipe_ = ends[0];
    // The read end is made nonblocking so read_to_end can check its deadline between reads.
    fcntl(pipe_, F_SETFL, O_NONBLOCK);
}

PipedTool::~PipedTool() {
    // Only a tool that wait has not reaped is killed, so the destructor never signals a pid that
    // may already belong to another process.
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) ::close(pipe_);
}

bool PipedTool::read_to_end() {
    auto const give_up = std::chrono::steady_clock::now() + testing_support::hang_guard;
    char chunk[4096];
    while (std::chrono::steady_clock::now() < give_up) {
        ssize_t const n = ::read(pipe_, chunk, sizeof chunk);
        // A read of 0 is end-of-file: every holder of the write end, including any children the
        // tool left behind, has closed it.
        if (n == 0) return true;
        if (n > 0) {
            // Output is appended as it arrives, so output() keeps what came even when the function
            // returns false.
            output_.append(chunk, static_cast<std::size_t>(n));
        } else if (errno == EAGAIN || errno == EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            return false;
        }
    }
    return false;
}

int PipedTool::wait() {
    // Later calls return the stored code without waiting again.
    if (waited_ || pid_ <= 0) return exit_code_;
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            waited_ = true;
            // After a timeout, the tool is reaped but exit_code_ keeps -1.
            return exit_code_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    waited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_code_;
}

}  // namespace tools_test
