/*
 * Tests the single-instance start of os::Application by launching child processes that make a
 * second start under the same program name. Each fixture test owns one Application named Probe.
 * find_previous_instance takes the start-up hold and shows the wait cursor, finish_startup clears
 * the cursor, and on_main_form_closed ends the taking of command lines. A probe window of the form
 * class, served by form_proc, records any WM_COPYDATA a second start sends, and run_until_exit
 * pumps this thread's messages so that send can be answered. A child exit code of 1 means the
 * child stayed out, and 0 means it went on to run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "foundation/application.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/cursors.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "tests/support/child_process.h"
#include "tests/support/message_loop.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::ChildProcess;

// What form_proc last got by WM_COPYDATA, plus how many such messages came; data_word starts at 99
// so that a message carrying 0 can be told apart from no message at all.
struct Received {
    int count = 0;
    ULONG_PTR data_word = 99;
    std::u16string text;
    DWORD size = 0;
};
// Global because a plain window procedure has nowhere else to put what it receives; SetUp resets
// it, and so does each loop case.
Received received;

// Copies the payload out during the call, since lpData is only valid while the message is being
// handled. cbData counts bytes, so halving it gives char16_t units: 10 bytes give 5 characters.
// Returning 1 tells the sender the data was taken.
LRESULT form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
        auto const* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        ++received.count;
        received.data_word = data->dwData;
        received.size = data->cbData;
        received.text.assign(static_cast<const char16_t*>(data->lpData), data->cbData / 2);
        return 1;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class SingleInstanceTest : public testing_support::DeviceTest {
protected:
    void SetUp() override { received = Received{}; }
    // Destroys the probe windows so that the window search of a later test cannot find them.
    void TearDown() override {
        for (HWND window : windows) DestroyWindow(window);
    }
    // A stand-in for the running program's form window.
    HWND make_form_window(HWND owner = nullptr) {
        // The result of RegisterClassW is not checked, so a class already registered by an earlier
        // test is simply reused. With an owner, the window becomes a WS_POPUP owned by that
        // window.
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = form_proc;
        window_class.lpszClassName = u"SkinnerClass_Probe";
        RegisterClassW(&window_class);
        windows.push_back(CreateWindowExW(0, u"SkinnerClass_Probe", u"", owner ? WS_POPUP : 0, 0, 0, 0, 0, owner,
                                          nullptr, nullptr, nullptr));
        return windows.back();
    }
    // Serves this process's windows until the other start has ended; its exit code.
    int run_until_exit(ChildProcess& start) {
        // The child sends its message to a window of this thread, so this thread must serve
        // messages; otherwise that send could not be answered while the test waits.
        testing_support::pump_messages_until([&] { return start.exit_code_if_ended().has_value(); });
        return start.wait_for_exit();
    }
    // A fixture member because only one Application object may exist at a time, as the death test
    // below shows.
    os::Application application{nullptr, u"Probe"};
    std::vector<HWND> windows;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsCommandLineToTheRunningInstance) {
    struct Case {
        std::string command_line;
        std::u16string expected;
    };
    // The argument carries UTF-8 bytes and must arrive as the matching UTF-16 character; an empty
    // command line must arrive as a message of zero bytes.
    Case const cases[] = {{"\\My Documents\\b\xC3\xA9.mp3 -hide", u"\\My Documents\\b\u00e9.mp3 -hide"}, {"", u""}};
    // False means no instance was running. The cursor stays the wait cursor until finish_startup.
    EXPECT_FALSE(application.find_previous_instance(u"first"));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    application.finish_startup();
    EXPECT_EQ(GetCursor(), nullptr);
    // The form window is made after start-up so the child's search can find it.
    make_form_window();
    for (auto const& c : cases) {
        received = Received{};
        ChildProcess start({"start", "Probe", c.command_line});
        EXPECT_EQ(run_until_exit(start), 1);
        EXPECT_EQ(received.count, 1);
        EXPECT_EQ(received.data_word, 0u);
        // The size is in bytes, twice the character count, so the empty case gives 0.
        EXPECT_EQ(received.size, c.expected.size() * 2);
        EXPECT_EQ(received.text, c.expected);
    }
}

TEST_F(SingleInstanceTest, AWindowOfTheClassWithAParentIsNotTheRunningInstance) {
    WNDCLASSW owner_class{};
    owner_class.lpfnWndProc = DefWindowProcW;
    owner_class.lpszClassName = u"ProbeOwner";
    RegisterClassW(&owner_class);
    HWND const owner = CreateWindowExW(0, u"ProbeOwner", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    windows.push_back(owner);
    // This test never calls find_previous_instance, so no mutex is held and only the window search
    // could stop the child. The only window of the class is an owned popup, which is not accepted,
    // so the child runs.
    make_form_window(owner);
    ChildProcess start({"start", "Probe", "x"});
    EXPECT_EQ(run_until_exit(start), 0);
    EXPECT_EQ(received.count, 0);
}

// A running instance whose window the search cannot reach (hung, stopped or hidden) still
// keeps a second start from running beside it.
TEST_F(SingleInstanceTest, TheMutexOfARunningInstanceDecidesWithoutItsWindow) {
    // No form window is made here, so only the held mutex can keep the child out.
    EXPECT_FALSE(application.find_previous_instance(u""));
    application.finish_startup();
    ChildProcess start({"start", "Probe", "second"});
    EXPECT_EQ(run_until_exit(start), 1);
    EXPECT_EQ(received.count, 0);
}

// A first instance stopped after its start-up answers no window search; its mutex still
// keeps a second start from running beside it.
TEST_F(SingleInstanceTest, AStoppedFirstInstanceStillKeepsASecondStartOut) {
    // The three lines report the stages of the child; reading all of them before stopping it
    // ensures it has finished its start-up.
    ChildProcess first({"start", "Probe", "first", "stay"});
    ASSERT_EQ(first.read_line(), "searching");
    ASSERT_EQ(first.read_line(), "alone");
    ASSERT_EQ(first.read_line(), "running");
    ASSERT_TRUE(first.stop());
    ChildProcess second({"start", "Probe", "second"});
    EXPECT_EQ(run_until_exit(second), 1);
    ASSERT_TRUE(first.resume());
    // The empty line is what lets the child that was told to stay go on to exit.
    first.write_line("");
    EXPECT_EQ(first.wait_for_exit(), 0);
}

// An instance whose main form has closed takes no more command lines, though its process
// still ends its work: a start then runs, also one that came while the name was still held.
TEST_F(SingleInstanceTest, AStartRunsOnceTheRunningInstancesFormHasClosed) {
    EXPECT_FALSE(application.find_previous_instance(u""));
    application.finish_startup();
    DestroyWindow(make_form_window());
    // The window is already destroyed, so it is dropped from the list to keep TearDown from
    // destroying it again.
    windows.clear();
    ChildProcess during({"start", "Probe", "during"});
    ASSERT_EQ(during.read_line(), "searching");
    Sleep(300);  // it finds the name held and no window, and looks again
    application.on_main_form_closed();
    EXPECT_EQ(run_until_exit(during), 0);
    EXPECT_EQ(received.count, 0);
    ChildProcess after({"start", "Probe", "after"});
    EXPECT_EQ(run_until_exit(after), 0);
}

// The child blocks on the start-up hold taken by find_previous_instance. Only finish_startup,
// called after the window exists, lets it search, so it finds the window and hands over "later".
TEST_F(SingleInstanceTest, AnotherStartWaitsUntilThisOneHasFinishedItsStartUp) {
    EXPECT_FALSE(application.find_previous_instance(u""));
    ChildProcess start({"start", "Probe", "later"});
    EXPECT_EQ(start.read_line(), "searching");
    Sleep(50);  // it now waits for the start-up mutex; without the wait it would find no window
    make_form_window();
    application.finish_startup();
    EXPECT_EQ(run_until_exit(start), 1);
    EXPECT_EQ(received.text, u"later");
}

TEST(ApplicationTest, DestructionLogsItsFourStepsWithTheTickCount) {
    testing_support::TestDevice device;
    // The module path puts the log file into the host folder created next, and the registry value
    // 1 turns logging on for the object made here.
    setenv("SONBRIX_MODULE", "\\Program Files\\Sonbrix\\Sonbrix", 1);
    std::filesystem::create_directories(device.host_path("Program Files/Sonbrix"));
    ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Log", 1));
    delete new os::Application(nullptr, u"Logged");
    os::get_log().flush();
    ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Log", 0));
    os::get_log();
    unsetenv("SONBRIX_MODULE");
    std::string const bytes = testing_support::read_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.txt"));
    std::string text;
    // Starts at byte 2 to skip the byte-order mark, then takes every other byte, which is the low
    // byte of each UTF-16LE unit of the ASCII log text.
    for (std::size_t i = 2; i < bytes.size(); i += 2) text += bytes[i];
    // The tick count may print with a minus sign, which the pattern allows.
    EXPECT_TRUE(std::regex_match(text, std::regex("-?\\d+ Application::~Application 1\n-?\\d+ Application::~Application 2\n"
                                                  "-?\\d+ Application::~Application 3\n-?\\d+ Application::~Application 4\n")))
        << text;
}

TEST(ApplicationDeathTest, NamesUpToTwentyFiveCharactersAndOneObjectOnly) {
    testing_support::TestDevice device;
    {
        os::Application longest(nullptr, std::u16string(25, u'n'));
        // 38 is 25 plus 13, the length of the prefix that the probe class name puts before Probe.
        EXPECT_EQ(longest.get_window_class_name().size(), 38u);
        EXPECT_EQ(os::Application::instance(), &longest);
        // A second object ends the process with code 0 and the quoted message.
        EXPECT_EXIT(os::Application(nullptr, u"second"), testing::ExitedWithCode(0),
                    "Application::Application: instance != 0");
    }
    // Leaving the scope clears instance(), so a new object may be made again.
    EXPECT_EQ(os::Application::instance(), nullptr);
    EXPECT_EXIT(os::Application(nullptr, std::u16string(26, u'n')), testing::ExitedWithCode(0),
                "Application::Application: Application name is too long. Sorry.");
}

}  // namespace
