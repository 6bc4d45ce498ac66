// An insert into an MP3 file made as the user makes one, or made and tagged by another
// encoder, the Document recording from the virtual sound device: the result decodes without
// a damaged frame, the file's own sound before and after the insert decodes as it did,
// neither splice adds silence beyond what the codec needs, no captured sample is lost, the
// file's tags stay where they were, and the two bookmarks of the insert stand where the
// recording begins and ends. What an Insert, an Append or an Overwrite records keeps the
// file's format and mean bit rate, and an Append goes before the tags that close the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/decoder_mp3.h"
#include "audio/encoder_mp3.h"
#include "audio/file_reader_mp3.h"
#include "audio/id3_tag.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/tag_fixture.h"
#include "tests/support/eventually.h"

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

// The run of silent samples that holds the sample at `at`, as [begin, end); empty at `at`
// when that sample is not silent.
struct SilentRun {
    std::ptrdiff_t begin = 0, end = 0;
};

SilentRun silent_run_at(const std::vector<std::int16_t>& samples, std::ptrdiff_t at) {
    auto const silent = [&](std::ptrdiff_t i) { return std::abs(samples[static_cast<std::size_t>(i)]) < 16; };
    SilentRun run{at, at};
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(samples.size()) || !silent(at)) return run;
    while (run.begin > 0 && silent(run.begin - 1)) --run.begin;
    while (run.end < static_cast<std::ptrdiff_t>(samples.size()) && silent(run.end)) ++run.end;
    return run;
}

class DocumentInsertMP3 : public testing_support::DocumentFixture {
protected:
    struct Inserted {
        std::string file;
        std::vector<std::int32_t> marks;
    };

    // The files of a test whose MP3 another encoder makes: the sound encoded, the encoder's
    // file, the file recorded into (on the host and on the device) and the sound recorded.
    struct EncoderFiles {
        std::string wav, made, mp3;
        std::u16string target;
        std::string input;
    };
    EncoderFiles encoder_files() {
        std::filesystem::create_directories(device.host_path("Music"));
        return {device.host_path("Music/source.wav"), device.host_path("Music/made.mp3"),
                device.host_path("Music/t.mp3"), u"\\Music\\t.mp3", device.host_path("input.wav")};
    }

    // Five seconds of two tones encoded by lame at 128 kbit/s (44.1 kHz, stereo) as the
    // encoder's file, and a second of speech as the virtual input; gives the encoder's file,
    // empty when sox or lame failed.
    static std::string lame_file_and_speech_input(const EncoderFiles& files) {
        constexpr std::uint32_t rate = 44100;
        if (!run_tool("sox -n -r 44100 -c 2 -b 16 " + quoted(files.wav) + " synth 5 sine 300 sine 1300 gain -6") ||
            !run_tool("lame --quiet -b 128 " + quoted(files.wav) + " " + quoted(files.made)))
            return {};
        audio_test::write_wav(files.input, audio_test::speech_like(rate, 2, rate), 2, rate);
        platform::set_virtual_wave_input(files.input);
        return testing_support::read_host_file(files.made);
    }

    // Puts the bytes and the bookmarks at the target (host_path on the host), records into it at the position
    // `captured` sample frames of the virtual input, all of them captured before the stop,
    // and gives what the file and its bookmarks became.
    Inserted insert(const std::u16string& target, const std::string& host_path, const std::string& bytes,
                    std::uint32_t position, std::uint64_t captured, const std::vector<std::int32_t>& marks = {}) {
        testing_support::write_host_file(host_path, bytes);
        std::filesystem::remove(host_path + ".bm");
        if (!marks.empty()) {
            Bookmarks made;
            for (std::int32_t const mark : marks) made.add(mark, u"Mark");
            made.save(get_bookmark_file_path(target));
        }
        Inserted result;
        Document document;
        platform::set_virtual_wave_input_limit(0);
        EXPECT_TRUE(document.start_insert_recording(target, position));
        platform::set_virtual_wave_input_limit(captured);
        EXPECT_TRUE(testing_support::eventually([&] {
            document.on_timer();
            return platform::virtual_wave_frames_captured() == captured;
        }));
        EXPECT_TRUE(document.stop());
        result.file = testing_support::read_host_file(host_path);
        Bookmarks const after(get_bookmark_file_path(target));
        for (int i = 0; i < after.size(); ++i) result.marks.push_back(after.get(i).position);
        return result;
    }

    // The same with an Append: `captured` sample frames go at the file's end.
    std::string append(const std::u16string& target, const std::string& host_path, const std::string& bytes,
                       std::uint64_t captured) {
        std::filesystem::remove(host_path + ".bm");
        return record_into(host_path, bytes, captured,
                           [&](Document& document) { return document.start_recording_append(target); });
    }

