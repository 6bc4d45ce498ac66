/*
 * Tests waveOut playback into the virtual wave device, which records each output's format, bytes,
 * volume and closed state, and saves what it played to a WAV file under the device folder. The
 * fixture's open, buffer, write, expect_done and close wrap the calls and check the
 * CALLBACK_THREAD messages posted to the test thread. Buffers sit behind unique_ptr so header
 * addresses stay fixed. The tests also drive test hooks: speed, a fast, held, bounded or real test
 * clock, an output limit in frames, and refusals. Together these check format checks, pacing,
 * pause, reset, position and handle checks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/datetime.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/wave.h"
#include "tests/support/message_loop.h"
#include "tests/support/virtual_wave.h"

namespace {

using testing_support::next_message;
using testing_support::VirtualWaveTest;

WAVEFORMATEX pcm_format(WORD channels, WORD bits, DWORD rate) {
    // For example, 2 channels of 8 bits give align 2, so the byte rate is twice the sample rate.
    WORD const align = static_cast<WORD>(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

bool no_message_for_a_while() {
    // Waits 50 ms, then peeks without removing; true means nothing was posted in that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MSG message;
    return !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

class WaveOutTest : public VirtualWaveTest {
protected:
    WaveOutTest() {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
    }

    HWAVEOUT open(WAVEFORMATEX format = pcm_format(1, 16, 8000)) {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD));
        MSG message;
        EXPECT_TRUE(next_message(message));
        EXPECT_EQ(MM_WOM_OPEN, message.message);
        // The MM_WOM_OPEN message carries the new handle in wParam.
        EXPECT_EQ(reinterpret_cast<WPARAM>(device), message.wParam);
        return device;
    }

    // Only sets the data pointer and length; write prepares the header before queueing it.
    WAVEHDR& buffer(const std::string& bytes) {
        storage.push_back(std::make_unique<std::string>(bytes));
        headers.push_back(std::make_unique<WAVEHDR>());
        WAVEHDR& header = *headers.back();
        header.lpData = storage.back()->data();
        header.dwBufferLength = static_cast<DWORD>(bytes.size());
        return header;
    }

    void write(HWAVEOUT device, WAVEHDR& header) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(device, &header, sizeof header));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(device, &header, sizeof header));
    }

    void expect_done(WAVEHDR& header) {
        MSG message;
        ASSERT_TRUE(next_message(message));
        EXPECT_EQ(MM_WOM_DONE, message.message);
        EXPECT_EQ(reinterpret_cast<LPARAM>(&header), message.lParam);
        // Exactly DONE and PREPARED must be set, so no queued or other flag is left behind.
        EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, header.dwFlags);
    }

    void close(HWAVEOUT device) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
        MSG message;
        ASSERT_TRUE(next_message(message));
        EXPECT_EQ(MM_WOM_CLOSE, message.message);
    }

    std::vector<std::unique_ptr<std::string>> storage;
    std::vector<std::unique_ptr<WAVEHDR>> headers;
};

TEST_F(WaveOutTest, OpenRefusesWhatItCannotPlay) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        UINT device_id;
        DWORD flags;
        MMRESULT expected;
    };
    WAVEFORMATEX not_pcm = pcm_format(1, 16, 8000);
    not_pcm.wFormatTag = 2;
    WAVEFORMATEX wrong_align = pcm_format(2, 16, 8000);
    // Two 16-bit channels need an align of 4; 2 fits a single channel only.
    wrong_align.nBlockAlign = 2;
    Case const cases[] = {
        {"not PCM", not_pcm, WAVE_MAPPER, CALLBACK_THREAD, WAVERR_BADFORMAT},
        {"no channels", pcm_format(0, 16, 8000), WAVE_MAPPER, CALLBACK_THREAD, WAVERR_BADFORMAT},
        {"three channels", pcm_format(3, 16, 8000), WAVE_MAPPER, CALLBACK_THREAD, WAVERR_BADFORMAT},
        {"24 bits", pcm_format(1, 24, 8000), WAVE_MAPPER, CALLBACK_THREAD, WAVERR_BADFORMAT},
        {"rate 0", pcm_format(1, 16, 0), WAVE_MAPPER, CALLBACK_THREAD, WAVERR_BADFORMAT},
        {"block align of one channel", wrong_align, WAVE_MAPPER, CALLBACK_THREAD, WAVERR_BADFORMAT},
        {"second device", pcm_format(1, 16, 8000), 1, CALLBACK_THREAD, MMSYSERR_BADDEVICEID},
        {"callback kind", pcm_format(1, 16, 8000), WAVE_MAPPER, 0x00030000, MMSYSERR_NOTSUPPORTED},
    };
    for (Case const& c : cases) {
        // The handle starts non-null, so the check below shows that a failed open writes null.
        HWAVEOUT device = reinterpret_cast<HWAVEOUT>(1);
        EXPECT_EQ(c.expected, waveOutOpen(&device, c.device_id, &c.format, GetCurrentThreadId(), 0, c.flags)) << c.what;
        EXPECT_EQ(nullptr, device) << c.what;
    }
    // No failed open posted an MM_WOM_OPEN.
    EXPECT_TRUE(no_message_for_a_while());
}

TEST_F(WaveOutTest, PlaysBuffersInOrderAndKeepsWhatItPlayed) {
    HWAVEOUT const handle = open(pcm_format(2, 8, 11025));
    std::string const first(3000, '\x10');
    std::string const second = "a short one";  // 11 bytes: the last half frame is not played
    std::string const third(2000, '\x30');
    WAVEHDR& a = buffer(first);
    WAVEHDR& b = buffer(second);
    WAVEHDR& c = buffer(third);
    write(handle, a);
    write(handle, b);
    write(handle, c);
    expect_done(a);
    expect_done(b);
    expect_done(c);
    for (WAVEHDR* header : {&a, &b, &c}) EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(handle, header, sizeof(WAVEHDR)));
    close(handle);

    auto const outputs = platform::virtual_wave_outputs();
    ASSERT_EQ(1u, outputs.size());
    EXPECT_EQ(2u, outputs[0].channels);
    EXPECT_EQ(8u, outputs[0].bits_per_sample);
    EXPECT_EQ(11025u, outputs[0].sample_rate);
    EXPECT_TRUE(outputs[0].closed);
    std::string const played(outputs[0].bytes.begin(), outputs[0].bytes.end());
    // Frames here are 2 bytes (2 channels of 8 bits), so the 11-byte buffer holds 5 whole frames
    // and only 10 bytes are played.
    EXPECT_EQ(first + second.substr(0, 10) + third, played);
    // This first output's recording is wave-out-1.wav.
    std::string const file = testing_support::read_host_file(device.folder() + "/audio/wave-out-1.wav");
    // The saved file is a 44-byte header followed by exactly the played bytes.
    ASSERT_EQ(44 + played.size(), file.size());
    EXPECT_EQ(played, file.substr(44));
}

TEST_F(WaveOutTest, PauseHoldsTheQueueUntilRestart) {
    HWAVEOUT const device = open();
    // Pausing before any write holds even the first buffer.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPause(device));
    WAVEHDR& header = buffer(std::string(160, '\x01'));
    write(device, header);
    EXPECT_TRUE(no_message_for_a_while());
    // The output exists from the open on, but nothing has been played yet.
    EXPECT_TRUE(platform::virtual_wave_outputs()[0].bytes.empty());
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutRestart(device));
    expect_done(header);
    close(device);
}

TEST_F(WaveOutTest, ResetGivesBackEveryQueuedBufferAtOnce) {
    // Speed 1 paces at real time, so each 16000-byte buffer below takes a second.
    platform::set_virtual_wave_speed(1);
    HWAVEOUT const device = open();
    std::vector<WAVEHDR*> queued;
    for (int i = 0; i < 4; ++i) {
        WAVEHDR& header = buffer(std::string(16000, static_cast<char>(i)));  // a second each
        write(device, header);
        queued.push_back(&header);
    }
    // While buffers are queued, both close and unpreparing a queued header are refused.
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutClose(device));
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(device, queued[0], sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(device));
    // Reset returns all four buffers, in order, without playing them out.
    for (WAVEHDR* header : queued) expect_done(*header);
    close(device);
    // Less than the first buffer's second was played before the reset.
    EXPECT_LT(platform::virtual_wave_outputs()[0].bytes.size(), 16000u);
}

// A minute of sound at real speed: the fast clock plays it well inside next_message's
// guard and moves the tick count on by the minute; the held clock plays nothing until the
// clock runs again.
TEST_F(WaveOutTest, TheTestClockPlaysPacedSoundAtOnceOrHoldsIt) {
    platform::set_virtual_wave_speed(1);
    platform::set_test_clock(platform::TestClock::fast);
    HWAVEOUT const device = open();
    DWORD const before = GetTickCount();
    // 60 × 16000 bytes is 60 seconds at 16000 bytes a second.
    WAVEHDR& minute = buffer(std::string(60 * 16000, '\x01'));
    write(device, minute);
    expect_done(minute);
    // The fast clock moves the tick count on by at least the sound's length.
    EXPECT_GE(GetTickCount() - before, 60000u);

    platform::set_test_clock(platform::TestClock::held);
    WAVEHDR& held = buffer(std::string(160, '\x02'));
    write(device, held);
    EXPECT_TRUE(no_message_for_a_while());
    // Only the minute was played; none of the held buffer's 160 bytes were.
    EXPECT_EQ(60u * 16000u, platform::virtual_wave_outputs()[0].bytes.size());
    // Returning to the real clock releases the held buffer.
    platform::set_test_clock(platform::TestClock::real);
    expect_done(held);
    close(device);
}

// A fast clock with a bound plays the sound up to its bound at once and the rest in real
// time, however quickly the machine could run the device.
TEST_F(WaveOutTest, ABoundedFastClockStopsAtItsBound) {
    platform::set_virtual_wave_speed(1);
    HWAVEOUT const device = open();
    platform::set_test_clock_fast(1000);
    WAVEHDR& minute = buffer(std::string(60 * 16000, '\x01'));
    write(device, minute);
    // At least 16000 bytes, one second of this format, must arrive without real-time waiting.
    ASSERT_TRUE(testing_support::eventually([] { return platform::virtual_wave_bytes_received() >= 16000; }));
    EXPECT_TRUE(no_message_for_a_while());
    // Well under 30 seconds' worth arrived, so the rest is paced and not rushed through.
    EXPECT_LT(platform::virtual_wave_bytes_received(), 30u * 16000u);
    platform::set_test_clock(platform::TestClock::real);
    // Reset hands back the unfinished minute.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(device));
    expect_done(minute);
    close(device);
}

// The position counts the bytes played: what was played when a buffer came back, nothing
// more while paused, and from 0 again after a reset.
TEST_F(WaveOutTest, ThePositionIsTheBytesPlayedSinceTheOpenOrTheLastReset) {
    HWAVEOUT const device = open();
    auto const position = [&] {
        MMTIME time{};
        // Asking in unit 1 still gets an answer, in TIME_BYTES.
        time.wType = 1;  // another unit: answered in bytes
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutGetPosition(device, &time, sizeof time));
        EXPECT_EQ(TIME_BYTES, time.wType);
        return time.u.cb;
    };
    EXPECT_EQ(position(), 0u);
    WAVEHDR& first = buffer(std::string(1600, '\x01'));
    write(device, first);
    expect_done(first);
    // Once the buffer is back, the position equals its 1600 bytes.
    EXPECT_EQ(position(), 1600u);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPause(device));
    WAVEHDR& second = buffer(std::string(1600, '\x02'));
    write(device, second);
    EXPECT_TRUE(no_message_for_a_while());
    // While paused, the queued second buffer adds nothing to the position.
    EXPECT_EQ(position(), 1600u);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(device));
    expect_done(second);
    EXPECT_EQ(position(), 0u);
    MMTIME time{};
    // A size one byte short of MMTIME, or a null pointer, is rejected.
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutGetPosition(device, &time, sizeof time - 1));
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutGetPosition(device, nullptr, sizeof time));
    close(device);
    EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutGetPosition(device, &time, sizeof time));
}

// The limit stops the device at its sample, part way through one of its 80-frame pieces,
// with the buffer still queued, until it moves on; a reset drops the rest of the piece held,
// so that the next buffer follows once the limit moves on; the limit goes with the device's
// other test settings.
TEST_F(WaveOutTest, AnOutputLimitHoldsTheDeviceAtItsSampleUntilItMovesOn) {
    auto const played = [] {
        auto const bytes = platform::virtual_wave_outputs()[0].bytes;
        return std::string(bytes.begin(), bytes.end());
    };
    // A limit of 100 frames is 200 bytes in 16-bit mono.
    platform::set_virtual_wave_output_limit(100);
    HWAVEOUT const device = open();
    std::string numbered;
    // Each frame holds its own number, low byte first: 400 frames, 800 bytes.
    for (int i = 0; i < 400; ++i) numbered += {static_cast<char>(i), static_cast<char>(i >> 8)};
    WAVEHDR& header = buffer(numbered);
    write(device, header);
    // After 100 frames (200 bytes) the device halts without handing the buffer back.
    ASSERT_TRUE(testing_support::eventually([&] { return played().size() == 200; }));
    EXPECT_TRUE(no_message_for_a_while());
    EXPECT_EQ(platform::virtual_wave_frames_begun(), 100u);
    EXPECT_EQ(played(), numbered.substr(0, 200));
    // Raising the limit to 400 lets the whole 400-frame buffer finish.
    platform::set_virtual_wave_output_limit(400);
    expect_done(header);
    EXPECT_EQ(played(), numbered);

    // 450 allows 50 more frames, which is 100 bytes of the next buffer.
    platform::set_virtual_wave_output_limit(450);
    WAVEHDR& dropped = buffer(std::string(800, '\x05'));
    write(device, dropped);
    ASSERT_TRUE(testing_support::eventually([&] { return platform::virtual_wave_frames_begun() == 450; }));
    // The device stopped at frame 450, 50 frames into the 80-frame piece that starts at frame 400;
    // the reset drops the other 30 frames of that piece.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(device));
    expect_done(dropped);
    WAVEHDR& last = buffer(std::string(160, '\x06'));
    write(device, last);
    // 490 allows 40 frames, which is 80 bytes of the last buffer: 800 + 100 + 80 = 980 bytes.
    platform::set_virtual_wave_output_limit(490);
    ASSERT_TRUE(testing_support::eventually([&] { return played().size() == 980; }));
    EXPECT_TRUE(no_message_for_a_while());
    EXPECT_EQ(platform::virtual_wave_outputs()[0].begun, 980u);
    EXPECT_EQ(played(), numbered + std::string(100, '\x05') + std::string(80, '\x06'));
    // Resetting the virtual device clears the limit with its other settings, so the last buffer
    // finishes.
    platform::reset_virtual_wave();
    expect_done(last);
    close(device);
}

TEST_F(WaveOutTest, CallsOnAClosedOrNullHandleFailHarmlessly) {
    HWAVEOUT const device = open();
    close(device);
    WAVEHDR& header = buffer("ab");
    // The same calls must fail on a closed handle and on a null one.
    for (HWAVEOUT handle : {device, HWAVEOUT{}}) {
        EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutPause(handle));
        EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutRestart(handle));
        EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutReset(handle));
        EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutPrepareHeader(handle, &header, sizeof header));
        EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutUnprepareHeader(handle, &header, sizeof header));
        EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutClose(handle));
    }
}

TEST_F(WaveOutTest, BuffersMustBePreparedAndPreparationCanBeRefused) {
    HWAVEOUT const device = open();
    WAVEHDR& header = buffer("abcd");
    // A write without a prior prepare is refused.
    EXPECT_EQ(WAVERR_UNPREPARED, waveOutWrite(device, &header, sizeof header));
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutPrepareHeader(device, nullptr, sizeof header));
    // The second refusal flag makes prepare fail with MMSYSERR_NOMEM and leave the flags at 0.
    platform::set_virtual_wave_refusals(false, true);
    EXPECT_EQ(MMSYSERR_NOMEM, waveOutPrepareHeader(device, &header, sizeof header));
    EXPECT_EQ(0u, header.dwFlags);
    // The first refusal flag makes open fail and leave the handle null.
    platform::set_virtual_wave_refusals(true, false);
    HWAVEOUT refused = nullptr;
    WAVEFORMATEX const format = pcm_format(1, 16, 8000);
    EXPECT_NE(MMSYSERR_NOERROR, waveOutOpen(&refused, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD));
    EXPECT_EQ(nullptr, refused);
    close(device);
}

TEST_F(WaveOutTest, VolumeIsKept) {
    HWAVEOUT const device = open();
    // The whole DWORD is kept as given, and it is still recorded on the output after close.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(device, 0x12345678));
    DWORD volume = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(device, &volume));
    EXPECT_EQ(0x12345678u, volume);
    close(device);
    EXPECT_EQ(0x12345678u, platform::virtual_wave_outputs()[0].volume);
}

}  // namespace
