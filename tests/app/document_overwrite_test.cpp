// Overwrite records over an existing file in its own format, into the file itself. The file
// and its bookmarks stay as they were until the first sound reaches the file; from then on the
// file holds the recording, as a new recording's file would: cut off by a crash, on a card
// with little room, or ended by the file manager; and its bookmark file holds the take's marks
// and none of the old file's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/play_chain.h"
#include "audio/play_chain_factory.h"
#include "platform/device.h"
#include "platform/unicode.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/child_work.h"
#include "tests/support/test_device.h"

namespace {
namespace overwrite_test {

using testing_support::read_host_file;
using testing_support::wav_data;
using testing_support::write_host_file;

struct Format {
    std::u16string codec;
    std::uint32_t rate;
    int bitrate;
    const char* name;
};

Format const formats[] = {
    {u"PCM", 8000, 32000, "PCM"},
    {u"ADPCM", 8000, 32000, "ADPCM"},
    {u"GSM", 8000, 32000, "GSM"},
    {u"mp3", 8000, 32000, "MP3 at 8000 Hz"},
    {u"mp3", 44100, 128000, "MP3 at 44100 Hz"},
};

// The overwrite that a test kills: <device path> <frames> <input WAV host path>. Overwrites the
// file from the input at the fixture's speed until the device has captured that many frames
// and the last of the device's buffers that the recorder hands on has reached the writer (the
// device hands on whole buffers of 5000 frames), prints "reached <seconds that reached the
// writer>" and waits to be killed.
testing_support::ChildWork const overwrite_until_killed{
    "overwrite-until-killed", [](const std::vector<std::string>& arguments) {
        if (arguments.size() != 3) return 2;
        std::uint64_t const frames = std::stoull(arguments[1]);
        platform::reset_virtual_wave();
        platform::set_virtual_wave_speed(50);
        platform::set_virtual_wave_input(arguments[2]);
        platform::set_virtual_wave_input_limit(0);
        Document document;
        if (!document.start_recording(platform::utf8_to_utf16(arguments[0]))) return 1;
        platform::set_virtual_wave_input_limit(frames);
        bool const captured = testing_support::eventually([&] {
            document.on_timer();
            return platform::virtual_wave_frames_captured() == frames;
        });
        double passed = -1;
        bool const settled = testing_support::eventually([&] {
            double const before = document.get_time_meter().get_seconds();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            passed = document.get_time_meter().get_seconds();
            return passed == before && document.get_active_buffer().get_block_count() == 0;
        });
        document.on_timer();  // asks the writer, as every timer step does
        if (!captured || !settled) return 1;
        std::cout << "reached " << std::to_string(passed) << std::endl;
        for (;;) ::pause();
    }};

class DocumentOverwrite : public testing_support::DocumentFixture {
protected:
    DocumentOverwrite() {
        std::filesystem::create_directories(device.host_path("Recordings"));
        // At the rate of the PCM recordings, whose bytes are then the input's.
        input = audio_test::bytes_of_samples(audio_test::speech_like(3 * 8000, 1, 8000));
        input_path = device.host_path("input.wav");
        write_host_file(input_path, wav_fixture::pcm_file(1, 16, 8000, input));
        platform::set_virtual_wave_input(input_path);
    }

    static void use_format(Document& document, const Format& format) {
        Settings settings = document.get_settings();
        settings.record.codec = format.codec;
        settings.record.samples = static_cast<int>(format.rate);
        settings.record.channels = 1;
        settings.record.bits = 16;
        settings.record.bitrate = format.bitrate;
        settings.record.vas_on = false;
        settings.record.prefix = u"";
        settings.record.default_folder = false;
        settings.record.include_date = false;
        document.set_settings(settings);
    }

    // Lets the device capture that many frames and waits until the writer has them, or until
    // the recording has ended by itself.
    static void capture_and_write(Document& document, std::uint64_t frames) {
        platform::set_virtual_wave_input_limit(frames);
        ASSERT_TRUE(wait_until([&] { return platform::virtual_wave_frames_captured() == frames; }));
        ASSERT_TRUE(wait_until([&] {
            document.on_timer();
            return !document.is_recording() ||
                   (document.get_length() > 0 && document.get_active_buffer().get_block_count() == 0);
        }));
    }