    // The same with an Overwrite: the file becomes the `captured` sample frames.
    std::string overwrite(const std::u16string& target, const std::string& host_path, const std::string& bytes,
                          std::uint64_t captured) {
        return record_into(host_path, bytes, captured,
                           [&](Document& document) { return document.start_recording(target); });
    }

    // Writes the file, records `captured` sample frames with the take `start` begins, running
    // the timer's step until they are in, stops, and gives the file as it is then.
    std::string record_into(const std::string& host_path, const std::string& bytes, std::uint64_t captured,
                            const std::function<bool(Document&)>& start) {
        testing_support::write_host_file(host_path, bytes);
        Document document;
        platform::set_virtual_wave_input_limit(0);
        EXPECT_TRUE(start(document));
        platform::set_virtual_wave_input_limit(captured);
        EXPECT_TRUE(testing_support::eventually([&] {
            document.on_timer();
            return platform::virtual_wave_frames_captured() == captured;
        }));
        EXPECT_TRUE(document.stop());
        return testing_support::read_host_file(host_path);
    }
};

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
        // Where it ends the codec itself leaves a gap, longer than a frame after some takes:
        // the take's last frame holds, after its last captured sample, the padding the
        // encoder adds (its delay of 576 samples, then up to a frame to fill the last one;
        // the decoder's 529 come off it), and the first granule (576 samples) of the file's
        // frame after the join lacks the half of its window that the frame before it gave,
        // so its sound rises from nothing. So the silence at the join begins no earlier than
        // the last captured sample (one at a zero crossing may be silent): none was lost at
        // the stop; the take holds no more than that padding after it: no silence was
        // written for sound; and the silence ends within that first granule. Elsewhere no
        // more than a frame is silent.
        if (resumed < spliced_end) {
            constexpr std::ptrdiff_t encoder_delay = 576, decoder_delay = 529, granule = 576;
            std::vector<std::int16_t> const around = joined(spliced, resumed - 3, resumed + 2);
            // The take's sound begins after both delays, less the frames that held only
            // those and were left out (only where a frame of the file goes before them).
            std::ptrdiff_t const left_out =
                split > 0 ? audio::EncoderMP3::frames_before_sound(static_cast<std::uint32_t>(c.frame_samples)) : 0;
            std::ptrdiff_t const take_lead = encoder_delay + decoder_delay - left_out * c.frame_samples;
            auto const captured = static_cast<std::ptrdiff_t>(platform::virtual_wave_frames_captured());
            std::ptrdiff_t const padding = (resumed - split) * c.frame_samples - take_lead - captured;
            std::ptrdiff_t const join = 3 * c.frame_samples;
            SilentRun const gap = silent_run_at(around, join);
            SCOPED_TRACE(testing::Message() << "where it ends, after a take of " << captured << " samples");
            EXPECT_GE(gap.begin, join - padding - 2);
            EXPECT_LE(padding, encoder_delay - decoder_delay + c.frame_samples);
            EXPECT_LE(gap.end, join + granule);
            EXPECT_LE(longest_silence(around), std::max(gap.end - gap.begin, c.frame_samples));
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

    enum class Where { first_frame, middle, end_of_file };
    auto const insert_at = [&](const std::string& original, Where where) {
        testing_support::write_host_file(mp3, original);
        std::vector<DecodedFrame> const frames = decode_frames(target);
        EXPECT_GT(frames.size(), 60u);
        if (frames.size() <= 60) return Inserted();
        std::uint32_t const position = where == Where::first_frame ? frames.front().offset
                                       : where == Where::middle    ? frames[frames.size() / 2].offset
                                                                   : static_cast<std::uint32_t>(original.size());
        return insert(target, mp3, original, position, rate / 2);
    };
    std::string const untagged = testing_support::read_host_file(plain);
    for (Where const where : {Where::first_frame, Where::middle, Where::end_of_file}) {
        SCOPED_TRACE(testing::Message() << "inserted at place " << static_cast<int>(where));
        Inserted const from_untagged = insert_at(untagged, where);
        Inserted const from_tagged = insert_at(v2 + untagged + v1, where);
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

// The length in seconds that ffprobe gives the file; negative when it gives none.
double probed_seconds(const std::string& path) {
    std::string const out =
        testing_support::command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(path));
    return out.empty() ? -1.0 : std::atof(out.c_str());
}

// Files that another encoder made and tagged: an ID3v2 tag before the stream, its text in
// UTF-16 (whose byte-order mark FF FE reads as a frame header), with padding or not, LAME's
// tag frame at the stream's start, and an ID3v1 tag at the end. An insert at the file's
// first byte, its first frame, its middle and its end makes of the stream between the tags,
// which stay where they were, what it makes of the untagged twin: the same place, the same
// format. The result decodes cleanly to the right length, and the bookmarks stand at the
// same sound, those before the insert where they were.
TEST_F(DocumentInsertMP3, AnInsertIntoAFileThatAnotherEncoderTaggedIsAsIntoItsUntaggedTwin) {
    for (const char* tool : {"sox", "lame", "mpg123", "ffprobe"})
        if (!audio_test::have_tool(tool)) GTEST_SKIP() << tool << " missing";
    struct Case {
        const char* what;
        std::uint32_t rate;
        std::uint32_t channels;
        const char* encoding;
        const char* tags;
    };
    Case const cases[] = {
        {"8 kHz mono, a UTF-16 title and artist", 8000, 1, "-b 16 -m m", "--add-id3v2 --tt Title8 --ta Artist8"},
        {"44.1 kHz VBR with LAME's tag frame", 44100, 2, "-V 4", "--add-id3v2 --tt Title44"},
        {"a padded tag, LAME's tag frame at a constant bit rate", 44100, 2, "-b 128",
         "--add-id3v2 --pad-id3v2-size 300 --tt Padded"},
    };
    enum class Where { first_byte, first_frame, middle, end_of_file };
    std::filesystem::create_directories(device.host_path("Music"));
    std::string const wav = device.host_path("Music/source.wav");
    std::string const twin_path = device.host_path("Music/twin.mp3");
    std::string const tagged_path = device.host_path("Music/tagged.mp3");
    std::string const mp3 = device.host_path("Music/t.mp3");
    std::u16string const target = u"\\Music\\t.mp3";
    std::string const input = device.host_path("input.wav");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const format = " -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b 16 ";
        ASSERT_TRUE(run_tool("sox -n" + format + quoted(wav) + " synth 3 sine 300 sine 1300 gain -6"));
        std::string const lame = std::string("lame --quiet ") + c.encoding + " ";
        ASSERT_TRUE(run_tool(lame + quoted(wav) + " " + quoted(twin_path)));
        ASSERT_TRUE(run_tool(lame + c.tags + " " + quoted(wav) + " " + quoted(tagged_path)));
        std::string const twin = testing_support::read_host_file(twin_path);
        std::string const tagged = testing_support::read_host_file(tagged_path);
        ASSERT_GT(tagged.size(), twin.size() + 128);
        std::string const v1 = tagged.substr(tagged.size() - 128);
        std::string const v2 = tagged.substr(0, tagged.size() - twin.size() - v1.size());
        ASSERT_TRUE(v2.starts_with("ID3") && v1.starts_with("TAG") && tagged == v2 + twin + v1);
        audio_test::write_wav(input, audio_test::speech_like(c.rate, c.channels, c.rate), c.channels, c.rate);
        platform::set_virtual_wave_input(input);

        testing_support::write_host_file(mp3, twin);
        std::vector<DecodedFrame> const original = decode_frames(target);
        ASSERT_GT(original.size(), 40u);
        std::size_t const n = original.size();
        auto const shift = static_cast<std::int32_t>(v2.size());
        for (Where const where : {Where::first_byte, Where::first_frame, Where::middle, Where::end_of_file}) {
            SCOPED_TRACE(testing::Message() << "inserted at place " << static_cast<int>(where));
            std::size_t const split = where == Where::middle ? n / 2 : where == Where::end_of_file ? n : 0;
            std::uint32_t const position = where == Where::first_byte    ? 0
                                           : where == Where::end_of_file ? static_cast<std::uint32_t>(twin.size())
                                                                         : original[split].offset;
            std::vector<std::size_t> const marked = {1, n * 3 / 4};
            std::vector<std::int32_t> marks;
            for (std::size_t const k : marked) marks.push_back(static_cast<std::int32_t>(original[k].offset));
            std::vector<std::int32_t> tagged_marks = marks;
            for (std::int32_t& mark : tagged_marks) mark += shift;
            std::size_t const tags_before = where == Where::end_of_file ? v2.size() + v1.size() : v2.size();
            std::uint32_t const tagged_position =
                where == Where::first_byte ? 0 : position + static_cast<std::uint32_t>(tags_before);

            Inserted const from_twin = insert(target, mp3, twin, position, c.rate / 2, marks);
            Inserted const from_tagged = insert(target, mp3, tagged, tagged_position, c.rate / 2, tagged_marks);
            ASSERT_GT(from_twin.file.size(), twin.size() + 500) << "half a second was inserted";
            EXPECT_TRUE(from_tagged.file == v2 + from_twin.file + v1) << "the tags around what the twin became";
            std::vector<std::int32_t> twin_marks = from_twin.marks;
            for (std::int32_t& mark : twin_marks) mark += shift;
            EXPECT_EQ(from_tagged.marks, twin_marks);

            // The tagged result, as a decoder meets it.
            std::vector<DecodedFrame> const spliced = decode_frames(target);
            ASSERT_GT(spliced.size(), n + 5);
            for (std::size_t i = 0; i < spliced.size(); ++i) EXPECT_TRUE(spliced[i].decoded) << "frame " << i;
            std::size_t const inserted = spliced.size() - n;
            auto const offset_of = [&](std::size_t frame) {
                return frame < spliced.size() ? static_cast<std::int32_t>(spliced[frame].offset)
                                              : static_cast<std::int32_t>(from_tagged.file.size() - 128);
            };
            std::vector<std::int32_t> expected = {offset_of(split), offset_of(split + inserted)};
            for (std::size_t const k : marked) expected.push_back(offset_of(k < split ? k : k + inserted));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(from_tagged.marks, expected) << "the marks at the same sound, the insert's where it was asked";
            std::string const report = testing_support::command_output("mpg123 -t " + quoted(mp3) + " 2>&1");
            for (const char* complaint : {"error", "Illegal", "Warning", "Frankenstein", "off by"})
                EXPECT_EQ(report.find(complaint), std::string::npos) << "mpg123 on the spliced file:\n" << report;
            double const seconds = static_cast<double>(spliced.size() * original.front().samples.size()) / c.rate;
            EXPECT_NEAR(probed_seconds(mp3), seconds, 0.1);
        }
    }
}

