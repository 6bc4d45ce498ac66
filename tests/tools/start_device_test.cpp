// scripts/start-device (the end of scripts/run) with stand-ins for the build's tools and the
// program: what it says and does with a command line and SONBRIX_RUN_SETUP_ONLY, on a device
// that runs already and on one that does not; what it leaves to the programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/child_work.h"
#include "tests/support/stalling_screen.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"
#include "tests/tools/tool_run.h"
#include "tests/tools/unanswered_screen.h"

namespace {

using testing_support::StallingScreen;
using testing_support::write_host_file;
using tools_test::PipedTool;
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
    // Another program of the device, run from its file below fs/ (a copy of sleep), as a
    // user may start one without the start screen.
    pid_t start_other_program() {
        std::string const other = device.folder() + "/fs/Program Files/Other/other.exe";
        fs::create_directories(fs::path(other).parent_path());
        fs::copy_file("/bin/sleep", other, fs::copy_options::overwrite_existing);
        char* const argv[] = {const_cast<char*>(other.c_str()), const_cast<char*>("600"), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, other.c_str(), nullptr, nullptr, argv, environ), 0);
        return pid;
    }

    std::vector<std::string> arguments_with(const std::vector<std::string>& program_arguments) const {
        std::vector<std::string> arguments{SONBRIX_SOURCE_DIR "/scripts/start-device", build};
        arguments.insert(arguments.end(), program_arguments.begin(), program_arguments.end());
        return arguments;
    }
    std::vector<std::pair<std::string, std::string>> environment(const std::string& setup_only,
                                                                 const std::string& device_folder) const {
        return {{"SONBRIX_DEVICE", device_folder},
                {"SONBRIX_RUN_SETUP_ONLY", setup_only},
                {"DISPLAY", ""},
                {"SONBRIX_DISPLAY", "headless"}};
    }
    ToolRun start_device(const std::vector<std::string>& program_arguments, const std::string& setup_only) {
        return start_device_on(device.folder(), program_arguments, setup_only);
    }
    ToolRun start_device_on(const std::string& device_folder, const std::vector<std::string>& program_arguments,
                            const std::string& setup_only) {
        return run_tool("/usr/bin/bash", arguments_with(program_arguments), environment(setup_only, device_folder),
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
        bool other_program_runs = false;  // a program of the device without the start screen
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
        {"setup only beside another program of the device", false, true, {}, "1",
         "runs; nothing was installed under it (close it, or stop the device, and run again to update the "
         "installation)\nrun: nothing is started (SONBRIX_RUN_SETUP_ONLY=1)\n",
         false, false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device.folder() + "/fs");
        for (const char* mark : {"/running", "/installed", "/opened"}) fs::remove(device.folder() + mark);
        if (c.running) write_host_file(device.folder() + "/running", "");
        if (c.program) install_program();
        pid_t const other = c.other_program_runs ? start_other_program() : -1;
        ToolRun const run = start_device(c.arguments, c.setup_only);
        if (other > 0) {
            kill(other, SIGKILL);
            waitpid(other, nullptr, 0);
        }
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

// A build folder that is not there, or holds none of the device's tools, is told in one line,
// and nothing is looked at or made on the device.
TEST_F(StartDeviceTest, ABuildFolderWithoutTheToolsIsToldInOneLine) {
    fs::create_directories(device.folder() + "/unbuilt");
    struct Case {
        const char* what;
        std::string build;
        int exit_code;
        std::string said;
    } const cases[] = {
        {"no build folder", device.folder() + "/none", 2,
         "scripts/start-device: there is no build folder " + device.folder() + "/none (scripts/run builds build/release)\n"},
        {"a build folder without tools", device.folder() + "/unbuilt", 1,
         "scripts/start-device: the build folder " + device.folder() +
             "/unbuilt has no screen-control: build the device's tools there (scripts/run builds them in build/release)\n"},
    };
    std::string const named_device = device.folder() + "/dev";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun const run = run_tool("/usr/bin/bash", {SONBRIX_SOURCE_DIR "/scripts/start-device", c.build},
                                     environment("", named_device), device.folder());
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.err, c.said);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(named_device));
    }
}

