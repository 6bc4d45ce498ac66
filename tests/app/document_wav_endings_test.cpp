// What may follow the sound of a WAV file, played and appended to through the Document with
// its timer and the virtual sound device: a tag that a tool added after a complete file is
// never heard and never becomes part of the recording, the sound that a crash left past a
// stale header is, and zeros, which cannot be told from recorded silence, play as silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "platform/timers.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/tag_fixture.h"
#include "tests/audio/wav_fixture.h"

namespace {
namespace wav_endings_test {

using testing_support::read_host_file;
using testing_support::wav_data;
using testing_support::write_host_file;

constexpr std::uint32_t rate = 8000;

std::uint32_t le32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

struct Ending {
    const char* what;
    std::string file;   // 16-bit mono at 8000 Hz
    std::string sound;  // what plays: the data as the Document reads it
};

class DocumentWavEndings : public testing_support::DocumentFixture {
protected:
    DocumentWavEndings() {
        std::filesystem::create_directories(device.host_path("Music"));
        // A second of sound that never repeats itself, in the file, and other sound at the input.
        auto const samples = audio_test::speech_like(3 * rate, 1, rate);
        sound = audio_test::bytes_of_samples({samples.begin(), samples.begin() + rate});
        input = audio_test::bytes_of_samples({samples.begin() + rate, samples.end()});
        write_host_file(device.host_path("input.wav"), wav_fixture::pcm_file(1, 16, rate, input));
        fresh_device();
    }

    // The device has played nothing yet; its input is the other sound. It plays only a little
    // faster than real time: it still holds sound at each timer step, as on the handheld.
    void fresh_device() {
        platform::reset_virtual_wave();
        platform::set_virtual_wave_input(device.host_path("input.wav"));
        platform::set_virtual_wave_speed(2);
    }

    std::vector<Ending> endings() const {
        std::string const complete = wav_fixture::pcm_file(1, 16, rate, sound);
        // A recording cut off by a crash: the header, last brought up to date at half a
        // second, says so still, and the sound goes on to the end of the file.
        std::string const stale = wav_fixture::pcm_file(1, 16, rate, sound.substr(0, sound.size() / 2)) +
                                  sound.substr(sound.size() / 2);
        std::string const zeros(512, '\0');
        return {
            {"nothing after the sound", complete, sound},
            {"an ID3v1 tag", complete + tag_fixture::id3v1_tag("A title"), sound},
            {"a raw ID3v2 tag", complete + tag_fixture::id3v2_tag("A title"), sound},
            {"zero padding", complete + zeros, sound + zeros},
            {"a recording cut off by a crash", stale, sound},
        };
    }

    // Plays the file to its end, running the 0.2 s timer step as the main form does; its
    // length as the Document tells it when it starts.
    static double play_to_the_end(Document& document, const std::u16string& path) {
        playlist::Entry entry;
        entry.path = path;
        document.set_play_mode(play_playlist_once);
        document.set_playlist(u"take", {entry}, 0, false);
        EXPECT_TRUE(document.play_item(0, 0));
        double const length = document.get_position_seconds() + document.get_remaining_seconds();
        run_timer_until_stopped(document);
        return length;
    }

    static std::string heard() {
        std::string bytes;
        for (auto const& output : platform::virtual_wave_outputs())
            bytes.append(output.bytes.begin(), output.bytes.end());
        return bytes;
    }

    // Appends what the device captures up to that many frames, running the timer step.
    static void append(Document& document, const std::u16string& path, std::uint64_t frames) {
        platform::set_virtual_wave_input_limit(0);
        ASSERT_TRUE(document.start_recording_append(path));
        platform::set_virtual_wave_input_limit(frames);
        ASSERT_TRUE(wait_until([&] {
            document.on_timer();
            return platform::virtual_wave_frames_captured() == frames;
        })) << "captured " << platform::virtual_wave_frames_captured() << " of " << frames;
        document.on_timer();
        ASSERT_TRUE(document.stop());
    }

    std::string sound;
    std::string input;
};

TEST_F(DocumentWavEndings, WhatFollowsTheSoundIsPlayedAndAppendedToAsItIs) {
    std::u16string const path = u"\\Music\\take.wav";
    std::string const host = device.host_path("Music/take.wav");
    std::uint64_t const appended = rate / 2;
    for (Ending const& ending : endings()) {
        SCOPED_TRACE(ending.what);
        std::filesystem::remove(host + ".bm");
        write_host_file(host, ending.file);
        double const seconds = ending.sound.size() / 2.0 / rate;
        Document document;

        fresh_device();
        EXPECT_NEAR(play_to_the_end(document, path), seconds, 0.001);
        std::string const played = heard();
        EXPECT_EQ(played.size(), ending.sound.size()) << "bytes the device received";
        EXPECT_TRUE(played == ending.sound) << "the device received other sound than the file's";

        // An append that records nothing leaves the file as it was.
        append(document, path, 0);
        EXPECT_TRUE(read_host_file(host) == ending.file) << "an empty append changed the file";

        append(document, path, appended);
        std::string const after = read_host_file(host);
        std::string const data = wav_data(after);
        EXPECT_EQ(data.size(), ending.sound.size() + 2 * appended);
        EXPECT_TRUE(data == ending.sound + input.substr(0, 2 * appended)) << "the old sound, then what was captured";
        EXPECT_EQ(le32_at(after, 40), data.size()) << "the header tells all the data";
        EXPECT_EQ(le32_at(after, 4) + 8, after.size());
        Bookmarks const marks(get_bookmark_file_path(path));
        ASSERT_GE(marks.size(), 1);
        EXPECT_EQ(marks.get(marks.size() - 1).position, static_cast<std::int32_t>(ending.sound.size()))
            << "where the new part begins";
        EXPECT_NEAR(play_to_the_end(document, path), seconds + 0.5, 0.001);
    }
}

}  // namespace wav_endings_test
}  // namespace
