/*
 * These tests play generated WMA files through FileReaderWMA on a virtual wave-out device and
 * check the results. They cover whole and very short sounds, a second reader on a file that is
 * already open, pause and seek, and files the reader cannot play. Playback moves forward only
 * while this thread's window messages are served, so each test polls the reader through
 * pump_until. Positions and sizes are in milliseconds, and the recorded device output is measured
 * in seconds of 16-bit stereo sound at 44100 Hz.
 */
#include "audio/file_reader_wma.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/messages.h"
#include "platform/wave_testing.h"
#include "tests/audio/wma_fixture.h"
#include "tests/support/virtual_wave.h"

namespace {

using audio::FileReaderWMA;

// Serves the window messages of this thread until the condition holds, for at most 20 s.
bool pump_until(const std::function<bool()>& condition) {
    // The deadline is taken once, so a reader that never reaches its end fails the test after 20 s
    // instead of hanging it.
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        // The short sleep keeps the loop from spinning while no messages are waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class FileReaderWMATest : public testing_support::VirtualWaveTest {
protected:
    // The pause test lowers this speed to 2 so that little plays before the pause, which shows
    // that a higher value plays the sound faster.
    FileReaderWMATest() { platform::set_virtual_wave_speed(8); }

    // Returns the device path of the new file: "tone.wma" becomes u"\\tone.wma". The name is
    // widened char by char, which works for ASCII names only.
    std::u16string make(const char* name, double seconds, int channels = 2) {
        EXPECT_TRUE(testing_support::make_wma_file(device.host_path(name), seconds, channels));
        return u"\\" + std::u16string(name, name + std::char_traits<char>::length(name));
    }
};

TEST_F(FileReaderWMATest, PlaysTheWholeFileOnTheWaveOutDevice) {
    std::u16string const path = make("tone.wma", 2.0);
    FileReaderWMA reader(path);
    ASSERT_TRUE(reader.is_valid());
    // Sizes are milliseconds, so a 2.0 s tone gives about 2000.
    EXPECT_NEAR(reader.get_size(), 2000, 60);
    EXPECT_GT(reader.get_bit_rate(), 0u);
    // The reader hands out no blocks: its sound goes only to the wave-out device.
    EXPECT_TRUE(reader.get_data(1000).is_empty());
    EXPECT_FALSE(reader.read_block(10));

    ASSERT_TRUE(pump_until([&] { return reader.is_at_end(); }));
    EXPECT_EQ(reader.get_position(), reader.get_size());
    auto const outputs = platform::virtual_wave_outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].channels, 2u);
    EXPECT_EQ(outputs[0].sample_rate, 44100u);
    // 44100 frames of 4 bytes (two channels of 16 bits) make one second. For example, 352800 bytes
    // give 2.0 s.
    double const played_seconds = outputs[0].bytes.size() / (44100.0 * 4);
    EXPECT_NEAR(played_seconds, 2.0, 0.1);
}

// The control may play a short sound to its end before anyone looks (the program looks
// every 0.2 s): a stopped control that has loaded its file has ended it.
TEST_F(FileReaderWMATest, ASoundOverBeforeTheFirstLookEnds) {
    // Both lengths are shorter than the 0.2 s between looks.
    for (double const seconds : {0.05, 0.15}) {
        SCOPED_TRACE(seconds);
        platform::reset_virtual_wave();
        std::u16string const path = make("short.wma", seconds);
        FileReaderWMA reader(path);
        ASSERT_TRUE(reader.is_valid());
        // Waits until the device output has closed, so playback is over before the reader is first
        // asked whether it has ended.
        ASSERT_TRUE(pump_until([] {
            auto const outputs = platform::virtual_wave_outputs();
            return !outputs.empty() && outputs.back().closed;
        }));
        EXPECT_TRUE(pump_until([&] { return reader.is_at_end(); }));
        EXPECT_EQ(reader.get_position(), reader.get_size());
    }
}

