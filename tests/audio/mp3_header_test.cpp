// Frame headers: the format and frame geometry of every version and layer, and the
// headers that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/mp3_header.h"
#include "tests/audio/mp3_fixture.h"

namespace {

using audio_test::MpegVersion;
using audio_test::mp3_header_bytes;

// Parses four header bytes and records a test failure if they are refused, so each caller still
// goes on to its field checks with whatever header came back.
audio::MP3FrameHeader parse(const std::string& bytes) {
    audio::MP3FrameHeader header;
    EXPECT_TRUE(audio::mp3_header_parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), header));
    return header;
}

// Unlike parse, a refusal is the answer under test here, so no expectation is raised.
bool accepted(const std::string& bytes) {
    audio::MP3FrameHeader header;
    return audio::mp3_header_parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), header);
}

// The first five fields build a header through mp3_header_bytes; the rest are what
// mp3_header_parse must report for it.
struct HeaderCase {
    MpegVersion version;
    std::uint32_t layer;
    std::uint32_t bit_rate_index;
    std::uint32_t rate_index;
    bool pad;
    // Expected:
    std::uint32_t version_number;
    std::uint32_t sample_rate;
    std::uint32_t bit_rate;
    std::uint32_t frame_length;
    std::uint32_t samples;
};

TEST(MP3Header, VersionsLayersRatesBitRatesAndPadding) {
    HeaderCase const cases[] = {
        {MpegVersion::mpeg1, 3, 9, 0, false, 1, 44100, 128, 417, 1152},
        {MpegVersion::mpeg1, 3, 9, 0, true, 1, 44100, 128, 418, 1152},
        {MpegVersion::mpeg1, 3, 14, 2, false, 1, 32000, 320, 1440, 1152},
        {MpegVersion::mpeg1, 2, 10, 1, false, 1, 48000, 192, 576, 1152},
        {MpegVersion::mpeg1, 2, 14, 0, true, 1, 44100, 384, 1254, 1152},
        {MpegVersion::mpeg1, 1, 12, 0, false, 1, 44100, 384, 416, 384},
        {MpegVersion::mpeg1, 1, 1, 2, true, 1, 32000, 32, 52, 384},
        {MpegVersion::mpeg1, 1, 14, 1, false, 1, 48000, 448, 448, 384},
        {MpegVersion::mpeg2, 3, 8, 0, false, 2, 22050, 64, 208, 576},
        {MpegVersion::mpeg2, 3, 14, 1, true, 2, 24000, 160, 481, 576},
        {MpegVersion::mpeg2, 2, 14, 1, false, 2, 24000, 160, 960, 1152},
        {MpegVersion::mpeg2, 1, 14, 2, false, 2, 16000, 256, 768, 384},
        {MpegVersion::mpeg25, 3, 1, 2, false, 3, 8000, 8, 72, 576},
        {MpegVersion::mpeg25, 3, 4, 1, false, 3, 12000, 32, 192, 576},
        {MpegVersion::mpeg25, 3, 14, 0, true, 3, 11025, 160, 1045, 576},
        {MpegVersion::mpeg25, 2, 14, 2, false, 3, 8000, 160, 2880, 1152},
    };
    // SCOPED_TRACE prints the case's inputs with any failure, since the table rows carry no name
    // of their own.
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version_number << " layer " << c.layer << " index "
                                        << c.bit_rate_index << " rate index " << c.rate_index << " pad " << c.pad);
        audio::MP3FrameHeader const header =
            parse(mp3_header_bytes(c.version, c.layer, c.bit_rate_index, c.rate_index, c.pad));
        EXPECT_EQ(c.version_number, header.version);
        EXPECT_EQ(c.layer, header.layer);
        EXPECT_EQ(c.sample_rate, header.sample_rate);
        EXPECT_EQ(c.bit_rate, header.bit_rate);
        EXPECT_EQ(c.frame_length, header.frame_length);
        EXPECT_EQ(c.samples, header.samples_per_frame);
        // mp3_header_bytes is called without mono, so every case has channel mode 0 and two
        // channels.
        EXPECT_EQ(2u, header.channels);
    }
}