    // A file of the format made by a recording of that many seconds, with a bookmark file of
    // its own.
    std::u16string make_original(Document& document, const Format& format, std::uint32_t seconds = 1) {
        use_format(document, format);
        platform::set_virtual_wave_input_limit(0);
        if (!document.record_new_file(u"\\Recordings")) return {};
        std::u16string const path = document.get_record_file();
        std::uint64_t const frames = std::uint64_t{format.rate} * seconds;
        platform::set_virtual_wave_input_limit(frames);
        if (!wait_until([&] { return platform::virtual_wave_frames_captured() == frames; })) return {};
        document.stop();
        Bookmarks marks;
        marks.add(1234, u"Chorus");
        marks.save(get_bookmark_file_path(path));
        return path;
    }

    std::string host_file(const std::u16string& path) const {
        return platform::host_path(path).value_or(std::string());
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(device.host_path("Recordings")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::uint64_t bytes_in_recordings() const {
        std::uint64_t total = 0;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(device.host_path("Recordings")))
            if (entry.is_regular_file()) total += entry.file_size();
        return total;
    }

    // The file is a whole recording of the format that holds the input's first frames, at least
    // `least` and at most `most` of them: nothing of the old sound is left after them. The MP3
    // encoder adds its delay and fills its last frame, and the other kinds fill their last block.
    void expect_take(const std::u16string& path, const Format& format, std::uint64_t least, std::uint64_t most) {
        auto const chain = audio::create_play_chain(path, nullptr);
        ASSERT_TRUE(chain);
        ASSERT_TRUE(chain->get_reader()->is_valid());
        EXPECT_EQ(chain->get_reader()->get_sample_rate(), format.rate);
        double const duration = chain->get_reader()->get_duration();
        double const filled = format.codec == u"mp3" ? 0.2 : 0.07;
        EXPECT_GE(duration, double(least) / format.rate - 0.001);
        EXPECT_LE(duration, double(most) / format.rate + filled);
        if (format.codec == u"PCM") {
            std::string const written = wav_data(read_host_file(host_file(path)));
            EXPECT_TRUE(written == input.substr(0, written.size())) << "the file holds the input's first frames";
            EXPECT_GE(written.size(), 2 * least);
            EXPECT_LE(written.size(), 2 * most);
        }
    }

    // Overwrites the file in a process of its own until the device has captured that many
    // frames and the writer has had what reached it, then kills the process with SIGKILL. Gives
    // the seconds of sound that had reached the writer, or a negative value when the process
    // did not get that far.
    double overwrite_and_kill(const std::u16string& path, std::uint64_t frames) {
        testing_support::ChildProcess child(
            testing_support::test_program(),
            testing_support::child_work_arguments(
                "overwrite-until-killed",
                {platform::utf16_to_utf8(path), std::to_string(frames), input_path}));
        std::string report;
        do report = child.read_line();
        while (!report.empty() && !report.starts_with("reached "));
        child.kill_hard();
        return report.empty() ? -1 : std::stod(report.substr(8));
    }

    // Sound of that many frames at the fixture's rate, then silence for longer than voice
    // activation waits: it pauses once.
    void use_sound_then_quiet(std::uint64_t sound_frames) {
        input = input.substr(0, 2 * sound_frames) + std::string(2 * 6 * 8000, '\0');
        input_path = device.host_path("quiet.wav");
        write_host_file(input_path, wav_fixture::pcm_file(1, 16, 8000, input));
        platform::set_virtual_wave_input(input_path);
    }

    // Another file plays beside the recording: three minutes, which last 18 s at the device's
    // speed of 10, however slow the machine.
    static void play_beside(Document& document) {
        std::u16string const other = u"\\Music\\other.wav";
        std::string const host = platform::host_path(other).value_or(std::string());
        if (!std::filesystem::exists(host)) {
            std::filesystem::create_directories(std::filesystem::path(host).parent_path());
            write_host_file(host, wav_fixture::pcm_file(1, 8, 8000, std::string(8000 * 180, '\x90')));
        }
        playlist::Entry entry;
        entry.path = other;
        document.set_playlist(u"list", {entry}, 0, false);
        ASSERT_TRUE(document.play_item(0, 0));
    }

    // The bookmark file holds exactly one mark, "Bookmark" at that position.
    void expect_one_mark(const std::u16string& path, std::int32_t position) const {
        auto const records = Bookmarks(get_bookmark_file_path(path)).get_records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].name == u"Bookmark");
        EXPECT_EQ(records[0].position, position);
    }

