// The MP3 reader on frames built byte by byte: where a stream starts, which frames it
// hands out, positions and times, and the bytes a block carries past its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "audio/decoder_mp3.h"
#include "audio/encoder_mp3.h"
#include "audio/file_reader_mp3.h"
#include "audio/mp3_header.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/stream_helpers.h"
#include "tests/audio/tag_fixture.h"
#include "tests/support/test_device.h"

namespace {

using audio_test::MpegVersion;
using audio_test::mp3_frame;
using audio_test::mp3_header_bytes;
using audio_test::silent_frames;

class FileReaderMP3Test : public testing_support::DeviceTest {
protected:
    std::u16string make(const std::string& bytes) {
        testing_support::write_host_file(device.host_path("a.mp3"), bytes);
        return u"\\a.mp3";
    }

    // Every block the reader hands out until the first empty one.
    static std::vector<audio::MP3Data> pull_all(audio::FileReaderMP3& reader) {
        std::vector<audio::MP3Data> blocks;
        for (int i = 0; i < 100000; ++i) {
            audio::MP3Data const block = reader.get_data(1);
            if (block.is_empty()) break;
            blocks.push_back(block);
        }
        return blocks;
    }
};

TEST_F(FileReaderMP3Test, OtherDataBeforeTheFirstFrameIsSkipped) {
    std::string const junk(5000, 'x');
    audio::FileReaderMP3 reader(make(junk + silent_frames(20)));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(2u, reader.get_channels());
    EXPECT_EQ(44100u, reader.get_sample_rate());
    EXPECT_EQ(16u, reader.get_bits_per_sample());
    EXPECT_EQ(128000u, reader.get_bit_rate());
    EXPECT_EQ(5000u + 20 * 417, reader.get_size());

    audio::MP3Data const first = reader.get_data(1);
    EXPECT_EQ(417u, first.frame_length);
    EXPECT_EQ(audio_test::bytes_of(first.buffer).substr(0, 417), silent_frames(1));
    EXPECT_EQ(5000u + 417, reader.get_position());
    // Every frame comes, the one that ends the file too.
    EXPECT_EQ(19u, pull_all(reader).size());
    EXPECT_TRUE(reader.is_at_end());
}

TEST_F(FileReaderMP3Test, DataLargerThanTheBufferBetweenFramesIsScannedThrough) {
    // An embedded tag or picture: the frames behind it still come, and the stream ends
    // only with the file. Sizes around and well beyond the reader's window.
    for (std::size_t const gap : {std::size_t{9990}, std::size_t{10003}, std::size_t{25000}, std::size_t{70001}}) {
        SCOPED_TRACE(gap);
        audio::FileReaderMP3 reader(make(silent_frames(3) + std::string(gap, 'x') + silent_frames(4)));
        ASSERT_TRUE(reader.is_valid());
        EXPECT_EQ(7u, pull_all(reader).size());
        EXPECT_TRUE(reader.is_at_end());
    }
}

TEST_F(FileReaderMP3Test, TrailingDataLargerThanTheBufferEndsTheStreamAtTheFileEnd) {
    audio::FileReaderMP3 reader(make(silent_frames(3) + std::string(30000, 'x')));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(3u, pull_all(reader).size());
    EXPECT_TRUE(reader.is_at_end());
    EXPECT_TRUE(reader.get_data(1).is_empty());
}

TEST_F(FileReaderMP3Test, SeekingToTheStartOfAFileWithALargeTagPlaysItsFrames) {
    // An ID3v2 tag of 20 KB in front, as a cover picture makes it.
    std::string tag = "ID3";
    tag += std::string{'\x03', '\0', '\0'};
    tag.resize(20000, 'p');
    audio::FileReaderMP3 reader(make(tag + silent_frames(6)));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(6u, pull_all(reader).size());
    reader.set_position(0);
    EXPECT_EQ(6u, pull_all(reader).size());
    reader.set_position(100);
    EXPECT_EQ(6u, pull_all(reader).size());
}

TEST_F(FileReaderMP3Test, AnEncoderTagFrameAtTheStreamStartIsNotPlayed) {
    // LAME's "Info" (constant bit rate) or "Xing" tag lies where the first frame's audio
    // would begin: after the header and 32 bytes of side information (MPEG-1 stereo).
    for (const char* const tag : {"Info", "Xing"}) {
        SCOPED_TRACE(tag);
        std::string info = silent_frames(1);
        info.replace(36, 4, tag);
        audio::FileReaderMP3 reader(make(info + silent_frames(5)));
        ASSERT_TRUE(reader.is_valid());
        std::vector<audio::MP3Data> const blocks = pull_all(reader);
        ASSERT_EQ(5u, blocks.size());
        EXPECT_EQ(silent_frames(1), audio_test::bytes_of(blocks[0].buffer).substr(0, 417));
        reader.set_position(0);
        EXPECT_EQ(5u, pull_all(reader).size());
    }
    // The same bytes in a later frame are sound like any other.
    std::string later = silent_frames(1);
    later.replace(36, 4, "Info");
    audio::FileReaderMP3 reader(make(silent_frames(2) + later + silent_frames(2)));
    EXPECT_EQ(5u, pull_all(reader).size());
}

TEST_F(FileReaderMP3Test, ALoneHeaderIsNotTakenForTheStreamStart) {
    // A header of another format with no frame of its kind behind it.
    std::string const lone = mp3_header_bytes(MpegVersion::mpeg2, 3, 8, 0, false, true);
    audio::FileReaderMP3 reader(make(std::string(100, 'x') + lone + std::string(300, 'x') + silent_frames(10)));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(44100u, reader.get_sample_rate());
    EXPECT_EQ(2u, reader.get_channels());
    std::vector<audio::MP3Data> const blocks = pull_all(reader);
    ASSERT_EQ(10u, blocks.size());
    for (auto const& block : blocks) EXPECT_EQ(417u, block.frame_length);
}

// An ID3v2 tag around the body; its header gives the body's size in 7-bit bytes.
std::string id3v2(const std::string& body, char version = 3, char flags = 0) {
    std::string tag = std::string("ID3") + version + '\0' + flags;
    for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>(body.size() >> shift & 0x7F);
    return tag + body;
}

// A text frame in UTF-16 after its byte-order mark FF FE, as encoders write a title: the
// mark and the text's first character read as an MPEG-1 layer I header (160 bytes long).
std::string utf16_text_frame(const std::string& id, const std::string& text) {
    std::string value = "\x01\xFF\xFE";
    for (char const c : text) value += std::string{c, '\0'};
    std::string frame = id;
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(value.size() >> shift & 0xFF);
    return frame + std::string(2, '\0') + value;
}

TEST_F(FileReaderMP3Test, TheStreamStartsAtTheFirstFrameAfterTheTagsAndAsInTheUntaggedFile) {
    std::string const title = id3v2(utf16_text_frame("TIT2", "Title8"));
    std::string const footer_tag = id3v2(utf16_text_frame("TPE1", "Artist8"), 4, 0x10);
    std::string const footer = "3DI" + footer_tag.substr(3, 7);
    // LAME's tag frame at 64 kbit/s (208 bytes) before sound frames at 128 kbit/s.
    std::string info = silent_frames(1, 5);
    info.replace(36, 4, "Xing");
    struct Case {
        const char* what;
        std::string before;  // the tags, or other data
        std::string stream;
        std::size_t sound_start;  // in the stream
        std::size_t frames;
    };
    Case const cases[] = {
        {"a UTF-16 title", title, silent_frames(10), 0, 10},
        {"a UTF-16 title and padding", id3v2(utf16_text_frame("TIT2", "Title8") + std::string(500, '\0')),
         silent_frames(10), 0, 10},
        {"a tag that holds frames of the stream's format", id3v2(utf16_text_frame("TIT2", "T") + silent_frames(3)),
         silent_frames(10), 0, 10},
        {"a tag with a footer, then a second tag", footer_tag + footer + title, silent_frames(10), 0, 10},
        {"a UTF-16 title before the encoder's tag frame", title, info + silent_frames(10), 208, 10},
        {"a false header over the first frame, no tag", "xx\xFF\xFE\x54" + std::string(20, 'x'), silent_frames(10), 0,
         10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        audio::FileReaderMP3 untagged(make(c.stream));
        std::uint32_t const untagged_bit_rate = untagged.get_bit_rate();
        EXPECT_EQ(c.sound_start, untagged.get_sound_start());
        audio::FileReaderMP3 reader(make(c.before + c.stream));
        ASSERT_TRUE(reader.is_valid());
        EXPECT_EQ(static_cast<std::int64_t>(c.before.size()), reader.get_stream_start());
        EXPECT_EQ(static_cast<std::int64_t>(c.before.size() + c.sound_start), reader.get_sound_start());
        EXPECT_EQ(untagged_bit_rate, reader.get_bit_rate());
        EXPECT_EQ(44100u, reader.get_sample_rate());
        std::vector<audio::MP3Data> const blocks = pull_all(reader);
        EXPECT_EQ(c.frames, blocks.size());
        reader.set_position(0);
        EXPECT_EQ(c.frames, pull_all(reader).size()) << "played from the file's first byte";
        if (c.before.starts_with("ID3")) {
            EXPECT_TRUE(reader.read_leading_tag() == std::vector<std::uint8_t>(c.before.begin(), c.before.end()));
        }
    }
}

// The encoder's tag frame has the lowest bit rate that holds it; the stream's is that of
// the sound that follows. Without a tag frame, a first frame of another rate is sound, and
// the stream's rate varies: its mean is told.
TEST_F(FileReaderMP3Test, TheBitRateIsThatOfTheFirstFrameOfSound) {
    std::string info = silent_frames(1, 5);
    info.replace(36, 4, "Xing");
    audio::FileReaderMP3 tagged(make(info + silent_frames(10)));
    ASSERT_TRUE(tagged.is_valid());
    EXPECT_EQ(128000u, tagged.get_bit_rate());
    audio::FileReaderMP3 untagged(make(silent_frames(1, 5) + silent_frames(10)));
    EXPECT_EQ(122000u, untagged.get_bit_rate()) << "a first frame of sound at 64 kbit/s, then ten at 128";
}

// A frame header that announces a CRC (protection bit clear) is followed by its 2 bytes; an
// encoder still writes its tag right after the side information as though they were not
// there, and decoders look for it there.
TEST_F(FileReaderMP3Test, TheEncodersTagFrameOfACrcProtectedStreamIsNotPlayed) {
    struct Case {
        const char* what;
        std::size_t tag_at;
        std::size_t frames;
    };
    Case const cases[] = {
        {"the tag after the side information", 36, 5},
        {"the tag 2 bytes further, where no decoder looks", 38, 6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stream;
        for (int i = 0; i < 6; ++i) stream += silent_frames(1);
        for (std::size_t at = 0; at < stream.size(); at += 417) stream[at + 1] = static_cast<char>(stream[at + 1] & ~1);
        stream.replace(c.tag_at, 4, "Xing");
        audio::FileReaderMP3 reader(make(stream));
        ASSERT_TRUE(reader.is_valid());
        EXPECT_EQ(static_cast<std::int64_t>(6 - c.frames) * 417, reader.get_sound_start());
        EXPECT_EQ(c.frames, pull_all(reader).size());
    }
}

// An APE tag at the file's end, alone or before an ID3v1 tag, is no part of the stream: its
// binary items (a cover) may hold bytes that read as frames of the stream's format. A footer
// that does not hold together, or a tag larger than the file, makes no tag.
TEST_F(FileReaderMP3Test, TheTagsAtTheEndAreNotPlayedAndAreReadAsTheFileHoldsThem) {
    using tag_fixture::ape_tag;
    std::string const cover = "\x89PNG" + silent_frames(4) + std::string(50, '\x17');
    std::string const ape = ape_tag({{"Title", "A title"}, {"Cover Art (Front)", "cover.png" + std::string(1, '\0') + cover, true}});
    std::string const ape_v1 = ape_tag({{"Artist", "Someone"}, {"Cover", cover, true}}, 1000);
    std::string const id3v1 = tag_fixture::id3v1_tag("A title");
    std::string const sound = silent_frames(10);
    std::string too_large = ape;
    too_large.replace(too_large.size() - 20, 4, tag_fixture::little_endian(0x7FFFFFF0));
    std::string other_header_size = ape;
    other_header_size.replace(12, 4, tag_fixture::little_endian(100));
    std::string no_header = ape;
    no_header.replace(0, 8, "APETAGEZ");
    std::string bad_version = ape;
    bad_version.replace(bad_version.size() - 24, 4, tag_fixture::little_endian(3000));
    struct Case {
        const char* what;
        std::string closing;
        bool is_tag;
    };
    Case const cases[] = {
        {"an APE tag with a header, then an ID3v1 tag", ape + id3v1, true},
        {"an APE tag alone", ape, true},
        {"an APE tag of version 1, then an ID3v1 tag", ape_v1 + id3v1, true},
        {"an ID3v1 tag alone", id3v1, true},
        {"a footer that gives more than the file", too_large + id3v1, false},
        {"a header that gives another size", other_header_size + id3v1, false},
        {"a footer that announces a missing header", no_header, false},
        {"a footer of an unknown version", bad_version, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        audio::FileReaderMP3 reader(make(sound + c.closing));
        ASSERT_TRUE(reader.is_valid());
        std::vector<std::uint8_t> const closing = reader.read_closing_tag();
        if (!c.is_tag) {
            // Read as data, as before: what the footer spoils is looked at no further.
            EXPECT_TRUE(closing.size() <= id3v1.size());
            continue;
        }
        EXPECT_TRUE(closing == std::vector<std::uint8_t>(c.closing.begin(), c.closing.end()));
        EXPECT_NEAR(10 * 1152 / 44100.0, reader.get_duration(), 1e-9);
        std::vector<audio::MP3Data> const blocks = pull_all(reader);
        EXPECT_EQ(10u, blocks.size());
        EXPECT_TRUE(reader.is_at_end());
        EXPECT_NEAR(10 * 1152 / 44100.0, reader.get_duration(), 1e-9) << "once the whole stream was read";
        EXPECT_EQ(static_cast<std::uint32_t>(sound.size()), reader.time_to_bytes(60.0)) << "the end of the sound";
        reader.set_position(static_cast<std::uint32_t>(sound.size() + 40));
        EXPECT_TRUE(reader.get_data(1).is_empty()) << "nothing is played from inside the tags";
    }
}

// A file that begins with many empty ID3v2 tags (10 bytes each) before its stream.
TEST_F(FileReaderMP3Test, AFileOfManyEmptyTagsBeforeTheStreamOpens) {
    std::string tags;
    for (int i = 0; i < 100000; ++i) tags += std::string("ID3\x03\0\0\0\0\0\0", 10);
    audio::FileReaderMP3 reader(make(tags + silent_frames(10)));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(static_cast<std::int64_t>(tags.size()), reader.get_stream_start());
    EXPECT_EQ(10u, pull_all(reader).size());
    EXPECT_EQ(tags.size(), reader.read_leading_tag().size());
}

TEST_F(FileReaderMP3Test, FilesWithoutTwoAgreeingFramesAreNotValid) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    Case const cases[] = {
        {"text", std::string(3000, 'a')},
        {"one frame", silent_frames(1)},
        {"one frame and other data", silent_frames(1) + std::string(3000, 'x')},
        {"a header alone", mp3_header_bytes(MpegVersion::mpeg1, 3, 9, 0)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        audio::FileReaderMP3 reader(make(c.bytes));
        EXPECT_FALSE(reader.is_valid());
        EXPECT_TRUE(reader.is_at_end());
        EXPECT_TRUE(reader.get_data(1).is_empty());
    }
    audio::FileReaderMP3 missing(u"\\missing.mp3");
    EXPECT_FALSE(missing.is_valid());
}

TEST_F(FileReaderMP3Test, AnEmptyFileIsValidWithoutFormatAndDeliversNothing) {
    audio::FileReaderMP3 reader(make(""));
    EXPECT_TRUE(reader.is_valid());
    EXPECT_EQ(0u, reader.get_channels());
    EXPECT_EQ(0u, reader.get_sample_rate());
    EXPECT_EQ(0u, reader.get_bit_rate());
    EXPECT_EQ(0.0, reader.get_duration());
    EXPECT_TRUE(reader.is_at_end());
    EXPECT_TRUE(reader.get_data(1).is_empty());
}

constexpr double frame_seconds = 1152 / 44100.0;

// Frames of 32, 320 and 128 kbit/s in turn, the pad bit on every other one; their
// offsets in the file (after `before` bytes) are added to `offsets`.
std::string variable_frames(int count, std::vector<std::uint32_t>& offsets, std::size_t before = 0) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(before + bytes.size()));
        std::uint32_t const index = i % 3 == 0 ? 1 : (i % 3 == 1 ? 14 : 9);
        bytes += mp3_frame(MpegVersion::mpeg1, 3, index, 0, i % 2 == 1);
    }
    return bytes;
}

TEST_F(FileReaderMP3Test, TheTimeOfAPositionIsTheDurationOfTheFramesBeforeIt) {
    std::vector<std::uint32_t> offsets;
    std::string const frames = variable_frames(12, offsets, 700);
    struct Case {
        const char* what;
        std::string after;  // what follows the frames
    };
    for (Case const& c : {Case{"whole frames", ""}, Case{"a cut frame at the end", silent_frames(1).substr(0, 200)},
                          Case{"a tag at the end", "TAG" + std::string(125, 'x')}}) {
        SCOPED_TRACE(c.what);
        audio::FileReaderMP3 reader(make(std::string(700, 'x') + frames + c.after));
        ASSERT_TRUE(reader.is_valid());
        double const mean = static_cast<double>(frames.size()) * 8 / (12 * frame_seconds);
        EXPECT_EQ(std::lround(mean / 1000) * 1000, reader.get_bit_rate()) << "the frames' mean, not the first's";
        EXPECT_DOUBLE_EQ(12 * frame_seconds, reader.get_duration());
        EXPECT_DOUBLE_EQ(0.0, reader.bytes_to_time(300)) << "other data before the stream";
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            EXPECT_NEAR(k * frame_seconds, reader.bytes_to_time(offsets[k]), 1e-9) << "frame " << k;
            EXPECT_EQ(offsets[k], reader.time_to_bytes(k * frame_seconds)) << "frame " << k;
        }
        std::uint32_t const middle = (offsets[4] + offsets[5]) / 2;
        EXPECT_NEAR(reader.bytes_to_time(middle), 4.5 * frame_seconds, 0.01 * frame_seconds) << "half a frame";
        EXPECT_EQ(reader.time_to_bytes(reader.bytes_to_time(middle)), middle);
        EXPECT_DOUBLE_EQ(12 * frame_seconds, reader.bytes_to_time(reader.get_size()));
        EXPECT_EQ(offsets[0], reader.time_to_bytes(0.0)) << "time 0 is the first frame";
        EXPECT_EQ(12u, pull_all(reader).size());
        EXPECT_DOUBLE_EQ(12 * frame_seconds, reader.get_time());
    }
}

