// The control tool as a user runs it: commands on the command line, the screen's windows
// on standard output, a screenshot as a PNG file.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/linux/kernel/platform_program.h"
#include "platform/linux/screen/screen_link.h"
#include "tests/platform/screen/screen_fixture.h"

namespace screen_tests {
namespace {

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
};

// Reads the tool's standard output line by line until read_line returns an empty string, then
// waits for the exit; only lines before the first empty read are kept.
ToolRun run_tool(const std::vector<std::string>& arguments) {
    testing_support::ChildProcess tool(SONBRIX_SCREEN_CONTROL, arguments);
    ToolRun run;
    for (std::string line = tool.read_line(); !line.empty(); line = tool.read_line()) run.lines.push_back(line);
    run.status = tool.wait_for_exit();
    return run;
}

// What the tool wrote on both its outputs, line by line, and its exit status.
ToolRun run_tool_telling_errors(const std::vector<std::string>& arguments) {
    // The shell gets the tool as $0 and the arguments as "$@"; 2>&1 merges the error output into
    // standard output, and exec makes the tool's exit status the shell's own.
    std::vector<std::string> through_shell{"-c", "exec \"$0\" \"$@\" 2>&1", SONBRIX_SCREEN_CONTROL};
    through_shell.insert(through_shell.end(), arguments.begin(), arguments.end());
    testing_support::ChildProcess tool("/bin/sh", through_shell);
    ToolRun run;
    for (std::string line = tool.read_line(); !line.empty(); line = tool.read_line()) run.lines.push_back(line);
    run.status = tool.wait_for_exit();
    return run;
}

// True when any one line contains the words anywhere in it.
bool says(const ToolRun& run, const std::string& words) {
    for (auto const& line : run.lines) {
        if (line.find(words) != std::string::npos) return true;
    }
    return false;
}

// Joins all lines, each ending in a newline, so that a failed expectation shows the whole output.
std::string all_of(const ToolRun& run) {
    std::string text;
    for (auto const& line : run.lines) text += line + "\n";
    return text;
}

// Gives an empty picture (0 by 0, no pixels) when the file cannot be opened or decoded, so a
// comparison against it fails instead of crashing.
platform::screen::ScreenPicture read_png(const std::string& path) {
    platform::screen::ScreenPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // Asked for before finishing the read, so libpng converts whatever the file stores into BGRA.
    image.format = PNG_FORMAT_BGRA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // A row stride of 0 lets libpng derive it from the width; a failure here also resets the
    // picture to empty.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) picture = {};
    return picture;
}

TEST_F(ScreenTest, TheToolTapsListsAndTakesScreenshots) {
    ScreenProcess a;
    ASSERT_TRUE(a.run("surface 11 20 30 100 90 3366CC"));
    ASSERT_TRUE(a.run("foreground 11"));
    EXPECT_EQ(run_tool({"tap", "25", "35"}).status, 0);
    EXPECT_EQ(run_tool({"hold", "26", "36", "10"}).status, 0);
    EXPECT_EQ(run_tool({"key", "0x0D"}).status, 0);
    EXPECT_EQ(run_tool({"wheel", "40", "50", "-2"}).status, 0);
    EXPECT_EQ(run_tool({"wait-idle"}).status, 0);
    // Each tap and hold gives a down (1) and an up (3) at its point, the key 0x0D gives 4 and 5
    // with 13, and a wheel of -2 notches arrives as -2 × 120 = -240.
    EXPECT_EQ(a.events(), (std::vector<std::string>{"1 11 25 35 0 0", "3 11 25 35 0 0", "1 11 26 36 0 0",
                                                    "3 11 26 36 0 0", "4 11 0 0 13 0", "5 11 0 0 13 0",
                                                    "8 11 40 50 0 0 -240"}));

    auto const listed = run_tool({"windows"});
    EXPECT_EQ(listed.status, 0);
    ASSERT_EQ(listed.lines.size(), 1u);
    // window=0xb is surface 11 in hexadecimal; the window's rectangle is listed exactly as the
    // surface was made.
    EXPECT_EQ(listed.lines[0], "pid=" + std::to_string(a.process().pid()) +
                                   " window=0xb class=\"TestClass\" title=\"Window 1\" rect=20,30,100,90 visible=1 "
                                   "enabled=1 foreground=1 focus=0x0");

    std::string const file = device.folder() + "/shot.png";
    EXPECT_EQ(run_tool({"screenshot", file}).status, 0);
    // An empty difference means the PNG matches a 240x320 black screen with only the 3366CC
    // rectangle drawn.
    EXPECT_EQ(testing_support::picture_difference(
                  testing_support::expected_picture(240, 320, 0, {{20, 30, 100, 90, 0x3366CC}}), read_png(file)),
              "");
}

// Numbers are decimal, leading zeros and all; only a key's VK may be written in hexadecimal.
TEST_F(ScreenTest, TheToolReadsNumbersAsDecimal) {
    ScreenProcess a;
    ASSERT_TRUE(a.run("surface 11 0 30 100 90 3366CC"));
    ASSERT_TRUE(a.run("foreground 11"));
    // "08" is 8, not a bad octal number, and "040" is 40, not 32.
    EXPECT_EQ(run_tool({"tap", "08", "040"}).status, 0);
    EXPECT_EQ(run_tool({"tap", "010", "40"}).status, 0);
    // For a key, "010" is still decimal 10; only the 0x prefix switches to hexadecimal.
    EXPECT_EQ(run_tool({"key", "010"}).status, 0);
    EXPECT_EQ(run_tool({"key", "0x0D"}).status, 0);
    // A hexadecimal coordinate is a usage error (status 2) and sends no event.
    EXPECT_EQ(run_tool({"tap", "0x10", "40"}).status, 2);
    EXPECT_EQ(run_tool({"wait-idle"}).status, 0);
    EXPECT_EQ(a.events(), (std::vector<std::string>{"1 11 8 40 0 0", "3 11 8 40 0 0", "1 11 10 40 0 0",
                                                    "3 11 10 40 0 0", "4 11 0 0 10 0", "5 11 0 0 10 0",
                                                    "4 11 0 0 13 0", "5 11 0 0 13 0"}));
}

TEST_F(ScreenTest, TheToolRefusesWrongArgumentsWithUsage) {
    // Each set breaks one rule: a missing or unknown command, too few or non-numeric arguments, a
    // malformed size, a negative hold, an out-of-range button or key, or a wheel of 0 or 101
    // notches.
    for (auto const& arguments : std::vector<std::vector<std::string>>{
             {}, {"fly"}, {"tap", "1"}, {"tap", "x", "2"}, {"button", "1", "2"}, {"size", "300x300"}, {"hold", "1", "2", "-5"},
             {"button", "7"}, {"key", "256"}, {"wheel", "1", "2", "0"}, {"wheel", "1", "2", "101"}}) {
        EXPECT_EQ(run_tool(arguments).status, 2) << (arguments.empty() ? "" : arguments[0]);
    }
    ScreenProcess a;
    ASSERT_TRUE(a.run("surface 11 20 30 100 90 3366CC"));
    // A screenshot that cannot be written is a failure at run time, status 1, not a usage error.
    EXPECT_EQ(run_tool({"screenshot", device.folder() + "/no/such/folder/shot.png"}).status, 1);
}

// Every link the screen serves in use: a tool that comes then is told that the screen is
// full, not that none runs.
TEST_F(ScreenTest, TheToolFindsAFullScreenFull) {
    std::vector<std::unique_ptr<platform::screen::ScreenControl>> links;
    // Stops at the first link that fails to connect; 64 tries bound the loop should the screen
    // take them all.
    for (int tries = 0; tries < 64; ++tries) {
        links.push_back(std::make_unique<platform::screen::ScreenControl>());
        if (!links.back()->connect_if_running()) break;
    }
    // The link that failed must tell a full screen apart from one that is not running.
    ASSERT_TRUE(links.back()->screen_full()) << "the screen took " << links.size() << " links";

    for (auto const& arguments : std::vector<std::vector<std::string>>{{"windows"}, {"tap", "1", "1"}}) {
        auto const run = run_tool_telling_errors(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_TRUE(says(run, "is full")) << all_of(run);
    }
    // The last link never connected, so two pops are needed to hand back a real one.
    links.pop_back();
    links.pop_back();
    EXPECT_EQ(run_tool({"wait-idle"}).status, 0) << "a link given back is taken again";
}

// A device whose screen does not run: looking at it starts none, and says so.
class NoScreenTest : public testing_support::DeviceTest {};

TEST_F(NoScreenTest, TheToolLooksAtNoScreenThatDoesNotRunAndStartsNone) {
    std::string const file = device.folder() + "/shot.png";
    for (auto const& arguments : std::vector<std::vector<std::string>>{{"screenshot", file}, {"windows"}, {"wait-idle"}})
        EXPECT_EQ(run_tool(arguments).status, 1) << arguments[0];
    EXPECT_FALSE(platform::screen::screen_server_running());
    // No file may appear, since the tool found no screen to take a picture of.
    EXPECT_EQ(std::fopen(file.c_str(), "rb"), nullptr);
}

// A server lock that cannot be opened (a folder in its place) lets no screen start: the tool
// says so at once instead of waiting for a screen that cannot come.
TEST_F(NoScreenTest, AServerLockThatCannotBeOpenedIsToldAtOnce) {
    // A directory where the lock file belongs makes opening the lock fail.
    std::filesystem::create_directories(device.folder() + "/run/screen/server.lock");
    auto const run = run_tool_telling_errors({"tap", "1", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(says(run, "run/screen/server.lock cannot be opened")) << all_of(run);

    // The server itself, started all the same, says so too.
    std::string const server = platform::detail::find_platform_program("sonbrix-screen-server");
    ASSERT_FALSE(server.empty());
    // The server also runs through the shell so that its error output is read with its standard
    // output.
    testing_support::ChildProcess started("/bin/sh", {"-c", "exec \"$0\" 2>&1", server});
    ToolRun told;
    for (std::string line = started.read_line(); !line.empty(); line = started.read_line()) told.lines.push_back(line);
    EXPECT_EQ(started.wait_for_exit(), 1);
    EXPECT_TRUE(says(told, "run/screen/server.lock cannot be opened")) << all_of(told);
}

}  // namespace
}  // namespace screen_tests