    std::string input;
    std::string input_path;  // the host path of the virtual device's input
};

TEST_F(DocumentOverwrite, AnOverwriteStoppedBeforeAnythingWasCapturedLeavesTheFileAndItsBookmarks) {
    Document document;
    for (Format const& format : formats) {
        SCOPED_TRACE(format.name);
        std::u16string const path = make_original(document, format);
        ASSERT_FALSE(path.empty());
        std::string const sound = read_host_file(host_file(path));
        std::string const marks = read_host_file(host_file(get_bookmark_file_path(path)));
        std::vector<std::string> const files = listing();

        platform::set_virtual_wave_input_limit(0);
        ASSERT_TRUE(document.start_recording(path));
        EXPECT_TRUE(document.get_record_file() == path);
        // Fast fingers: a bookmark before the first sound.
        document.add_bookmark(u"Bookmark");
        ASSERT_TRUE(document.stop());

        EXPECT_TRUE(read_host_file(host_file(path)) == sound) << "the file holds " << sound.size() << " bytes no more";
        EXPECT_EQ(read_host_file(host_file(get_bookmark_file_path(path))), marks);
        EXPECT_EQ(listing(), files);
    }
}

// From the first sound written on (the MP3 writer's first second), the file on the card is the
// recording: while it runs the old sound is gone, and at the stop the file holds exactly the
// take, with the bookmarks set during it and none of the old file's. No other file is made.
TEST_F(DocumentOverwrite, AnOverwriteThatCapturedSoundReplacesTheFile) {
    Document document;
    for (Format const& format : formats) {
        SCOPED_TRACE(format.name);
        std::u16string const path = make_original(document, format, 3);
        ASSERT_FALSE(path.empty());
        std::string const sound = read_host_file(host_file(path));
        std::string const marks = read_host_file(host_file(get_bookmark_file_path(path)));
        std::vector<std::string> const files = listing();

        platform::set_virtual_wave_input_limit(0);
        ASSERT_TRUE(document.start_recording(path));
        document.add_bookmark(u"Bookmark");
        EXPECT_EQ(read_host_file(host_file(get_bookmark_file_path(path))), marks) << "no sound in the file yet";
        // More than a buffer of the device's, which it hands on when full, and than the second
        // that the MP3 writer gathers.
        std::uint64_t const frames = format.rate * 2;
        capture_and_write(document, frames);
        // The encoder may still be writing what it holds: the mark lies between the two readings.
        std::uint32_t const before_mark = document.get_position();
        document.add_bookmark(u"Bookmark");
        std::uint32_t const after_mark = document.get_position();
        EXPECT_FALSE(read_host_file(host_file(path)) == sound) << "the take is in the file while it is recorded";
        EXPECT_EQ(listing(), files);
        ASSERT_TRUE(document.stop());

        EXPECT_EQ(listing(), files);
        expect_take(path, format, frames, frames);
        // The marks set during the take take the place of the file's old ones.
        auto const records = Bookmarks(get_bookmark_file_path(path)).get_records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].position, 0);
        EXPECT_GE(records[1].position, static_cast<std::int32_t>(before_mark));
        EXPECT_LE(records[1].position, static_cast<std::int32_t>(after_mark));
    }
}

// kill -9 during the take leaves the file holding what reached it, as a new recording's file
// would be: none of the old sound after it, no other file beside it, and not the old file's
// bookmarks. The writers hold back little: the MP3 writer up to a second, the other kinds part
// of a block.
TEST_F(DocumentOverwrite, AnOverwriteCutOffByACrashLeavesTheTakeInTheFile) {
    for (Format const& format : formats) {
        SCOPED_TRACE(format.name);
        std::u16string path;
        {
            Document document;
            path = make_original(document, format, 3);
        }
        ASSERT_FALSE(path.empty());
        std::vector<std::string> files = listing();
        std::erase(files, std::filesystem::path(host_file(get_bookmark_file_path(path))).filename().string());

        std::uint64_t const frames = format.rate * 2;
        double const reached = overwrite_and_kill(path, frames);
        ASSERT_GT(reached, 1.0) << "the overwrite ran in the killed process";

        EXPECT_EQ(listing(), files);
        double const held_back = format.codec == u"mp3" ? 1.1 : format.codec == u"PCM" ? 0.0 : 0.07;
        expect_take(path, format, static_cast<std::uint64_t>((reached - held_back) * format.rate), frames);
    }
}

