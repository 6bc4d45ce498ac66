// scripts/start-device (the end of scripts/run) with stand-ins for the build's tools and the
// program: what it says and does with a command line and SONBRIX_RUN_SETUP_ONLY, on a device
// that runs already and on one that does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using testing_support::write_host_file;
using tools_test::run_tool;
using tools_test::ToolRun;
namespace fs = std::filesystem;

class StartDeviceTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        // The screen lists the start screen while the device runs.
        write_script(tools + "/screen-control",
                     "[ \"$1\" = windows ] && [ -e \"$SONBRIX_DEVICE/running\" ] && "
                     "echo 'pid=1 window=0x1 class=\"TodayScreen\" title=\"Start\"'; exit 0");
        write_script(tools + "/install-package", "echo installed >\"$SONBRIX_DEVICE/installed\"");
        write_script(tools + "/today-host", "exit 0");
    }
    static void write_script(const std::string& path, const std::string& body) {
        fs::create_directories(fs::path(path).parent_path());
        write_host_file(path, "#!/usr/bin/env bash\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // The program on the device keeps the command line it was started with.
    void install_program() { write_script(program, "printf '%s' \"$*\" >\"$SONBRIX_DEVICE/opened\""); }

    ToolRun start_device(const std::vector<std::string>& program_arguments, const std::string& setup_only) {
        std::vector<std::string> arguments{SONBRIX_SOURCE_DIR "/scripts/start-device", build};
        arguments.insert(arguments.end(), program_arguments.begin(), program_arguments.end());
        return run_tool("/usr/bin/bash", arguments,
                        {{"SONBRIX_DEVICE", device.folder()}, {"SONBRIX_RUN_SETUP_ONLY", setup_only}, {"DISPLAY", ""},
                         {"SONBRIX_DISPLAY", "headless"}},
                        device.folder());
    }

    std::string const build = device.folder() + "/build";
    std::string const tools = build + "/tools";
    std::string const program = device.folder() + "/fs/Program Files/Sonbrix/Sonbrix.exe";
    std::string const opened = device.folder() + "/opened";
};

TEST_F(StartDeviceTest, ACommandLineOrASetupOnlyRunSaysWhatBecomesOfIt) {
    std::string const file = "\\My Documents\\a.wav";
    struct Case {
        const char* what;
        bool running;
        bool program;
        std::vector<std::string> arguments;
        const char* setup_only;
        std::string said;
        bool installed;
        bool opened;
    } const cases[] = {
        {"a file while the device runs", true, true, {file}, "",
         "run: \"" + file + "\" is handed to the program Sonbrix on the running device\n", false, true},
        {"a file while the device runs without the program", true, false, {file}, "",
         "run: the device has no program Sonbrix to open \"" + file + "\"\n", false, false},
        {"setup only while the device runs", true, true, {}, "1",
         "run: to install it anew (SONBRIX_RUN_SETUP_ONLY=1), stop it first, then run again\n", false, false},
        {"setup only", false, true, {}, "1", "run: installed; nothing is started (SONBRIX_RUN_SETUP_ONLY=1)\n", true,
         false},
        {"setup only with a file", false, true, {file}, "1",
         "run: installed; nothing is started (SONBRIX_RUN_SETUP_ONLY=1), and \"" + file + "\" is not opened\n", true,
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device.folder() + "/fs");
        for (const char* mark : {"/running", "/installed", "/opened"}) fs::remove(device.folder() + mark);
        if (c.running) write_host_file(device.folder() + "/running", "");
        if (c.program) install_program();
        ToolRun const run = start_device(c.arguments, c.setup_only);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_EQ(fs::exists(device.folder() + "/installed"), c.installed);
        if (c.opened) {
            // The program writes the file after the shell has made it: wait for its words.
            EXPECT_TRUE(testing_support::eventually([&] { return testing_support::read_host_file(opened) == file; }))
                << testing_support::read_host_file(opened);
        } else {
            EXPECT_FALSE(fs::exists(opened));
        }
    }
}

}  // namespace