TEST(MP3Header, OnlyTheSingleChannelModeIsMono) {
    EXPECT_EQ(1u, parse(mp3_header_bytes(MpegVersion::mpeg1, 3, 9, 0, false, true)).channels);
    // Modes 0 to 2 are the two-channel modes. Writing mode << 6 over byte 3 also clears that
    // byte's other fields, which the builder had left zero anyway.
    for (std::uint8_t mode = 0; mode < 3; ++mode) {
        std::string bytes = mp3_header_bytes(MpegVersion::mpeg1, 3, 9, 0);
        bytes[3] = static_cast<char>(mode << 6);
        EXPECT_EQ(2u, parse(bytes).channels) << "mode " << int{mode};
    }
}

TEST(MP3Header, ReservedAndFreeFormatHeadersAreRefused) {
    std::string const good = mp3_header_bytes(MpegVersion::mpeg1, 3, 9, 0);
    ASSERT_TRUE(accepted(good));
    std::string no_sync = good;
    no_sync[1] = static_cast<char>(no_sync[1] & ~0x20);  // the eleventh sync bit
    std::string reserved_layer = good;
    // Clearing bits 1 and 2 of the second byte leaves the layer field at 00, which is reserved.
    reserved_layer[1] = static_cast<char>(reserved_layer[1] & ~0x06);
    EXPECT_FALSE(accepted(no_sync));
    EXPECT_FALSE(accepted(reserved_layer));
    // A zero, 15 or reserved index is built with the same helper as the good header, so only that
    // one field differs.
    EXPECT_FALSE(accepted(mp3_header_bytes(MpegVersion::mpeg1, 3, 0, 0))) << "free format";
    EXPECT_FALSE(accepted(mp3_header_bytes(MpegVersion::mpeg1, 3, 15, 0))) << "bit-rate index 15";
    EXPECT_FALSE(accepted(mp3_header_bytes(MpegVersion::mpeg1, 3, 9, 3))) << "rate index 3";
    EXPECT_TRUE(audio::mp3_header_check(0xFFE2A000u)) << "MPEG 2.5 has only eleven sync bits";
}