// kill -9 in the first seconds of an MP3 overwrite, while the writer may still hold all of the
// take in its buffer: the file is the old one whole with its bookmarks, or the take written so
// far without them; never empty, so that the next overwrite of it starts.
TEST_F(DocumentOverwrite, AnMP3OverwriteCutOffInItsFirstSecondsLeavesTheOldFileOrTheTake) {
    for (Format const& format : {formats[3], formats[4]}) {
        for (double const seconds : {0.5, 1.0, 1.5}) {
            SCOPED_TRACE(testing::Message() << format.name << ", killed after " << seconds << " s");
            std::u16string path;
            {
                Document document;
                path = make_original(document, format, 3);
            }
            ASSERT_FALSE(path.empty());
            std::string const sound = read_host_file(host_file(path));
            std::string const marks = read_host_file(host_file(get_bookmark_file_path(path)));

            std::uint64_t const frames = static_cast<std::uint64_t>(seconds * format.rate);
            double const reached = overwrite_and_kill(path, frames);
            ASSERT_GE(reached, 0.0) << "the overwrite ran in the killed process";

            std::string const left = read_host_file(host_file(path));
            ASSERT_FALSE(left.empty()) << "neither the old file nor the take is left";
            if (left == sound) {
                EXPECT_EQ(read_host_file(host_file(get_bookmark_file_path(path))), marks);
            } else {
                expect_take(path, format, static_cast<std::uint64_t>(std::max(0.0, reached - 1.1) * format.rate),
                            frames);
                EXPECT_FALSE(std::filesystem::exists(host_file(get_bookmark_file_path(path))))
                    << "the old file's bookmarks are left beside the take";
            }

            Document document;
            platform::set_virtual_wave_input_limit(0);
            ASSERT_TRUE(document.start_recording(path)) << "the file cannot be overwritten again";
            capture_and_write(document, format.rate * 3 / 2);
            ASSERT_TRUE(document.stop());
            expect_take(path, format, format.rate * 3 / 2, format.rate * 3 / 2);
        }
    }
}

// A take so short that the encoder hands its first bytes to the writer only at the stop (part
// of a frame or a block) still replaces the file's bookmarks: a mark tapped at once is kept,
// and none of the old file's stay.
TEST_F(DocumentOverwrite, AVeryShortTakeHasOnlyItsOwnBookmarks) {
    Document document;
    for (Format const& format : formats) {
        for (bool const tapped : {true, false}) {
            SCOPED_TRACE(testing::Message() << format.name << (tapped ? ", a mark tapped" : ", no mark"));
            std::u16string const path = make_original(document, format);
            ASSERT_FALSE(path.empty());

            platform::set_virtual_wave_input_limit(0);
            ASSERT_TRUE(document.start_recording(path));
            if (tapped) document.add_bookmark(u"Bookmark");
            platform::set_virtual_wave_input_limit(200);
            ASSERT_TRUE(wait_until([&] {
                document.on_timer();
                return platform::virtual_wave_frames_captured() == 200;
            }));
            ASSERT_TRUE(document.stop());

            expect_take(path, format, 200, 200);
            if (tapped) {
                expect_one_mark(path, 0);
            } else {
                EXPECT_FALSE(std::filesystem::exists(host_file(get_bookmark_file_path(path))))
                    << "the old file's bookmarks are left beside the take";
            }
        }
    }
}

// The start screen's record command overwrites a file while another one plays: the marks the
// recording sets are its own, not added to the old file's, as without the playback. Voice
// activation pauses once and marks the place.
TEST_F(DocumentOverwrite, AnOverwriteBesideAPlaybackHasOnlyItsOwnBookmarks) {
    platform::set_virtual_wave_speed(10);
    for (Format const& format : formats) {
        for (bool const beside : {true, false}) {
            SCOPED_TRACE(testing::Message() << format.name << (beside ? ", a playback beside" : ", alone"));
            Document document;
            std::u16string const path = make_original(document, format);
            ASSERT_FALSE(path.empty());
            use_sound_then_quiet(2400);
            if (beside) play_beside(document);
            document.set_vas_on(true);
            document.set_vas_threshold(0.05);

            platform::set_virtual_wave_input_limit(0);
            ASSERT_TRUE(document.start_recording(path));
            platform::set_virtual_wave_input_limit(6 * std::uint64_t{format.rate});
            ASSERT_TRUE(wait_until([&] {
                document.on_timer();
                return document.is_paused();
            }));
            EXPECT_EQ(document.is_playing(), beside);
            // A stop ends the playback first, then the recording.
            ASSERT_TRUE(document.stop());
            if (document.is_recording()) {
                ASSERT_TRUE(document.stop());
            }

            auto const records = Bookmarks(get_bookmark_file_path(path)).get_records();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_TRUE(records[0].name == u"Bookmark");
            auto const chain = audio::create_play_chain(path, nullptr);
            ASSERT_TRUE(chain);
            EXPECT_GT(records[0].position, 0);
            EXPECT_LE(records[0].position, static_cast<std::int32_t>(chain->get_reader()->get_size()));
            // Written up to the pause: the mark is at the end.
            if (format.codec == u"PCM") {
                EXPECT_EQ(records[0].position, static_cast<std::int32_t>(chain->get_reader()->get_size()));
            }
        }
    }
}