// What mpg123 finds wrong with a file; empty when it plays it without a word.
std::string decoder_complaints(const std::string& path) {
    std::string const report = testing_support::command_output("mpg123 -t " + quoted(path) + " 2>&1");
    for (const char* complaint : {"error", "Error", "Illegal", "Warning", "Frankenstein", "Big change", "off by",
                                  "announced", "big_values"})
        if (report.find(complaint) != std::string::npos) return report;
    return {};
}

// The length of the frames that ffprobe reads in the file (MPEG-1 layer III at that rate).
double counted_seconds(const std::string& path, std::uint32_t rate) {
    std::string const out = testing_support::command_output(
        "ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets -of csv=p=0 " +
        quoted(path));
    return std::atof(out.c_str()) * 1152 / rate;
}

// The sample rates of the frames that follow each other from the stream's first frame, as
// long as they do; and where that chain of frames ends.
struct FrameChain {
    std::vector<std::uint32_t> rates;
    std::size_t end = 0;
};
FrameChain walk_frames(const std::string& file, std::size_t from) {
    FrameChain chain;
    audio::MP3FrameHeader header;
    for (chain.end = from; chain.end + 4 <= file.size() &&
                           audio::mp3_header_parse(reinterpret_cast<const std::uint8_t*>(file.data() + chain.end), header);
         chain.end += header.frame_length) {
        if (std::find(chain.rates.begin(), chain.rates.end(), header.sample_rate) == chain.rates.end())
            chain.rates.push_back(header.sample_rate);
    }
    return chain;
}

