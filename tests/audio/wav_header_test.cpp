/*
 * Checks the three WAV readers (PCM, ADPCM, GSM) against files built byte by byte with the
 * wav_fixture helpers. Each header case is written to the test device and opened by all three
 * readers, and at most one of them may accept it. Other tests check the fields an accepted header
 * leaves in its record, how a data size past the file's end is cut, how far sound runs when the
 * data chunk is last in the file or tags follow it, and that the coded records write back the
 * extension they read.
 */
#include "audio/wav_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/file_reader_wav_adpcm.h"
#include "audio/file_reader_wav_gsm.h"
#include "audio/file_reader_wav_pcm.h"
#include "tests/audio/tag_fixture.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/test_device.h"

namespace {

using namespace wav_fixture;

// Which reader must accept a case; none means all three refuse it.
enum class Kind { none, pcm, adpcm, gsm };

// One file for the readers. The name goes into SCOPED_TRACE, so a failure names its case.
struct HeaderCase {
    const char* name;
    std::string file;
    Kind accepted_by;
};

// Returns a copy of fmt with one 32-bit field replaced through the pointer to member. fmt is taken
// by value, so a shared format such as pcm16 stays unchanged.
Fmt with(Fmt fmt, std::uint32_t Fmt::*field, std::uint32_t value) {
    fmt.*field = value;
    return fmt;
}

// The given fmt chunk followed by a 40-byte data chunk, which is 20 whole frames for pcm16.
std::string pcm_with(const Fmt& fmt) { return riff(fmt.chunk() + data(counting_bytes(40))); }

// Mono, 16 bits, 8000 Hz, so one frame and its block align are 2 bytes.
const Fmt pcm16 = pcm_fmt(1, 16, 8000);

std::vector<HeaderCase> pcm_cases() {
    std::string const samples = data(counting_bytes(40));
    std::string const list = chunk("LIST", "INFOISFT" + le32(4) + "abc");
    // The extension bytes follow the 16 bytes of fields. le16(0) makes the chunk 18 bytes, and "x"
    // makes it 17, which must be followed by a pad byte.
    Fmt eighteen_bytes = pcm16;
    eighteen_bytes.extension = le16(0);
    Fmt odd_size = pcm16;
    odd_size.extension = "x";
    // A complete file, cut to make two cases. Replacing its first 4 bytes breaks the RIFF id, and
    // its first 30 bytes end 10 bytes into the fmt fields (12 of RIFF header, 8 of chunk header).
    std::string const whole = pcm_file(1, 16, 8000, counting_bytes(40));
    return {
        {"8-bit mono", pcm_file(1, 8, 11025, counting_bytes(40)), Kind::pcm},
        {"16-bit stereo", pcm_file(2, 16, 44100, counting_bytes(40)), Kind::pcm},
        {"24-bit mono", pcm_file(1, 24, 48000, counting_bytes(42)), Kind::pcm},
        {"18-byte fmt chunk", riff(eighteen_bytes.chunk() + samples), Kind::pcm},
        {"odd-sized fmt chunk with its pad byte", riff(odd_size.chunk() + samples), Kind::pcm},
        {"other chunks between fmt and data", riff(pcm16.chunk() + list + fact(20) + samples), Kind::pcm},
        {"odd-sized chunk with its pad byte before data", riff(pcm16.chunk() + chunk("junk", "abc") + samples),
         Kind::pcm},
        {"empty data chunk", riff(pcm16.chunk() + data("")), Kind::pcm},
        {"fmt chunk not first", riff(list + pcm16.chunk() + samples), Kind::none},
        {"format tag 3 (float)", pcm_with(with(pcm16, &Fmt::tag, 3)), Kind::none},
        {"format tag 0xFFFE (extensible)", pcm_with(with(pcm16, &Fmt::tag, 0xFFFE)), Kind::none},
        {"no data chunk", riff(pcm16.chunk() + list), Kind::none},
        {"data chunk header cut off", riff(pcm16.chunk() + "data" + le16(4)), Kind::none},
        {"chunk running past the end before data", riff(pcm16.chunk() + "junk" + le32(1000) + samples), Kind::none},
        {"not RIFF", "RF64" + whole.substr(4), Kind::none},
        {"not WAVE", riff(pcm16.chunk() + samples, "AVI "), Kind::none},
        {"cut inside the fmt fields", whole.substr(0, 30), Kind::none},
        {"empty file", "", Kind::none},
        {"fmt chunk shorter than its fields", riff(chunk("fmt ", le16(1) + le16(1)) + samples), Kind::none},
        {"0 channels", pcm_with(with(pcm16, &Fmt::channels, 0)), Kind::none},
        {"0 bits per sample", pcm_with(with(pcm16, &Fmt::bits, 0)), Kind::none},
        {"0 sample rate", pcm_with(with(pcm16, &Fmt::rate, 0)), Kind::none},
        {"0 block align", pcm_with(with(pcm16, &Fmt::block_align, 0)), Kind::none},
        {"block align not one frame", pcm_with(with(pcm16, &Fmt::block_align, 3)), Kind::none},
    };
}

// By default this gives 2 blocks of 256 bytes, and a fact count of 1000 that is 2 × 500 samples
// for the usual mono format.
std::string adpcm_file(const Fmt& fmt, std::uint32_t fact_samples = 1000, std::uint32_t data_bytes = 512) {
    return riff(fmt.chunk() + fact(fact_samples) + data(counting_bytes(data_bytes)));
}

std::vector<HeaderCase> adpcm_cases() {
    Fmt const mono = adpcm_fmt(1, 8000, 256, 500);
    Fmt short_fmt = mono;
    // Keeps 10 bytes of the extension, so the coefficient table the fmt promises is cut short.
    short_fmt.extension = short_fmt.extension.substr(0, 10);
    return {
        {"ADPCM mono", adpcm_file(mono), Kind::adpcm},
        {"ADPCM stereo", adpcm_file(adpcm_fmt(2, 44100, 2048, 2036)), Kind::adpcm},
        {"ADPCM fact chunk after the data", riff(mono.chunk() + data(counting_bytes(512)) + fact(1000)),
         Kind::adpcm},
        {"ADPCM smallest mono block", adpcm_file(adpcm_fmt(1, 8000, 8, adpcm_samples_per_block(8, 1))), Kind::adpcm},
        {"ADPCM smallest stereo block", adpcm_file(adpcm_fmt(2, 8000, 15, adpcm_samples_per_block(15, 2))),
         Kind::adpcm},
        {"ADPCM 6 coefficient pairs", adpcm_file(adpcm_fmt(1, 8000, 256, 500, 6)), Kind::none},
        {"ADPCM 8 bits per sample", adpcm_file(with(mono, &Fmt::bits, 8)), Kind::none},
        {"ADPCM 3 channels", adpcm_file(adpcm_fmt(3, 8000, 768, 500)), Kind::none},
        {"ADPCM 0 channels", adpcm_file(with(mono, &Fmt::channels, 0)), Kind::none},
        {"ADPCM 0 sample rate", adpcm_file(with(mono, &Fmt::rate, 0)), Kind::none},
        {"ADPCM mono block align 7", adpcm_file(adpcm_fmt(1, 8000, 7, 2)), Kind::none},
        {"ADPCM stereo block align 14", adpcm_file(adpcm_fmt(2, 8000, 14, 2)), Kind::none},
        {"ADPCM 0 block align", adpcm_file(with(mono, &Fmt::block_align, 0)), Kind::none},
        {"ADPCM 0 samples per block", adpcm_file(adpcm_fmt(1, 8000, 256, 0)), Kind::none},
        {"ADPCM without fact chunk", riff(mono.chunk() + data(counting_bytes(512))), Kind::none},
        {"ADPCM fmt chunk shorter than its coefficient table", adpcm_file(short_fmt), Kind::none},
    };
}

// 130 data bytes are 2 of GSM's 65-byte blocks, and the fact count of 640 is 2 × 320 samples.
std::string gsm_file(const Fmt& fmt) { return riff(fmt.chunk() + fact(640) + data(counting_bytes(130))); }

std::vector<HeaderCase> gsm_cases() {
    Fmt other_block_length = gsm_fmt();
    // Replaces the extension with a 2-byte one whose samples-per-block value is 0.
    other_block_length.extension = le16(2) + le16(0);
    return {
        {"GSM", gsm_file(gsm_fmt()), Kind::gsm},
        {"GSM at 11025 Hz", gsm_file(with(gsm_fmt(), &Fmt::rate, 11025)), Kind::none},
        {"GSM block align 64", gsm_file(with(gsm_fmt(), &Fmt::block_align, 64)), Kind::none},
        {"GSM stereo", gsm_file(with(gsm_fmt(), &Fmt::channels, 2)), Kind::none},
        {"GSM 0 samples per block", gsm_file(other_block_length), Kind::none},
        {"GSM without fact chunk", riff(gsm_fmt().chunk() + data(counting_bytes(130))), Kind::none},
    };
}

// The three kinds of WAV file at 8000 Hz mono, with what comes before their data chunk and
// the unit their sound comes in (a frame or a block), for the tests of where sound ends.
struct CodedKind {
    const char* name;
    // Fields that give a unit's size in bytes and the samples it decodes to. Only a whole unit
    // counts toward the duration.
    std::string chunks_before_data;  // fmt, and fact with a count of 2 units
    std::uint32_t unit;
    std::uint32_t samples_per_unit;
    // Opens the file with that kind's reader and returns its duration in seconds.
    double (*duration)(const std::string& path);
};

std::vector<CodedKind> coded_kinds() {
    // These lambdas capture nothing, so they convert to the function pointer in CodedKind. The
    // path is widened one char at a time, which only holds for ASCII paths.
    auto const pcm = [](const std::string& path) {
        return audio::FileReaderWAVPCM(std::u16string(path.begin(), path.end())).get_duration();
    };
    auto const adpcm = [](const std::string& path) {
        return audio::FileReaderWAVADPCM(std::u16string(path.begin(), path.end())).get_duration();
    };
    auto const gsm = [](const std::string& path) {
        return audio::FileReaderWAVGSM(std::u16string(path.begin(), path.end())).get_duration();
    };
    // The fact counts match 2 units (ADPCM 2 × 500 = 1000, GSM 2 × 320 = 640), since the tests
    // below state a data size of 2 units.
    return {
        {"PCM", pcm16.chunk(), 2, 1, pcm},
        {"ADPCM", adpcm_fmt(1, 8000, 256, 500).chunk() + fact(1000), 256, 500, adpcm},
        {"GSM", gsm_fmt().chunk() + fact(640), 65, 320, gsm},
    };
}

class WavHeader : public testing_support::DeviceTest {
protected:
    void check(const std::vector<HeaderCase>& cases) {
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            // Every case reuses one file name, so each write replaces the last case before the
            // readers open it.
            testing_support::write_host_file(device.host_path("case.wav"), c.file);
            audio::FileReaderWAVPCM pcm(u"\\case.wav");
            audio::FileReaderWAVADPCM adpcm(u"\\case.wav");
            audio::FileReaderWAVGSM gsm(u"\\case.wav");
            // Each reader is checked both ways: it must accept its own kind and refuse all others.
            EXPECT_EQ(c.accepted_by == Kind::pcm, pcm.is_valid());
            EXPECT_EQ(c.accepted_by == Kind::adpcm, adpcm.is_valid());
            EXPECT_EQ(c.accepted_by == Kind::gsm, gsm.is_valid());
        }
    }
};