// An encoder's tag frame made to tell of another stream: frames at 0 (the tag frame's
// length) and then every 400 bytes. Xing and Info keep their name and get the counts and a
// table of contents, and what the encoder wrote behind (a LAME extension, its delay and
// padding) is cleared; VBRI gets the counts and no table; a sound frame is not touched.
TEST(MP3Header, AnEncodersTagFrameIsMadeToTellOfAnotherStream) {
    // Builds a 417-byte silent frame with the tag name at `at`, eight stale bytes from at + 8, and
    // encoder text at 156, so the rewrite has to overwrite the counts and clear the tail.
    auto const frame_with = [](const std::string& text, std::size_t at) {
        std::string frame = audio_test::silent_frames(1);
        frame.replace(at, text.size(), text);
        frame.replace(at + 8, 8, std::string(8, '\x11'));  // stale counts
        frame.replace(156, 9, "LAME3.100");
        return std::vector<std::uint8_t>(frame.begin(), frame.end());
    };
    // Fifty sound frames of 400 bytes follow the 417-byte tag frame, at offsets 417, 817, … up to
    // 20017. The stream ends at 417 + 20000 = 20417 bytes.
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = 0; i < 50; ++i) starts.push_back(417 + 400 * i);
    std::uint32_t const bytes = 417 + 400 * 50;
    for (const char* const name : {"Xing", "Info"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> frame = frame_with(name, 36);
        // The frame keeps its 417-byte size, so the rewrite works in place.
        ASSERT_TRUE(audio::mp3_rewrite_stream_tag(frame, starts, bytes));
        ASSERT_EQ(417u, frame.size());
        EXPECT_EQ(0, std::memcmp(frame.data() + 36, name, 4));
        audio::MP3FrameHeader const header = parse(std::string(frame.begin(), frame.begin() + 4));
        audio::MP3StreamTag const tag = audio::mp3_read_stream_tag(frame.data(), 417, header);
        EXPECT_EQ(50u, tag.frames);
        EXPECT_EQ(bytes, tag.bytes);
        // Byte 43 is the last byte of the big-endian flags after the name at 36; 7 sets the frames
        // (1), bytes (2) and table (4) bits. The table starts at 52. For example, entry 50 is
        // frame 25 at 10417, and 10417 × 256 / 20417 = 130.6 truncates to 130.
        EXPECT_EQ(7u, frame[43]) << "frames, bytes and a table";
        // Entry i: the frame i % into the sound, frame i / 2.
        for (std::size_t const i : {0, 1, 50, 99})
            EXPECT_EQ((417 + 400 * (i / 2)) * 256 / bytes, frame[52 + i]) << "entry " << i;
        // Everything from 152 = 36 + 4 name + 4 flags + 4 frames + 4 bytes + 100 table onward must
        // be zero, so the LAME text written at 156 must be gone.
        EXPECT_TRUE(std::all_of(frame.begin() + 152, frame.end(), [](std::uint8_t b) { return b == 0; }));
    }
    // VBRI is checked apart from the other two because no table is written for it. Its count
    // fields must still come back as 50 frames and 20417 bytes.
    std::vector<std::uint8_t> vbri = frame_with("VBRI", 36);
    // Bytes 54 and 55 give a table of 100 entries, big-endian. After the rewrite both must be
    // zero.
    vbri[54] = 0;
    vbri[55] = 100;  // table entries
    ASSERT_TRUE(audio::mp3_rewrite_stream_tag(vbri, starts, bytes));
    audio::MP3StreamTag const tag =
        audio::mp3_read_stream_tag(vbri.data(), 417, parse(std::string(vbri.begin(), vbri.begin() + 4)));
    EXPECT_EQ(50u, tag.frames);
    EXPECT_EQ(bytes, tag.bytes);
    EXPECT_EQ(0, vbri[54] | vbri[55]);

    // A plain sound frame has no tag name, so the rewrite reports false and must leave every byte
    // as it was.
    std::string const sound = audio_test::silent_frames(1);
    std::vector<std::uint8_t> untouched(sound.begin(), sound.end());
    EXPECT_FALSE(audio::mp3_rewrite_stream_tag(untouched, starts, bytes));
    EXPECT_TRUE(untouched == std::vector<std::uint8_t>(sound.begin(), sound.end()));
}