// Files that ffmpeg encoded at a bit rate for which the encoder, left to itself, would lower
// the sample rate (44.1 kHz stereo at 32 to 96 kbit/s, mono at 32 and 48), and a VBR file
// whose tag frame has 64 kbit/s: what an Insert at the start, the middle or the end, or an
// Append, records joins the stream at its rate and channels, so that the file is one stream:
// a decoder plays it without a word, at one rate, and its length is the original's and the
// recording's.
TEST_F(DocumentInsertMP3, WhatIsRecordedIntoALowBitRateFileKeepsTheFilesRate) {
    for (const char* tool : {"sox", "ffmpeg", "mpg123", "ffprobe"})
        if (!audio_test::have_tool(tool)) GTEST_SKIP() << tool << " missing";
    constexpr std::uint32_t rate = 44100;
    constexpr double recorded = 0.5;
    struct Case {
        const char* encoding;
        std::uint32_t channels;
        bool variable = false;
    };
    Case const cases[] = {
        {"-b:a 32k", 2}, {"-b:a 48k", 2}, {"-b:a 64k", 2}, {"-b:a 80k", 2},
        {"-b:a 96k", 2}, {"-b:a 32k", 1}, {"-b:a 48k", 1}, {"-q:a 4", 2, true},
    };
    enum class Where { start, middle, end, append };
    auto const [wav, made, mp3, target, input] = encoder_files();
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << ", " << c.channels << " channels");
        std::string const format = " -r 44100 -c " + std::to_string(c.channels) + " -b 16 ";
        ASSERT_TRUE(run_tool("sox -n" + format + quoted(wav) + " synth 3 sine 300 sine 1300 gain -6"));
        std::filesystem::remove(made);
        ASSERT_TRUE(run_tool("ffmpeg -v error -i " + quoted(wav) + " -c:a libmp3lame " + c.encoding + " " + quoted(made)));
        std::string const original = testing_support::read_host_file(made);
        double const original_seconds = probed_seconds(made);
        audio_test::write_wav(input, audio_test::speech_like(rate, c.channels, rate), c.channels, rate);
        platform::set_virtual_wave_input(input);
        testing_support::write_host_file(mp3, original);
        std::vector<DecodedFrame> const frames = decode_frames(target);
        ASSERT_GT(frames.size(), 60u);
        for (Where const where : {Where::start, Where::middle, Where::end, Where::append}) {
            SCOPED_TRACE(testing::Message() << "place " << static_cast<int>(where));
            std::uint32_t const position = where == Where::start    ? frames.front().offset
                                           : where == Where::middle ? frames[frames.size() / 2].offset
                                                                    : static_cast<std::uint32_t>(original.size());
            std::string const result =
                where == Where::append ? append(target, mp3, original, rate / 2)
                                       : insert(target, mp3, original, position, rate / 2).file;
            ASSERT_GT(result.size(), original.size() + 1500) << "half a second was recorded";
            EXPECT_EQ(decoder_complaints(mp3), "");
            // One stream: its frames follow each other to the file's end, all at the file's rate.
            std::int64_t const stream_start = audio::FileReaderMP3(target).get_stream_start();
            ASSERT_GT(stream_start, 0) << "after ffmpeg's ID3v2 tag";
            FrameChain const chain = walk_frames(result, static_cast<std::size_t>(stream_start));
            EXPECT_EQ(chain.rates, std::vector<std::uint32_t>{rate});
            EXPECT_EQ(chain.end, result.size());
            EXPECT_NEAR(counted_seconds(mp3, rate), original_seconds + recorded, 0.1);
            // ffprobe takes the length from the encoder's tag frame, which an Insert and an
            // Append rewrite.
            EXPECT_NEAR(probed_seconds(mp3), original_seconds + recorded, 0.1);
            std::vector<DecodedFrame> const spliced = decode_frames(target);
            EXPECT_NEAR(static_cast<double>(spliced.size()) * 1152 / rate, original_seconds + recorded, 0.1)
                << "the reader follows the whole stream";
        }
    }
}

