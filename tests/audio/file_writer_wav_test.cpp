/*
 * These tests check that the PCM, ADPCM and GSM WAV writers write exact headers, pass each block
 * on unchanged to a connected consumer, and create the file only when the first block comes. They
 * also check that the first block (or the old file when appending) fixes the format, and that a
 * stream that stores nothing leaves the file untouched. Appending is shown continuing the data and
 * fact counts, and refusing files of another kind or with longer headers. A child process with a
 * file-size limit fills the device, and a sparse file stands near the 4 GB limit.
 */
#include "audio/file_writer_wav_pcm.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/file_reader_wav_adpcm.h"
#include "audio/file_reader_wav_gsm.h"
#include "audio/file_reader_wav_pcm.h"
#include "audio/file_writer_wav_adpcm.h"
#include "audio/file_writer_wav_gsm.h"
#include "tests/audio/stream_helpers.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/test_device.h"

namespace {

using namespace wav_fixture;
using audio_test::buffer_of;
using audio_test::bytes_of;
using audio_test::Collector;
using testing_support::host_file_exists;
using testing_support::read_host_file;
using testing_support::write_host_file;

// Wraps the bytes in a PCM block with the given format.
audio::PCMData pcm(const std::string& bytes, std::uint32_t channels, std::uint32_t bits, std::uint32_t rate) {
    return audio::PCMData(buffer_of(bytes), channels, bits, rate);
}

// ADPCM blocks are always built with 4 bits per sample. align is the block size in bytes.
audio::ADPCMData adpcm(const std::string& bytes, std::uint32_t channels, std::uint32_t rate, std::uint32_t align) {
    return audio::ADPCMData(buffer_of(bytes), channels, 4, rate, align);
}

audio::GSMData gsm(const std::string& bytes) { return audio::GSMData(buffer_of(bytes)); }

// Reads a little-endian 32-bit value. The top byte is widened to 32 bits before its shift by 24,
// so that the shift stays out of int's sign bit.
std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint8_t>(bytes[offset]) | static_cast<std::uint8_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + 3])) << 24;
}

// The data chunk as the writers write it: last in the file, so an odd size gets no pad byte.
std::string last_data(const std::string& bytes) { return "data" + le32(static_cast<std::uint32_t>(bytes.size())) + bytes; }

// Every test in this fixture writes a.wav in the device folder and reads it back from the host.
class WavWriting : public testing_support::DeviceTest {
protected:
    std::string host() const { return device.host_path("a.wav"); }
    std::string file() const { return read_host_file(host()); }
};

// ---- Headers: each kind byte for byte, and the blocks pass on unchanged -------------------

TEST_F(WavWriting, PCMFileIsTheHeaderOf44BytesAndTheData) {
    // Two blocks of 40 and 24 bytes. The position counts bytes for PCM, so it becomes 64.
    std::string const first = counting_bytes(40);
    std::string const second = counting_bytes(24, 100);
    Collector<audio::PCMData> after;
    {
        audio::FileWriterWAVPCM writer(u"\\a.wav", false);
        audio::connect<audio::PCMData>(&writer, &after);
        writer.on_data(pcm(first, 2, 16, 11025));
        writer.on_data(pcm(second, 2, 16, 11025));
        EXPECT_TRUE(writer.is_open());
        EXPECT_EQ(64u, writer.get_position());
        // 11025 frames a second × 4 bytes × 8 bits gives 352800 bit/s.
        EXPECT_EQ(11025u * 4 * 8, writer.get_bit_rate());
    }
    EXPECT_EQ(pcm_file(2, 16, 11025, first + second), file());
    ASSERT_EQ(2u, after.blocks.size());
    EXPECT_EQ(first + second, after.all_bytes());
    EXPECT_EQ(11025u, after.blocks[1].sample_rate);
    EXPECT_EQ(2u, after.blocks[1].channels);
}

