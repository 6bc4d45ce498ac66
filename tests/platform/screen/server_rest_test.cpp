// The screen server at rest: it sleeps until a link, an input or its device folder wakes it,
// and a process whose paint changed nothing tells it nothing.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/platform/screen/screen_fixture.h"
#include "tests/support/eventually.h"

namespace screen_tests {
namespace {

using testing_support::eventually;

// What the server does on its own shows only as time passes: this long is many of the
// display loop's wake-ups, had it kept waking to look around.
constexpr auto observed = std::chrono::milliseconds(400);

// Ended: gone, or a zombie that nobody has reaped yet (the server is started detached).
bool ended(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t const name_end = text.rfind(')');
    return name_end == std::string::npos || text.compare(name_end + 2, 1, "Z") == 0;
}

std::uint32_t wake_ups(platform::screen::ScreenControl& control) {
    std::uint32_t count = 0;
    EXPECT_TRUE(control.wake_ups(count));
    return count;
}

TEST_F(ScreenTest, WithNothingHappeningTheServerDoesNotWake) {
    ASSERT_TRUE(screen.connected());
    ScreenProcess a;
    ASSERT_TRUE(a.run("surface 11 20 20 120 120 FF0000"));
    ASSERT_TRUE(screen.wait_idle());
    std::uint32_t const before = wake_ups(screen.control());
    std::this_thread::sleep_for(observed);
    EXPECT_EQ(wake_ups(screen.control()), before);

    // A change still wakes it, and is shown.
    ASSERT_TRUE(a.run("surface 22 60 60 160 160 0000FF"));
    ASSERT_TRUE(screen.wait_idle());
    EXPECT_GT(wake_ups(screen.control()), before);
    EXPECT_EQ(screen.screenshot().at(100, 100), 0xFF0000FFu);
}

class ScreenServerAtRest : public testing_support::DeviceTest {
protected:
    testing_support::ScopedEnvironment display{"SONBRIX_DISPLAY", "headless"};
};

TEST_F(ScreenServerAtRest, EndsWhenItsDeviceFolderGoesThoughALinkHoldsIt) {
    platform::screen::ScreenControl control;
    ASSERT_TRUE(control.connect());
    long pid = 0;
    std::ifstream(device.folder() + "/run/screen/server.lock") >> pid;
    ASSERT_GT(pid, 0);
    std::error_code error;
    std::filesystem::remove_all(device.folder() + "/run", error);
    ASSERT_FALSE(error);
    EXPECT_TRUE(eventually([&] { return ended(pid); }));
}

}  // namespace
}  // namespace screen_tests
