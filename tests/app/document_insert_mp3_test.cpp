// An insert into an MP3 file made as the user makes one, the Document recording from the
// virtual sound device: the result decodes without a damaged frame, the file's own sound
// before and after the insert decodes as it did, neither splice adds more than a frame of
// silence, and the two bookmarks of the insert stand where the recording begins and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/bookmarks.h"
#include "audio/decoder_mp3.h"
#include "audio/file_reader_mp3.h"
#include "audio/id3_tag.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/tag_fixture.h"

namespace {

using audio_test::quoted;
using audio_test::run_tool;

// One sound frame of a file and what it decodes to (its first channel).
struct DecodedFrame {
    std::uint32_t offset = 0;
    bool decoded = false;
    std::vector<std::int16_t> samples;
};

std::vector<DecodedFrame> decode_frames(const std::u16string& path) {
    std::vector<DecodedFrame> frames;
    audio::FileReaderMP3 reader(path);
    audio::DecoderMP3 decoder;
    for (;;) {
        audio::MP3Data const block = reader.get_data(1);
        if (block.is_empty()) break;
        DecodedFrame frame;
        frame.offset = reader.get_position() - block.frame_length;
        audio::PCMData const pcm = decoder.decode(block);
        frame.decoded = !pcm.is_empty();
        auto const* samples = reinterpret_cast<const std::int16_t*>(pcm.buffer.get_data());
        for (std::uint32_t i = 0; i < pcm.get_frame_count(); ++i) frame.samples.push_back(samples[i * pcm.channels]);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The samples of the frames from `from` up to `to`, as far as there are frames.
std::vector<std::int16_t> joined(const std::vector<DecodedFrame>& frames, std::ptrdiff_t from, std::ptrdiff_t to) {
    std::vector<std::int16_t> samples;
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(from, 0); i < std::min<std::ptrdiff_t>(to, frames.size()); ++i) {
        auto const& frame = frames[static_cast<std::size_t>(i)];
        samples.insert(samples.end(), frame.samples.begin(), frame.samples.end());
    }
    return samples;
}

// The longest run of silent samples (below -66 dB).
std::size_t longest_silence(const std::vector<std::int16_t>& samples) {
    std::size_t longest = 0, run = 0;
    for (std::int16_t const sample : samples) {
        run = std::abs(sample) < 16 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class DocumentInsertMP3 : public testing_support::DocumentFixture {};

TEST_F(DocumentInsertMP3, TheSplicedFileDecodesCleanlyAndTheSoundRunsOnOverBothSplices) {
    if (!audio_test::have_tool("sox") || !audio_test::have_tool("lame")) GTEST_SKIP() << "sox or lame missing";
    enum class Where { middle, start, end };
    struct Case {
        const char* what;
        const char* sox_format;  // of the original's sound
        const char* lame;
        std::ptrdiff_t frame_samples;
        Where where;
    };
    Case const cases[] = {
        {"constant bit rate", "-r 44100 -c 2", "-b 128", 1152, Where::middle},
        {"variable bit rate", "-r 44100 -c 2", "-V 2", 1152, Where::middle},
        {"22050 Hz mono, as the program records", "-r 22050 -c 1", "-b 32", 576, Where::middle},
        {"at the start", "-r 22050 -c 1", "-b 32", 576, Where::start},
        {"at the end", "-r 22050 -c 1", "-b 32", 576, Where::end},
    };
    std::filesystem::create_directories(device.host_path("Music"));
    std::string const mp3 = device.host_path("Music/t.mp3");
    std::u16string const target = u"\\Music\\t.mp3";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const wav = device.host_path("Music/source.wav");
        ASSERT_TRUE(run_tool(std::string("sox -n ") + c.sox_format + " -b 16 " + quoted(wav) +
                             " synth 3 sine 300 sine 1300 gain -6"));
        ASSERT_TRUE(run_tool(std::string("lame --quiet ") + c.lame + " " + quoted(wav) + " " + quoted(mp3)));
        std::filesystem::remove(device.host_path("Music/t.mp3.bm"));
        std::vector<DecodedFrame> const original = decode_frames(target);
        ASSERT_GT(original.size(), 60u);
        std::ptrdiff_t const split = c.where == Where::start ? 0
                                     : c.where == Where::end ? static_cast<std::ptrdiff_t>(original.size())
                                                             : static_cast<std::ptrdiff_t>(original.size() / 2);
        std::uint32_t const position = c.where == Where::end ? static_cast<std::uint32_t>(std::filesystem::file_size(mp3))
                                                             : original[static_cast<std::size_t>(split)].offset;
        {
            Document document;
            ASSERT_TRUE(document.start_insert_recording(target, position));
            ASSERT_TRUE(testing_support::eventually([&] { return document.get_position_seconds() >= 0.5; }));
            EXPECT_TRUE(document.stop());
        }
        std::vector<DecodedFrame> const spliced = decode_frames(target);
        ASSERT_GT(spliced.size(), original.size() + 10);
        for (std::size_t i = 0; i < spliced.size(); ++i) EXPECT_TRUE(spliced[i].decoded) << "frame " << i;
        if (audio_test::have_tool("mpg123")) {
            std::string const report = testing_support::command_output("mpg123 -t " + quoted(mp3) + " 2>&1");
            for (const char* complaint : {"error", "Illegal", "Warning"})
                EXPECT_EQ(report.find(complaint), std::string::npos) << "mpg123 on the spliced file:\n" << report;
        }
        auto const resumed = static_cast<std::ptrdiff_t>(spliced.size() - original.size()) + split;
        auto const original_end = static_cast<std::ptrdiff_t>(original.size());
        auto const spliced_end = static_cast<std::ptrdiff_t>(spliced.size());
        // Before the insert, and from the second frame after it on, the original's sound
        // decodes exactly as it did.
        EXPECT_TRUE(joined(spliced, 0, split) == joined(original, 0, split));
        EXPECT_TRUE(joined(spliced, resumed + 2, spliced_end) == joined(original, split + 2, original_end));
        // The recording's sound follows the original's, and the original's the recording's,
        // with no more than a frame of silence between.
        if (split > 0) {
            EXPECT_LE(longest_silence(joined(spliced, split - 1, split + 3)), c.frame_samples) << "where it begins";
        }
        if (resumed < spliced_end) {
            EXPECT_LE(longest_silence(joined(spliced, resumed - 3, resumed + 2)), c.frame_samples) << "where it ends";
        }
        auto const offset_of = [&](std::ptrdiff_t frame) {
            return frame < spliced_end ? static_cast<std::int32_t>(spliced[static_cast<std::size_t>(frame)].offset)
                                       : static_cast<std::int32_t>(std::filesystem::file_size(mp3));
        };
        Bookmarks const marks(get_bookmark_file_path(target));
        std::vector<std::int32_t> places;
        for (int i = 0; i < marks.size(); ++i) places.push_back(marks.get(i).position);
        EXPECT_EQ(places, (std::vector<std::int32_t>{offset_of(split), offset_of(resumed)}));
    }
}

// The tags that a tool put into the file stay where they were, the ID3v2 tag before the
// first frame and the ID3v1 tag after the last: between them is what the same insert makes
// of the untagged file, the recording captured from the same sound.
TEST_F(DocumentInsertMP3, AnInsertKeepsTheFilesTags) {
    if (!audio_test::have_tool("sox") || !audio_test::have_tool("lame")) GTEST_SKIP() << "sox or lame missing";
    constexpr std::uint32_t rate = 22050;
    std::filesystem::create_directories(device.host_path("Music"));
    std::string const wav = device.host_path("Music/source.wav");
    std::string const plain = device.host_path("Music/plain.mp3");
    ASSERT_TRUE(run_tool("sox -n -r 22050 -c 1 -b 16 " + quoted(wav) + " synth 3 sine 300 sine 1300 gain -6"));
    ASSERT_TRUE(run_tool("lame --quiet -b 32 " + quoted(wav) + " " + quoted(plain)));
    std::string const input = device.host_path("input.wav");
    audio_test::write_wav(input, audio_test::speech_like(rate, 1, rate), 1, rate);
    platform::set_virtual_wave_input(input);
    std::string const v2 = tag_fixture::id3v2_tag("A title");
    std::string const v1 = tag_fixture::id3v1_tag("A title");
    std::string const mp3 = device.host_path("Music/t.mp3");
    std::u16string const target = u"\\Music\\t.mp3";

    struct Result {
        std::string file;
        std::vector<std::int32_t> marks;
    };
    enum class Where { first_frame, middle, end_of_file };
    auto const insert = [&](const std::string& original, Where where) {
        Result result;
        testing_support::write_host_file(mp3, original);
        std::filesystem::remove(mp3 + ".bm");
        std::vector<DecodedFrame> const frames = decode_frames(target);
        EXPECT_GT(frames.size(), 60u);
        if (frames.size() <= 60) return result;
        std::uint32_t const position = where == Where::first_frame ? frames.front().offset
                                       : where == Where::middle    ? frames[frames.size() / 2].offset
                                                                   : static_cast<std::uint32_t>(original.size());
        Document document;
        platform::set_virtual_wave_input_limit(0);
        EXPECT_TRUE(document.start_insert_recording(target, position));
        std::uint64_t const captured = rate / 2;
        platform::set_virtual_wave_input_limit(captured);
        EXPECT_TRUE(testing_support::eventually([&] {
            document.on_timer();
            return platform::virtual_wave_frames_captured() == captured;
        }));
        EXPECT_TRUE(document.stop());
        result.file = testing_support::read_host_file(mp3);
        Bookmarks const marks(get_bookmark_file_path(target));
        for (int i = 0; i < marks.size(); ++i) result.marks.push_back(marks.get(i).position);
        return result;
    };
    std::string const untagged = testing_support::read_host_file(plain);
    for (Where const where : {Where::first_frame, Where::middle, Where::end_of_file}) {
        SCOPED_TRACE(testing::Message() << "inserted at place " << static_cast<int>(where));
        Result const from_untagged = insert(untagged, where);
        Result const from_tagged = insert(v2 + untagged + v1, where);
        ASSERT_GT(from_untagged.file.size(), untagged.size() + 1000) << "half a second was inserted";

        EXPECT_TRUE(from_tagged.file == v2 + from_untagged.file + v1) << "the tags around what the untagged file became";
        EXPECT_EQ(audio::read_id3_tag(target).title, u"A title");
        std::vector<std::int32_t> moved = from_untagged.marks;
        for (std::int32_t& mark : moved) mark += static_cast<std::int32_t>(v2.size());
        EXPECT_EQ(from_tagged.marks, moved) << "the bookmarks stand at the same sound";
        std::vector<DecodedFrame> const spliced = decode_frames(target);
        for (std::size_t i = 0; i < spliced.size(); ++i) EXPECT_TRUE(spliced[i].decoded) << "frame " << i;
        if (audio_test::have_tool("mpg123")) {
            std::string const report = testing_support::command_output("mpg123 -t " + quoted(mp3) + " 2>&1");
            for (const char* complaint : {"error", "Illegal", "Warning"})
                EXPECT_EQ(report.find(complaint), std::string::npos) << "mpg123 on the spliced file:\n" << report;
        }
    }
}

}  // namespace