// Files that other tools wrote: a CRC-protected LAME encoding (whose tag frame lies where it
// lies in an unprotected one), and one with an APE tag at its end before an ID3v1 tag (whose
// cover holds bytes that read as frames). The reader gives them their true length; an Insert
// keeps the tags byte for byte where they were and the tag frame tells of the result.
TEST_F(DocumentInsertMP3, AnInsertIntoAProtectedFileOrOneWithAnApeTagKeepsItsTagsAndItsLength) {
    for (const char* tool : {"sox", "lame", "mpg123", "ffprobe"})
        if (!audio_test::have_tool(tool)) GTEST_SKIP() << tool << " missing";
    constexpr std::uint32_t rate = 44100;
    auto const [wav, made, mp3, target, input] = encoder_files();
    ASSERT_TRUE(run_tool("sox -n -r 44100 -c 2 -b 16 " + quoted(wav) + " synth 5 sine 300 sine 1300 gain -6"));
    audio_test::write_wav(input, audio_test::speech_like(rate, 2, rate), 2, rate);
    platform::set_virtual_wave_input(input);

    ASSERT_TRUE(run_tool("lame --quiet -b 128 " + quoted(wav) + " " + quoted(made)));
    std::string const plain = testing_support::read_host_file(made);
    std::string const cover = "\x89PNG" + plain.substr(plain.size() / 2, 3000);
    std::string const ape =
        tag_fixture::ape_tag({{"REPLAYGAIN_TRACK_GAIN", "-3.20 dB"}, {"Cover Art (Front)", "c.png" + std::string(1, '\0') + cover, true}});
    std::string const v1 = tag_fixture::id3v1_tag("A title");
    ASSERT_TRUE(run_tool("lame --quiet -p -V 2 " + quoted(wav) + " " + quoted(made)));
    std::string const protected_by_crc = testing_support::read_host_file(made);
    ASSERT_EQ(protected_by_crc[1] & 1, 0) << "a CRC follows each header";

    struct Case {
        const char* what;
        std::string bytes;
        std::string closing;
    };
    Case const cases[] = {
        {"CRC-protected, VBR with LAME's tag frame", protected_by_crc, ""},
        {"an APE tag and an ID3v1 tag at the end", plain + ape + v1, ape + v1},
    };
    enum class Where { start, middle, end };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::write_host_file(mp3, c.bytes);
        double const original_seconds = probed_seconds(mp3);
        ASSERT_NEAR(original_seconds, 5.0, 0.1);
        std::vector<DecodedFrame> const frames = decode_frames(target);
        {
            audio::FileReaderMP3 reader(target);
            EXPECT_NEAR(reader.get_duration(), original_seconds, 0.03) << "told at opening";
        }
        EXPECT_NEAR(static_cast<double>(frames.size()) * 1152 / rate, original_seconds, 0.03) << "as played";
        for (Where const where : {Where::start, Where::middle, Where::end}) {
            SCOPED_TRACE(testing::Message() << "place " << static_cast<int>(where));
            std::uint32_t const position = where == Where::start    ? frames.front().offset
                                           : where == Where::middle ? frames[frames.size() / 2].offset
                                                                    : static_cast<std::uint32_t>(c.bytes.size());
            std::string const result = insert(target, mp3, c.bytes, position, rate).file;
            ASSERT_GT(result.size(), c.bytes.size() + 3000) << "a second was recorded";
            EXPECT_TRUE(result.ends_with(c.closing)) << "the closing tags in their place";
            EXPECT_EQ(result.find("APETAGEX"), c.closing.empty() ? std::string::npos : result.size() - c.closing.size())
                << "the APE tag once, at the end";
            EXPECT_EQ(decoder_complaints(mp3), "");
            EXPECT_NEAR(probed_seconds(mp3), original_seconds + 1.0, 0.1);
            EXPECT_NEAR(static_cast<double>(decode_frames(target).size()) * 1152 / rate, original_seconds + 1.0, 0.1);
        }
    }
}