TEST_F(WavWriting, ADPCMFileIsTheHeaderOf90BytesWithCoefficientsAndFactCount) {
    // Two 512-byte ADPCM blocks. The ADPCM position counts blocks, so it becomes 2, and the fact
    // chunk counts 2 × 500 = 1000 samples.
    std::string const blocks = counting_bytes(2 * 512, 7);
    {
        audio::FileWriterWAVADPCM writer(u"\\a.wav", false);
        writer.on_data(adpcm(blocks.substr(0, 512), 2, 8000, 512));
        writer.on_data(adpcm(blocks.substr(512), 2, 8000, 512));
        EXPECT_EQ(2u, writer.get_position());
    }
    // 8000 Hz stereo: 500 samples a block, 8000 x 512 / 500 bytes a second.
    EXPECT_EQ(riff(adpcm_fmt(2, 8000, 512, 500).chunk() + fact(1000) + data(blocks)), file());
    audio::FileReaderWAVADPCM reader(u"\\a.wav");
    EXPECT_TRUE(reader.is_valid());
    EXPECT_EQ(2u, reader.get_size());
}

TEST_F(WavWriting, GSMFileIsTheHeaderOf60BytesWithFactCount) {
    // Three 65-byte GSM blocks arrive as 130 + 65 bytes. The position is 3 blocks and the fact
    // chunk holds 3 × 320 = 960 samples.
    std::string const blocks = counting_bytes(3 * 65, 1);
    {
        audio::FileWriterWAVGSM writer(u"\\a.wav", false);
        writer.on_data(gsm(blocks.substr(0, 130)));
        writer.on_data(gsm(blocks.substr(130)));
        EXPECT_EQ(3u, writer.get_position());
    }
    // The 195 bytes of data are odd in number, yet no pad byte follows because the data chunk is
    // last.
    EXPECT_EQ(riff(gsm_fmt().chunk() + fact(960) + last_data(blocks)), file());
}

TEST_F(WavWriting, PositionWhileWritingIsWhereTheReaderOfTheFileEnds) {
    {
        audio::FileWriterWAVPCM writer(u"\\a.wav", false);
        writer.on_data(pcm(counting_bytes(30), 1, 8, 8000));
        EXPECT_EQ(30u, writer.get_position());
    }
    audio::FileReaderWAVPCM reader(u"\\a.wav");
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(30u, reader.get_size());
    EXPECT_EQ(2u, reader.get_data(2).get_size());
    EXPECT_EQ(2u, reader.get_position());
}

// ---- No block, no file; the first block fixes the format ---------------------------------

TEST_F(WavWriting, NothingWrittenLeavesNoFile) {
    { audio::FileWriterWAVPCM writer(u"\\a.wav", false); }
    { audio::FileWriterWAVADPCM writer(u"\\a.wav", false); }
    {
        audio::FileWriterWAVGSM writer(u"\\a.wav", false);
        // The end-of-stream signal is no block to store.
        writer.on_data(audio::GSMData());
    }
    {
        audio::FileWriterWAVPCM writer(u"\\a.wav", false);
        // An empty PCM block also creates no file, although the writer stays open.
        writer.on_data(audio::PCMData());
        EXPECT_TRUE(writer.is_open());
    }
    EXPECT_FALSE(host_file_exists(host()));
}

TEST_F(WavWriting, BlocksInAnotherFormatThanTheFirstAreLeftOutButPassedOn) {
    Collector<audio::PCMData> after;
    {
        audio::FileWriterWAVPCM writer(u"\\a.wav", false);
        audio::connect<audio::PCMData>(&writer, &after);
        // This first block fixes 1 channel, 16 bits and 8000 Hz. The next three differ in bits,
        // channels or rate and are dropped, so only "abcd" + "ef" (6 bytes) are stored. All five
        // blocks are still passed on.
        writer.on_data(pcm("abcd", 1, 16, 8000));
        writer.on_data(pcm("xy", 1, 8, 8000));
        writer.on_data(pcm("XXXX", 2, 16, 8000));
        writer.on_data(pcm("ZZ", 1, 16, 11025));
        writer.on_data(pcm("ef", 1, 16, 8000));
        EXPECT_TRUE(writer.is_open());
        EXPECT_EQ(6u, writer.get_position());
    }
    EXPECT_EQ(pcm_file(1, 16, 8000, "abcdef"), file());
    EXPECT_EQ(5u, after.blocks.size());
}

