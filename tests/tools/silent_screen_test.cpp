// A screen whose server has taken a link but does not answer it (stopped, or hung) is told by
// screen-control in one line after a few seconds, rather than holding the script that asked;
// so is one that takes no link at all (its queue of links full), one of another version, one
// that stalls in the middle of its answer, and one that is another user's. A program that
// starts beside such a screen ends with the same words.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/child_work.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/stalling_screen.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"
#include "tests/tools/tool_run.h"
#include "tests/tools/unanswered_screen.h"

namespace {

using testing_support::StallingScreen;
using tools_test::run_tool;
using tools_test::ToolRun;

class SilentScreenTest : public testing_support::DeviceTest {
protected:
    ToolRun screen_control(const std::vector<std::string>& arguments) {
        return run_tool(SONBRIX_SCREEN_CONTROL, arguments, environment(), device.folder());
    }
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"SONBRIX_DEVICE", device.folder()}, {"SONBRIX_DISPLAY", "headless"}};
    }
};

// The server of a screen that does not answer: the test screen's server stopped with its queue
// of links full, or a server that takes links without a word.
class SilentServer {
public:
    SilentServer(const std::string& device_folder, bool stopped_with_full_queue) {
        if (stopped_with_full_queue)
            stopped_ = std::make_unique<tools_test::StoppedScreenWithFullQueue>(device_folder);
        else
            stalling_ = std::make_unique<StallingScreen>(device_folder, StallingScreen::Answer::nothing);
    }
    bool ready() const { return stopped_ ? stopped_->ready() : stalling_->listening(); }
    std::string state() const { return stopped_ ? std::to_string(stopped_->queued()) + " links queued" : "not listening"; }
    pid_t process() const { return stopped_ ? stopped_->server() : stalling_->process(); }
    bool stopped() const { return stopped_ != nullptr; }

private:
    std::unique_ptr<tools_test::StoppedScreenWithFullQueue> stopped_;
    std::unique_ptr<StallingScreen> stalling_;
};

// Ended, or ended and waiting to be collected.
bool ended(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string const stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t const name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] == 'Z';
}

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

