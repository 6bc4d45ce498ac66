// The device stopped the two ways its user stops it: `today-host --quit`, and Ctrl+C where
// scripts/run started it (which ends the start screen with SIGTERM). Every program of the
// device ends with it: the program closes as on Exit (it saves its settings), the help viewer
// and the notice program's box close, and then the screen server ends; no wake-up agent runs
// on with nothing scheduled.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/processes.h"
#include "platform/windows.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using testing_support::ChildProcess;
using testing_support::eventually;

enum class Stop { quit, interrupt };

class DeviceStopTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        screen.emplace();
        ASSERT_TRUE(screen->connected());
        platform::host_path(u"\\");
        std::string const install = std::string(SONBRIX_INSTALL_PACKAGE) + " install " SONBRIX_PACKAGE_MANIFEST " " +
                                    SONBRIX_BUILD_DIR + " >/dev/null";
        ASSERT_EQ(std::system(install.c_str()), 0);
    }

    void TearDown() override {
        for (auto const& program : programs) CloseHandle(program.process);
    }

    // The file's inode, 0 without the file: a file replaced by a finished copy has a new one.
    static ino_t file_identity(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    bool window_shown(const std::string& class_name) {
        for (auto const& window : screen->windows())
            if (window.class_name == class_name && window.visible) return true;
        return false;
    }

    void start(const char16_t* program, std::u16string command_line, const std::string& window_class) {
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                   &started));
        CloseHandle(started.hThread);
        programs.push_back({window_class, started.hProcess});
        ASSERT_TRUE(eventually([&] { return window_shown(window_class); })) << window_class;
    }

    void stop_the_device(Stop how) {
        ChildProcess host(SONBRIX_TODAY_HOST, {});
        ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
        start(u"\\Program Files\\Sonbrix\\Sonbrix.exe", u"", "SkinnerClass_Sonbrix");
        start(u"\\Windows\\HelpViewer.exe", u"\\Program Files\\Sonbrix\\Help.htm", "HelpViewer");
        // The box of a program that ended at once, shown by the notice program.
        ChildProcess notice(device.host_path("Windows/Notice.exe"), {"Sonbrix", "This program ends."});
        ASSERT_TRUE(eventually([&] { return window_shown("sonbrix_message_box"); }));
        std::string const settings = device.host_path("Program Files/Sonbrix/Sonbrix.xml");
        // The program keeps its start folder in its settings as it lists it: the file that
        // closing writes is a new one in its place.
        ino_t const kept_before = file_identity(settings);

        if (how == Stop::quit) {
            ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
            EXPECT_EQ(quit.wait_for_exit(), 0);
        } else {
            ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
        }
        EXPECT_EQ(host.wait_for_exit(), 0);
        for (auto const& program : programs) {
            EXPECT_TRUE(eventually([&] { return WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0; }))
                << program.window_class << " runs on";
            DWORD exit_code = STILL_ACTIVE;
            EXPECT_TRUE(GetExitCodeProcess(program.process, &exit_code));
            EXPECT_EQ(exit_code, 0u) << program.window_class << ": closed, not killed";
        }
        EXPECT_EQ(notice.wait_for_exit(), 0) << "the notice: closed, not killed";
        EXPECT_TRUE(testing_support::host_file_exists(settings)) << "the program did not close as on Exit";
        EXPECT_NE(file_identity(settings), kept_before) << "the program did not close as on Exit";

        // The screen server ends once the last window and this test's own link are gone.
        screen.reset();
        EXPECT_TRUE(eventually([&] { return testing_support::processes_on_device(device.folder()).empty(); }))
            << testing_support::processes_on_device(device.folder()).size() << " processes of the device run on";
    }

    struct Program {
        std::string window_class;
        HANDLE process;
    };
    std::optional<testing_support::TestScreen> screen;
    std::vector<Program> programs;
};

TEST_F(DeviceStopTest, TodayHostQuitEndsEveryProgramOfTheDevice) { stop_the_device(Stop::quit); }

TEST_F(DeviceStopTest, InterruptingTheStartScreenEndsEveryProgramOfTheDevice) { stop_the_device(Stop::interrupt); }

// Ctrl+C as soon as the start screen shows, while it still loads its items.
TEST_F(DeviceStopTest, InterruptingTheStartScreenAsItComesUpClosesIt) {
    ChildProcess host(SONBRIX_TODAY_HOST, {});
    ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
    ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
    EXPECT_EQ(host.wait_for_exit(), 0);
}

// A program that cannot close (stopped, or hung) is ended all the same, after a few seconds.
TEST_F(DeviceStopTest, AStoppedProgramEndsWithTheDevice) {
    ChildProcess host(SONBRIX_TODAY_HOST, {});
    ASSERT_TRUE(eventually([&] { return window_shown("TodayScreen"); }));
    PROCESS_INFORMATION started{};
    std::u16string command_line = u"-hide";
    ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Sonbrix\\Sonbrix.exe", command_line.data(), nullptr, nullptr, FALSE,
                               0, nullptr, nullptr, nullptr, &started));
    CloseHandle(started.hThread);
    programs.push_back({"SkinnerClass_Sonbrix", started.hProcess});
    ASSERT_TRUE(eventually([&] { return FindWindowW(u"SkinnerClass_Sonbrix", nullptr) != nullptr; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(started.dwProcessId), SIGSTOP), 0);

    ChildProcess quit(SONBRIX_TODAY_HOST, {"--quit"});
    EXPECT_EQ(quit.wait_for_exit(), 0);
    EXPECT_EQ(host.wait_for_exit(), 0);
    EXPECT_TRUE(eventually([&] { return WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0; }));
}

}  // namespace