TEST_F(WavWriting, ADPCMBlockOfThreeChannelsCreatesNoFileAndIsPassedOn) {
    Collector<audio::ADPCMData> after;
    {
        audio::FileWriterWAVADPCM writer(u"\\a.wav", false);
        audio::connect<audio::ADPCMData>(&writer, &after);
        // The ADPCM writer refuses three channels: no file is made, but the block still reaches
        // the consumer.
        writer.on_data(adpcm(counting_bytes(768), 3, 8000, 768));
    }
    EXPECT_FALSE(host_file_exists(host()));
    ASSERT_EQ(1u, after.blocks.size());
    EXPECT_EQ(3u, after.blocks[0].channels);
}

// ---- Appending ------------------------------------------------------------------------------

TEST_F(WavWriting, AppendContinuesTheDataOfAPCMFile) {
    write_host_file(host(), pcm_file(1, 16, 8000, "abcdef"));
    {
        // The position starts at the old file's 6 data bytes.
        audio::FileWriterWAVPCM writer(u"\\a.wav", true);
        EXPECT_TRUE(writer.is_open());
        EXPECT_EQ(6u, writer.get_position());
        writer.on_data(pcm("ghij", 1, 16, 8000));
        // The old file's format rules.
        writer.on_data(pcm("KLMN", 2, 16, 8000));
        EXPECT_EQ(10u, writer.get_position());
    }
    EXPECT_EQ(pcm_file(1, 16, 8000, "abcdefghij"), file());
}

TEST_F(WavWriting, AppendToGSMFileOfMBlocksCountsMPlusNBlocks) {
    // 3 old blocks and 2 new ones give a fact count of 5 × 320 = 1600 samples and a position of 5.
    std::string const old_blocks = counting_bytes(3 * 65);
    std::string const new_blocks = counting_bytes(2 * 65, 50);
    write_host_file(host(), riff(gsm_fmt().chunk() + fact(3 * 320) + data(old_blocks)));
    {
        audio::FileWriterWAVGSM writer(u"\\a.wav", true);
        EXPECT_EQ(3u, writer.get_position());
        writer.on_data(gsm(new_blocks));
        EXPECT_EQ(5u, writer.get_position());
    }
    EXPECT_EQ(riff(gsm_fmt().chunk() + fact(5 * 320) + last_data(old_blocks + new_blocks)), file());
}

TEST_F(WavWriting, AppendToADPCMFileContinuesItsFactCount) {
    std::string const old_block = counting_bytes(256);
    std::string const new_block = counting_bytes(256, 9);
    // The old file's block align of 256 fixes the format. One new 256-byte block raises the fact
    // count from 500 to 1000, and the 512-byte block is left out.
    write_host_file(host(), riff(adpcm_fmt(1, 8000, 256, 500).chunk() + fact(500) + data(old_block)));
    {
        audio::FileWriterWAVADPCM writer(u"\\a.wav", true);
        writer.on_data(adpcm(new_block, 1, 8000, 256));
        // Another block align than the file's is left out.
        writer.on_data(adpcm(counting_bytes(512), 1, 8000, 512));
    }
    EXPECT_EQ(riff(adpcm_fmt(1, 8000, 256, 500).chunk() + fact(1000) + data(old_block + new_block)), file());
}

