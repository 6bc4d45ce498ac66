// Which sound driver opens for SONBRIX_AUDIO, and what a process does when the module that
// holds a back end (SDL sound, the media decoder) is missing: it falls back and says so in
// one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/media_player.h"
#include "platform/testing.h"
#include "platform/wave.h"
#include "platform/wave_testing.h"
#include "platform/windows.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::ScopedEnvironment;

// Mono 16-bit PCM at 8000 samples a second: a block is 1 channel × 16 bits / 8 = 2 bytes, so the
// average rate is 8000 × 2 = 16000 bytes a second.
WAVEFORMATEX pcm_format() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}; }

class BackEndChoiceTest : public testing_support::DeviceTest {
protected:
    BackEndChoiceTest() {
        // The folder stays empty, so a module looked for in it is never found there.
        std::filesystem::create_directories(empty_folder);
        // Resetting on both sides keeps a driver chosen, or a line already printed, in one test
        // from carrying into the next.
        platform::reset_process_state();
    }
    ~BackEndChoiceTest() override { platform::reset_process_state(); }

    // Opens and closes an output and an input device; the result of the opens (the same for
    // both, or the output's when they differ).
    static MMRESULT open_both() {
        WAVEFORMATEX const format = pcm_format();
        HWAVEOUT output = nullptr;
        MMRESULT const output_result = waveOutOpen(&output, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        // A failed open leaves the handle null, so only a handle that was handed back is closed.
        if (output) waveOutClose(output);
        HWAVEIN input = nullptr;
        MMRESULT const input_result = waveInOpen(&input, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        if (input) waveInClose(input);
        // Both opens go through the same choice of driver, so their results are expected to agree.
        EXPECT_EQ(output_result, input_result);
        return output_result;
    }

    // The base class is built before this member, so device.folder() is ready here.
    std::string empty_folder = device.folder() + "/no-modules";
};

TEST_F(BackEndChoiceTest, TheChosenDriverOpensOrTheProcessFallsBackToSilenceWithOneLine) {
    std::string const module_missing =
        "sonbrix: the SDL sound module could not be loaded: libsonbrix_sound_sdl.so is not in " + empty_folder +
        "; playing and recording silence\n";
    struct Case {
        const char* audio;  // null: unset
        MMRESULT result;
        std::size_t virtual_outputs;  // after opening twice
        std::string printed;
    } const cases[] = {
        {"null", MMSYSERR_NOERROR, 0, ""},
        {"virtual", MMSYSERR_NOERROR, 2, ""},
        {"virtaul", MMSYSERR_NODRIVER, 0,
         "sonbrix: SONBRIX_AUDIO=virtaul is not a sound device (sdl, virtual or null); no sound device opens\n"},
        {"sdl", MMSYSERR_NOERROR, 0, module_missing},
        {nullptr, MMSYSERR_NOERROR, 0, module_missing},
    };
    // Set once for all cases; the reset inside the loop makes each case choose its driver afresh.
    ScopedEnvironment modules("SONBRIX_MODULE_DIR", empty_folder.c_str());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.audio ? c.audio : "(unset)");
        // Without this reset, the first case's choice, and whether its line was already printed,
        // would hold for the cases after it.
        platform::reset_process_state();
        ScopedEnvironment audio("SONBRIX_AUDIO", c.audio);
        testing::internal::CaptureStderr();
        // Two rounds open four devices, yet the expected text holds one line, so the line is
        // printed at most once a process.
        EXPECT_EQ(c.result, open_both());
        EXPECT_EQ(c.result, open_both());  // said once a process
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStderr());
        // Only the virtual driver records outputs, one per round, so two rounds leave 2.
        EXPECT_EQ(c.virtual_outputs, platform::virtual_wave_outputs().size());
    }
}

TEST_F(BackEndChoiceTest, WithoutTheMediaModuleAFileIsRefusedWithOneLine) {
    // The file exists, so the refusal below comes from the missing media module rather than from a
    // missing file.
    testing_support::write_host_file(device.host_path("Music/a.wma"), std::string(4096, '\x30'));
    ScopedEnvironment modules("SONBRIX_MODULE_DIR", empty_folder.c_str());
    ASSERT_TRUE(AtlAxWinInit());
    HWND const host = CreateWindowExW(0, ATL_AX_WIN_CLASS, CLSID_MEDIA_PLAYER_TEXT, 0, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_NE(nullptr, host);
    IMediaPlayer* player = nullptr;
    ASSERT_EQ(S_OK, AtlAxQueryControl(host, IID_MEDIA_PLAYER_TEXT, &player));
    testing::internal::CaptureStderr();
    // Asked twice, the player refuses both times but prints its line only once.
    EXPECT_EQ(E_FAIL, player->put_FileName(u"\\Music\\a.wma"));
    EXPECT_EQ(E_FAIL, player->put_FileName(u"\\Music\\a.wma"));
    std::string const printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ("sonbrix: the media module could not be loaded (libsonbrix_media_ffmpeg.so is not in " + empty_folder +
                  "); WMA and other media files do not play\n",
              printed);
    // The control is released before its host window is destroyed.
    player->Release();
    DestroyWindow(host);
}

}  // namespace