// A big-endian word.
std::string be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Past what opening indexes, the rest of the length is told by the encoder's tag, or else
// by the mean rate of the frames indexed; once read or asked to the end, the frames tell it.
TEST_F(FileReaderMP3Test, PastTheIndexTheLengthComesFromTheEncoderTagOrTheMeanRate) {
    int const count = 3000;
    std::vector<std::uint32_t> offsets;
    std::string const sound = variable_frames(count, offsets);
    ASSERT_GT(sound.size(), audio::FileReaderMP3::indexed_at_opening + 200000u);
    double const seconds = count * frame_seconds;
    auto const stream_bytes = static_cast<std::uint32_t>(417 + sound.size());
    auto const half_bytes = static_cast<std::uint32_t>(417 + offsets[count / 2]);
    auto tag_frame = [](const std::string& tag_text, std::size_t at, const std::string& fields) {
        std::string frame = silent_frames(1);
        frame.replace(at, tag_text.size() + fields.size(), tag_text + fields);
        return frame;
    };
    struct Case {
        const char* what;
        std::string before;  // other data before the stream
        std::string tag;
        int frames;  // of sound
    };
    Case const cases[] = {
        {"Xing, frames and bytes", "", tag_frame("Xing", 36, be32(3) + be32(count) + be32(stream_bytes)), count},
        {"Xing, frames alone", "", tag_frame("Xing", 36, be32(1) + be32(count)), count},
        {"VBRI", "", tag_frame("VBRI", 36, std::string(6, '\0') + be32(stream_bytes) + be32(count)), count},
        {"after a tag of other data", std::string(3000, 'x'), tag_frame("Xing", 36, be32(1) + be32(count)), count},
        // Appended to after the tag was written: the rest has the tagged part's mean rate.
        {"a tag for the first half", "", tag_frame("Info", 36, be32(3) + be32(count / 2) + be32(half_bytes)), count},
        {"no frame count", "", tag_frame("Xing", 36, be32(2) + be32(stream_bytes)), count},
        {"no tag", "", silent_frames(1), count + 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        audio::FileReaderMP3 reader(make(c.before + c.tag + sound));
        ASSERT_TRUE(reader.is_valid());
        double const length = c.frames * frame_seconds;
        EXPECT_NEAR(reader.get_duration(), length, 0.05);
        EXPECT_NEAR(reader.bytes_to_time(reader.get_size()), length, 1e-9) << "counted over the frames";
        EXPECT_NEAR(reader.get_duration(), length, 1e-9) << "known once counted";
        for (double const at : {0.5, seconds - 5.0}) {
            EXPECT_NEAR(reader.bytes_to_time(reader.time_to_bytes(at)), at, 0.001) << at << " s";
        }
        reader.set_time(0.0);
        EXPECT_EQ(pull_all(reader).size(), static_cast<std::size_t>(c.frames)) << "time 0 is the stream's start";
        EXPECT_NEAR(reader.get_duration(), length, 1e-9) << "read to the end";
    }
}

// A seek past the index walks the frames up to its place first: the times there are as
// exact as near the start.
TEST_F(FileReaderMP3Test, ASeekPastTheIndexGivesTheTimeOfTheFramesBeforeIt) {
    std::vector<std::uint32_t> offsets;
    std::string const sound = variable_frames(3000, offsets);
    std::size_t const far = 2900;
    ASSERT_GT(offsets[far], audio::FileReaderMP3::indexed_at_opening);
    for (std::uint32_t const place : {offsets[far], offsets[far] - 30}) {
        SCOPED_TRACE(place);
        audio::FileReaderMP3 reader(make(sound));
        ASSERT_TRUE(reader.is_valid());
        reader.set_position(place);
        EXPECT_EQ(place, reader.get_position());
        EXPECT_NEAR(reader.bytes_to_time(offsets[far]), far * frame_seconds, 1e-9);
        EXPECT_EQ(offsets[far], reader.time_to_bytes(far * frame_seconds));
        EXPECT_FALSE(reader.get_data(1).is_empty());
        EXPECT_EQ(offsets[far + 1], reader.get_position()) << "the frame there comes next";
        EXPECT_NEAR(reader.get_time(), (far + 1) * frame_seconds, 1e-9);
    }
}

TEST_F(FileReaderMP3Test, FramesOfAnotherFormatInsideTheStreamAreSkipped) {
    std::string const other = mp3_frame(MpegVersion::mpeg2, 3, 8, 0);
    audio::FileReaderMP3 reader(make(silent_frames(3) + other + silent_frames(3)));
    ASSERT_TRUE(reader.is_valid());
    std::vector<audio::MP3Data> const blocks = pull_all(reader);
    ASSERT_EQ(6u, blocks.size());
    for (auto const& block : blocks) EXPECT_EQ(417u, block.frame_length);
}

TEST_F(FileReaderMP3Test, BytesPastTheEndOfTheFileReadAsZeros) {
    // The window first holds other data; the last frames' blocks must not show any of it
    // past the end of the file (files shorter than the look-ahead, and the file's end).
    for (std::size_t junk : {std::size_t{0}, std::size_t{9000}}) {
        SCOPED_TRACE(junk);
        std::string frames = silent_frames(3);
        audio::FileReaderMP3 reader(make(std::string(junk, 'x') + frames));
        ASSERT_TRUE(reader.is_valid());
        std::vector<audio::MP3Data> const blocks = pull_all(reader);
        ASSERT_EQ(3u, blocks.size());
        audio::MP3Data const& last = blocks.back();
        ASSERT_GE(last.get_size(), 2000u);
        std::string const after = audio_test::bytes_of(last.buffer).substr(417);
        EXPECT_EQ(std::string(after.size(), '\0'), after);
    }
}

TEST_F(FileReaderMP3Test, FramesLongerThanTheLookAheadComeWhole) {
    std::string const frame = mp3_frame(MpegVersion::mpeg25, 2, 14, 2);
    ASSERT_EQ(2880u, frame.size());
    std::string bytes;
    for (int i = 0; i < 6; ++i) bytes += frame;
    audio::FileReaderMP3 reader(make(std::string(1500, 'x') + bytes));
    ASSERT_TRUE(reader.is_valid());
    std::vector<audio::MP3Data> const blocks = pull_all(reader);
    ASSERT_EQ(6u, blocks.size());
    for (auto const& block : blocks) {
        EXPECT_EQ(2880u, block.frame_length);
        EXPECT_GE(block.get_size(), 2880u);
    }
}

TEST_F(FileReaderMP3Test, PositionsAreFileBytesAndSeekingResumesAtTheNextFrame) {
    audio::FileReaderMP3 reader(make(silent_frames(10)));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(0u, reader.get_position());
    reader.set_position(417 * 4 + 10);
    EXPECT_EQ(417u * 4 + 10, reader.get_position());
    EXPECT_FALSE(reader.get_data(1).is_empty());
    EXPECT_EQ(417u * 6, reader.get_position());
    reader.set_position(0xFFFFFFFFu);
    EXPECT_EQ(reader.get_size(), reader.get_position());
    EXPECT_TRUE(reader.is_at_end());
    EXPECT_TRUE(reader.get_data(1).is_empty());
    reader.set_time(2 * 1152 / 44100.0);
    EXPECT_EQ(834u, reader.get_position());
}

TEST_F(FileReaderMP3Test, ReadBlockAndReadDurationPushWholeFrames) {
    audio::FileReaderMP3 reader(make(silent_frames(10)));
    audio_test::Collector<audio::MP3Data> collector;
    audio::connect<audio::MP3Data>(&reader, &collector);
    EXPECT_TRUE(reader.read_block(1000));
    EXPECT_EQ(3u, collector.blocks.size());
    EXPECT_TRUE(reader.read_duration(0.05));  // 800 bytes at 128 kbit/s
    EXPECT_EQ(5u, collector.blocks.size());
    EXPECT_FALSE(reader.read_block(100000)) << "the file ends first";
    EXPECT_EQ(10u, collector.blocks.size());
    audio::connect<audio::MP3Data>(&reader, nullptr);
}

// The reader and decoder together, as a play chain pulls them.
std::vector<audio::PCMData> play(const std::u16string& path) {
    audio::FileReaderMP3 reader(path);
    audio::DecoderMP3 decoder;
    audio::connect<audio::MP3Data>(&reader, &decoder);
    std::vector<audio::PCMData> blocks;
    for (int i = 0; i < 100000; ++i) {
        audio::PCMData const block = decoder.get_data(100000);
        if (block.is_empty()) break;
        blocks.push_back(block);
    }
    audio::connect<audio::MP3Data>(&reader, nullptr);
    return blocks;
}

TEST_F(FileReaderMP3Test, SilentFramesDecodeToOneFrameOfSilenceEach) {
    struct Case {
        const char* what;
        std::string frame;
        std::uint32_t channels, rate, samples;
    };
    Case const cases[] = {
        {"MPEG-1 layer III", mp3_frame(MpegVersion::mpeg1, 3, 9, 0), 2, 44100, 1152},
        {"MPEG-2 layer III mono", mp3_frame(MpegVersion::mpeg2, 3, 8, 2, false, true), 1, 16000, 576},
        {"MPEG-1 layer II", mp3_frame(MpegVersion::mpeg1, 2, 10, 1), 2, 48000, 1152},
        {"MPEG-1 layer I", mp3_frame(MpegVersion::mpeg1, 1, 12, 0), 2, 44100, 384},
        {"MPEG 2.5 layer III", mp3_frame(MpegVersion::mpeg25, 3, 4, 2), 2, 8000, 576},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (int i = 0; i < 8; ++i) bytes += c.frame;
        std::vector<audio::PCMData> const blocks = play(make(bytes));
        ASSERT_EQ(8u, blocks.size());
        for (auto const& block : blocks) {
            EXPECT_EQ(c.channels, block.channels);
            EXPECT_EQ(16u, block.bits_per_sample);
            EXPECT_EQ(c.rate, block.sample_rate);
            EXPECT_EQ(c.samples, block.get_frame_count());
            std::string const bytes_out = audio_test::bytes_of(block.buffer);
            EXPECT_EQ(std::string(bytes_out.size(), '\0'), bytes_out);
        }
    }
}

TEST_F(FileReaderMP3Test, At12000HertzTheFileOpensButDecodesToNothing) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += mp3_frame(MpegVersion::mpeg25, 3, 4, 1);
    audio::FileReaderMP3 reader(make(bytes));
    EXPECT_TRUE(reader.is_valid());
    EXPECT_EQ(12000u, reader.get_sample_rate());
    EXPECT_TRUE(play(u"\\a.mp3").empty());
}

