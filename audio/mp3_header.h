#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// The format that one MPEG audio frame header gives (MPEG-1, MPEG-2 and MPEG 2.5, layers
// I to III), as read from the header's 4 bytes.
struct MP3FrameHeader {
    // 1 = MPEG-1, 2 = MPEG-2, 3 = MPEG 2.5.
    std::uint32_t version = 0;
    std::uint32_t layer = 0;
    std::uint32_t channels = 0;
    std::uint32_t sample_rate = 0;
    // kbit/s.
    std::uint32_t bit_rate = 0;
    // Bytes of the whole frame, header included.
    std::uint32_t frame_length = 0;
    std::uint32_t samples_per_frame = 0;

    // Frames of one stream agree on all but bit rate and length (which vary in a
    // variable-bit-rate stream and with the pad bit).
    bool has_format_of(const MP3FrameHeader& other) const {
        return version == other.version && layer == other.layer && channels == other.channels &&
               sample_rate == other.sample_rate && samples_per_frame == other.samples_per_frame;
    }
};

// The header word (the 4 bytes big-endian) has the sync bits and no reserved layer, bit
// rate or sample-rate index. The version bits are not looked at.
bool mp3_header_check(std::uint32_t word);

// Reads the header at bytes[0..3]; false (header untouched) when it is refused.
bool mp3_header_parse(const std::uint8_t* bytes, MP3FrameHeader& header);

// The MPEG version (1 = MPEG-1, 2 = MPEG-2, 3 = MPEG 2.5) whose frames carry the sample
// rate; 0 for a rate no version has.
std::uint32_t mp3_version_of_rate(std::uint32_t sample_rate);

// The layer III bit rate (kbit/s) nearest to the one asked that frames of the sample rate can
// have (the higher of two as near); 0 for a rate no version has.
std::uint32_t mp3_nearest_bit_rate(std::uint32_t sample_rate, std::uint32_t kbit_per_second);

// The layer III frame at bytes (size bytes available, header already parsed) is an
// encoder's tag frame: "Xing" or "Info" right after the side information, or "VBRI" 32
// bytes after the header. Such a frame carries no sound.
bool mp3_is_info_frame(const std::uint8_t* bytes, std::uint32_t size, const MP3FrameHeader& header);

// What an encoder's tag frame tells of the whole stream: its count of sound frames, and
// its bytes when the tag gives them (0 otherwise). Both 0 when the frame is no tag frame
// or gives no frame count.
struct MP3StreamTag {
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
};
MP3StreamTag mp3_read_stream_tag(const std::uint8_t* bytes, std::uint32_t size, const MP3FrameHeader& header);

// Makes the encoder's tag frame (the whole frame) tell of another stream: `frame_starts`,
// where its sound frames begin, counted from the tag frame's first byte, which `bytes` long
// ends with the last of them. A "Xing" or "Info" tag gets their count, the bytes and a new
// table of contents, and loses what the encoder added behind (its delay and padding no longer
// hold); a "VBRI" tag gets the count and the bytes, and no table. False when the frame is no
// such frame.
bool mp3_rewrite_stream_tag(std::vector<std::uint8_t>& frame, const std::vector<std::uint32_t>& frame_starts,
                            std::uint32_t bytes);

}  // namespace audio