// A LIST chunk after the data is dropped. A data size of 5 for mono 16-bit holds 2 whole frames
// ("abcd"), so the stray "X" is dropped. Either way, appending "ef" gives the same file.
TEST_F(WavWriting, AppendDropsWhatFollowsTheDataAndAPartialFrame) {
    struct Case {
        const char* name;
        std::string old_file;
    };
    Case const cases[] = {
        {"chunk after the data", pcm_file(1, 16, 8000, "abcd") + chunk("LIST", "INFOtext")},
        {"half a frame at the end", riff(pcm_fmt(1, 16, 8000).chunk() + "data" + le32(5) + "abcdX")},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_host_file(host(), c.old_file);
        {
            audio::FileWriterWAVPCM writer(u"\\a.wav", true);
            writer.on_data(pcm("ef", 1, 16, 8000));
        }
        EXPECT_EQ(pcm_file(1, 16, 8000, "abcdef"), file());
    }
}

// The file is cut after its data and its header written anew only when the first block
// comes: an append that records nothing (at most the end-of-stream signal) leaves the file
// as it was, a stale header, half a frame or block, a chunk or a tag after the data included.
TEST_F(WavWriting, AnAppendThatWritesNothingLeavesTheFileAsItWas) {
    std::string const list = chunk("LIST", "INFOtext");
    std::string const tag = "TAG" + std::string(125, 'x');
    struct Case {
        const char* name;
        std::string old_file;
        void (*append_nothing)();
    };
    // The lambdas capture nothing, so they convert to the plain function pointer the Case holds.
    auto const pcm_writer = [] {
        audio::FileWriterWAVPCM writer(u"\\a.wav", true);
        EXPECT_TRUE(writer.is_open());
        writer.on_data(audio::PCMData());
    };
    auto const adpcm_writer = [] {
        audio::FileWriterWAVADPCM writer(u"\\a.wav", true);
        EXPECT_TRUE(writer.is_open());
        writer.on_data(audio::ADPCMData());
    };
    auto const gsm_writer = [] {
        audio::FileWriterWAVGSM writer(u"\\a.wav", true);
        EXPECT_TRUE(writer.is_open());
    };
    Case const cases[] = {
        {"PCM with a stale header", riff(pcm_fmt(1, 16, 8000).chunk() + "data" + le32(2) + "ab") + "cdeX", pcm_writer},
        {"PCM with a chunk after the data", pcm_file(1, 16, 8000, "abcd") + list, pcm_writer},
        {"PCM with a tag after the data", pcm_file(1, 16, 8000, "abcd") + tag, pcm_writer},
        {"ADPCM with a stale header",
         riff(adpcm_fmt(1, 8000, 256, 500).chunk() + fact(500) + data(counting_bytes(256))) + counting_bytes(300),
         adpcm_writer},
        {"GSM with a tag after the data", riff(gsm_fmt().chunk() + fact(320) + data(counting_bytes(65))) + tag,
         gsm_writer},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_host_file(host(), c.old_file);
        c.append_nothing();
        EXPECT_EQ(c.old_file, file());
    }
}

// Appending where the header is refused leaves the file as it was: not rewritten with
// another kind's header, not created when missing.
template <class Writer, class Block>
void append_and_expect_refusal(const std::string& host, const std::string& old_file, const Block& block) {
    write_host_file(host, old_file);
    Collector<Block> after;
    {
        Writer writer(u"\\a.wav", true);
        audio::connect<Block>(&writer, &after);
        EXPECT_FALSE(writer.is_open());
        writer.on_data(block);
    }
    EXPECT_EQ(old_file, read_host_file(host));
    EXPECT_EQ(1u, after.blocks.size());
}

