#pragma once

#include <cstdint>
#include <vector>

#include "audio/mp3_header.h"

namespace audio {

// Where a layer III frame keeps its coded sound, the main data. It begins main_data_begin
// bytes before the frame's own data area (what follows the header, the CRC and the side
// information), counted over the data areas of the frames before it alone: the bit
// reservoir. So a frame may take its first bytes from the frames before it, and what it
// leaves free at the end of its area may be taken by the frames after it.
struct MP3MainData {
    // Where the data area begins in the frame, and its bytes.
    std::uint32_t area_offset = 0;
    std::uint32_t area_size = 0;
    // main_data_begin: bytes taken from the areas before.
    std::uint32_t begin = 0;
    // Bytes of main data (the granules' part2_3 lengths, rounded up).
    std::uint32_t bytes = 0;

    // The bytes at the end of the frame's own area that its main data does not reach.
    std::uint32_t free_at_end() const {
        std::uint32_t const used = bytes > begin ? bytes - begin : 0;
        return used < area_size ? area_size - used : 0;
    }
};

// Reads the side information of a whole layer III frame (header already parsed); false
// for other layers and for a frame whose side information does not fit.
bool mp3_read_main_data(const std::uint8_t* frame, std::uint32_t size, const MP3FrameHeader& header,
                        MP3MainData& main_data);

// The farthest main_data_begin can reach: 511 bytes in MPEG-1, 255 in MPEG-2 and 2.5.
std::uint32_t mp3_max_main_data_begin(const MP3FrameHeader& header);

// Makes the layer III frame at least `bytes` longer, at the end of its data area, by a
// higher bit-rate index (pad bit cleared, CRC made again); the bytes added are zeros and
// the main data stays where it was. False, and the frame unchanged, when no bit rate of
// the version gives that much.
bool mp3_lengthen_frame(std::vector<std::uint8_t>& frame, std::uint32_t bytes);

// A layer III frame of the format of `model` (a frame header) at its highest bit rate
// whose granules hold nothing: it decodes as silence, and its whole data area is free for
// the frames after it.
std::vector<std::uint8_t> mp3_empty_frame(const std::uint8_t* model);

}  // namespace audio
