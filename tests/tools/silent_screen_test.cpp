// A screen whose server has taken a link but does not answer it (stopped, or hung) is told by
// screen-control in one line after a few seconds, rather than holding the script that asked.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run_tool;
using tools_test::ToolRun;

class SilentScreenTest : public testing_support::DeviceTest {};

TEST_F(SilentScreenTest, ScreenControlTellsAScreenThatDoesNotAnswer) {
    testing_support::TestScreen screen;
    ASSERT_TRUE(screen.connected());
    std::string const lock = testing_support::read_host_file(device.folder() + "/run/screen/server.lock");
    ASSERT_FALSE(lock.empty());
    pid_t const server = static_cast<pid_t>(std::stol(lock));
    ASSERT_EQ(kill(server, SIGSTOP), 0);

    // One that only looks and one that would start a screen where none runs.
    for (std::vector<std::string> const& arguments : {std::vector<std::string>{"windows"}, {"tap", "1", "1"}}) {
        SCOPED_TRACE(arguments[0]);
        ToolRun const run = run_tool(SONBRIX_SCREEN_CONTROL, arguments,
                                     {{"SONBRIX_DEVICE", device.folder()}, {"SONBRIX_DISPLAY", "headless"}},
                                     device.folder());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("does not answer"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    kill(server, SIGCONT);
}

}  // namespace