TEST(DecoderMP3, BlocksWithoutADecodableFrameGiveAnEmptyBlockWithoutFormat) {
    std::string const frame = silent_frames(1);
    struct Case {
        const char* what;
        std::string bytes;
    };
    Case const cases[] = {
        {"no header", std::string(2000, 'x')},
        {"three bytes", frame.substr(0, 3)},
        {"a frame cut short", frame.substr(0, 200)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        audio::DecoderMP3 decoder;
        audio::PCMData const pcm = decoder.decode(audio::MP3Data(audio_test::buffer_of(c.bytes), 417));
        EXPECT_TRUE(pcm.is_empty());
        EXPECT_EQ(0u, pcm.channels);
        EXPECT_EQ(0u, pcm.sample_rate);
    }
}

// Sound encoded by our own encoder: at level 1 loud enough that the decoded frames go
// beyond full scale (clipping, and the carry of what was cut into the next sample); at a
// lower level every frame stays inside it.
std::string square_wave_mp3(std::uint32_t channels, double level) {
    std::vector<std::uint8_t> pcm;
    for (std::uint32_t i = 0; i < 44100 / 2; ++i) {
        // A square wave: its sharp edges ring past it once decoded.
        double const tone = (i / 50 % 2 == 0 ? 1.0 : -1.0) + 0.2 * std::sin(2.0 * std::numbers::pi * 4100.0 * i / 44100.0);
        for (std::uint32_t c = 0; c < channels; ++c) {
            double const v = std::clamp(32767.0 * level * (c == 0 ? tone : -0.8 * tone), -32768.0, 32767.0);
            auto const sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
            pcm.push_back(static_cast<std::uint8_t>(sample & 0xFF));
            pcm.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
    }
    audio_test::Collector<audio::MP3Data> sink;
    {
        audio::EncoderMP3 encoder(128000);
        audio::connect<audio::MP3Data>(&encoder, &sink);
        encoder.on_data(audio::PCMData(liba::SharedBuffer(static_cast<std::uint32_t>(pcm.size()), pcm.data()), channels,
                                       16, 44100));
        encoder.end_stream();
        audio::connect<audio::MP3Data>(&encoder, nullptr);
    }
    std::string mp3;
    for (audio::MP3Data const& block : sink.blocks)
        mp3.append(reinterpret_cast<const char*>(block.buffer.get_data()), block.get_size());
    return mp3;
}

// Exact 16-bit output, frame by frame: the rounding with its carry and the clipping are
// the decoder's own, so a change there shows. Fingerprints of this decoder's output, for
// frames that reach beyond full scale and for frames that stay well inside it (which the
// decoder rounds in a quicker way that must give the same samples).
TEST(DecoderMP3, FramesDecodeExactly) {
    struct Case {
        std::uint32_t channels;
        double level;
        std::uint64_t expected;
    };
    for (Case const c : {Case{1, 1.0, 1331919235219564804ull}, Case{2, 1.0, 6236567867213905496ull},
                         Case{1, 0.3, 15145204684583326491ull}, Case{2, 0.3, 14028629595702410552ull}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channel(s) at level " << c.level);
        std::string const mp3 = square_wave_mp3(c.channels, c.level) + std::string(2000, '\0');
        audio::DecoderMP3 decoder;
        std::uint64_t hash = 1469598103934665603ull;
        std::size_t samples = 0;
        int clipped = 0;
        for (std::size_t at = 0; at + 2000 < mp3.size();) {
            audio::MP3FrameHeader header;
            ASSERT_TRUE(audio::mp3_header_parse(reinterpret_cast<const std::uint8_t*>(mp3.data() + at), header)) << at;
            audio::PCMData const pcm =
                decoder.decode(audio::MP3Data(audio_test::buffer_of(mp3.substr(at, header.frame_length + 1500)),
                                              header.frame_length));
            for (std::int16_t const sample : audio_test::samples_of(pcm)) {
                hash ^= static_cast<std::uint16_t>(sample);
                hash *= 1099511628211ull;
                clipped += sample == 32767 || sample == -32768;
            }
            samples += pcm.get_size() / 2;
            at += header.frame_length;
        }
        EXPECT_GT(samples, 44100u / 2 * c.channels);
        if (c.level >= 1.0) EXPECT_GT(clipped, 100) << "the sound should reach beyond full scale";
        else EXPECT_EQ(clipped, 0) << "the sound should stay inside full scale";
        EXPECT_EQ(c.expected, hash);
    }
}

}  // namespace
