/*
 * Reads and checks MPEG audio frame headers, maps sample rates and bit rates to their format
 * tables, and finds, reads and rewrites the encoder tag frames ("Xing", "Info", "VBRI") that
 * describe a whole stream. The tag functions take a parsed header and use its version, channels
 * and frame length to place the tag and to bound every read and write. Rewriting parses the frame
 * itself, so it needs only the bytes.
 */
#include "audio/mp3_header.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

// kbit/s by bit-rate index; rows MPEG-1 layer I, II, III, then MPEG-2 and 2.5 layer I and
// layers II and III.
constexpr std::uint16_t bit_rates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// Rows by version (row index plus one), columns by the header's sample-rate index 0 to 2; index 3
// is refused by mp3_header_check before it could be used here.
constexpr std::uint32_t sample_rates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

std::uint32_t bit_rate_row(std::uint32_t version, std::uint32_t layer) {
    if (version == 1) return layer - 1;
    return layer == 1 ? 3 : 4;
}

}  // namespace

// The row index plus one matches MP3FrameHeader::version: 22050 is in the second row and gives 2.
std::uint32_t mp3_version_of_rate(std::uint32_t sample_rate) {
    for (std::uint32_t version = 1; version <= 3; ++version)
        for (std::uint32_t const rate : sample_rates[version - 1])
            if (rate == sample_rate) return version;
    return 0;
}

std::uint32_t mp3_nearest_bit_rate(std::uint32_t sample_rate, std::uint32_t kbit_per_second) {
    std::uint32_t const version = mp3_version_of_rate(sample_rate);
    if (version == 0) return 0;
    auto const distance = [&](std::uint32_t rate) {
        return rate > kbit_per_second ? rate - kbit_per_second : kbit_per_second - rate;
    };
    std::uint32_t nearest = 0;
    // Only the layer III row of the version is searched; the zero entries at indexes 0 and 15 are
    // skipped.
    for (std::uint32_t const rate : bit_rates[bit_rate_row(version, 3)])
        if (rate != 0 && (nearest == 0 || distance(rate) <= distance(nearest))) nearest = rate;
    return nearest;
}

bool mp3_header_check(std::uint32_t word) {
    // Sync is the top 11 bits; layer bits 17..18 must not be 0, bit-rate index bits 12..15 not 0
    // or 15, sample-rate index bits 10..11 not 3.
    return (word & 0xFFE00000u) == 0xFFE00000u && ((word >> 17) & 3) != 0 && ((word >> 12) & 15) != 0 &&
           ((word >> 12) & 15) != 15 && ((word >> 10) & 3) != 3;
}

bool mp3_header_parse(const std::uint8_t* bytes, MP3FrameHeader& header) {
    std::uint32_t const word = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | bytes[3];
    if (!mp3_header_check(word)) return false;
    // Filled in a local and copied only at the end, so header keeps its old value on any refusal.
    MP3FrameHeader parsed;
    // With bit 20 set, bit 19 picks MPEG-1 (set) or MPEG-2; with bit 20 clear the result is MPEG
    // 2.5 whatever bit 19 holds.
    if (word & (1u << 20))
        parsed.version = (word & (1u << 19)) ? 1 : 2;
    else
        parsed.version = 3;
    // Layer bits 3, 2 and 1 give layers I, II and III.
    parsed.layer = 4 - ((word >> 17) & 3);
    parsed.bit_rate = bit_rates[bit_rate_row(parsed.version, parsed.layer)][(word >> 12) & 15];
    parsed.sample_rate = sample_rates[parsed.version - 1][(word >> 10) & 3];
    if (parsed.bit_rate == 0 || parsed.sample_rate == 0) return false;
    // Mode bits 6..7 both set mean a single channel; the other three modes carry two.
    parsed.channels = (word & 0xC0) == 0xC0 ? 1 : 2;
    std::uint32_t const pad = (word >> 9) & 1;
    if (parsed.layer == 1) {
        parsed.frame_length = (12000 * parsed.bit_rate / parsed.sample_rate + pad) * 4;
        parsed.samples_per_frame = 384;
    } else if (parsed.layer == 2 || parsed.version == 1) {
        // Layer II and MPEG-1 layer III: 128 kbit/s at 44100 Hz gives 18432000/44100 = 417 bytes
        // by integer division, 418 with the pad.
        parsed.frame_length = 144000 * parsed.bit_rate / parsed.sample_rate + pad;
        parsed.samples_per_frame = 1152;
    } else {
        // MPEG-2 and 2.5 layer III frames hold 576 samples, half as many, so half the bytes: 64
        // kbit/s at 22050 Hz gives 208.
        parsed.frame_length = 72000 * parsed.bit_rate / parsed.sample_rate + pad;
        parsed.samples_per_frame = 576;
    }
    header = parsed;
    return true;
}

