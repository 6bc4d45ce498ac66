// Runs one of the command-line tools as a process, as a user would, and keeps what it said.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tools_test {

struct ToolRun {
    int exit_code = -1;  // -1: it did not end in time and was killed
    std::string out;
    std::string err;
};

// Runs program with the arguments and these variables set in its environment (a later value
// of a name wins); its output goes through files in folder. A tool that has not ended after a
// few minutes counts as hanging: it is killed and its exit code is -1.
ToolRun run_tool(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment, const std::string& folder);

// As run_tool, with the tool run as another user (testing_support::other_user_id, its group
// too and no other); only the superuser may start it so. Its output files are made by this
// process.
ToolRun run_tool_as_other_user(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::pair<std::string, std::string>>& environment,
                               const std::string& folder);

// As run_tool, with the tool stopped just before its change-th change to the host's files (a
// rename, or a removal of a file or folder, as every step of its that lasts ends with) and
// killed there, as a crash at that point would end it; its output is dropped. True when it
// was killed so, false when it ended before making that many changes (or could not be
// followed step by step: then *traced is false).
bool run_tool_killed_before_change(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::vector<std::pair<std::string, std::string>>& environment, int change,
                                   bool* traced);

// A tool started with its standard output and error into one pipe, as `out=$(tool 2>&1)` and
// `tool 2>&1 | cat` run it, and with its input from /dev/null.
class PipedTool {
public:
    PipedTool(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::pair<std::string, std::string>>& environment);
    ~PipedTool();  // kills the tool if it still runs
    PipedTool(const PipedTool&) = delete;
    PipedTool& operator=(const PipedTool&) = delete;

    int pid() const { return pid_; }
    // Reads the pipe to its end, which comes once no process holds the pipe: once the tool
    // and every process that kept its output have ended. False when it has not come within
    // the hang guard.
    bool read_to_end();
    const std::string& output() const { return output_; }
    // The tool's exit code once it has ended (-1: it was killed after the hang guard).
    int wait();

private:
    int pid_ = -1;
    int pipe_ = -1;
    std::string output_;
    int exit_code_ = -1;
    bool waited_ = false;
};

}  // namespace tools_test