// A file handed to the running device starts the program, which runs on after the script: a
// caller reading the script's output through a pipe gets its end while the program runs, and
// what the program says goes to the device's background log.
TEST_F(StartDeviceTest, AProgramLeftRunningHoldsNoneOfTheCallersPipe) {
    write_host_file(device.folder() + "/running", "");
    fs::create_directories(device.folder() + "/run");
    write_script(program, "echo \"$$\" >\"$SONBRIX_DEVICE/program.tmp\"\n"
                          "mv \"$SONBRIX_DEVICE/program.tmp\" \"$SONBRIX_DEVICE/program.pid\"\n"
                          "echo 'the program says something'; exec sleep 600");
    PipedTool script("/usr/bin/bash", arguments_with({"\\My Documents\\a.wav"}), environment("", device.folder()));
    std::string const pid_file = device.folder() + "/program.pid";
    ASSERT_TRUE(testing_support::eventually([&] { return fs::exists(pid_file); }));
    pid_t const started = std::stoi(testing_support::read_host_file(pid_file));
    EXPECT_TRUE(script.read_to_end()) << "the program holds the pipe of the script that started it";
    EXPECT_EQ(script.wait(), 0);
    EXPECT_NE(script.output().find("is handed to the program Sonbrix"), std::string::npos) << script.output();
    EXPECT_EQ(kill(started, 0), 0) << "the program runs on";
    std::string const log = device.folder() + "/run/background.log";
    EXPECT_TRUE(testing_support::eventually(
        [&] { return testing_support::read_host_file(log).find("the program says something\n") != std::string::npos; }))
        << testing_support::read_host_file(log);
    kill(started, SIGKILL);
}