// The bit rates of the frames that follow each other from `from`, and their mean in kbit/s
// at that sample rate (MPEG-1 layer III).
struct Rates {
    std::vector<std::uint32_t> each;
    double mean = 0;
};
Rates frame_rates(const std::string& file, std::size_t from, std::uint32_t rate) {
    Rates rates;
    std::size_t bytes = 0;
    audio::MP3FrameHeader header;
    auto const* const bytes_of_file = reinterpret_cast<const std::uint8_t*>(file.data());
    for (std::size_t at = from; at + 4 <= file.size() && audio::mp3_header_parse(bytes_of_file + at, header);
         at += header.frame_length) {
        rates.each.push_back(header.bit_rate);
        bytes += header.frame_length;
    }
    if (!rates.each.empty()) rates.mean = bytes * 8.0 / (rates.each.size() * 1152.0 / rate) / 1000;
    return rates;
}

// The rate most of the frames have.
std::uint32_t most_frames_rate(const std::vector<std::uint32_t>& rates) {
    std::uint32_t most = 0;
    std::ptrdiff_t most_count = 0;
    for (std::uint32_t const rate : rates) {
        std::ptrdiff_t const count = std::count(rates.begin(), rates.end(), rate);
        if (count > most_count) most = rate, most_count = count;
    }
    return most;
}

