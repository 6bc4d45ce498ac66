// Pieces of a test's work that must run in a process of their own (one that is killed
// mid-work, one of another user, several that race): the test program is started anew
// (exec) with the piece's name and arguments, and its main runs that piece instead of the
// tests. A forked copy of the running test process is never used: a lock that another of
// its threads held at the fork (the allocator's, say) would stay taken in the child.
//
// A piece is registered at static initialisation, in the test's file:
//
//     testing_support::ChildWork const record{"record", [](const std::vector<std::string>& arguments) {
//         ...
//         return 0;  // the exit code
//     }};
//
// and run with run_child_work("record", {...}), or kept running, its standard input and output
// piped to the test, with ChildProcess(test_program(), child_work_arguments("record", {...})).
// The child inherits the environment (SONBRIX_DEVICE and the test's other settings); what a
// test set in its own memory (the virtual sound device's input, say) goes in the arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// The user and group id of another user of the machine (65534, which needs no account).
constexpr unsigned other_user_id = 65534;

// Whether this process may run a child as another user (it runs as the superuser, as CI does).
bool can_run_as_other_user();

using ChildWorkBody = std::function<int(const std::vector<std::string>& arguments)>;

class ChildWork {
public:
    ChildWork(const char* name, ChildWorkBody body);
};

// The running test program, to be started anew.
const std::string& test_program();
// The arguments that make the test program run that piece of work.
std::vector<std::string> child_work_arguments(const std::string& name, const std::vector<std::string>& arguments = {});

struct ChildResult {
    int exit_code = -1;        // the child's exit code; 128 + the signal when killed
    std::string error_output;  // what it wrote on standard error
};

// Runs the named piece in the test program started anew (as other_user_id when
// as_other_user, which it becomes before the exec) and waits for it.
ChildResult run_child_work(const std::string& name, const std::vector<std::string>& arguments = {},
                           bool as_other_user = false);

// Starts the named piece in the test program started anew, its standard error the test's, and
// gives its process id (-1 when it cannot start): the caller waits for it (waitpid).
int start_child_work(const std::string& name, const std::vector<std::string>& arguments = {});

// For the test program's main: when its arguments name a piece of work, runs it and ends the
// process with its exit code (2 when no piece has that name); otherwise gives -1 (the tests run).
int run_child_work_if_named(int argc, char** argv);

}  // namespace testing_support
