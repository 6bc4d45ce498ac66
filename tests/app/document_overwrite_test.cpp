// Overwrite records over an existing file in its own format. The file and its bookmarks stay
// as they were until the recording holds sound, and then the recording takes their place:
// an overwrite stopped before the device captured anything, or cut off meanwhile, loses
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/play_chain.h"
#include "audio/play_chain_factory.h"
#include "platform/device.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/wav_fixture.h"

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

class DocumentOverwrite : public testing_support::DocumentFixture {
protected:
    DocumentOverwrite() {
        std::filesystem::create_directories(device.host_path("Recordings"));
        // At the rate of the PCM recordings, whose bytes are then the input's.
        input = audio_test::bytes_of_samples(audio_test::speech_like(3 * 8000, 1, 8000));
        std::string const path = device.host_path("input.wav");
        write_host_file(path, wav_fixture::pcm_file(1, 16, 8000, input));
        platform::set_virtual_wave_input(path);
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

    // Lets the device capture that many frames and waits until the writer has them.
    static void capture_and_write(Document& document, std::uint64_t frames) {
        platform::set_virtual_wave_input_limit(frames);
        ASSERT_TRUE(wait_until([&] { return platform::virtual_wave_frames_captured() == frames; }));
        ASSERT_TRUE(wait_until([&] {
            document.on_timer();
            return document.get_length() > 0 && document.get_active_buffer().get_block_count() == 0;
        }));
    }

    // A file of the format made by a recording of a second, with a bookmark file of its own.
    std::u16string make_original(Document& document, const Format& format) {
        use_format(document, format);
        platform::set_virtual_wave_input_limit(0);
        if (!document.record_new_file(u"\\Recordings")) return {};
        std::u16string const path = document.get_record_file();
        platform::set_virtual_wave_input_limit(format.rate);
        if (!wait_until([&] { return platform::virtual_wave_frames_captured() == format.rate; })) return {};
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

    std::string input;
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
        ASSERT_TRUE(document.stop());

        EXPECT_TRUE(read_host_file(host_file(path)) == sound) << "the file holds " << sound.size() << " bytes no more";
        EXPECT_EQ(read_host_file(host_file(get_bookmark_file_path(path))), marks);
        EXPECT_EQ(listing(), files);
    }
}

// While the overwrite records, the file and its bookmarks on the card are still the old ones
// (what a crash would leave); at the stop the recording and its bookmarks replace them.
TEST_F(DocumentOverwrite, AnOverwriteThatCapturedSoundReplacesTheFileAtTheStop) {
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
        // More than a buffer of the device's, which it hands on when full.
        std::uint64_t const frames = format.rate * 3 / 2;
        capture_and_write(document, frames);
        // The encoder may still be writing what it holds: the mark lies between the two readings.
        std::uint32_t const before_mark = document.get_position();
        document.add_bookmark(u"Bookmark");
        std::uint32_t const after_mark = document.get_position();
        EXPECT_TRUE(read_host_file(host_file(path)) == sound) << "the file was changed while it was recorded over";
        EXPECT_EQ(read_host_file(host_file(get_bookmark_file_path(path))), marks);
        ASSERT_TRUE(document.stop());

        EXPECT_EQ(listing(), files);
        auto const chain = audio::create_play_chain(path, nullptr);
        ASSERT_TRUE(chain);
        ASSERT_TRUE(chain->get_reader()->is_valid());
        EXPECT_EQ(chain->get_reader()->get_sample_rate(), format.rate);
        // The MP3 encoder adds its delay and fills its last frame: up to about 0.16 s at 8000 Hz.
        EXPECT_NEAR(chain->get_reader()->get_duration(), 1.5, 0.2);
        if (format.codec == u"PCM") {
            std::string const written = wav_data(read_host_file(host_file(path)));
            EXPECT_TRUE(written == input.substr(0, written.size()) && written.size() == 2 * frames)
                << "the file holds " << written.size() / 2 << " frames of " << frames;
        }
        auto const records = Bookmarks(get_bookmark_file_path(path)).get_records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_GE(records[0].position, static_cast<std::int32_t>(before_mark));
        EXPECT_LE(records[0].position, static_cast<std::int32_t>(after_mark));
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
