// Joining MP3 streams frame by frame, on layer III frames built byte by byte: every frame
// of the output finds its main data where it found it in its own file, whether the frame
// before the join had room for what the next frames take from before them, was made longer
// for it, or (at the highest bit rate) had a silent frame put after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/file_reader_mp3.h"
#include "audio/mp3_main_data.h"
#include "audio/mp3_splice.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/support/test_device.h"

namespace {

using audio_test::MpegVersion;

// MPEG-1 layer III, 44100 Hz, mono, no CRC: the side information is 17 bytes.
struct FrameFields {
    std::uint32_t bit_rate_index = 9;  // 128 kbit/s
    std::uint32_t main_data_begin = 0;
    std::uint32_t main_data_bytes = 0;
    int id = 0;                         // marks the data area's bytes
};

std::string layer3_frame(const FrameFields& fields) {
    std::string frame = audio_test::mp3_frame(MpegVersion::mpeg1, 3, fields.bit_rate_index, 0, false, true);
    std::vector<bool> bits;
    auto const put = [&](std::uint64_t value, int count) {
        for (int bit = count - 1; bit >= 0; --bit) bits.push_back(((value >> bit) & 1u) != 0);
    };
    put(fields.main_data_begin, 9);
    put(0, 5 + 4);
    std::uint32_t const first_granule = std::min<std::uint32_t>(fields.main_data_bytes * 8, 4095);
    put(first_granule, 12);
    put(0, 47);
    put(fields.main_data_bytes * 8 - first_granule, 12);
    put(0, 47);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) frame[4 + i / 8] = static_cast<char>(frame[4 + i / 8] | (0x80 >> (i % 8)));
    for (std::size_t at = 4 + 17; at < frame.size(); ++at) frame[at] = static_cast<char>(fields.id * 37 + at);
    return frame;
}

struct ParsedFrame {
    audio::MP3FrameHeader header;
    audio::MP3MainData main_data;
    std::size_t offset = 0;
    std::size_t area_start = 0;  // in the stream of data areas
};

// The frames of a stream and the concatenation of their data areas.
std::vector<ParsedFrame> parse(const std::string& stream, std::string& areas) {
    std::vector<ParsedFrame> frames;
    areas.clear();
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        ParsedFrame frame;
        auto const* bytes = reinterpret_cast<const std::uint8_t*>(stream.data() + at);
        if (!audio::mp3_header_parse(bytes, frame.header) ||
            !audio::mp3_read_main_data(bytes, static_cast<std::uint32_t>(stream.size() - at), frame.header,
                                       frame.main_data))
            break;
        frame.offset = at;
        frame.area_start = areas.size();
        areas += stream.substr(at + frame.main_data.area_offset, frame.main_data.area_size);
        frames.push_back(frame);
        at += frame.header.frame_length;
    }
    return frames;
}

// The bytes a frame decodes from: its main data, wherever it lies.
std::string main_data_of(const ParsedFrame& frame, const std::string& areas) {
    if (frame.area_start < frame.main_data.begin) return "(before the stream)";
    return areas.substr(frame.area_start - frame.main_data.begin, frame.main_data.bytes);
}

class Collected : public audio::Consumer<audio::MP3Data> {
public:
    void on_data(const audio::MP3Data& block) override {
        bytes.append(reinterpret_cast<const char*>(block.buffer.get_data()), block.frame_length);
    }
    std::string bytes;
};

class MP3SpliceTest : public testing_support::DeviceTest {};

TEST_F(MP3SpliceTest, FramesAfterAJoinFindTheirMainDataAsInTheirOwnFile) {
    // The second stream: b0 holds 10 bytes of its own; b1 takes 300 bytes from b0's area and
    // 50 from its own; b2 goes on right after b1's data. Passing over b0, the splice must
    // put b0's last 300 bytes right before b1.
    std::string const second = layer3_frame({9, 0, 10, 10}) + layer3_frame({9, 300, 350, 11}) +
                               layer3_frame({9, 346, 100, 12});
    struct Case {
        const char* what;
        FrameFields last_of_first;  // its data ends where its area ends, or leaves room
        std::uint32_t length;     // of that frame in the output
        std::size_t frames;       // of the output
    };
    Case const cases[] = {
        {"room left", {9, 0, 50, 3}, 417, 4},
        {"made longer", {9, 0, 396, 3}, 731, 4},  // 224 kbit/s is the first with 300 bytes more
        {"at the highest bit rate", {14, 0, 1008, 3}, 1044, 5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const first = layer3_frame({9, 0, 396, 1}) + layer3_frame(c.last_of_first);
        testing_support::write_host_file(device.host_path("first.mp3"), first);
        testing_support::write_host_file(device.host_path("second.mp3"), second);
        audio::FileReaderMP3 first_reader(u"\\first.mp3");
        audio::FileReaderMP3 second_reader(u"\\second.mp3");
        Collected out;
        audio::MP3Splice splice;
        audio::connect<audio::MP3Data>(&splice, &out);
        audio::MP3Splice::Source first_source(first_reader);
        audio::MP3Splice::Source second_source(second_reader);
        EXPECT_EQ(splice.copy(first_source, first_reader.get_size()), 0u);
        std::uint32_t const joined_at = splice.copy(second_source, second_reader.get_size(), 1);
        splice.finish();
        audio::connect<audio::MP3Data>(&splice, nullptr);

        std::string output_areas, first_areas, second_areas;
        std::vector<ParsedFrame> const output = parse(out.bytes, output_areas);
        std::vector<ParsedFrame> const firsts = parse(first, first_areas);
        std::vector<ParsedFrame> const seconds = parse(second, second_areas);
        ASSERT_EQ(output.size(), c.frames);
        EXPECT_EQ(output[1].header.frame_length, c.length);
        EXPECT_EQ(joined_at, output[c.frames - 2].offset) << "b1 begins the second stream's part";
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(main_data_of(output[i], output_areas) == main_data_of(firsts[i], first_areas)) << "a" << i;
        for (std::size_t i = 1; i < 3; ++i)
            EXPECT_TRUE(main_data_of(output[c.frames - 3 + i], output_areas) == main_data_of(seconds[i], second_areas))
                << "b" << i;
        if (c.frames == 5) {
            EXPECT_EQ(output[2].main_data.bytes, 0u) << "the frame put in holds no sound";
        }
    }
}

}  // namespace
