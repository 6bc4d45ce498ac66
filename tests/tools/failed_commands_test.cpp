// A command that fails, or finds nothing to act on, leaves the file system as it found it: a
// look for a screen, a program or a package on a device that has none makes no folder there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tools_test::run_tool;
using tools_test::ToolRun;

// Every entry below the folder, by its path inside it.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.insert(it->path().lexically_relative(folder).string());
    return entries;
}

// The device as the command finds it.
enum class Found { no_device, empty_folder, empty_file_system };

struct FoundCase {
    const char* name;
    Found found;
};

constexpr FoundCase found_cases[] = {
    {"no device", Found::no_device},
    {"an empty device folder", Found::empty_folder},
    {"a device whose file system is empty", Found::empty_file_system},
};

void lay_out(const std::string& device, Found found) {
    if (found == Found::no_device) return;
    ::mkdir(device.c_str(), 0700);
    if (found == Found::empty_file_system) ::mkdir((device + "/fs").c_str(), 0700);
}

// A command that finds nothing to act on, and its exit code where there is a device folder and
// where there is none.
struct Command {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    int exit_code;
    int exit_code_without_device;
};

class FailedCommandTest : public testing_support::DeviceTest {
protected:
    std::vector<Command> commands() const {
        return {
            {"today-host --quit", SONBRIX_TODAY_HOST, {"--quit"}, 1, 1},
            {"screen-control screenshot", SONBRIX_SCREEN_CONTROL, {"screenshot", device.folder() + "/shot.png"}, 1, 2},
            {"screen-control windows", SONBRIX_SCREEN_CONTROL, {"windows"}, 1, 2},
            {"screen-control wait-idle", SONBRIX_SCREEN_CONTROL, {"wait-idle", "100"}, 1, 2},
            {"install-package uninstall", SONBRIX_INSTALL_PACKAGE, {"uninstall", "NoSuch"}, 1, 1},
        };
    }

    // Runs the command in that environment and checks that it failed and that nothing below
    // watched changed.
    void expect_nothing_made(const Command& command, bool has_device, const std::string& watched,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
        SCOPED_TRACE(command.name);
        auto const before = listing(watched);
        ToolRun const run = run_tool(command.program, command.arguments, environment, device.folder());
        EXPECT_EQ(run.exit_code, has_device ? command.exit_code : command.exit_code_without_device) << run.err;
        EXPECT_EQ(listing(watched), before);
        EXPECT_FALSE(fs::exists(device.folder() + "/shot.png"));
    }
};

TEST_F(FailedCommandTest, MakesNothingOnTheDeviceItNames) {
    for (FoundCase const& found : found_cases) {
        SCOPED_TRACE(found.name);
        std::string const parent = device.folder() + "/parent";
        fs::remove_all(parent);
        ::mkdir(parent.c_str(), 0700);
        std::string const named = parent + "/dev";
        lay_out(named, found.found);
        for (Command const& command : commands())
            expect_nothing_made(command, found.found != Found::no_device, parent, {{"SONBRIX_DEVICE", named}});
    }
}

// Without SONBRIX_DEVICE the tools take the user's own device, under a home that holds nothing.
TEST_F(FailedCommandTest, MakesNothingUnderTheHomeOfTheDefaultDevice) {
    std::string const home = device.folder() + "/home";
    ::mkdir(home.c_str(), 0700);
    for (Command const& command : commands())
        expect_nothing_made(command, false, home, {{"SONBRIX_DEVICE", ""}, {"XDG_DATA_HOME", ""}, {"HOME", home}});
    EXPECT_TRUE(listing(home).empty());
}

}  // namespace