// A screen whose server does not answer (stopped, hung) would hold the start screen and the
// program: the script says so, installs and starts nothing.
TEST_F(StartDeviceTest, AScreenThatDoesNotAnswerIsToldAndNothingStarts) {
    install_program();
    write_script(tools + "/screen-control",
                 "echo \"screen-control: the screen of $SONBRIX_DEVICE does not answer: its server (process 9) is "
                 "stopped or hung\" >&2; exit 1");
    write_script(tools + "/today-host", "echo started >\"$SONBRIX_DEVICE/started\"");
    ToolRun const run = start_device({}, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("does not answer"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(device.folder() + "/installed"));
    EXPECT_FALSE(fs::exists(device.folder() + "/started"));
}

// The way to the device is judged by the programs, which make what is missing only on a
// sound way: a way they refuse (here through a link of another user's) is left as it was.
TEST_F(StartDeviceTest, AWayTheProgramsRefuseIsLeftAsItWas) {
    std::string const roots = device.folder() + "/roots";
    std::string const link = device.folder() + "/att/dev";
    fs::create_directories(roots);
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directory_symlink(roots, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    write_script(tools + "/screen-control",
                 "echo \"sonbrix: the device folder $SONBRIX_DEVICE passes through a link: refused\" >&2; exit 1");
    write_script(tools + "/install-package",
                 "echo \"sonbrix: the device folder $SONBRIX_DEVICE passes through a link: refused\" >&2; exit 1");
    ToolRun const run = start_device_on(link + "/x/y", {}, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("refused"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(roots));
}

// Every file below the folder, with its contents.
std::map<std::string, std::string> files_below(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? testing_support::read_host_file(entry.path()) : "";
    return files;
}

// A device whose screen runs but cannot be used by this build (its server stopped with its
// queue of links full, stalling in the middle of its answer, of another version, or another
// user's) runs: the script says why, and installs and starts nothing under it; the device's
// files stay as they were.
TEST_F(StartDeviceTest, ADeviceWhoseScreenThisBuildCannotUseIsLeftAsItIs) {
    write_script(tools + "/screen-control", std::string("exec ") + SONBRIX_SCREEN_CONTROL + " \"$@\"");
    write_script(tools + "/install-package",
                 "mkdir -p \"$SONBRIX_DEVICE/fs/Windows\" \"$SONBRIX_DEVICE/registry\" && "
                 "echo installed >\"$SONBRIX_DEVICE/fs/Windows/installed\" && "
                 "echo rewritten >\"$SONBRIX_DEVICE/registry/hive\"");
    write_script(tools + "/today-host", "echo started >\"$SONBRIX_DEVICE/started\"");
    install_program();
    fs::create_directories(device.folder() + "/registry");
    write_host_file(device.folder() + "/registry/hive", "the user's choices");
    enum class Screen {
        stopped_with_full_queue,
        older_version,
        newer_version,
        stalled,
        trickling,
        chattering,
        sending_results,
        other_user
    };
    struct Case {
        const char* what;
        Screen screen;
        const char* said;
    } const cases[] = {
        {"a stopped server with a full queue of links", Screen::stopped_with_full_queue, "does not answer"},
        {"a server of an older version", Screen::older_version, "runs another version of Sonbrix; nothing was installed"},
        {"a server of a newer version", Screen::newer_version, "(screen protocol 5;"},
        {"a server that stalls after a long answer's header", Screen::stalled, "does not answer"},
        {"a server that sends its answer a byte every 20 s", Screen::trickling, "does not answer"},
        {"a server that sends its answer a byte every 10 ms", Screen::chattering, "does not answer"},
        {"a server that sends a result that answers nothing every 50 ms", Screen::sending_results,
         "does not answer"},
        {"another user's server", Screen::other_user, "is served by another user: refused"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.screen == Screen::other_user && !testing_support::can_run_as_other_user()) continue;
        std::optional<testing_support::TestScreen> screen;
        std::unique_ptr<tools_test::StoppedScreenWithFullQueue> stopped;
        std::unique_ptr<tools_test::OtherVersionScreen> other;
        std::unique_ptr<StallingScreen> stalling;
        if (c.screen == Screen::stopped_with_full_queue) {
            screen.emplace();
            ASSERT_TRUE(screen->connected());
            stopped = std::make_unique<tools_test::StoppedScreenWithFullQueue>(device.folder());
            ASSERT_TRUE(stopped->ready());
        } else if (c.screen == Screen::older_version || c.screen == Screen::newer_version) {
            other = std::make_unique<tools_test::OtherVersionScreen>(
                device.folder(), c.screen == Screen::newer_version ? std::optional<std::uint32_t>(5) : std::nullopt);
            ASSERT_TRUE(other->listening());
        } else {
            auto const answer = c.screen == Screen::stalled           ? StallingScreen::Answer::long_header
                                : c.screen == Screen::trickling       ? StallingScreen::Answer::trickle
                                : c.screen == Screen::chattering      ? StallingScreen::Answer::chatter
                                : c.screen == Screen::sending_results ? StallingScreen::Answer::results
                                                                      : StallingScreen::Answer::nothing;
            stalling = std::make_unique<StallingScreen>(device.folder(), answer, c.screen == Screen::other_user);
            ASSERT_TRUE(stalling->listening());
        }
        auto const files_before = files_below(device.folder() + "/fs");
        auto const registry_before = files_below(device.folder() + "/registry");
        auto const started = std::chrono::steady_clock::now();
        ToolRun const run = start_device({"\\My Documents\\a.wav"}, "");
        // Told within the 30 s of a screen that does not answer (and what a busy machine adds),
        // well before a second such wait would end.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(45));
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("run: updating"), std::string::npos) << run.out;
        EXPECT_EQ(files_below(device.folder() + "/fs"), files_before);
        EXPECT_EQ(files_below(device.folder() + "/registry"), registry_before);
        EXPECT_FALSE(fs::exists(device.folder() + "/started"));
        EXPECT_FALSE(fs::exists(opened));
        if (stopped) {
            // The device's stop ends it before the next case.
            ToolRun const quit = run_tool(SONBRIX_TODAY_HOST, {"--quit"}, environment("", device.folder()),
                                          device.folder());
            EXPECT_EQ(quit.exit_code, 0) << quit.err;
        }
        stalling.reset();
        other.reset();
        stopped.reset();
        screen.reset();
        fs::remove(device.folder() + "/run/screen/socket");
    }
}

}  // namespace
