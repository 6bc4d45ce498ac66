// Runs a piece of a test in a forked child: as this user, or as another one (uid and gid
// 65534, which needs no account) for what another user of the machine may do. Dropping to
// another user needs the test to run as the superuser, as CI does.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

constexpr unsigned other_user_id = 65534;

struct ForkedResult {
    int exit_code = -1;        // the child's exit code; 128 + the signal when killed
    std::string error_output;  // what it wrote on standard error
};

// Whether this process may run a child as another user.
bool can_run_as_other_user();

// Runs body in a forked child (as other_user_id when as_other_user) and waits for it; the
// child exits with 0 when body returns.
ForkedResult run_forked(const std::function<void()>& body, bool as_other_user = false);

}  // namespace testing_support
