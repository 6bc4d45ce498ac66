// The command-line tools' own arguments as a user gives them: --help, and arguments that are
// wrong or name what cannot be read, each answered with a sentence instead of an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/screen/screen_link.h"
#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using tools_test::run_tool;
using tools_test::ToolRun;

// Each test gets a device folder from DeviceTest. run points SONBRIX_DEVICE at that folder and
// also puts the tool's output files there, so each run in a test overwrites the tool-out.txt and
// tool-err.txt of the run before it.
class ToolArgumentsTest : public testing_support::DeviceTest {
protected:
    ToolRun run(const char* tool, const std::vector<std::string>& arguments) {
        return run_tool(tool, arguments, {{"SONBRIX_DEVICE", device.folder()}}, device.folder());
    }
    // Nothing here creates it; the tests that use it create it first. run_tool passes each
    // argument as its own argv entry with no shell, so the space in the name stays part of one
    // path.
    std::string const folder = device.folder() + "/a folder";
};

// Nothing is run and no device folder is needed to read how a tool is used.
TEST_F(ToolArgumentsTest, EveryToolPrintsItsUsageForHelpWithoutADevice) {
    struct Case {
        const char* program;
        const char* name;
    } const cases[] = {
        {SONBRIX_SCREEN_CONTROL, "screen-control"}, {SONBRIX_INSTALL_PACKAGE, "install-package"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler"},   {SONBRIX_HELP_VIEWER, "help-viewer"},
        {SONBRIX_PICTURE_SPLIT, "picture-split"},   {SONBRIX_TODAY_HOST, "today-host"},
        {SONBRIX_PLAY_RECORD, "play-record"},       {SONBRIX_OBEX_RECEIVE, "obex-receive"},
        {SONBRIX_NOTICE, "notice"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty SONBRIX_DEVICE overrides any value this process inherited, so the usage text
        // has to come out with no device folder to use.
        ToolRun const run = run_tool(c.program, {"--help"}, {{"SONBRIX_DEVICE", ""}}, device.folder());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // rfind with position 0 only looks for a match at the very start, so it returns 0 exactly
        // when stdout begins with, for example, "usage: notice".
        EXPECT_EQ(run.out.rfind(std::string("usage: ") + c.name, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // Checked once, after all nine tools have run: none of the --help runs may have left a screen
    // server running.
    EXPECT_FALSE(platform::screen::screen_server_running());
}

TEST_F(ToolArgumentsTest, TheScreenToolNamesAWrongArgumentAndStartsNoScreen) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    } const cases[] = {
        {{"tap", "x", "y"}, "tap: \"x\" is not a number"},
        {{"tap", "1"}, "tap takes X Y, not 1 argument"},
        {{"size", "100x100"}, "size: \"100x100\" is none of 240x320, 480x640 and 480x800"},
        {{"hold", "1", "2", "-5"}, "hold: MS is 0 to 60000, not -5"},
        {{"key", "256"}, "key: VK is 1 to 255 (0xFF), not 256"},
        {{"button", "7"}, "button: N is 1 to 6, not 7"},
        {{"wheel", "1", "2", "0"}, "wheel: NOTCHES is -100 to 100 but 0, not 0"},
        {{"windows", "all"}, "windows takes no arguments, not 1 argument"},
        {{"fly"}, "\"fly\" is not a command"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        ToolRun const run = this->run(SONBRIX_SCREEN_CONTROL, c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        // Only the start of stderr is compared, up to the end of the sentence's line; whatever
        // follows that line is not checked.
        EXPECT_EQ(run.err.rfind(std::string("screen-control: ") + c.message + "\n", 0), 0u) << run.err;
        // Checked after every case rather than once at the end, so the trace names the argument
        // list that started a server.
        EXPECT_FALSE(platform::screen::screen_server_running());
    }
}

// Without SONBRIX_DEVICE the screen tool takes the user's own device, as the other tools do;
// where that device is not there, a look at its screen is refused.
TEST_F(ToolArgumentsTest, TheScreenToolTakesTheDefaultDeviceWithoutSonbrixDevice) {
    std::string const home = device.folder() + "/home";
    // With XDG_DATA_HOME empty, the tool is expected to derive the path from HOME; for example,
    // ".../home" gives ".../home/.local/share/sonbrix/device".
    std::string const default_device = home + "/.local/share/sonbrix/device";
    std::filesystem::create_directories(home);
    // Both runs go through the same call, so the only thing that differs between them is whether
    // the default device folder exists.
    auto const look = [&] {
        return run_tool(SONBRIX_SCREEN_CONTROL, {"windows"},
                        {{"SONBRIX_DEVICE", ""}, {"XDG_DATA_HOME", ""}, {"HOME", home}}, device.folder());
    };
    ToolRun const without_device = look();
    // A missing folder is an argument error and gives exit 2; the second run below, with the
    // folder present but no server, gives exit 1.
    EXPECT_EQ(without_device.exit_code, 2);
    EXPECT_EQ(without_device.err, "screen-control: there is no device folder " + default_device +
                                      ": no screen runs for it (scripts/run makes it)\n");
    // The folder is created only after the first run, so the first run sees no folder and the
    // second run sees an empty one.
    std::filesystem::create_directories(default_device);
    ::chmod(default_device.c_str(), 0700);
    ToolRun const with_device = look();
    EXPECT_EQ(with_device.exit_code, 1);
    EXPECT_EQ(with_device.err, "screen-control: no screen runs for the device " + default_device +
                                   " (scripts/run starts it)\n");
}

// A wrong argument is named in a sentence, the usage follows, and nothing is done.
TEST_F(ToolArgumentsTest, AWrongArgumentIsNamedBeforeTheUsage) {
    struct Case {
        const char* program;
        const char* name;
        std::vector<std::string> arguments;
        const char* sentence;
    } const cases[] = {
        {SONBRIX_INSTALL_PACKAGE, "install-package", {}, "no command given (install or uninstall)"},
        {SONBRIX_INSTALL_PACKAGE, "install-package", {"fly"}, "\"fly\" is not a command (install or uninstall)"},
        {SONBRIX_INSTALL_PACKAGE, "install-package", {"install"},
         "install takes <manifest.xml> [<source folder>], not 0 arguments"},
        {SONBRIX_INSTALL_PACKAGE, "install-package", {"uninstall", "P", "Q"},
         "uninstall takes <package name>, not 2 arguments"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler", {}, "no command given (compile or dump)"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler", {"fly"}, "\"fly\" is not a command (compile or dump)"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler", {"compile", "a.xml"}, "compile takes SOURCE.xml OUTPUT.skin, not 1 argument"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler", {"compile", "a.xml", "a.skin", "--zip"},
         "compile: \"--zip\" is none of --archive and --pictures FOLDER"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler", {"compile", "a.xml", "a.skin", "--pictures"},
         "compile: --pictures needs a FOLDER"},
        {SONBRIX_SKIN_COMPILER, "skin-compiler", {"dump", "a.skin"}, "dump takes SKIN_FILE OUTPUT.xml, not 1 argument"},
        {SONBRIX_NOTICE, "notice", {"Caption"}, "takes CAPTION TEXT, not 1 argument"},
        {SONBRIX_PICTURE_SPLIT, "picture-split", {"a.png", "b.png"},
         "takes <rendered.png> <colour.png> <alpha.png>, not 2 arguments"},
    };
    for (Case const& c : cases) {
        // The trace shows the tool's name and its last argument, or just the name when the
        // argument list is empty.
        SCOPED_TRACE(std::string(c.name) + (c.arguments.empty() ? "" : " " + c.arguments.back()));
        ToolRun const run = this->run(c.program, c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        std::string const first_line = std::string(c.name) + ": " + c.sentence + "\n";
        // The sentence line must be followed directly by the usage. For example: "skin-compiler:
        // no command given (compile or dump)\nusage: skin-compiler".
        EXPECT_EQ(run.err.rfind(first_line + "usage: " + c.name, 0), 0u) << run.err;
        // Stdout must stay empty: both the sentence and the usage go to stderr.
        EXPECT_EQ(run.out, "");
    }
    // No compile case may have written its output into the device folder.
    EXPECT_FALSE(std::filesystem::exists(device.folder() + "/a.skin"));
    EXPECT_FALSE(platform::screen::screen_server_running());
}

TEST_F(ToolArgumentsTest, TheSkinCompilerGivenAFolderToReadSaysSo) {
    std::filesystem::create_directories(folder);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{"compile", folder, device.folder() + "/out.skin"}, folder + " is a folder, not a skin source file (SOURCE.xml)"},
        {{"dump", folder, device.folder() + "/out.xml"}, folder + " is a folder, not a skin file"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        ToolRun const run = this->run(SONBRIX_SKIN_COMPILER, c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        // Here the whole of stderr is compared, so unlike the wrong-argument cases no usage text
        // may follow the sentence.
        EXPECT_EQ(run.err, "skin-compiler: " + c.message + "\n");
    }
    // Neither command may create its output file when its input is a folder.
    EXPECT_FALSE(std::filesystem::exists(device.folder() + "/out.skin"));
    EXPECT_FALSE(std::filesystem::exists(device.folder() + "/out.xml"));
}

// A manifest that cannot be read gives exit 1, not the exit 2 used for wrong arguments.
TEST_F(ToolArgumentsTest, TheInstallerSaysWhyAManifestCannotBeRead) {
    std::filesystem::create_directories(folder);
    std::string const locked = device.folder() + "/locked.xml";
    // The content is a well-formed package element, so only its mode 0 stands between the tool and
    // reading it.
    testing_support::write_host_file(locked, "<Package Name=\"P\" InstallDir=\"\\Program Files\\P\"/>");
    chmod(locked.c_str(), 0);
    struct Case {
        std::string manifest;
        std::string reason;
    };
    // This is a vector rather than an array because the locked-file case is appended only when not
    // running as root.
    std::vector<Case> cases = {
        {folder, "it is a folder"},
        {device.folder() + "/missing.xml", "No such file or directory"},
    };
    if (geteuid() != 0) cases.push_back({locked, "Permission denied"});  // the superuser reads it all the same
    for (Case const& c : cases) {
        SCOPED_TRACE(c.manifest);
        ToolRun const run = this->run(SONBRIX_INSTALL_PACKAGE, {"install", c.manifest});
        EXPECT_EQ(run.exit_code, 1);
        // For the missing and locked files the reason is the standard strerror text; for the
        // folder it is the tool's own wording.
        EXPECT_EQ(run.err, "install-package: cannot read the manifest " + c.manifest + ": " + c.reason + "\n");
    }
    // Gives the owner read and write permission back once all the cases have run.
    chmod(locked.c_str(), 0600);
}

}  // namespace