// A CRC after the header does not move the tag: encoders write it, and decoders look for it,
// right after the side information as in an unprotected frame. Read and rewritten there.
TEST(MP3Header, TheTagFrameOfACrcProtectedStreamIsReadWhereTheEncoderWroteIt) {
    // tag_at is the 4 header bytes plus the layer III side information: 32 bytes for MPEG-1
    // stereo, 17 for MPEG-1 mono or MPEG-2 stereo, and 9 for MPEG-2.5 mono. The 2 CRC bytes are
    // not added.
    struct Case {
        const char* what;
        audio_test::MpegVersion version;
        std::uint32_t rate_index;
        bool mono;
        std::size_t tag_at;
    };
    Case const cases[] = {
        {"MPEG-1 stereo", audio_test::MpegVersion::mpeg1, 0, false, 36},
        {"MPEG-1 mono", audio_test::MpegVersion::mpeg1, 0, true, 21},
        {"MPEG-2 stereo", audio_test::MpegVersion::mpeg2, 0, false, 21},
        {"MPEG-2.5 mono", audio_test::MpegVersion::mpeg25, 2, true, 13},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string frame = audio_test::mp3_frame(c.version, 3, 9, c.rate_index, false, c.mono);
        // Clearing the lowest bit of the second byte marks the frame as followed by a 2-byte CRC.
        frame[1] = static_cast<char>(frame[1] & ~1);  // a CRC follows the header
        // The name, then flags of 1 (the frame count only), then a count of 0x2A = 42, all
        // big-endian.
        frame.replace(c.tag_at, 12, std::string("Xing\0\0\0\x01\0\0\0\x2A", 12));
        audio::MP3FrameHeader const header = parse(frame.substr(0, 4));
        auto const* const bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
        EXPECT_TRUE(audio::mp3_is_info_frame(bytes, static_cast<std::uint32_t>(frame.size()), header));
        EXPECT_EQ(42u, audio::mp3_read_stream_tag(bytes, static_cast<std::uint32_t>(frame.size()), header).frames);
        std::vector<std::uint8_t> rewritten(frame.begin(), frame.end());
        // Three frames at 0, 100 and 200 end at 300 bytes, so the rewritten count must read 3.
        ASSERT_TRUE(audio::mp3_rewrite_stream_tag(rewritten, {0, 100, 200}, 300));
        EXPECT_EQ(0, std::memcmp(rewritten.data() + c.tag_at, "Xing", 4));
        EXPECT_EQ(3u, audio::mp3_read_stream_tag(rewritten.data(), static_cast<std::uint32_t>(rewritten.size()), header).frames);
        // The first six bytes are the header and its CRC, and the rewrite must leave them
        // unchanged.
        EXPECT_TRUE(std::equal(rewritten.begin(), rewritten.begin() + 6, reinterpret_cast<const std::uint8_t*>(bytes)))
            << "header and CRC kept";

        // The same frame with the tag moved 2 bytes on, where it would lie if the CRC were
        // counted, must not be taken for a tag frame.
        std::string moved = audio_test::mp3_frame(c.version, 3, 9, c.rate_index, false, c.mono);
        moved[1] = static_cast<char>(moved[1] & ~1);
        moved.replace(c.tag_at + 2, 4, "Xing");
        EXPECT_FALSE(audio::mp3_is_info_frame(reinterpret_cast<const std::uint8_t*>(moved.data()),
                                              static_cast<std::uint32_t>(moved.size()), header))
            << "2 bytes further on, where no decoder looks";
    }
}

// The layer III bit rate nearest to one asked that frames of a sample rate can have.
TEST(MP3Header, TheNearestBitRateOfASampleRatesVersion) {
    struct Case {
        std::uint32_t rate;
        std::uint32_t asked;
        std::uint32_t nearest;
    };
    // Ties go up: 60 lies midway between the MPEG-1 rates 56 and 64 and gets 64, and 20 lies
    // midway between the MPEG-2 rates 16 and 24 and gets 24. An ask outside a version's range is
    // clamped, as 8 becomes 32 at 44100 Hz and 320 becomes 160 at 22050 Hz. A sample rate outside
    // the nine standard ones gives 0.
    Case const cases[] = {
        {44100, 96, 96}, {44100, 8, 32},   {48000, 384, 320}, {32000, 100, 96},  {44100, 60, 64},
        {22050, 320, 160}, {24000, 20, 24}, {16000, 8, 8},     {11025, 100, 96}, {8000, 0, 8},
        {12000, 150, 144}, {12345, 64, 0},  {0, 64, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.nearest, audio::mp3_nearest_bit_rate(c.rate, c.asked)) << c.rate << " Hz, " << c.asked << " kbit/s";
    }
    // The version number follows the rate's family: 32000 Hz is MPEG-1, 16000 Hz is MPEG-2 and
    // 12000 Hz is MPEG-2.5. A rate none of them uses, such as 44000 Hz, gives 0.
    EXPECT_EQ(1u, audio::mp3_version_of_rate(32000));
    EXPECT_EQ(2u, audio::mp3_version_of_rate(16000));
    EXPECT_EQ(3u, audio::mp3_version_of_rate(12000));
    EXPECT_EQ(0u, audio::mp3_version_of_rate(44000));
}

}  // namespace