TEST_F(WavWriting, AppendToAFileOfAnotherKindLeavesItUntouched) {
    std::string const pcm_wav = pcm_file(1, 16, 8000, counting_bytes(130));
    std::string const gsm_wav = riff(gsm_fmt().chunk() + fact(320) + data(counting_bytes(65)));
    append_and_expect_refusal<audio::FileWriterWAVGSM>(host(), pcm_wav, gsm(counting_bytes(65)));
    append_and_expect_refusal<audio::FileWriterWAVPCM>(host(), gsm_wav, pcm("abcd", 1, 16, 8000));
    append_and_expect_refusal<audio::FileWriterWAVADPCM>(host(), pcm_wav, adpcm(counting_bytes(256), 1, 8000, 256));
    // This text has no RIFF header at all.
    append_and_expect_refusal<audio::FileWriterWAVPCM>(
        host(), "just some text, long enough to hold a header of forty-four bytes or so", pcm("abcd", 1, 16, 8000));
}

// The reader accepts these, but their header is longer than the writer's own, so that
// rewriting it at the end would overwrite the start of the data.
TEST_F(WavWriting, AppendToAFileWithALongerHeaderLeavesItUntouched) {
    // A PCM fmt chunk of 18 bytes (16 plus a 2-byte extension), and below, a GSM file with a LIST
    // chunk before its data. Both push the data start past where the writer's own header would
    // end.
    std::string const fmt_of_18_bytes = chunk("fmt ", pcm_fmt(1, 16, 8000).chunk().substr(8) + le16(0));
    append_and_expect_refusal<audio::FileWriterWAVPCM>(host(), riff(fmt_of_18_bytes + data(counting_bytes(130))),
                                                       pcm("abcd", 1, 16, 8000));
    append_and_expect_refusal<audio::FileWriterWAVGSM>(
        host(), riff(gsm_fmt().chunk() + fact(320) + chunk("LIST", "x") + data(counting_bytes(65))),
        gsm(counting_bytes(65)));
}

TEST_F(WavWriting, AppendToAMissingFileCreatesNothing) {
    {
        audio::FileWriterWAVPCM writer(u"\\a.wav", true);
        EXPECT_FALSE(writer.is_open());
        writer.on_data(pcm("abcd", 1, 16, 8000));
    }
    EXPECT_FALSE(host_file_exists(host()));
}

// ---- A full device ----------------------------------------------------------------------------

