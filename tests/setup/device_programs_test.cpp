// The device's programs as the start screen and the installer find and end them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tools/device_programs.h"

namespace {

// A program that ends is collected at any moment, also while it is being looked at: it has
// ended, and whoever looks goes on.
TEST(DeviceProgramsTest, AProgramCollectedWhileLookedAtHasEnded) {
    for (int round = 0; round < 200; ++round) {
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(0);
        auto const held = device_programs::HeldProcess::hold(child);
        ASSERT_TRUE(held);
        std::atomic<bool> collected = false;
        std::jthread collector([&] {
            ::waitpid(child, nullptr, 0);
            collected = true;
        });
        while (!collected) held->has_ended();
        collector.join();
        ASSERT_TRUE(held->has_ended());
    }
}

}  // namespace