TEST_F(WavHeader, PCMAcceptance) { check(pcm_cases()); }
TEST_F(WavHeader, ADPCMAcceptance) { check(adpcm_cases()); }
TEST_F(WavHeader, GSMAcceptance) { check(gsm_cases()); }

// A reader on a file that does not exist is invalid but still safe to use: it is at its end and
// gives no data.
TEST_F(WavHeader, AMissingFileIsRefused) {
    audio::FileReaderWAVPCM reader(u"\\missing.wav");
    EXPECT_FALSE(reader.is_valid());
    EXPECT_TRUE(reader.is_at_end());
    EXPECT_TRUE(reader.get_data(100).is_empty());
}

TEST_F(WavHeader, TheRecordHoldsTheFieldsOfAnAcceptedHeader) {
    std::string const body = counting_bytes(30);
    testing_support::write_host_file(device.host_path("a.wav"),
                                     riff(pcm_fmt(2, 16, 22050).chunk() + chunk("LIST", "abcd") + data(body)));
    audio::FileReaderWAVPCM reader(u"\\a.wav");
    ASSERT_TRUE(reader.is_valid());

    const audio::WAVInfo& info = *reader.get_format();
    EXPECT_EQ(1u, info.format_tag);
    EXPECT_EQ(2u, info.channels);
    EXPECT_EQ(16u, info.bits_per_sample);
    EXPECT_EQ(22050u, info.sample_rate);
    EXPECT_EQ(88200u, info.byte_rate);
    EXPECT_EQ(4u, info.block_align);
    EXPECT_EQ(16u, info.fmt_size);
    // The RIFF size counts "WAVE" (4), the fmt chunk (8 + 16), the LIST chunk (8 + 4) and the data
    // chunk (8 + 30), so 78.
    EXPECT_EQ(4u + 24 + 12 + 8 + 30, info.riff_size);
    EXPECT_EQ(28u, info.data_size) << "whole frames of the 30 bytes";
    // 12 bytes of RIFF header, 24 of fmt and 12 of LIST, then the 8-byte data header, so the sound
    // starts at byte 56.
    EXPECT_EQ(56u, info.data_start);
    // 22050 frames × 4 bytes = 88200 bytes per second, and × 8 that gives 705600 bits.
    EXPECT_EQ(705600u, reader.get_bit_rate());
}

