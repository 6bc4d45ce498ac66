/*
 * Checks CeRunAppAtTime, which registers one start time per device program path, matching the path
 * without regard to case, and leaves the starting to an agent process. The agent runs while a
 * registration exists and exits once none is left. SetUp installs an executable woken_program
 * where the program's path points; when it is started it writes woke.txt, which holds the starting
 * reason, its path and the time it was started in seconds. The agent works on its own, so tests
 * poll with eventually. TearDown removes the registration and waits for the agent to exit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/linux/wake_up/wake_up_store.h"
#include "platform/wake_up.h"
#include "platform/wake_up_testing.h"
#include "tests/support/eventually.h"
#include "tests/support/system_time.h"
#include "tests/support/test_device.h"
#include "tests/support/woken_program.h"

namespace {

using testing_support::eventually;
using testing_support::host_file_exists;
using testing_support::local_time_in;
using testing_support::make_time;
using testing_support::read_host_file;
using testing_support::woken_program;
using testing_support::write_host_file;

// SetUp places the file that this device path names under the device's "Program Files/Sonbrix"
// folder.
constexpr char16_t const* program = u"\\Program Files\\Sonbrix\\Sonbrix.exe";

// These are wall-clock seconds, on the same scale as the start time that the woken program writes.
double seconds_since_epoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class WakeUp : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        std::string const path = device.host_path("Program Files/Sonbrix/Sonbrix.exe");
        write_host_file(path, woken_program);
        // The mode 0755 makes the file executable, so the agent can start it.
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    void TearDown() override {
        // Leaves no agent behind for the next test's device.
        CeRunAppAtTime(program, nullptr);
        EXPECT_TRUE(eventually([] { return !platform::wake_up_agent_running(); }));
    }
    std::string woke_file() const { return device.host_path("woke.txt"); }
};

TEST_F(WakeUp, EachCallReplacesTheRegistrationAndACallWithoutTimeRemovesIt) {
    SYSTEMTIME const first = make_time(2090, 5, 1, 8, 30);
    SYSTEMTIME const second = make_time(2091, 1, 2, 3, 4, 5, 6);
    ASSERT_TRUE(CeRunAppAtTime(program, &first));
    // The same path in other case replaces the first registration, so the read-back shows 2091,
    // second 5 and millisecond 6.
    ASSERT_TRUE(CeRunAppAtTime(u"\\program files\\sonbrix\\SONBRIX.EXE", &second));
    auto const registered = platform::registered_wake_up(program);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->wYear, 2091);
    EXPECT_EQ(registered->wSecond, 5);
    EXPECT_EQ(registered->wMilliseconds, 6);
    EXPECT_TRUE(eventually([] { return platform::wake_up_agent_running(); }));
    ASSERT_TRUE(CeRunAppAtTime(program, nullptr));
    EXPECT_FALSE(platform::registered_wake_up(program));
    EXPECT_TRUE(eventually([] { return !platform::wake_up_agent_running(); }));
    EXPECT_TRUE(CeRunAppAtTime(program, nullptr));  // nothing registered: still fine
}

// The registration is written beside its place and then takes it: a link left where that
// new file goes is replaced, never written through.
TEST_F(WakeUp, ALinkWhereTheNewRegistrationGoesIsNotFollowed) {
    std::string const victim = device.folder() + "/victim.txt";
    write_host_file(victim, "kept\n");
    std::string const folder = platform::detail::wake_up_folder(device.folder());
    // The new registration is staged under the registration file's name plus ".new".
    std::string const planted = platform::detail::registration_file(folder, program) + ".new";
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    SYSTEMTIME const time = make_time(2090, 5, 1, 8, 30);
    ASSERT_TRUE(CeRunAppAtTime(program, &time));
    EXPECT_EQ(read_host_file(victim), "kept\n");
    auto const registered = platform::registered_wake_up(program);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->wYear, 2090);
    EXPECT_FALSE(host_file_exists(planted));
}

TEST_F(WakeUp, BadArgumentsAreRefused) {
    // February 30 is no real date; February 28 of the same year is valid, so the first refusal
    // comes from the null path alone.
    SYSTEMTIME const no_date = make_time(2090, 2, 30);
    SYSTEMTIME const fine = make_time(2090, 2, 28);
    EXPECT_FALSE(CeRunAppAtTime(nullptr, &fine));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CeRunAppAtTime(program, &no_date));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Refused calls register nothing.
    EXPECT_FALSE(platform::registered_wake_up(program));
}

TEST_F(WakeUp, TheAgentStartsTheProgramAtItsTimeNeverBeforeAndDropsTheRegistration) {
    // The 1.4 s bound later leaves 0.1 s for the millisecond truncation and for the gap before
    // asked_at is read.
    SYSTEMTIME const at = local_time_in(std::chrono::milliseconds(1500));
    double const asked_at = seconds_since_epoch();
    ASSERT_TRUE(CeRunAppAtTime(program, &at));
    ASSERT_TRUE(eventually([&] { return host_file_exists(woke_file()); }));
    std::string const woke = read_host_file(woke_file());
    // Searching from size-2 skips the trailing newline, so last_line+1 starts the final line, the
    // timestamp, and everything before it is the first two lines.
    std::size_t const last_line = woke.rfind('\n', woke.size() - 2);
    EXPECT_EQ(woke.substr(0, last_line + 1), "AppRunAtTime\n\\Program Files\\Sonbrix\\Sonbrix.exe\n");
    // The registered time is whole milliseconds; started no earlier than it.
    EXPECT_GE(std::stod(woke.substr(last_line + 1)), asked_at + 1.4);
    EXPECT_FALSE(platform::registered_wake_up(program));
    EXPECT_TRUE(eventually([] { return !platform::wake_up_agent_running(); }));
}

TEST_F(WakeUp, ATimeThatHasPassedStartsTheProgramAtOnce) {
    // A long-past time starts the program at once instead of being refused.
    SYSTEMTIME const past = make_time(2001, 1, 1);
    ASSERT_TRUE(CeRunAppAtTime(program, &past));
    EXPECT_TRUE(eventually([&] { return host_file_exists(woke_file()); }));
}

TEST_F(WakeUp, TheRegistrationOutlivesTheAgentThatKeptIt) {
    SYSTEMTIME const later = make_time(2090, 1, 1);
    ASSERT_TRUE(CeRunAppAtTime(program, &later));
    // Another program of the device registers; both wait for their times in one agent.
    SYSTEMTIME const soon = local_time_in(std::chrono::milliseconds(200));
    std::string const other = device.host_path("Other.exe");
    write_host_file(other, woken_program);
    ASSERT_EQ(chmod(other.c_str(), 0755), 0);
    ASSERT_TRUE(CeRunAppAtTime(u"\\Other.exe", &soon));
    ASSERT_TRUE(eventually([&] { return host_file_exists(woke_file()); }));
    EXPECT_NE(read_host_file(woke_file()).find("\\Other.exe\n"), std::string::npos);
    EXPECT_TRUE(platform::registered_wake_up(program));
    EXPECT_TRUE(eventually([] { return platform::wake_up_agent_running(); }));
}

}  // namespace
