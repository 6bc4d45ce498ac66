// A device folder whose path is longer than a socket's address can hold: its screen and the
// window links of its programs are reached through the folder held open, so the tools and the
// programs work there as anywhere.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run_tool;
using tools_test::ToolRun;

class LongDeviceFolderTest : public testing_support::DeviceTest {
protected:
    void TearDown() override {
        for (pid_t const pid : testing_support::processes_on_device(folder)) ::kill(pid, SIGKILL);
        DeviceTest::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"SONBRIX_DEVICE", folder}, {"SONBRIX_DISPLAY", "headless"}};
    }
    // 120 bytes and more: beyond the 108 of a socket's address.
    std::string const folder = device.folder() + "/" + std::string(120, 'd');
};

TEST_F(LongDeviceFolderTest, TheScreenAndTheProgramsWorkThere) {
    ASSERT_GE(folder.size(), 120u);
    testing_support::ScopedEnvironment const device_named("SONBRIX_DEVICE", folder.c_str());
    testing_support::ScopedEnvironment const headless("SONBRIX_DISPLAY", "headless");
    // A program's window needs the screen, which the program starts; the tools find both.
    testing_support::ChildProcess program({"painted", "0", "0", "10", "10", "00FF00"});
    std::string const ready = program.read_line();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    ToolRun const look = run_tool(SONBRIX_SCREEN_CONTROL, {"windows"}, environment(), device.folder());
    EXPECT_EQ(look.exit_code, 0) << look.err;
    EXPECT_NE(look.out.find("pid=" + std::to_string(program.pid())), std::string::npos) << look.out;
    // A start of a program finds the one that runs over its window link and hands it its
    // command line.
    testing_support::ChildProcess running({"window", "SkinnerClass_LongWay"});
    EXPECT_EQ(running.read_line().rfind("ready ", 0), 0u);
    testing_support::ChildProcess second({"start", "LongWay", "b"});
    EXPECT_EQ(second.read_line(), "searching");
    EXPECT_EQ(second.read_line(), "found");
    EXPECT_EQ(second.wait_for_exit(), 1);
}

}  // namespace