TEST_F(WavHeader, ADataSizeBeyondTheEndOfTheFileIsCutToWhatIsThere) {
    std::string const file = riff(pcm16.chunk() + "data" + le32(100000) + counting_bytes(50));
    testing_support::write_host_file(device.host_path("cut.wav"), file);
    audio::FileReaderWAVPCM reader(u"\\cut.wav");
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(50u, reader.get_size());
    // Here get_data counts 2-byte frames: 12 give 24 bytes. The 100 asked for next find only 26
    // bytes (13 frames) left.
    EXPECT_EQ(24u, reader.get_data(12).get_size());
    EXPECT_EQ(26u, reader.get_data(100).get_size()) << "the frames that are there, up to the end of the file";
}

// A recording cut off by a crash between two updates of its header: its data chunk is the
// file's last (the RIFF size ends where the data is said to end, and no chunk follows), and
// the sound goes on past it to the last whole frame or block. Anything else keeps its sizes.
TEST_F(WavHeader, ADataChunkLastInTheFileRunsToItsLastWholeBlock) {
    std::vector<CodedKind> const kinds = coded_kinds();
    struct Case {
        const char* what;
        std::uint32_t whole_units_after;  // of sound after the stated data, with half a unit more
        std::string chunk_after;
        bool riff_holds_all;
        std::uint32_t expected_units;
    };
    std::string const list = chunk("LIST", "INFOISFT" + le32(4) + "abc");
    Case const cases[] = {
        {"sound past the stated end", 3, "", false, 5},
        {"half a unit past the stated end", 0, "", false, 2},
        {"a chunk after the data, in the RIFF size", 0, list, true, 2},
        {"a chunk after the data, outside the RIFF size", 0, list, false, 2},
        {"bytes after the data, in the RIFF size", 3, "", true, 2},
    };
    for (CodedKind const& kind : kinds) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            // The data chunk states 2 units, and each case's expected_units starts from those.
            std::string const stated = counting_bytes(2 * kind.unit);
            // The extra half unit is never counted, so it cannot turn into sound. For PCM's 2-byte
            // unit it is 1 byte.
            std::string const sound_after = counting_bytes(c.whole_units_after * kind.unit + kind.unit / 2, 7);
            std::string const body = "WAVE" + kind.chunks_before_data + "data" + le32(2 * kind.unit) + stated;
            // A case has either a chunk after the data or loose bytes there, never both.
            std::string const rest = c.chunk_after.empty() ? sound_after : c.chunk_after;
            // When the RIFF size ends right at the stated data end, the data chunk counts as last
            // in the file. Counting the rest in the RIFF size turns that off.
            std::uint32_t const riff_size = static_cast<std::uint32_t>(body.size() + (c.riff_holds_all ? rest.size() : 0));
            testing_support::write_host_file(device.host_path("take.wav"), "RIFF" + le32(riff_size) + body + rest);
            // For example, ADPCM with 3 whole units after gives 5 × 500 / 8000 = 0.3125 s, and GSM
            // gives 5 × 320 / 8000 = 0.2 s.
            EXPECT_DOUBLE_EQ(kind.duration("\\take.wav"), c.expected_units * kind.samples_per_unit / 8000.0);
        }
    }
}