// A stopped server accepts no link; each one tried waits in its queue until the queue is
// full, and a connect() would then wait for good. The tools tell it all the same, and the
// device's stop ends that server.
TEST_F(SilentScreenTest, AStoppedServerWhoseQueueOfLinksIsFullIsToldAndEnded) {
    testing_support::TestScreen screen;
    ASSERT_TRUE(screen.connected());
    tools_test::StoppedScreenWithFullQueue const stopped(device.folder());
    ASSERT_TRUE(stopped.ready()) << stopped.queued() << " links queued";
    std::string const process = "(process " + std::to_string(stopped.server()) + ")";
    for (std::vector<std::string> const& arguments : {std::vector<std::string>{"windows"}, {"tap", "1", "1"}}) {
        SCOPED_TRACE(arguments[0]);
        ToolRun const run = screen_control(arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("does not answer"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(process), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    ToolRun const quit = run_tool(SONBRIX_TODAY_HOST, {"--quit"}, environment(), device.folder());
    EXPECT_EQ(quit.exit_code, 0) << quit.err;
    EXPECT_TRUE(testing_support::eventually([&] { return ended(stopped.server()); })) << "the server runs on";
}

// Screens of another version: one that names its version, and an older one that does not.
struct OtherVersionCase {
    const char* what;
    std::optional<std::uint32_t> answered_version;
    const char* said;
};
OtherVersionCase const other_versions[] = {
    {"an older screen, which closes the link at the hello", std::nullopt, "(an older screen protocol"},
    {"a newer screen, which names its version", 5, "(screen protocol 5; this one speaks"},
};

// A device whose screen another version of the programs serves (a build of another tree) is
// told as such, with the version where the screen names it and how to stop it, by a command
// that only looks and by one that would start a screen where none runs.
TEST_F(SilentScreenTest, AScreenOfAnotherVersionIsToldAsSuch) {
    std::string const process = "end its server (process " + std::to_string(::getpid()) + ")";
    for (OtherVersionCase const& c : other_versions) {
        SCOPED_TRACE(c.what);
        tools_test::OtherVersionScreen const other(device.folder(), c.answered_version);
        ASSERT_TRUE(other.listening());
        for (std::vector<std::string> const& arguments : {std::vector<std::string>{"windows"}, {"tap", "1", "1"}}) {
            SCOPED_TRACE(arguments[0]);
            ToolRun const run = screen_control(arguments);
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_NE(run.err.find("runs another version of Sonbrix " + std::string(c.said)), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("today-host --quit of the build that started it"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(process), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        EXPECT_GT(other.hellos(), 0);
        ::unlink((device.folder() + "/run/screen/socket").c_str());
    }
}

// A program (one window) and the help viewer, started beside a screen whose server does not
// answer, learn it once: they end within the screen's limit with screen-control's words and
// the server's process, not after one wait per call they make of the screen.
TEST_F(SilentScreenTest, AProgramStartedBesideASilentScreenEndsWithTheScreensWords) {
    struct Program {
        const char* what;
        std::string path;
        std::vector<std::string> arguments;
    } const programs[] = {
        {"a program", SONBRIX_TEST_HELPER, {"painted", "0", "0", "10", "10", "00FF00"}},
        {"the help viewer", SONBRIX_HELP_VIEWER, {"\\Windows\\none.htm"}},
    };
    enum class Screen { stopped_with_full_queue, taking_links_without_a_word };
    for (Screen const kind : {Screen::stopped_with_full_queue, Screen::taking_links_without_a_word}) {
        SCOPED_TRACE(kind == Screen::stopped_with_full_queue ? "a stopped server with a full queue of links"
                                                             : "a server that takes links without a word");
        std::optional<testing_support::TestScreen> screen;
        if (kind == Screen::stopped_with_full_queue) {
            screen.emplace();
            ASSERT_TRUE(screen->connected());
        }
        std::optional<SilentServer> silent{std::in_place, device.folder(), kind == Screen::stopped_with_full_queue};
        ASSERT_TRUE(silent->ready()) << silent->state();
        pid_t const server = silent->process();
        std::string const words = "does not answer: its server (process " + std::to_string(server) +
                                  ") is stopped or hung: ending";
        for (Program const& program : programs) {
            SCOPED_TRACE(program.what);
            ToolRun const run = run_tool(program.path, program.arguments, environment(), device.folder());
            EXPECT_EQ(run.exit_code, 1) << run.err;
            EXPECT_NE(run.err.find("sonbrix: the device's screen (" + device.folder() + "/run/screen/socket) " + words),
                      std::string::npos)
                << run.err;
        }
        if (silent->stopped()) {
            ToolRun const quit = run_tool(SONBRIX_TODAY_HOST, {"--quit"}, environment(), device.folder());
            EXPECT_EQ(quit.exit_code, 0) << quit.err;
        }
        silent.reset();
        screen.reset();
        ::unlink((device.folder() + "/run/screen/socket").c_str());
    }
}

// A program started beside a screen of another version ends at once with screen-control's
// words: the version where the screen names it, and how to stop it.
TEST_F(SilentScreenTest, AProgramStartedBesideAScreenOfAnotherVersionEndsWithTheScreensWords) {
    std::string const process = "end its server (process " + std::to_string(::getpid()) + "): ending";
    for (OtherVersionCase const& c : other_versions) {
        SCOPED_TRACE(c.what);
        tools_test::OtherVersionScreen const other(device.folder(), c.answered_version);
        ASSERT_TRUE(other.listening());
        for (auto const& [path, arguments] :
             {std::pair<std::string, std::vector<std::string>>{SONBRIX_TEST_HELPER, {"painted", "0", "0", "10", "10", "00FF00"}},
              {SONBRIX_HELP_VIEWER, {"\\Windows\\none.htm"}}}) {
            SCOPED_TRACE(path);
            ToolRun const run = run_tool(path, arguments, environment(), device.folder());
            EXPECT_EQ(run.exit_code, 1) << run.err;
            EXPECT_NE(run.err.find("sonbrix: the device's screen (" + device.folder() +
                                   "/run/screen/socket) runs another version of Sonbrix " + c.said),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(process), std::string::npos) << run.err;
        }
        ::unlink((device.folder() + "/run/screen/socket").c_str());
    }
}

// A screen of this user that stalls in the middle of its answer to the hello (a long message
// whose header came and then nothing, or its body a byte every 20 s) is held to the limit for
// the whole answer: the look tells it as a screen that does not answer, and the device's stop
// ends it.
TEST_F(SilentScreenTest, AScreenThatStallsInItsAnswerIsToldInItsTimeAndEndedByTheStop) {
    for (StallingScreen::Answer const answer : {StallingScreen::Answer::long_header, StallingScreen::Answer::trickle}) {
        SCOPED_TRACE(answer == StallingScreen::Answer::long_header ? "a long header, then nothing"
                                                                   : "a byte every 20 s");
        StallingScreen stalling(device.folder(), answer);
        ASSERT_TRUE(stalling.listening());
        std::string const process = "(process " + std::to_string(stalling.process()) + ")";
        ToolRun const run = screen_control({"windows"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("does not answer: its server " + process), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        ToolRun const quit = run_tool(SONBRIX_TODAY_HOST, {"--quit"}, environment(), device.folder());
        EXPECT_EQ(quit.exit_code, 0) << quit.err;
        EXPECT_TRUE(testing_support::eventually([&] { return stalling.ended(); })) << "the screen runs on";
        ::unlink((device.folder() + "/run/screen/socket").c_str());
    }
}

// A screen that keeps sending and never answers (a long answer's body a byte every 10 ms, or
// every 50 ms a result that answers nothing) is held to the limit for the whole answer, as one
// that says nothing is: screen-control, a program that starts and the device's stop tell it
// within that limit, not after a second one or never.
TEST_F(SilentScreenTest, AScreenThatKeepsSendingIsToldWithinItsLimit) {
    // The 30 s of a screen that does not answer, and what a busy machine adds to starting a
    // tool; well before a second such wait would end.
    constexpr auto within_the_limit = std::chrono::seconds(45);
    auto const timed = [&](const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::steady_clock::duration& took) {
        auto const started = std::chrono::steady_clock::now();
        ToolRun run = run_tool(program, arguments, environment(), device.folder());
        took = std::chrono::steady_clock::now() - started;
        return run;
    };
    for (StallingScreen::Answer const answer : {StallingScreen::Answer::chatter, StallingScreen::Answer::results}) {
        SCOPED_TRACE(answer == StallingScreen::Answer::chatter ? "a byte every 10 ms" : "a result every 50 ms");
        StallingScreen stalling(device.folder(), answer);
        ASSERT_TRUE(stalling.listening());
        std::string const words = "does not answer: its server (process " + std::to_string(stalling.process()) + ")";
        std::chrono::steady_clock::duration took{};
        ToolRun const look = timed(SONBRIX_SCREEN_CONTROL, {"windows"}, took);
        EXPECT_EQ(look.exit_code, 1);
        EXPECT_NE(look.err.find(words), std::string::npos) << look.err;
        EXPECT_LT(took, within_the_limit);
        ToolRun const program = timed(SONBRIX_TEST_HELPER, {"painted", "0", "0", "10", "10", "00FF00"}, took);
        EXPECT_EQ(program.exit_code, 1);
        EXPECT_NE(program.err.find("sonbrix: the device's screen (" + device.folder() + "/run/screen/socket) " + words),
                  std::string::npos)
            << program.err;
        EXPECT_LT(took, within_the_limit);
        ToolRun const quit = timed(SONBRIX_TODAY_HOST, {"--quit"}, took);
        EXPECT_EQ(quit.exit_code, 0) << quit.err;
        EXPECT_LT(took, within_the_limit);
        EXPECT_TRUE(testing_support::eventually([&] { return stalling.ended(); })) << "the screen runs on";
        ::unlink((device.folder() + "/run/screen/socket").c_str());
    }
}

// A program started while it runs already, and the help viewer started while a viewer runs,
// beside a screen that has stopped or hangs since they started: each ends within the screen's
// limit with screen-control's words, rather than hand its command line to the one that runs
// (which the screen holds) and end without a word.
TEST_F(SilentScreenTest, ASecondStartBesideASilentScreenEndsWithTheScreensWords) {
    testing_support::ScopedEnvironment const headless("SONBRIX_DISPLAY", "headless");
    enum class Screen { stopped_with_full_queue, taking_links_without_a_word };
    struct Case {
        const char* what;
        Screen screen;
        // The screen's limit and what a busy machine adds, well before a second wait would end.
        std::chrono::seconds within_the_limit;
    } const cases[] = {
        {"a stopped server with a full queue of links", Screen::stopped_with_full_queue, std::chrono::seconds(12)},
        {"a server that takes links without a word", Screen::taking_links_without_a_word, std::chrono::seconds(45)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<testing_support::TestScreen> screen;
        if (c.screen == Screen::stopped_with_full_queue) {
            screen.emplace();
            ASSERT_TRUE(screen->connected());
        }
        // The program that runs (its form window not shown), and a help viewer's window.
        testing_support::ChildProcess program({"start", "Second", "a", "stay"});
        ASSERT_EQ(program.read_line(), "searching");
        ASSERT_EQ(program.read_line(), "alone");
        ASSERT_EQ(program.read_line(), "running");
        std::optional<testing_support::ChildProcess> viewer;
        if (screen) {
            viewer.emplace(std::vector<std::string>{"window", "HelpViewer"});
            ASSERT_EQ(viewer->read_line().rfind("ready ", 0), 0u);
        }
        std::optional<SilentServer> silent{std::in_place, device.folder(), screen.has_value()};
        ASSERT_TRUE(silent->ready()) << silent->state();
        pid_t const server = silent->process();
        std::string const words = "sonbrix: the device's screen (" + device.folder() +
                                  "/run/screen/socket) does not answer: its server (process " + std::to_string(server) +
                                  ") is stopped or hung: ending";
        struct Start {
            const char* what;
            std::string path;
            std::vector<std::string> arguments;
        };
        std::vector<Start> starts{{"the program again", SONBRIX_TEST_HELPER, {"start", "Second", "b"}}};
        if (viewer) starts.push_back({"the help viewer again", SONBRIX_HELP_VIEWER, {"\\Windows\\none.htm"}});
        for (Start const& start : starts) {
            SCOPED_TRACE(start.what);
            auto const started = std::chrono::steady_clock::now();
            ToolRun const run = run_tool(start.path, start.arguments, environment(), device.folder());
            EXPECT_LT(std::chrono::steady_clock::now() - started, c.within_the_limit);
            EXPECT_EQ(run.exit_code, 1) << run.err;
            EXPECT_NE(run.err.find(words), std::string::npos) << run.out << run.err;
        }
        if (silent->stopped()) {
            ToolRun const quit = run_tool(SONBRIX_TODAY_HOST, {"--quit"}, environment(), device.folder());
            EXPECT_EQ(quit.exit_code, 0) << quit.err;
        }
        program.kill_hard();
        if (viewer) viewer->kill_hard();
        silent.reset();
        screen.reset();
        ::unlink((device.folder() + "/run/screen/socket").c_str());
    }
}

// Another user's listener at the device's screen socket would see this user's windows: a look
// says whose it is instead of taking it for no screen.
TEST_F(SilentScreenTest, AScreenOfAnotherUserIsToldByALook) {
    if (!testing_support::can_run_as_other_user()) GTEST_SKIP() << "needs the superuser, to run as another user";
    StallingScreen const stranger(device.folder(), StallingScreen::Answer::nothing, true);
    ASSERT_TRUE(stranger.listening());
    for (std::vector<std::string> const& arguments : {std::vector<std::string>{"windows"}, {"tap", "1", "1"}}) {
        SCOPED_TRACE(arguments[0]);
        ToolRun const run = screen_control(arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("screen-control: the screen of " + device.folder() + " is served by another user: refused"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
