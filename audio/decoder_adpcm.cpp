/*
 * Decodes ADPCM data to 16-bit little-endian PCM with the same channels and rate, one block of
 * block_align bytes at a time, through adpcm::decode_block into a reused buffer. Bytes after the
 * last whole block are not decoded. A geometry that gives no samples, or more output than 32 bits
 * can count, gives empty PCM. One whose codes cannot fit a block gives silence of the full length.
 * A block that fails to decode is silent in its place, so the output length follows from the block
 * count alone.
 */
#include "audio/decoder_adpcm.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "audio/adpcm.h"

namespace audio {

namespace {

// Whether a block of that geometry holds all the codes its sample count needs.
bool codes_fit(std::uint32_t block_align, std::uint32_t channels, std::uint32_t samples) {
    // Codes for all but two samples of each channel, two to a byte and rounded up, after 7 bytes
    // per channel: with 2 channels and 500 samples, 14 + (498 × 2 + 1) / 2 = 512 bytes, which fits
    // an align of 512.
    std::uint64_t const code_bytes = (std::uint64_t{samples - 2} * channels + 1) / 2;
    return 7 * std::uint64_t{channels} + code_bytes <= block_align;
}

}  // namespace

PCMData DecoderADPCM::decode(const ADPCMData& block) {
    std::uint32_t const channels = block.channels;
    std::uint32_t const align = block.block_align;
    std::uint32_t const samples = adpcm::samples_per_block(align, channels, block.bits_per_sample);
    if (samples == 0) return PCMData();
    std::uint32_t const blocks = block.get_size() / align;
    // Counted in 64 bits so that the product cannot wrap before the test below.
    std::uint64_t const output_bytes = std::uint64_t{2} * channels * blocks * samples;
    if (output_bytes == 0 || output_bytes > 0xFFFFFFFFu) return PCMData();
    liba::SharedBuffer output(static_cast<std::uint32_t>(output_bytes));
    if (!codes_fit(align, channels, samples)) {
        output.fill(0);
    } else {
        // Every block's samples are written below, so the buffer is not cleared first.
        std::vector<std::int16_t> decoded(std::size_t{samples} * channels);
        std::uint8_t* const target = output.get_writable_data();
        for (std::uint32_t i = 0; i < blocks; ++i) {
            if (!adpcm::decode_block(block.buffer.get_data() + std::size_t{i} * align, channels, samples,
                                     decoded.data()))
                std::fill(decoded.begin(), decoded.end(), std::int16_t{0});  // silent
            // Block i's output begins after i blocks of samples × channels values of 2 bytes each.
            std::uint8_t* const place = target + std::size_t{i} * decoded.size() * 2;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(place, decoded.data(), decoded.size() * 2);
            } else {
                for (std::size_t k = 0; k < decoded.size(); ++k) {
                    auto const value = static_cast<std::uint16_t>(decoded[k]);
                    place[2 * k] = static_cast<std::uint8_t>(value & 0xFF);
                    place[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
                }
            }
        }
    }
    return PCMData(output, channels, 16, block.sample_rate);
}

std::uint32_t DecoderADPCM::get_input_count(std::uint32_t frames) {
    static_cast<void>(frames);
    return 1;
}

}  // namespace audio
