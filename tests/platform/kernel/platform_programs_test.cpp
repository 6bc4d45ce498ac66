// The screen server and the wake-up agent are programs of their own, which a process starts
// when it needs one; no program turns into one of them before its main.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_server.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::read_host_file;

class PlatformPrograms : public testing_support::DeviceTest {};

std::string program_of(pid_t pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
}

// A test program that inherits a variable which once started the server or the agent in
// its place still runs its tests.
TEST_F(PlatformPrograms, AProgramRunsAsItselfWhateverVariableItInherits) {
    std::string const self = fs::read_symlink("/proc/self/exe").string();
    for (const char* variable : {"SONBRIX_SCREEN_SERVER", "SONBRIX_WAKE_UP_AGENT"}) {
        SCOPED_TRACE(variable);
        testing_support::ScopedEnvironment const set(variable, "1");
        testing_support::ChildProcess child(self, {"--gtest_list_tests", "--gtest_filter=PlatformPrograms.*"});
        std::string listed;
        for (std::string line = child.read_line(); !line.empty(); line = child.read_line()) listed += line + "\n";
        EXPECT_EQ(child.wait_for_exit(), 0);
        EXPECT_NE(listed.find("AProgramRunsAsItselfWhateverVariableItInherits"), std::string::npos) << listed;
    }
}

TEST_F(PlatformPrograms, TheScreenServerIsAProgramOfItsOwn) {
    platform::screen::ensure_screen_server();
    ASSERT_TRUE(eventually([] { return platform::screen::screen_server_running(); }));
    std::string const pid = read_host_file(platform::screen::screen_lock_path());
    EXPECT_EQ(program_of(static_cast<pid_t>(std::stol(pid))), "sonbrix-screen-server");
}

}  // namespace
