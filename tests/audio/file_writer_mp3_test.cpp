// The MP3 writer: what reaches the file and when, appending, and copying frames from the
// MP3 reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/file_reader_mp3.h"
#include "audio/file_writer_mp3.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/stream_helpers.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::read_host_file;

audio::MP3Data block_of(const std::string& bytes) {
    return audio::MP3Data(audio_test::buffer_of(bytes), static_cast<std::uint32_t>(bytes.size()));
}

// Bytes that differ from block to block, so that a lost or doubled block shows.
std::string numbered_bytes(std::size_t count, int seed) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 13) & 0xFF);
    return bytes;
}

class FileWriterMP3Test : public testing_support::DeviceTest {};

TEST_F(FileWriterMP3Test, TheBufferIsWrittenOnceItHoldsASecondOfSoundAndTheRestAtTheEnd) {
    struct Case {
        const char* what;
        std::string first_bytes;  // the stream's first block starts with them
        std::size_t second;       // bytes of a second at the stream's bit rate
    };
    Case const cases[] = {
        {"128 kbit/s", audio_test::mp3_header_bytes(audio_test::MpegVersion::mpeg1, 3, 9, 0), 16000},
        {"no frame header: 32 kbit/s taken", "", 4000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const path = device.host_path("out.mp3");
        std::filesystem::remove(path);
        std::string all;
        {
            audio::FileWriterMP3 writer(u"\\out.mp3", false);
            for (int i = 0; i < 40; ++i) {
                std::string bytes = numbered_bytes(1000, i);
                if (i == 0) bytes.replace(0, c.first_bytes.size(), c.first_bytes);
                all += bytes;
                writer.on_data(block_of(bytes));
                std::size_t const whole_seconds = all.size() / c.second * c.second;
                // Each write takes what was buffered once a second's bytes were there.
                EXPECT_EQ(whole_seconds, read_host_file(path).size()) << "block " << i;
            }
            EXPECT_TRUE(writer.is_open());
            EXPECT_EQ(40000u, writer.get_position());
        }
        EXPECT_EQ(all, read_host_file(path));
    }
}

TEST_F(FileWriterMP3Test, OnlyTheFrameLengthOfEachBlockIsStored) {
    {
        audio::FileWriterMP3 writer(u"\\out.mp3", false);
        writer.on_data(audio::MP3Data(audio_test::buffer_of("abcdefgh"), 3));
        writer.on_data(audio::MP3Data(audio_test::buffer_of("XYZ"), 0));
        // A length beyond the block's bytes stores only what is there.
        writer.on_data(audio::MP3Data(audio_test::buffer_of("12"), 5000));
        EXPECT_EQ(5u, writer.get_position());
    }
    EXPECT_EQ("abc12", read_host_file(device.host_path("out.mp3")));
}

TEST_F(FileWriterMP3Test, ABlockLargerThanTheBufferGoesStraightToTheFileInOrder) {
    std::string const small = numbered_bytes(500, 1);
    std::string const large = numbered_bytes(150000, 2);
    {
        audio::FileWriterMP3 writer(u"\\out.mp3", false);
        writer.on_data(block_of(small));
        writer.on_data(block_of(large));
        writer.on_data(block_of(small));
    }
    EXPECT_EQ(small + large + small, read_host_file(device.host_path("out.mp3")));
}

TEST_F(FileWriterMP3Test, AppendingContinuesAtTheEndAndWritingAnewEmptiesTheFileAtItsFirstBytes) {
    std::string const path = device.host_path("out.mp3");
    testing_support::write_host_file(path, "old bytes");
    {
        audio::FileWriterMP3 writer(u"\\out.mp3", true);
        EXPECT_EQ(9u, writer.get_position());
        writer.on_data(block_of("+new"));
        EXPECT_EQ(13u, writer.get_position());
    }
    EXPECT_EQ("old bytes+new", read_host_file(path));
    {
        audio::FileWriterMP3 writer(u"\\out.mp3", false);
        EXPECT_EQ(0u, writer.get_position());
        writer.on_data(block_of("fresh"));
    }
    EXPECT_EQ("fresh", read_host_file(path));
    {
        // Cut only when the first bytes are written: a stream that brings none leaves the file.
        audio::FileWriterMP3 writer(u"\\out.mp3", false);
        EXPECT_TRUE(writer.is_open());
        writer.on_data(audio::MP3Data(audio_test::buffer_of("unused"), 0));
        writer.end_stream({0x55});
        EXPECT_EQ("fresh", read_host_file(path));
    }
    EXPECT_EQ("fresh", read_host_file(path));
    {
        audio::FileWriterMP3 writer(u"\\new.mp3", true);
        EXPECT_TRUE(writer.is_open());
        writer.on_data(block_of("made"));
    }
    EXPECT_EQ("made", read_host_file(device.host_path("new.mp3")));
}

// Written anew, an existing file keeps its old bytes until the buffer first goes to it (a
// crash before then leaves it whole), and from then on holds the new bytes only, whether it was
// longer or shorter than they are; a stream that never fills the buffer replaces it at the end.
TEST_F(FileWriterMP3Test, WritingAnewCutsTheFileWhenItsFirstBytesAreWrittenToIt) {
    struct Case {
        std::size_t old_size;
        int blocks;  // of 1000 bytes, at 128 kbit/s: a second is 16000 bytes
    };
    for (Case const c : {Case{100000, 20}, Case{5, 20}, Case{100000, 3}}) {
        SCOPED_TRACE(testing::Message() << c.old_size << " old bytes, " << c.blocks << " blocks");
        std::string const path = device.host_path("out.mp3");
        std::string const old = numbered_bytes(c.old_size, 99);
        testing_support::write_host_file(path, old);
        std::string all;
        {
            audio::FileWriterMP3 writer(u"\\out.mp3", false);
            EXPECT_FALSE(writer.has_sound_in_file());
            for (int i = 0; i < c.blocks; ++i) {
                std::string bytes = numbered_bytes(1000, i);
                if (i == 0) bytes.replace(0, 4, audio_test::mp3_header_bytes(audio_test::MpegVersion::mpeg1, 3, 9, 0));
                all += bytes;
                writer.on_data(block_of(bytes));
                bool const reached = all.size() >= 16000;
                EXPECT_TRUE(read_host_file(path) == (reached ? all.substr(0, 16000) : old)) << "block " << i;
                EXPECT_EQ(writer.has_sound_in_file(), reached) << "block " << i;
            }
        }
        EXPECT_TRUE(read_host_file(path) == all);
    }
}

// A recording cut off leaves part of a frame at the end: appending writes over it. Other
// bytes after the last whole frame are kept, and a tag that closes the file stays after the
// new frames.
TEST_F(FileWriterMP3Test, AppendingReplacesACutLastFrameAndKeepsAnythingElse) {
    std::string const frames = audio_test::silent_frames(4);
    std::string const frame = audio_test::silent_frames(1);
    std::string const tag = "TAG" + std::string(125, 'x');
    std::string const other_format = audio_test::mp3_frame(audio_test::MpegVersion::mpeg2, 3, 8, 0).substr(0, 50);
    struct Case {
        const char* what;
        std::string tail;  // after the whole frames
        std::string before, after;  // what stays before and after the new frame
    };
    Case const cases[] = {
        {"a cut frame", frame.substr(0, 200), "", ""},
        {"the first bytes of a header", frame.substr(0, 2), "", ""},
        {"nothing", "", "", ""},
        {"a tag", tag, "", tag},
        {"a frame of another format, cut", other_format, other_format, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const path = device.host_path("cut.mp3");
        testing_support::write_host_file(path, frames + c.tail);
        {
            audio::FileWriterMP3 writer(u"\\cut.mp3", true);
            EXPECT_EQ(frames.size() + c.before.size(), writer.get_position());
            writer.on_data(block_of(frame));
        }
        EXPECT_EQ(frames + c.before + frame + c.after, read_host_file(path));
    }
}

// Appending to a stream that begins with the encoder's tag frame, before a tag that closes
// the file: the tag frame ends up counting the old frames and the new, however the new ones
// came in blocks (one may end inside a header), and the closing tag follows the sound after
// every write, so that a crash between writes leaves it at the end. New bytes that are no
// frames take the tag frame's name, so that decoders play the whole file.
TEST_F(FileWriterMP3Test, AppendingMakesTheTagFrameCountTheWholeStreamBeforeTheClosingTag) {
    std::string info = audio_test::silent_frames(1, 5);
    info.replace(36, 4, "Xing");
    std::string const old = info + audio_test::silent_frames(4);
    std::string const tag = "TAG" + std::string(125, 'x');
    std::string const frames = audio_test::silent_frames(60);
    struct Case {
        const char* what;
        std::string tail, added;
        bool counted;
    };
    Case const cases[] = {
        {"frames", "", frames, true},
        {"frames before an ID3v1 tag", tag, frames, true},
        {"other bytes among the frames", tag, frames.substr(0, 5000) + "garbage" + frames.substr(5000), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const path = device.host_path("tagged.mp3");
        testing_support::write_host_file(path, old + c.tail);
        {
            audio::FileWriterMP3 writer(u"\\tagged.mp3", true);
            EXPECT_EQ(old.size(), writer.get_position());
            for (std::size_t at = 0; at < c.added.size(); at += 333) {
                writer.on_data(block_of(c.added.substr(at, 333)));
                std::string const now = read_host_file(path);
                EXPECT_TRUE(now.ends_with(c.tail) && now.size() >= old.size() + c.tail.size()) << "after " << at;
                std::size_t const sound = now.size() - c.tail.size();
                EXPECT_TRUE(now.substr(0, sound) == (old + c.added).substr(0, sound)) << "after " << at;
            }
            writer.end_stream({});
        }
        std::string const file = read_host_file(path);
        ASSERT_EQ(old.size() + c.added.size() + c.tail.size(), file.size());
        EXPECT_TRUE(file.ends_with(c.tail));
        auto const* const bytes = reinterpret_cast<const std::uint8_t*>(file.data());
        audio::MP3FrameHeader header;
        ASSERT_TRUE(audio::mp3_header_parse(bytes, header));
        audio::MP3StreamTag const counts = audio::mp3_read_stream_tag(bytes, header.frame_length, header);
        if (c.counted) {
            EXPECT_EQ(64u, counts.frames);
            EXPECT_EQ(old.size() + c.added.size(), counts.bytes);
        } else {
            EXPECT_EQ(std::string::npos, file.substr(0, info.size()).find("Xing")) << "the tag frame is silence";
        }
    }
}

TEST_F(FileWriterMP3Test, AWriterThatCannotOpenItsFileIsNotOpen) {
    audio::FileWriterMP3 writer(u"\\no such folder\\out.mp3", false);
    EXPECT_FALSE(writer.is_open());
    writer.on_data(block_of("ignored"));
    EXPECT_EQ(0u, writer.get_position());
}

TEST_F(FileWriterMP3Test, FramesCopiedFromTheReaderAreStoredExactly) {
    // Other data before the frames is left behind; frames of every length come whole.
    std::string frames;
    for (int i = 0; i < 30; ++i)
        frames += audio_test::mp3_frame(audio_test::MpegVersion::mpeg1, 3, i % 2 == 0 ? 9 : 14, 0, i % 3 == 0);
    testing_support::write_host_file(device.host_path("in.mp3"), std::string(700, 'j') + frames);
    {
        audio::FileReaderMP3 reader(u"\\in.mp3");
        audio::FileWriterMP3 writer(u"\\out.mp3", false);
        audio::connect<audio::MP3Data>(&reader, &writer);
        EXPECT_FALSE(reader.read_block(0xFFFFFFFFu));
        audio::connect<audio::MP3Data>(&reader, nullptr);
        EXPECT_EQ(frames.size(), writer.get_position());
    }
    EXPECT_EQ(frames, read_host_file(device.host_path("out.mp3")));
}

}  // namespace