// The device fills up while the writer writes (the child process may grow files only to a
// limit). The file must end at the last whole frame or block that reached it, its header
// must say so, and the writer must not claim the block that did not fit.
TEST_F(WavWriting, FullDeviceEndsTheFileAtTheLastWholeUnitAndTheHeaderMatches) {
    // The "fast" style runs each record() in a forked child, so the file-size limit and the
    // ignored signal apply to that child only.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* name;
        std::uint32_t header;
        std::uint32_t unit;
        std::uint32_t limit;
        // Whether the recording asks the writer if it is still open (else the failure is
        // met only when the writer ends).
        bool asks = true;
    };
    // 16-bit stereo PCM in blocks of 40 frames; GSM in blocks of 2 x 65 bytes.
    Case const cases[] = {
        {"PCM, the device fills inside a frame", 44, 4, 44 + 160 + 150 + 2},
        {"PCM, the device fills at a frame's end", 44, 4, 44 + 160 + 100},
        {"GSM, the device fills inside a block", 60, 65, 60 + 130 + 70},
        {"GSM, the device fills inside a block, met at the end", 60, 65, 60 + 130 + 70, false},
    };
    std::string const source = counting_bytes(5 * 160, 3);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(host());
        auto const record = [&] {
            // Soft and hard limits are both set. SIGXFSZ is ignored so that a write past the limit
            // fails with an error instead of killing the child. Exit code 2 marks a limit that
            // could not be set.
            struct rlimit const limit = {c.limit, c.limit};
            std::signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
            bool stopped = false;
            std::size_t passed = 0;
            // A unit of 4 picks the PCM case (16-bit stereo frames); a unit of 65 picks GSM.
            if (c.unit == 4) {
                Collector<audio::PCMData> after;
                audio::FileWriterWAVPCM writer(u"\\a.wav", false);
                audio::connect<audio::PCMData>(&writer, &after);
                for (std::size_t at = 0; at < source.size(); at += 160) writer.on_data(pcm(source.substr(at, 160), 2, 16, 8000));
                stopped = !writer.is_open();
                passed = after.blocks.size();
            } else {
                Collector<audio::GSMData> after;
                audio::FileWriterWAVGSM writer(u"\\a.wav", false);
                audio::connect<audio::GSMData>(&writer, &after);
                // 800 source bytes give 6 GSM blocks of 130 bytes; the last 20 bytes are never
                // sent.
                for (std::size_t at = 0; at + 130 <= source.size(); at += 130) writer.on_data(gsm(source.substr(at, 130)));
                stopped = !c.asks || !writer.is_open();
                passed = after.blocks.size();
            }
            // The child exits 0 only if the writer had stopped and every block was still passed
            // on: 800 / 160 = 5 for PCM, 800 / 130 = 6 for GSM.
            std::_Exit(stopped && passed == source.size() / (c.unit == 4 ? 160 : 130) ? 0 : 1);
        };
        EXPECT_EXIT(record(), testing::ExitedWithCode(0), "");
        std::string const written = file();
        ASSERT_GE(written.size(), c.header);
        // The data size is the last 4 bytes of the header: offset 40 for PCM and 56 for GSM. For
        // example, the GSM limit 60 + 130 + 70 = 260 leaves room for at most one more whole
        // 65-byte block after the first 130 bytes.
        std::uint32_t const data_size = u32_at(written, c.header - 4);
        EXPECT_EQ(written.size(), c.header + data_size);
        EXPECT_EQ(0u, data_size % c.unit);
        // The RIFF size at offset 4 must equal the file size minus its 8-byte chunk head.
        EXPECT_EQ(written.size() - 8, u32_at(written, 4));
        EXPECT_EQ(source.substr(0, data_size), written.substr(c.header));
        EXPECT_LE(written.size(), c.limit);
        if (c.unit == 65) {
            // The GSM fact count at offset 48 must be 320 samples for each stored 65-byte block.
            EXPECT_EQ(data_size / 65 * 320, u32_at(written, 48));
        }
    }
}

// Sizes in a WAV header are 32-bit: a file that would grow past 4 GB is full.
TEST_F(WavWriting, AppendThatWouldPassFourGigabytesWritesNothing) {
    // The file then ends at 0xFFFFFFC0 bytes. Adding 128 bytes would take it past 0xFFFFFFFF,
    // which no 32-bit size can hold.
    std::uint32_t const old_size = 0xFFFFFFC0u - 44;
    std::string const header = "RIFF" + le32(36 + old_size) + "WAVE" + pcm_fmt(2, 16, 8000).chunk() + "data" + le32(old_size);
    write_host_file(host(), header);
    std::error_code error;
    // A sparse file: no room is taken by the data.
    std::filesystem::resize_file(host(), std::uint64_t{44} + old_size, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    {
        audio::FileWriterWAVPCM writer(u"\\a.wav", true);
        ASSERT_TRUE(writer.is_open());
        writer.on_data(pcm(counting_bytes(128), 2, 16, 8000));
        // The refused block closes the writer and leaves its position, the file's length and its
        // 44 header bytes unchanged.
        EXPECT_FALSE(writer.is_open());
        EXPECT_EQ(old_size, writer.get_position());
    }
    EXPECT_EQ(std::uintmax_t{44} + old_size, std::filesystem::file_size(host()));
    std::ifstream in(host(), std::ios::binary);
    std::string start(44, '\0');
    in.read(start.data(), 44);
    EXPECT_EQ(header, start);
    // The nearly 4 GB sparse file is removed so that it does not stay on the host.
    std::filesystem::remove(host());
}

}  // namespace
