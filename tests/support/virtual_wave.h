// Tests that play or record run on the virtual sound device, fast, in their own device
// folder; the device's settings, captured output and the test clock are reset before and
// after.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "platform/testing.h"
#include "platform/datetime.h"
#include "platform/wave_testing.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace testing_support {

class VirtualWaveTest : public DeviceTest {
protected:
    VirtualWaveTest() {
        platform::reset_virtual_wave();
        platform::set_test_clock(platform::TestClock::real);
        platform::set_virtual_wave_speed(50);
    }
    ~VirtualWaveTest() override {
        platform::set_test_clock(platform::TestClock::real);
        platform::reset_virtual_wave();
    }

    ScopedEnvironment audio{"SONBRIX_AUDIO", "virtual"};
};

// Runs the devices' clock fast until their waits have moved it at least `ahead` past the
// host's clock (the sound of that time, times the device's speed, has gone through them
// meanwhile), then returns it to real time; false when that does not come. The clock stops
// a little past `ahead`, so a quick machine does not run the devices far beyond it.
inline bool run_device_time_ahead(std::chrono::milliseconds ahead) {
    using Host = std::chrono::steady_clock;
    auto const skipped = [host = Host::now(), tick = GetTickCount()] {
        auto const host_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Host::now() - host).count();
        return static_cast<long long>(GetTickCount() - tick) - host_ms;
    };
    auto const bound = ahead + ahead / 4 + std::chrono::milliseconds(2);
    platform::set_test_clock_fast(static_cast<DWORD>(bound.count()));
    bool const moved = eventually([&] { return skipped() >= ahead.count(); });
    platform::set_test_clock(platform::TestClock::real);
    return moved;
}

}  // namespace testing_support