TEST_F(FileReaderWMATest, ASecondReaderWhileTheFirstLivesIsNotValid) {
    std::u16string const path = make("tone.wma", 0.5, 1);
    {
        FileReaderWMA first(path);
        ASSERT_TRUE(first.is_valid());
        // The first reader still holds the file, so the second one is invalid and reports a size
        // of 0. The third reader, made after both are gone, is valid again.
        FileReaderWMA second(path);
        EXPECT_FALSE(second.is_valid());
        EXPECT_EQ(second.get_size(), 0u);
    }
    FileReaderWMA third(path);
    EXPECT_TRUE(third.is_valid());
}

TEST_F(FileReaderWMATest, PauseIsKeptAndSeekingMovesThePosition) {
    std::u16string const path = make("tone.wma", 3.0);
    // Slow enough that little plays before the pause.
    platform::set_virtual_wave_speed(2);
    FileReaderWMA reader(path);
    ASSERT_TRUE(reader.is_valid());
    EXPECT_TRUE(reader.set_pause_state(true));
    EXPECT_TRUE(reader.get_pause_state());
    // Seeks to 2500 ms of the 3000 ms file while paused. Only about 0.5 s is left to play, which
    // the check below relies on.
    reader.set_position(2500);
    EXPECT_NEAR(reader.get_position(), 2500, 10);
    EXPECT_FALSE(reader.is_at_end());
    EXPECT_TRUE(reader.set_pause_state(false));
    EXPECT_FALSE(reader.get_pause_state());
    ASSERT_TRUE(pump_until([&] { return reader.is_at_end(); }));
    // Only the last half second was played after the seek.
    double const played_seconds = platform::virtual_wave_outputs().at(0).bytes.size() / (44100.0 * 4);
    // Staying under 1.5 s shows that the first 2.5 s were skipped rather than played.
    EXPECT_LT(played_seconds, 1.5);
}

TEST_F(FileReaderWMATest, FilesTheControlCannotPlayGiveInvalidReaders) {
    // The file holds bytes that are no WMA stream. Together with a missing file and a file without
    // sound, it must give an invalid reader at position 0.
    testing_support::write_host_file(device.host_path("noise.wma"), std::string(4000, '\x5a'));
    ASSERT_TRUE(testing_support::make_soundless_wma_file(device.host_path("soundless.wma")));
    for (const char16_t* path : {u"\\noise.wma", u"\\missing.wma", u"\\soundless.wma"}) {
        FileReaderWMA reader(path);
        EXPECT_FALSE(reader.is_valid());
        EXPECT_EQ(reader.get_position(), 0u);
    }
}

// The reader here has a missing file, yet its units and format still hold: time_to_bytes(1.5)
// gives 1500, so its "bytes" are milliseconds, and the format is fixed at 1 channel, 16 bits and
// 44100 Hz.
TEST(FileReaderWMAUnitsTest, PositionsAreMilliseconds) {
    testing_support::TestDevice device;
    FileReaderWMA reader(u"\\missing.wma");
    EXPECT_EQ(reader.time_to_bytes(1.5), 1500u);
    EXPECT_DOUBLE_EQ(reader.bytes_to_time(250), 0.25);
    EXPECT_EQ(reader.get_channels(), 1u);
    EXPECT_EQ(reader.get_bits_per_sample(), 16u);
    EXPECT_EQ(reader.get_sample_rate(), 44100u);
}

#ifdef SONBRIX_SHARED_TESTDATA
TEST_F(FileReaderWMATest, PlaysALosslessWMAFile) {
    std::string const source = std::string(SONBRIX_SHARED_TESTDATA) + "/taglib/lossless.wma";
    // The test is skipped when the shared test data is absent on this host.
    if (!testing_support::host_file_exists(source)) GTEST_SKIP() << "no shared test data";
    testing_support::write_host_file(device.host_path("lossless.wma"), testing_support::read_host_file(source));
    FileReaderWMA reader(u"\\lossless.wma");
    ASSERT_TRUE(reader.is_valid());
    EXPECT_GT(reader.get_size(), 0u);
    ASSERT_TRUE(pump_until([&] { return reader.is_at_end(); }));
    ASSERT_EQ(platform::virtual_wave_outputs().size(), 1u);
    EXPECT_FALSE(platform::virtual_wave_outputs()[0].bytes.empty());
}
#endif

}  // namespace
