/*
 * Runs the play-record tool as a user would, one process per call, and checks its exit code, its
 * lines and the files it leaves. play_record builds each run's environment: the device folder, a
 * sound device (virtual unless a test names another), a speed of 20 and any extra variables. Input
 * files are written into host, which sits in the device folder but outside the device's own file
 * system. After a play, device_files checks that the top of that file system holds no regular
 * file, and the virtual device's audio/wave-out-1.wav shows what reached the device.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/audio/wav_fixture.h"
#include "tests/audio/wma_fixture.h"
#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using testing_support::read_host_file;
using testing_support::write_host_file;
using tools_test::run_tool;
using tools_test::ToolRun;
using namespace wav_fixture;

// play-record as a user runs it, on the virtual device at twenty times real time.
class PlayRecordTest : public testing_support::DeviceTest {
protected:
    // host is made before each test because host_file writes into it and play_record hands it to
    // run_tool.
    void SetUp() override { std::filesystem::create_directories(host); }

    using Environment = std::vector<std::pair<std::string, std::string>>;

    ToolRun play_record(const std::vector<std::string>& arguments, const std::string& audio = "virtual",
                        const Environment& more = {}) {
        // The entries in more go after these defaults, so a name given in both appears twice. The
        // unknown-setting test expects the tool to see the later entry, such as
        // SONBRIX_AUDIO=virtaul after SONBRIX_AUDIO=virtual.
        Environment environment{
            {"SONBRIX_DEVICE", device.folder()}, {"SONBRIX_AUDIO", audio}, {"SONBRIX_AUDIO_SPEED", "20"}};
        environment.insert(environment.end(), more.begin(), more.end());
        return run_tool(SONBRIX_PLAY_RECORD, arguments, environment, host);
    }
    // It returns the full path, so a case can pass it straight to the tool as its argument.
    std::string host_file(const std::string& name, const std::string& bytes) {
        std::string const path = host + "/" + name;
        write_host_file(path, bytes);
        return path;
    }
    // Only regular files directly in device.fs() are listed; a copy of the played file left there
    // would show up here.
    std::vector<std::string> device_files() const {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(device.fs()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        return names;
    }

    // This folder is below device.folder() but not below device.fs(), so a file written here
    // counts as from outside the device.
    std::string host = device.folder() + "/host";
};

TEST_F(PlayRecordTest, SoundItCannotPlayFailsWithAMessageInsteadOfHanging) {
    // The 24-bit sizes are whole seconds: 6 * 44100 bytes is 1 s of 2 channels at 3 bytes, and 3 *
    // 8000 * 3 bytes is 3 s of mono.
    struct Case {
        const char* what;
        std::string bytes;
        const char* audio;
        const char* message;
    } const cases[] = {
        {"24-bit PCM, virtual device", pcm_file(2, 24, 44100, std::string(6 * 44100, '\0')), "virtual",
         "the sound device refused 44100 Hz, 2 channel(s), 24 bits"},
        {"24-bit PCM, null device", pcm_file(1, 24, 8000, std::string(3 * 8000 * 3, '\0')), "null",
         "the sound device refused 8000 Hz, 1 channel(s), 24 bits"},
        {"a text file", "just some words", "virtual", "not a WAV file"},
        {"a text file by another name", "just some words", "virtual",
         "not a sound file that the player plays (MP3, Ogg Vorbis, Musepack, WMA or WAV)"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case whose name ends in "another name" gets a .txt name and so the message
        // listing the formats. The other text file, named in.wav, is read as WAV and fails with
        // "not a WAV file".
        std::string const name = std::string(c.what).ends_with("another name") ? "in.txt" : "in.wav";
        ToolRun const run = play_record({"play", host_file(name, c.bytes)}, c.audio);
        EXPECT_EQ(1, run.exit_code);
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    }
}

TEST_F(PlayRecordTest, AFolderOrAMissingFileIsNamedAsSuch) {
    ToolRun const folder = play_record({"play", host});
    EXPECT_EQ(1, folder.exit_code);
    EXPECT_NE(std::string::npos, folder.err.find("is a folder")) << folder.err;
    ToolRun const missing = play_record({"play", host + "/nothing.wav"});
    EXPECT_EQ(1, missing.exit_code);
    EXPECT_NE(std::string::npos, missing.err.find("no such file")) << missing.err;
}

TEST_F(PlayRecordTest, PlaysAFileFromOutsideTheDeviceAndLeavesNoCopyBehind) {
    // 4410 frames * 2 channels * 2 bytes = 17640 bytes, or 4410 / 44100 = 0.1 s.
    std::string const samples = counting_bytes(2 * 2 * 4410);  // 0.1 s of 16-bit stereo
    ToolRun const run = play_record({"play", host_file("tune.wav", pcm_file(2, 16, 44100, samples))});
    ASSERT_EQ(0, run.exit_code) << run.err;
    // An exact byte match means the samples reached the device as they were, with the same header
    // fields.
    EXPECT_EQ(pcm_file(2, 16, 44100, samples), read_host_file(device.folder() + "/audio/wave-out-1.wav"));
    EXPECT_TRUE(device_files().empty());
}

// Whatever the program plays, the tool plays through the same chain to the device.
TEST_F(PlayRecordTest, PlaysEveryFormatTheProgramPlays) {
    // The fixtures come from the fuzz corpus of the play chain; the WMA file is made at run time
    // into host.
    std::string const fixtures = std::string(SONBRIX_SOURCE_DIR) + "/tests/fuzz/corpus/play_chain/";
    ASSERT_TRUE(testing_support::make_wma_file(host + "/tone.wma", 0.3, 1));
    for (std::string const& file : {fixtures + "a.mp3", fixtures + "a.ogg", fixtures + "a.mpc", fixtures + "adpcm.wav",
                                   fixtures + "gsm.wav", host + "/tone.wma"}) {
        SCOPED_TRACE(file);
        // The audio folder is cleared so that the wave-out-1.wav read below comes from this run
        // alone.
        std::filesystem::remove_all(device.folder() + "/audio");
        ToolRun const run = play_record({"play", file});
        ASSERT_EQ(0, run.exit_code) << run.err;
        std::string const played = read_host_file(device.folder() + "/audio/wave-out-1.wav");
        // 44 is the size of the WAV header, so the file must also hold more than 1000 bytes of
        // sound data.
        EXPECT_GT(played.size(), 44u + 1000u) << "the device received sound";
        EXPECT_TRUE(device_files().empty());
    }
}

TEST_F(PlayRecordTest, RecordsAWavFileThatReadsBack) {
    std::string const path = host + "/take.wav";
    ToolRun const run = play_record({"record", "0.5", path, "--rate", "11025", "--channels", "2", "--bits", "8"});
    ASSERT_EQ(0, run.exit_code) << run.err;
    std::string const bytes = read_host_file(path);
    // 0.5 s at 11025 Hz is 11025 / 2 = 5512 frames (integer division drops the half frame); 2
    // channels of 1 byte give 11024 bytes.
    std::uint32_t const data_size = 11025 / 2 * 2;
    ASSERT_EQ(44 + data_size, bytes.size());
    // Bytes 8 to 35 hold "WAVE" and the 24-byte fmt chunk; the fixture's RIFF wrapper without its
    // first 8 bytes gives the same 28 bytes.
    EXPECT_EQ(riff(pcm_fmt(2, 8, 11025).chunk()).substr(8), bytes.substr(8, 28));
    // The RIFF size counts everything after its first 8 bytes: 36 + 11024 = 11060.
    EXPECT_EQ("RIFF" + le32(36 + data_size), bytes.substr(0, 8));
    EXPECT_EQ("data" + le32(data_size), bytes.substr(36, 8));
}

// A mistyped device choice, speed or input opens no device and says which setting is wrong,
// rather than playing on another device or recording silence.
TEST_F(PlayRecordTest, AnUnknownSoundSettingIsRefusedWithOneLine) {
    // 1600 bytes of 16-bit mono at 8000 Hz make 0.1 s.
    std::string const tune = host_file("tune.wav", pcm_file(1, 16, 8000, std::string(1600, '\0')));
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        const char* message;
    } const cases[] = {
        {{"play", tune}, {{"SONBRIX_AUDIO", "virtaul"}}, "SONBRIX_AUDIO=virtaul is not a sound device"},
        {{"record", "1", host + "/a.wav"}, {{"SONBRIX_AUDIO", "alsa"}}, "SONBRIX_AUDIO=alsa is not a sound device"},
        {{"play", tune}, {{"SONBRIX_AUDIO_SPEED", "fast"}}, "SONBRIX_AUDIO_SPEED=fast is not a positive number"},
        {{"play", tune}, {{"SONBRIX_AUDIO_SPEED", "-2"}}, "SONBRIX_AUDIO_SPEED=-2 is not a positive number"},
        {{"record", "1", host + "/b.wav"}, {{"SONBRIX_AUDIO_INPUT", "microphone"}},
         "SONBRIX_AUDIO_INPUT=microphone is neither tone:FREQUENCY nor"},
        {{"record", "1", host + "/c.wav"}, {{"SONBRIX_AUDIO_INPUT", "tone:high"}},
         "SONBRIX_AUDIO_INPUT=tone:high is neither"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        ToolRun const run = play_record(c.arguments, "virtual", c.environment);
        EXPECT_EQ(1, run.exit_code);
        // Each refusal carries the "sonbrix: " prefix and names the variable with the value it was
        // given.
        EXPECT_NE(std::string::npos, run.err.find("sonbrix: " + std::string(c.message))) << run.err;
    }
    std::string const take = host + "/take.wav";
    // A file path as the input is accepted, unlike the "microphone" and "tone:high" values above.
    ToolRun const from_file = play_record({"record", "0.1", take}, "virtual", {{"SONBRIX_AUDIO_INPUT", tune}});
    EXPECT_EQ(0, from_file.exit_code) << from_file.err;
}

// Through SDL on ALSA; on a machine without a sound card it falls back to silence with its
// own one line, and ALSA's complaints about the missing card stay unprinted.
TEST_F(PlayRecordTest, TheHostSoundDevicePrintsNoLibraryChatter) {
    // 800 bytes of 16-bit mono at 8000 Hz make 0.05 s.
    std::string const tune = host_file("tune.wav", pcm_file(1, 16, 8000, std::string(800, '\0')));
    // SDL keeps what its audio start allocated to the process end, which the leak checker of
    // a sanitizer build would count against the tool.
    ToolRun const run =
        play_record({"play", tune}, "sdl", {{"SDL_AUDIODRIVER", "alsa"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(0, run.exit_code) << run.err;
    // "ALSA lib" begins the lines the ALSA library prints about a missing card.
    EXPECT_EQ(std::string::npos, run.err.find("ALSA lib")) << run.err;
}

TEST_F(PlayRecordTest, AWrongArgumentIsNamedAndHelpGoesToStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;  // on standard error, or on standard output for help
    } const cases[] = {
        {{"--help"}, 0, "usage: play-record play FILE"},
        {{"record", "-h"}, 0, "usage: play-record play FILE"},
        {{}, 2, "say play or record"},
        {{"dance"}, 2, "unknown command: dance"},
        {{"play"}, 2, "play takes one sound file"},
        {{"play", "a.wav", "b.wav"}, 2, "play takes one sound file"},
        {{"record", "soon", "take.wav"}, 2, "seconds (above 0, below 86400): soon"},
        {{"record", "1"}, 2, "record needs SECONDS and FILE.wav"},
        {{"record", "1", "take.wav", "--loud"}, 2, "unknown argument: --loud"},
        {{"record", "1", "take.wav", "--bits", "24"}, 2, "--bits 24: give 8 or 16"},
        {{"record", "1", "take.wav", "--channels"}, 2, "--channels needs a value"},
        {{"record", "1", "take.wav", "--rate", "fast"}, 2, "--rate fast"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        ToolRun const run = play_record(c.arguments);
        EXPECT_EQ(c.exit_code, run.exit_code);
        // Help exits 0 and goes to standard output; each wrong argument exits 2 and is named on
        // standard error.
        std::string const& said = c.exit_code == 0 ? run.out : run.err;
        EXPECT_NE(std::string::npos, said.find(c.message)) << said;
        if (c.exit_code == 0) {
            // Help must also leave standard error empty.
            EXPECT_EQ("", run.err);
        }
    }
}

// The screen server and the wake-up agent are programs of their own: a variable that once
// named them never turns a program into one of them.
TEST_F(PlayRecordTest, RunsAsItselfWhateverTheEnvironmentSays) {
    for (const char* variable : {"SONBRIX_SCREEN_SERVER", "SONBRIX_WAKE_UP_AGENT"}) {
        SCOPED_TRACE(variable);
        // Help must still print play-record's own usage line with either variable set to 1.
        ToolRun const run = play_record({"--help"}, "virtual", {{variable, "1"}});
        EXPECT_EQ(0, run.exit_code);
        EXPECT_NE(std::string::npos, run.out.find("usage: play-record play FILE")) << run.out;
    }
}

}  // namespace
