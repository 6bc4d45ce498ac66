/*
 * Finds where a layer III frame's main data lies from its side information, and changes frames
 * through their header bits: lengthening a frame by a higher bit-rate index, and building an empty
 * frame. mp3_read_main_data walks the side information with a BitReader, summing each granule's
 * part2_3 length. The other two functions check the header they make with mp3_header_parse;
 * lengthening also rewrites the CRC, when the frame has one, to match the changed header byte.
 */
#include "audio/mp3_main_data.h"

#include <algorithm>

namespace audio {

namespace {

class BitReader {
public:
    explicit BitReader(const std::uint8_t* bytes) : bytes_(bytes) {}
    // Bits come most significant first, and the bit position carries over between calls; nothing
    // here checks bounds, so callers keep reads inside the side information.
    std::uint32_t take(std::uint32_t count) {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < count; ++i, ++bit_)
            value = value << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
        return value;
    }

private:
    const std::uint8_t* bytes_;
    std::uint32_t bit_ = 0;
};

// The protection bit (lowest bit of header byte 1) being clear means a 2-byte CRC follows the
// header.
bool has_crc(const std::uint8_t* frame) { return (frame[1] & 1) == 0; }

std::uint32_t side_info_size(const MP3FrameHeader& header) {
    if (header.version == 1) return header.channels == 1 ? 17 : 32;
    return header.channels == 1 ? 9 : 17;
}

std::uint32_t area_offset(const std::uint8_t* frame, const MP3FrameHeader& header) {
    return 4 + (has_crc(frame) ? 2 : 0) + side_info_size(header);
}

// CRC-16 (polynomial 0x8005, from 0xFFFF) over the header's last two bytes and the side
// information, stored after the header.
void write_crc(std::vector<std::uint8_t>& frame, const MP3FrameHeader& header) {
    if (!has_crc(frame.data())) return;
    std::uint32_t crc = 0xFFFF;
    auto const add = [&](std::uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            // Bitwise, most significant bit first: the polynomial is folded in after the shift
            // when the top bit of crc differs from the next data bit.
            bool const carry = ((crc >> 15) & 1u) != (((byte >> bit) & 1u) != 0);
            crc = (crc << 1) & 0xFFFF;
            if (carry) crc ^= 0x8005;
        }
    };
    add(frame[2]);
    add(frame[3]);
    for (std::uint32_t i = 0; i < side_info_size(header); ++i) add(frame[6 + i]);
    frame[4] = static_cast<std::uint8_t>(crc >> 8);
    frame[5] = static_cast<std::uint8_t>(crc);
}

constexpr std::uint32_t highest_bit_rate_index = 14;

}  // namespace

bool mp3_read_main_data(const std::uint8_t* frame, std::uint32_t size, const MP3FrameHeader& header,
                        MP3MainData& main_data) {
    if (header.layer != 3) return false;
    std::uint32_t const offset = area_offset(frame, header);
    // With the offset and frame length inside size, all of the side information is readable.
    if (offset > header.frame_length || header.frame_length > size) return false;
    BitReader side(frame + offset - side_info_size(header));
    bool const mpeg1 = header.version == 1;
    MP3MainData read;
    read.area_offset = offset;
    read.area_size = header.frame_length - offset;
    // main_data_begin is 9 bits in MPEG-1 and 8 otherwise; then come private bits (5 or 3 in
    // MPEG-1, one per channel otherwise) and, in MPEG-1, 4 scfsi bits per channel.
    read.begin = side.take(mpeg1 ? 9 : 8);
    side.take(mpeg1 ? (header.channels == 1 ? 5 : 3) : header.channels);
    if (mpeg1) side.take(4 * header.channels);
    std::uint32_t bits = 0;
    for (std::uint32_t granule = 0; granule < (mpeg1 ? 2u : 1u); ++granule) {
        for (std::uint32_t channel = 0; channel < header.channels; ++channel) {
            // Each granule of each channel starts with its 12-bit part2_3 length; the rest of its
            // 59 bits (MPEG-1) or 63 is skipped, giving totals of 136, 256, 72 and 136 bits,
            // matching side_info_size.
            bits += side.take(12);
            side.take(mpeg1 ? 47 : 51);
        }
    }
    read.bytes = (bits + 7) / 8;
    main_data = read;
    return true;
}

std::uint32_t mp3_max_main_data_begin(const MP3FrameHeader& header) { return header.version == 1 ? 511 : 255; }

bool mp3_lengthen_frame(std::vector<std::uint8_t>& frame, std::uint32_t bytes) {
    MP3FrameHeader header;
    if (frame.size() < 4 || !mp3_header_parse(frame.data(), header) || header.layer != 3) return false;
    // The pad bit (0x02) is left out, so the new length carries no pad byte.
    std::uint8_t const rate_bits = frame[2] & 0x0D;  // sample-rate index and private bit
    // Indexes are tried upward from the current one and the first long enough wins: MPEG-1 at
    // 44100 Hz, a 417-byte frame at 128 kbit/s (index 9) needing 100 more bytes takes index 10,
    // 160 kbit/s, 522 bytes.
    for (std::uint32_t index = (frame[2] >> 4) + 1u; index <= highest_bit_rate_index; ++index) {
        std::uint8_t header_bytes[4] = {frame[0], frame[1], static_cast<std::uint8_t>(index << 4 | rate_bits), frame[3]};
        MP3FrameHeader longer;
        if (!mp3_header_parse(header_bytes, longer) || longer.frame_length < frame.size() + bytes) continue;
        frame[2] = header_bytes[2];
        // The zeros go after the old end, so the data area grows only at its end and the main data
        // does not move; the CRC follows because header byte 2 changed.
        frame.resize(longer.frame_length, 0);
        write_crc(frame, longer);
        return true;
    }
    return false;
}

std::vector<std::uint8_t> mp3_empty_frame(const std::uint8_t* model) {
    // Setting the protection bit means no CRC; byte 2 takes index 14 with the model's sample-rate
    // bits, pad and private bit cleared. The zeroed side information gives main_data_begin 0 and
    // granules of length 0.
    std::uint8_t header_bytes[4] = {model[0], static_cast<std::uint8_t>(model[1] | 1),
                                    static_cast<std::uint8_t>(highest_bit_rate_index << 4 | (model[2] & 0x0C)),
                                    model[3]};
    MP3FrameHeader header;
    if (!mp3_header_parse(header_bytes, header)) return {};
    std::vector<std::uint8_t> frame(header.frame_length, 0);
    std::copy(std::begin(header_bytes), std::end(header_bytes), frame.begin());
    return frame;
}

}  // namespace audio