// LAME's VBR files that start quiet and get loud, or start loud and get quiet: what an Append,
// an Insert at the end or an Overwrite records into them is encoded at a rate near the
// file's mean, not at its first frame's; into a constant-rate file, at its rate.
TEST_F(DocumentInsertMP3, WhatIsRecordedIntoAVariableRateFileHasTheFilesMeanRate) {
    for (const char* tool : {"sox", "lame"})
        if (!audio_test::have_tool(tool)) GTEST_SKIP() << tool << " missing";
    constexpr std::uint32_t rate = 44100;
    auto const [wav, made, mp3, target, input] = encoder_files();
    std::string const quiet = device.host_path("Music/quiet.wav");
    std::string const loud = device.host_path("Music/loud.wav");
    std::string const format = " -r 44100 -c 2 -b 16 ";
    ASSERT_TRUE(run_tool("sox -n" + format + quoted(quiet) + " synth 2 sine 300 gain -70"));
    ASSERT_TRUE(run_tool("sox -n" + format + quoted(loud) + " synth 1 whitenoise gain -3"));
    audio_test::write_wav(input, audio_test::speech_like(rate, 2, rate), 2, rate);
    platform::set_virtual_wave_input(input);
    struct Case {
        const char* what;
        std::string first, then;
        const char* encoding;
    };
    Case const cases[] = {
        {"VBR, starting quiet", quiet, loud, "-V 4"},
        {"VBR, starting loud", loud, quiet, "-V 4"},
        {"CBR at 128 kbit/s", quiet, loud, "-b 128"},
    };
    enum class Where { append, insert_at_end, overwrite };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run_tool("sox " + quoted(c.first) + " " + quoted(c.then) + " " + quoted(wav)));
        ASSERT_TRUE(run_tool(std::string("lame --quiet ") + c.encoding + " " + quoted(wav) + " " + quoted(made)));
        std::string const original = testing_support::read_host_file(made);
        testing_support::write_host_file(mp3, original);
        std::size_t const sound_start = static_cast<std::size_t>(audio::FileReaderMP3(target).get_sound_start());
        Rates const file = frame_rates(original, sound_start, rate);
        ASSERT_GT(file.each.size(), 100u);
        bool const variable = most_frames_rate(file.each) != file.each.front() ||
                              std::count(file.each.begin(), file.each.end(), file.each.front()) !=
                                  static_cast<std::ptrdiff_t>(file.each.size());
        ASSERT_EQ(variable, std::string(c.encoding) != "-b 128");
        for (Where const where : {Where::append, Where::insert_at_end, Where::overwrite}) {
            SCOPED_TRACE(testing::Message() << "place " << static_cast<int>(where));
            auto const end = static_cast<std::uint32_t>(original.size());
            std::string const result = where == Where::append          ? append(target, mp3, original, rate)
                                       : where == Where::insert_at_end ? insert(target, mp3, original, end, rate).file
                                                                       : overwrite(target, mp3, original, rate);
            std::size_t take_from = end;
            if (where == Where::overwrite)
                take_from = static_cast<std::size_t>(audio::FileReaderMP3(target).get_sound_start());
            Rates const take = frame_rates(result, take_from, rate);
            ASSERT_GT(take.each.size(), 30u) << "a second was recorded";
            double const taken = most_frames_rate(take.each);
            if (variable)
                EXPECT_NEAR(taken, file.mean, file.mean / 4) << "the file's mean is " << file.mean << " kbit/s";
            else
                EXPECT_EQ(taken, file.each.front());
        }
    }
}

// MP3 bytes between the stream and the ID3v1 tag that end in an APE tag's footer without a
// header, whose size does not hold: past the file's start, into the ID3v2 tag before the
// stream, 4000 bytes too large, too small. No tag is taken there: the file opens, plays all
// its frames as mpg123 plays them, and takes an Append. A footer whose size holds is a tag.
TEST_F(DocumentInsertMP3, AnApeFooterWhoseSizeDoesNotHoldIsNoTag) {
    for (const char* tool : {"sox", "lame", "mpg123"})
        if (!audio_test::have_tool(tool)) GTEST_SKIP() << tool << " missing";
    constexpr std::uint32_t rate = 44100;
    EncoderFiles const files = encoder_files();
    auto const& [wav, made, mp3, target, input] = files;
    std::string const plain = lame_file_and_speech_input(files);
    ASSERT_FALSE(plain.empty()) << "sox or lame failed";
    std::string const v2 = tag_fixture::id3v2_tag("A title");
    std::string const v1 = tag_fixture::id3v1_tag("A title");
    std::string const value = "Some words";
    std::string const item = tag_fixture::little_endian(static_cast<std::uint32_t>(value.size())) +
                             tag_fixture::little_endian(0) + "Title" + std::string(1, '\0') + value;
    auto const footer = [&](std::uint64_t size) {
        return "APETAGEX" + tag_fixture::little_endian(2000) +
               tag_fixture::little_endian(static_cast<std::uint32_t>(size)) + tag_fixture::little_endian(1) +
               tag_fixture::little_endian(0) + std::string(8, '\0');
    };
    std::uint64_t const right = item.size() + 32;
    std::uint64_t const whole_file = v2.size() + plain.size() + right;
    struct Case {
        const char* what;
        std::uint64_t size;
        bool is_tag;
    };
    Case const cases[] = {
        {"past the file's start", whole_file + 100, false},
        {"into the ID3v2 tag", whole_file - v2.size() / 2, false},
        {"4000 bytes too large", right + 4000, false},
        {"too small", right - 6, false},
        {"as large as the tag", right, true},
    };
    std::string const mpg123_count =
        "mpg123 -q --no-gapless -s " + quoted(mp3) + " | wc -c";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const bytes = v2 + plain + item + footer(c.size) + v1;
        testing_support::write_host_file(mp3, bytes);
        std::vector<DecodedFrame> const frames = decode_frames(target);
        double const played = std::atof(testing_support::command_output(mpg123_count).c_str()) / (2 * 2 * 1152);
        ASSERT_GT(played, 150);
        EXPECT_EQ(static_cast<double>(frames.size()), played) << "the frames mpg123 plays";
        {
            audio::FileReaderMP3 reader(target);
            EXPECT_TRUE(reader.is_valid());
            std::string const closing = c.is_tag ? item + footer(c.size) + v1 : v1;
            EXPECT_EQ(reader.read_closing_tag(), std::vector<std::uint8_t>(closing.begin(), closing.end()));
        }
        std::string const result = append(target, mp3, bytes, rate / 2);
        EXPECT_GT(result.size(), bytes.size() + 1500) << "half a second was appended";
        EXPECT_TRUE(result.ends_with(c.is_tag ? item + footer(c.size) + v1 : v1));
    }
}