// What a tool adds after a complete file is no sound: an ID3v1 tag (the file's last 128
// bytes, from "TAG") or a raw ID3v2 tag. Sound that a crash left past the stated end still
// plays up to such a tag; zeros cannot be told from recorded silence and play as sound.
TEST_F(WavHeader, ATagAfterTheDataIsNoSound) {
    std::vector<CodedKind> const kinds = coded_kinds();
    std::string const id3v1 = tag_fixture::id3v1_tag("Title");
    std::string const id3v2 = tag_fixture::id3v2_tag("Title");
    struct Case {
        const char* what;
        std::uint32_t units_of_sound_after;  // past the stated end, left there by a crash
        std::string after;
        std::uint32_t zeros_after;
    };
    Case const cases[] = {
        {"an ID3v1 tag", 0, id3v1, 0},
        {"an ID3v2 tag", 0, id3v2, 0},
        {"an ID3v2 and an ID3v1 tag", 0, id3v2 + id3v1, 0},
        {"sound past the stated end, then an ID3v1 tag", 3, id3v1, 0},
        {"512 zero bytes", 0, "", 512},
    };
    for (CodedKind const& kind : kinds) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            std::string const body = "WAVE" + kind.chunks_before_data + "data" + le32(2 * kind.unit) +
                                     counting_bytes(2 * kind.unit);
            // The rest holds whole units of crash-left sound, then the tag, then zeros. Because
            // the RIFF size ends at the data, each case goes down the data-is-last path.
            std::string const rest = counting_bytes(c.units_of_sound_after * kind.unit, 7) + c.after +
                                     std::string(c.zeros_after, '\0');
            testing_support::write_host_file(device.host_path("take.wav"),
                                             "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body + rest);
            // Zeros count only in whole units. For example, 512 zero bytes are 256 PCM frames, 2
            // ADPCM blocks, and 7 GSM blocks with 57 bytes left over.
            std::uint32_t const units = 2 + c.units_of_sound_after + c.zeros_after / kind.unit;
            EXPECT_DOUBLE_EQ(kind.duration("\\take.wav"), units * kind.samples_per_unit / 8000.0);
        }
    }
}