// On a card with little room the overwrite has the file's own room, as a new recording in its
// place would: the whole take is kept and the recording runs on until it is stopped.
TEST_F(DocumentOverwrite, AnOverwriteOnANearlyFullCardKeepsTheWholeTake) {
    Document document;
    for (Format const& format : formats) {
        for (std::uint64_t const free : {0u, 4096u, 16384u}) {
            SCOPED_TRACE(testing::Message() << format.name << ", " << free << " bytes free");
            device.set_write_budget("\\Recordings", std::uint64_t{1} << 40);
            std::u16string const path = make_original(document, format, 3);
            ASSERT_FALSE(path.empty());
            device.set_write_budget("\\Recordings", bytes_in_recordings() + free);

            platform::set_virtual_wave_input_limit(0);
            ASSERT_TRUE(document.start_recording(path));
            std::uint64_t const frames = format.rate * 2;
            capture_and_write(document, frames);
            document.on_timer();
            EXPECT_TRUE(document.is_recording()) << "the recording ended by itself";
            document.stop();

            expect_take(path, format, frames, frames);
            std::filesystem::remove(host_file(path));
            std::filesystem::remove(host_file(get_bookmark_file_path(path)));
        }
    }
}

// On a full card the overwrite's first write puts only part of its bytes over a short old
// file: from then on the file holds the take, and its bookmarks are the take's, none of the
// old file's.
TEST_F(DocumentOverwrite, AnOverwriteWhoseFirstWriteTheFullCardCutsShortHasTheTakesBookmarks) {
    Document document;
    for (Format const& format : {formats[3], formats[4]}) {
        SCOPED_TRACE(format.name);
        device.set_write_budget("\\Recordings", std::uint64_t{1} << 40);
        // A quarter of a second: shorter than the writer's first write, which is a second of sound.
        use_format(document, format);
        platform::set_virtual_wave_input_limit(0);
        ASSERT_TRUE(document.record_new_file(u"\\Recordings"));
        std::u16string const path = document.get_record_file();
        std::uint64_t const quarter = format.rate / 4;
        platform::set_virtual_wave_input_limit(quarter);
        ASSERT_TRUE(wait_until([&] { return platform::virtual_wave_frames_captured() == quarter; }));
        document.stop();
        Bookmarks marks;
        marks.add(1234, u"Chorus");
        marks.save(get_bookmark_file_path(path));
        std::string const old = read_host_file(host_file(path));
        ASSERT_GT(old.size(), 0u);
        device.set_write_budget("\\Recordings", bytes_in_recordings());

        platform::set_virtual_wave_input_limit(0);
        ASSERT_TRUE(document.start_recording(path));
        capture_and_write(document, format.rate * 2);
        document.stop();

        std::string const now = read_host_file(host_file(path));
        EXPECT_EQ(now.size(), old.size()) << "the take in the old file's room";
        EXPECT_NE(now, old) << "the take's first bytes went over the old file";
        Bookmarks const after(get_bookmark_file_path(path));
        for (auto const& record : after.get_records())
            EXPECT_FALSE(record.name == u"Chorus") << "the old file's mark stayed beside the take";
        auto const chain = audio::create_play_chain(path, nullptr);
        ASSERT_TRUE(chain);
        EXPECT_TRUE(chain->get_reader()->is_valid());
        std::filesystem::remove(host_file(path));
        std::filesystem::remove(host_file(get_bookmark_file_path(path)));
    }
}

// The file manager lets go of a file before it deletes, moves or renames it or its folder:
// an overwrite of that file ends there, not later under the old name.
TEST_F(DocumentOverwrite, LettingGoOfTheFileOrItsFolderEndsItsOverwrite) {
    Document document;
    Format const& pcm = formats[0];
    std::u16string const path = make_original(document, pcm);
    ASSERT_FALSE(path.empty());
    for (std::u16string const& released : {path, std::u16string(u"\\Recordings")}) {
        SCOPED_TRACE(std::string(released.begin(), released.end()));
        platform::set_virtual_wave_input_limit(0);
        ASSERT_TRUE(document.start_recording(path));
        EXPECT_FALSE(document.release_file(u"\\Recordings\\other.wav"));
        EXPECT_TRUE(document.release_file(released));
        EXPECT_FALSE(document.is_recording());
    }
}

}  // namespace overwrite_test
}  // namespace