// Files that end in the tags that tools put there: an ID3v1 tag, an APE tag (whose cover
// holds bytes that read as frames) before one or alone, a Lyrics3v2 block before one, and
// all three. An Append and an Insert put their sound before them: the tags stay byte for byte
// at the file's end, the encoder's tag frame, ffprobe and the reader count the whole stream,
// mpg123 plays it without a word, and the ID3v1 tag reads as before.
TEST_F(DocumentInsertMP3, AnAppendOrAnInsertKeepsTheClosingTagsAtTheFilesEnd) {
    for (const char* tool : {"sox", "lame", "mpg123", "ffprobe"})
        if (!audio_test::have_tool(tool)) GTEST_SKIP() << tool << " missing";
    constexpr std::uint32_t rate = 44100;
    EncoderFiles const files = encoder_files();
    auto const& [wav, made, mp3, target, input] = files;
    std::string const plain = lame_file_and_speech_input(files);
    ASSERT_FALSE(plain.empty()) << "sox or lame failed";
    std::string const cover = "\x89PNG" + plain.substr(plain.size() / 2, 3000);
    std::string const ape = tag_fixture::ape_tag(
        {{"REPLAYGAIN_TRACK_GAIN", "-3.20 dB"}, {"Cover Art (Front)", "c.png" + std::string(1, '\0') + cover, true}});
    std::string const lyrics = tag_fixture::lyrics3v2_tag("[00:01]La la la\r\n[00:03]Lo lo lo\r\n");
    std::string const v1 = tag_fixture::id3v1_tag("A title");
    struct Case {
        const char* what;
        std::string closing;
    };
    Case const cases[] = {
        {"ID3v1", v1},
        {"APE and ID3v1", ape + v1},
        {"APE alone", ape},
        {"Lyrics3v2 and ID3v1", lyrics + v1},
        {"APE, Lyrics3v2 and ID3v1", ape + lyrics + v1},
    };
    // Where the marker lies in the closing tags at the file's end; nowhere else.
    auto const expect_once_in_closing = [](const std::string& file, const std::string& closing, const char* marker) {
        std::size_t const in_closing = closing.find(marker);
        EXPECT_EQ(file.find(marker),
                  in_closing == std::string::npos ? in_closing : file.size() - closing.size() + in_closing)
            << marker;
    };
    enum class Where { middle, append };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const bytes = plain + c.closing;
        testing_support::write_host_file(mp3, bytes);
        double const original_seconds = probed_seconds(mp3);
        ASSERT_NEAR(original_seconds, 5.0, 0.1);
        std::vector<DecodedFrame> const frames = decode_frames(target);
        for (Where const where : {Where::middle, Where::append}) {
            SCOPED_TRACE(testing::Message() << "place " << static_cast<int>(where));
            std::string const result = where == Where::append
                                           ? append(target, mp3, bytes, rate)
                                           : insert(target, mp3, bytes, frames[frames.size() / 2].offset, rate).file;
            ASSERT_GT(result.size(), bytes.size() + 3000) << "a second was recorded";
            EXPECT_TRUE(result.ends_with(c.closing)) << "the closing tags at the end";
            expect_once_in_closing(result, c.closing, "APETAGEX");
            expect_once_in_closing(result, c.closing, "LYRICSBEGIN");
            EXPECT_EQ(walk_frames(result, 0).end, result.size() - c.closing.size()) << "one stream up to the tags";
            EXPECT_EQ(decoder_complaints(mp3), "");
            EXPECT_NEAR(probed_seconds(mp3), original_seconds + 1.0, 0.1);
            EXPECT_NEAR(audio::FileReaderMP3(target).get_duration(), original_seconds + 1.0, 0.1);
            EXPECT_NEAR(static_cast<double>(decode_frames(target).size()) * 1152 / rate, original_seconds + 1.0, 0.1);
            if (c.closing.ends_with(v1)) EXPECT_EQ(audio::read_id3_tag(target).title, u"A title");
        }
    }
}

}  // namespace