namespace {

// A fixed place, the 4 header bytes plus 32, whatever the size of the side information.
constexpr std::uint32_t vbri_at = 36;

// Where a "Xing" or "Info" tag begins: right after the side information, as though no CRC
// followed the header (where encoders write it and decoders look for it).
std::uint32_t xing_offset(const MP3FrameHeader& header) {
    // Side information is 17 or 32 bytes in MPEG-1 and 9 or 17 otherwise, for one or two channels;
    // MPEG-1 stereo puts the tag at 36, where "VBRI" also sits.
    std::uint32_t const side_info = header.version == 1 ? (header.channels == 1 ? 17 : 32) : (header.channels == 1 ? 9 : 17);
    return 4 + side_info;
}

bool holds_text(const std::uint8_t* bytes, std::uint32_t size, const MP3FrameHeader& header, std::uint32_t at,
                const char* text) {
    // The 4 bytes must lie inside both the bytes given and the frame's length before they are
    // compared.
    return at + 4 <= size && at + 4 <= header.frame_length && std::memcmp(bytes + at, text, 4) == 0;
}

// A big-endian word inside the frame and the bytes available; 0 beyond them.
std::uint32_t word_at(const std::uint8_t* bytes, std::uint32_t size, const MP3FrameHeader& header, std::uint32_t at) {
    if (at + 4 > size || at + 4 > header.frame_length) return 0;
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

}  // namespace

bool mp3_is_info_frame(const std::uint8_t* bytes, std::uint32_t size, const MP3FrameHeader& header) {
    // Only layer III frames are looked at for these tags.
    if (header.layer != 3 || size < 4) return false;
    std::uint32_t const tag_at = xing_offset(header);
    return holds_text(bytes, size, header, tag_at, "Xing") || holds_text(bytes, size, header, tag_at, "Info") ||
           holds_text(bytes, size, header, vbri_at, "VBRI");
}

// "Xing"/"Info": flags (bit 0 frames, bit 1 bytes), then the fields the flags name.
// "VBRI": version, delay and quality (2 bytes each), then bytes and frames.
MP3StreamTag mp3_read_stream_tag(const std::uint8_t* bytes, std::uint32_t size, const MP3FrameHeader& header) {
    MP3StreamTag tag;
    if (header.layer != 3 || size < 4) return tag;
    std::uint32_t const xing = xing_offset(header);
    if (holds_text(bytes, size, header, xing, "Xing") || holds_text(bytes, size, header, xing, "Info")) {
        std::uint32_t const flags = word_at(bytes, size, header, xing + 4);
        std::uint32_t field = xing + 8;
        // Without the frames flag nothing is read, even when the bytes flag is set; the byte
        // count, when flagged, is the word right after the frame count.
        if (!(flags & 1)) return tag;
        tag.frames = word_at(bytes, size, header, field);
        field += 4;
        if (flags & 2) tag.bytes = word_at(bytes, size, header, field);
    } else if (holds_text(bytes, size, header, vbri_at, "VBRI")) {
        tag.bytes = word_at(bytes, size, header, vbri_at + 10);
        tag.frames = word_at(bytes, size, header, vbri_at + 14);
    }
    // A tag that gives no frame count, such as a "VBRI" field past the frame's end read as 0,
    // gives no bytes either.
    if (tag.frames == 0) tag.bytes = 0;
    return tag;
}

namespace {

void put_word(std::vector<std::uint8_t>& frame, std::uint32_t at, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i) frame[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Entry i: the place of the frame that begins i % into the sound, in 256ths of the bytes.
void put_table_of_contents(std::vector<std::uint8_t>& frame, std::uint32_t at,
                           const std::vector<std::uint32_t>& frame_starts, std::uint32_t bytes) {
    for (std::size_t i = 0; i < 100; ++i) {
        // With 200 frames, entry 50 looks at frame 100; k reaches the list's end only when the
        // list is empty, and then the place is bytes itself.
        std::size_t const k = frame_starts.size() * i / 100;
        std::uint64_t const place = k < frame_starts.size() ? frame_starts[k] : bytes;
        // Scaled to 256ths and capped at 255 so the end of the stream (256) fits one byte;
        // dividing by at least 1 keeps zero bytes from dividing by zero. A frame 1000 bytes into
        // 4000 gives 64.
        frame[at + i] = static_cast<std::uint8_t>(std::min<std::uint64_t>(place * 256 / std::max(bytes, 1u), 255));
    }
}

}  // namespace

bool mp3_rewrite_stream_tag(std::vector<std::uint8_t>& frame, const std::vector<std::uint32_t>& frame_starts,
                            std::uint32_t bytes) {
    MP3FrameHeader header;
    auto const size = static_cast<std::uint32_t>(frame.size());
    // The frame must hold its whole length, since the writes below reach up to frame_length.
    if (size < 4 || !mp3_header_parse(frame.data(), header) || size < header.frame_length ||
        !mp3_is_info_frame(frame.data(), size, header))
        return false;
    auto const frames = static_cast<std::uint32_t>(frame_starts.size());
    std::uint32_t const xing = xing_offset(header);
    bool const xing_or_info =
        holds_text(frame.data(), size, header, xing, "Xing") || holds_text(frame.data(), size, header, xing, "Info");
    if (!xing_or_info) {
        // After "VBRI" come version, delay and quality (2 bytes each), then bytes and frames (4
        // each), then at 18 the count of table entries; zeroing that count leaves no table.
        constexpr std::uint32_t toc_entries_at = vbri_at + 18;
        if (toc_entries_at + 2 > header.frame_length) return false;
        put_word(frame, vbri_at + 10, bytes);
        put_word(frame, vbri_at + 14, frames);
        frame[toc_entries_at] = frame[toc_entries_at + 1] = 0;
        return true;
    }
    constexpr std::uint32_t frames_flag = 1, bytes_flag = 2, toc_flag = 4;
    // Tag, flags, frames and bytes take 4 bytes each, so the counts end 16 bytes after the tag
    // begins.
    std::uint32_t const counts_end = xing + 16;
    if (counts_end > header.frame_length) return false;
    // The 100 one-byte entries are written only if they fit in the frame, and the flags written
    // next say whether they follow.
    bool const with_toc = counts_end + 100 <= header.frame_length;
    put_word(frame, xing + 4, frames_flag | bytes_flag | (with_toc ? toc_flag : 0));
    put_word(frame, xing + 8, frames);
    put_word(frame, xing + 12, bytes);
    if (with_toc) put_table_of_contents(frame, counts_end, frame_starts, bytes);
    // Everything after the last field written, up to the frame's length, is zeroed; for MPEG-1
    // stereo with a table that is from byte 152 on.
    std::fill(frame.begin() + (with_toc ? counts_end + 100 : counts_end), frame.begin() + header.frame_length, 0);
    return true;
}

}  // namespace audio