TEST_F(WavHeader, TheCodedRecordsHoldTheirExtensionAndFact) {
    // Stereo ADPCM in 1024-byte blocks of 1012 samples each. Five blocks of data match the fact
    // count of 5060 = 5 × 1012.
    testing_support::write_host_file(device.host_path("a.wav"), adpcm_file(adpcm_fmt(2, 22050, 1024, 1012), 5060, 5 * 1024));
    audio::FileReaderWAVADPCM reader(u"\\a.wav");
    ASSERT_TRUE(reader.is_valid());
    auto const& info = static_cast<const audio::WAVInfoADPCM&>(*reader.get_format());
    EXPECT_EQ(1012u, info.samples_per_block);
    // The fixture's default table has 7 pairs, and the test checks the sixth of them.
    EXPECT_EQ(7u, info.coefficient_count);
    ASSERT_EQ(7u, info.coefficients.size());
    EXPECT_EQ(std::make_pair(460, -208), info.coefficients[5]);
    EXPECT_EQ(5060u, info.fact_sample_count);
    // The coded bits per sample, as the fmt fields give them.
    EXPECT_EQ(4u, info.bits_per_sample);
    EXPECT_EQ(16u, reader.get_bits_per_sample()) << "the decoded PCM's";
}

// Collects what a record writes, and reads it back.
class MemoryStream : public liba::StreamReader, public liba::StreamWriter {
public:
    // Gives at most the bytes left after position and moves on by that many, so it returns 0 at
    // the end.
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        std::uint32_t const n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(bytes.size()) - position);
        std::copy_n(bytes.data() + position, n, static_cast<char*>(buffer));
        position += n;
        return n;
    }
    // Always appends at the end, whatever the position, and then leaves the position at the end.
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        bytes.append(static_cast<const char*>(buffer), count);
        position = static_cast<std::uint32_t>(bytes.size());
        return count;
    }
    // Skipping moves nothing and reports 0 bytes.
    std::uint32_t skip(std::int32_t) override { return 0; }
    std::uint32_t get_size() override { return static_cast<std::uint32_t>(bytes.size()); }
    // Takes any position without a check.
    bool seek(std::uint32_t to) override {
        position = to;
        return true;
    }
    std::uint32_t get_position() override { return position; }

    // Tests put the input file here before reading, or read the written bytes from here
    // afterwards.
    std::string bytes;
    std::uint32_t position = 0;
};

TEST(WavExtension, TheCodedKindsWriteWhatTheyRead) {
    Fmt const adpcm = adpcm_fmt(1, 8000, 256, 500);
    Fmt const gsm = gsm_fmt();
    struct Case {
        const char* name;
        std::string file;
        std::string written_after_fields;
    };
    const Case cases[] = {
        {"ADPCM", adpcm_file(adpcm), adpcm.extension + fact(1000)},
        {"GSM", gsm_file(gsm), gsm.extension + fact(640)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream in;
        in.bytes = c.file;
        audio::WAVInfoADPCM adpcm_info;
        audio::WAVInfoGSM gsm_info;
        // The record kind is chosen by the case's name. The cast gives both branches of ?: the
        // base type, so either record can be bound to info.
        audio::WAVInfo& info = std::string(c.name) == "GSM" ? static_cast<audio::WAVInfo&>(gsm_info) : adpcm_info;
        // Reads the header of the whole file into the record, so the fact chunk after fmt is read
        // too.
        ASSERT_TRUE(audio::read_wav_header(in, info));

        MemoryStream out;
        // Writes what comes after the 16 bytes of fields. For both kinds this must be the
        // extension read in, followed by the fact chunk.
        ASSERT_TRUE(info.write_extension(out));
        EXPECT_EQ(c.written_after_fields, out.bytes);
    }
}

}  // namespace
