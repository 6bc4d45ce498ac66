// Child processes: starting device programs, collecting them, their exit codes.
#include "platform/processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/linux/kernel/background_output.h"
#include "platform/linux/kernel/errors.h"
#include "platform/linux/kernel/process_object.h"
#include "platform/linux/kernel/waiting.h"
#include "platform/unicode.h"

// The process environment from POSIX, which child_environment copies from.
extern char** environ;

namespace platform::detail {
namespace {

// This process's environment with the device and the module path of the child.
std::vector<std::string> child_environment(const std::u16string& module_device_path) {
    std::vector<std::string> variables;
    // Any SONBRIX_DEVICE or SONBRIX_MODULE this process has is dropped, so the child gets exactly
    // one of each: the values added below. The prefix includes '=', so a variable such as
    // SONBRIX_DEVICE_X is kept.
    for (char** variable = environ; *variable; ++variable) {
        std::string_view const text = *variable;
        if (text.starts_with("SONBRIX_DEVICE=") || text.starts_with("SONBRIX_MODULE=")) continue;
        variables.emplace_back(text);
    }
    variables.push_back("SONBRIX_DEVICE=" + device_folder());
    variables.push_back("SONBRIX_MODULE=" + utf16_to_utf8(module_device_path));
    return variables;
}

// The pointers point into the strings of texts, so texts must outlive them and stay unchanged. The
// closing nullptr ends the list, as posix_spawn needs.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// This follows the shell's convention: a child ended by signal 9 gives 137. Any other status gives
// 0.
DWORD exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128 + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

// The child starts with no blocked signals and the default action for a broken pipe,
// whatever this process's threads have set up. It runs on by itself: it takes none of our
// descriptors but the standard ones, and not a pipe of our caller's (background_output.h).
int spawn(pid_t& pid, const std::string& program, char* const* arguments, char* const* environment) {
    // A replacement below zero leaves that standard stream as the child inherits it.
    BackgroundOutput const output;
    posix_spawn_file_actions_t actions;
    if (int const error = posix_spawn_file_actions_init(&actions)) return error;
    for (int const standard : {STDOUT_FILENO, STDERR_FILENO}) {
        if (int const replacement = output.replacement(standard); replacement >= 0)
            posix_spawn_file_actions_adddup2(&actions, replacement, standard);
    }
    // This glibc extension closes every descriptor from 3 upward in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    if (int const error = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    // Without these flags, the mask and the default set above would not be applied.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn returns an error number and does not set errno. The attributes and actions are
    // freed whether it succeeds or fails.
    int const error = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

// WAIT_OBJECT_0 once end() has set ended_, WAIT_TIMEOUT when the time runs out first.
DWORD ProcessObject::wait(DWORD timeout_ms) {
    std::unique_lock guard(lock_);
    return wait_with_timeout(changed_, guard, timeout_ms, [this] { return ended_; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// STILL_ACTIVE until the waiting thread has called end().
DWORD ProcessObject::exit_code() {
    std::lock_guard guard(lock_);
    return ended_ ? exit_code_ : STILL_ACTIVE;
}

// notify_all wakes every thread blocked in wait(), not just one.
void ProcessObject::end(DWORD exit_code) {
    std::lock_guard guard(lock_);
    ended_ = true;
    exit_code_ = exit_code;
    changed_.notify_all();
}

std::shared_ptr<ProcessObject> start_device_program(const std::string& host_program,
                                                    const std::u16string& module_device_path,
                                                    const std::vector<std::string>& arguments) {
    // The program's own path goes first, as argv[0].
    std::vector<std::string> argument_texts{host_program};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = child_environment(module_device_path);
    // These point into argument_texts and environment, which stay alive and unchanged until spawn
    // returns.
    std::vector<char*> const argument_pointers = pointers_to(argument_texts);
    std::vector<char*> const environment_pointers = pointers_to(environment);
    pid_t pid = 0;
    if (int const error = spawn(pid, host_program, argument_pointers.data(), environment_pointers.data())) {
        // ENOEXEC gets its own code. Every other errno goes through error_from_errno.
        SetLastError(error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : error_from_errno(error));
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(static_cast<DWORD>(pid));
    // The detached thread holds a shared_ptr to the object, so it outlives the caller's reference
    // until the child is collected. waitpid is retried when a signal interrupts it.
    std::thread([pid, process] {
        int status = 0;
        pid_t result;
        do {
            result = waitpid(pid, &status, 0);
        } while (result < 0 && errno == EINTR);
        // Someone else collected it (ECHILD): its status is lost.
        process->end(result == pid ? exit_code_of(status) : 0);
    }).detach();
    return process;
}

}  // namespace platform::detail

// The handle is checked before the output pointer, and each failure sets its own error. A running
// process reports STILL_ACTIVE.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    auto const object = platform::detail::find_handle_as<platform::detail::ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exit_code = object->exit_code();
    return TRUE;
}
