/*
 * Implements Microsoft ADPCM: the tables, the block geometry helpers and block decoding and
 * encoding. A block starts with 7 header bytes per channel, grouped as all predictor indices, then
 * all 16-bit little-endian deltas, sample 1s and sample 2s. The 4-bit codes follow. For each code,
 * a ChannelState predicts the next sample from its two latest samples with its coefficient pair
 * and adds step x signed code. It then adapts the step through the adaptation table. decode_block
 * uses the 32-bit decode_step, and decode_code is the same step in 64-bit arithmetic.
 */
#include "audio/adpcm.h"

#include <algorithm>
#include <cstdlib>

namespace audio::adpcm {

const std::pair<int, int> coefficients[coefficient_count] = {{256, 0},   {512, -256}, {0, 0},      {192, 64},
                                                             {240, 0},   {460, -208}, {392, -232}};

const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

namespace {

// The step never falls below 16, so encode_block's division by the step never divides by zero.
constexpr int minimum_delta = 16;
// Far above any step a real encoder reaches; it only keeps a damaged block from
// overflowing the arithmetic.
constexpr std::int64_t maximum_delta = 1 << 24;
// One predictor byte plus three 16-bit values per channel.
constexpr std::uint32_t header_bytes_per_channel = 7;

int clamp_sample(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, -32768, 32767)); }

// Codes 8..15 stand for negative values in two's complement: 15 gives -1 and 8 gives -8.
int signed_code(unsigned code) { return code >= 8 ? static_cast<int>(code) - 16 : static_cast<int>(code); }

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::int16_t read_i16(const std::uint8_t* bytes) { return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8); }

void write_i16(std::uint8_t* bytes, int value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

// The predictor index must already be below coefficient_count; it indexes the table unchecked.
void start_channel(ChannelState& state, int predictor, int delta, int sample1, int sample2) {
    state.coefficient1 = coefficients[predictor].first;
    state.coefficient2 = coefficients[predictor].second;
    state.delta = delta;
    state.sample1 = sample1;
    state.sample2 = sample2;
}

// The block header of every channel: predictor indices, deltas, sample 1s, sample 2s.
struct BlockHeader {
    const std::uint8_t* bytes;
    std::uint32_t channels;

    int predictor(std::uint32_t channel) const { return bytes[channel]; }
    // For two channels, bytes 0-1 hold the predictors, 2-5 the deltas, 6-9 the sample 1s and 10-13
    // the sample 2s.
    int delta(std::uint32_t channel) const { return read_i16(bytes + channels + 2 * channel); }
    int sample1(std::uint32_t channel) const { return read_i16(bytes + 3 * channels + 2 * channel); }
    int sample2(std::uint32_t channel) const { return read_i16(bytes + 5 * channels + 2 * channel); }
};

// Nibble n goes into byte n/2, even nibbles in the high half, so nibble 3 is the low half of byte
// 1. The other half of the byte is kept as it was.
void put_code(std::uint8_t* codes, std::uint32_t nibble, unsigned code) {
    std::uint8_t& byte = codes[nibble / 2];
    if (nibble % 2 == 0) byte = static_cast<std::uint8_t>((byte & 0x0F) | code << 4);
    else byte = static_cast<std::uint8_t>((byte & 0xF0) | code);
}

}  // namespace

// For example, 44100 Hz stereo falls in the 1024 band and gives 2048 bytes, and 8000 Hz mono gives
// 256.
std::uint32_t block_align_for(std::uint32_t sample_rate, std::uint32_t channels) {
    std::uint32_t per_channel = 2048;
    if (sample_rate < 22050) per_channel = 256;
    else if (sample_rate < 44100) per_channel = 512;
    else if (sample_rate < 96000) per_channel = 1024;
    return per_channel * channels;
}

std::uint32_t samples_per_block(std::uint32_t block_align, std::uint32_t channels, std::uint32_t bits) {
    if (channels == 0 || bits == 0 || block_align < header_bytes_per_channel * channels) return 0;
    // The +2 counts the two header samples. Example: a 2048-byte stereo block gives (2048 - 14) x
    // 8 / (4 x 2) + 2 = 2036 samples per channel.
    std::uint64_t const samples =
        std::uint64_t{block_align - header_bytes_per_channel * channels} * 8 / (std::uint64_t{bits} * channels) + 2;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(samples, 0xFFFFFFFFu));
}

std::uint32_t bit_rate(std::uint32_t block_align, std::uint32_t channels, std::uint32_t sample_rate) {
    std::uint32_t const samples = samples_per_block(block_align, channels);
    if (samples == 0) return 0;
    // Example: a 2048-byte block of 2036 samples at 44100 Hz gives 2048 x 8 x 44100 / 2036 =
    // 354879 bit/s, truncated.
    return static_cast<std::uint32_t>(std::uint64_t{block_align} * 8 * sample_rate / samples);
}

// The coefficients are scaled by 256, so {256, 0} predicts sample1 itself and {512, -256} predicts
// 2 x sample1 - sample2.
int ChannelState::predict() const { return (sample1 * coefficient1 + sample2 * coefficient2) >> 8; }

void ChannelState::advance(int value, unsigned code) {
    sample2 = sample1;
    sample1 = value;
    // Example: with delta 100, code 7 gives 614 x 100 >> 8 = 239 and code 0 gives 89. A result
    // below 16 is raised to 16.
    std::int64_t const next = std::int64_t{adaptation[code & 15]} * delta >> 8;
    delta = static_cast<int>(std::clamp<std::int64_t>(next, minimum_delta, maximum_delta));
}

int decode_code(ChannelState& state, unsigned code) {
    // The sum is formed in 64 bits and clamped to the 16-bit range before it becomes the new
    // sample1.
    int const value = clamp_sample(state.predict() + std::int64_t{state.delta} * signed_code(code));
    state.advance(value, code);
    return value;
}

namespace {

// One code decoded as decode_code does, in 32-bit arithmetic where it cannot overflow: the
// samples are 16-bit, the coefficients at most 512 and the step at most maximum_delta.
inline std::int16_t decode_step(ChannelState& state, unsigned code) {
    // Fits in int: each product is at most 32768 x 512, and delta x code is at most 2^24 x 8.
    int const predicted = (state.sample1 * state.coefficient1 + state.sample2 * state.coefficient2) >> 8;
    int const value = std::clamp(predicted + state.delta * signed_code(code), -32768, 32767);
    state.sample2 = state.sample1;
    state.sample1 = value;
    // The callers pass nibbles only, so code is already 0..15 and needs no mask.
    std::int64_t const next = std::int64_t{adaptation[code]} * state.delta >> 8;
    state.delta = static_cast<int>(std::clamp<std::int64_t>(next, minimum_delta, maximum_delta));
    return static_cast<std::int16_t>(value);
}

// The codes of one channel: two a byte, the high nibble first.
void decode_mono(const std::uint8_t* codes, std::uint32_t count, ChannelState& state, std::int16_t* output) {
    std::uint32_t i = 0;
    // Codes go in pairs from whole bytes. With an odd count, the last code is the high nibble of
    // the final byte.
    for (; i + 1 < count; i += 2) {
        std::uint8_t const byte = *codes++;
        output[i] = decode_step(state, byte >> 4);
        output[i + 1] = decode_step(state, byte & 0x0F);
    }
    if (i < count) output[i] = decode_step(state, *codes >> 4);
}

// The codes of two channels: a byte a frame, the left channel in the high nibble.
void decode_stereo(const std::uint8_t* codes, std::uint32_t count, ChannelState& left, ChannelState& right,
                   std::int16_t* output) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t const byte = codes[i];
        output[2 * i] = decode_step(left, byte >> 4);
        output[2 * i + 1] = decode_step(right, byte & 0x0F);
    }
}

}  // namespace

bool decode_block(const std::uint8_t* block, std::uint32_t channels, std::uint32_t samples, std::int16_t* output) {
    // The output must hold samples x channels values. At least the two header samples are needed.
    if ((channels != 1 && channels != 2) || samples < 2) return false;
    BlockHeader const header{block, channels};
    ChannelState states[2];
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        if (header.predictor(channel) >= coefficient_count) return false;
        start_channel(states[channel], header.predictor(channel), header.delta(channel), header.sample1(channel),
                      header.sample2(channel));
    }
    // sample2 is the older sample, so each channel's sample2 is written first, then its sample1,
    // then the decoded codes.
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        output[channel] = static_cast<std::int16_t>(states[channel].sample2);
        output[channels + channel] = static_cast<std::int16_t>(states[channel].sample1);
    }
    // In stereo, one byte holds a whole frame, so decode_stereo counts frames and not nibbles.
    const std::uint8_t* const codes = block + header_bytes_per_channel * channels;
    if (channels == 1)
        decode_mono(codes, samples - 2, states[0], output + 2);
    else
        decode_stereo(codes, samples - 2, states[0], states[1], output + 4);
    return true;
}

int encode_block(const std::int16_t* input, std::uint32_t channels, std::uint32_t samples, int predictor,
                 std::uint8_t* block) {
    ChannelState states[2];
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        int const first = input[channel];
        int const second = input[channels + channel];
        // The first input frame is stored as sample 2 and the second as sample 1, which is the
        // order decode_block puts out again.
        start_channel(states[channel], predictor, minimum_delta, second, first);
        block[channel] = static_cast<std::uint8_t>(predictor);
        write_i16(block + channels + 2 * channel, minimum_delta);
        write_i16(block + 3 * channels + 2 * channel, second);
        write_i16(block + 5 * channels + 2 * channel, first);
    }
    std::uint8_t* const codes = block + header_bytes_per_channel * channels;
    int largest_error = 0;
    // Only the frames from the third on become codes; the first two travel in the header.
    for (std::uint32_t i = 0; i + 2 < samples; ++i) {
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            ChannelState& state = states[channel];
            int const x = input[(i + 2) * channels + channel];
            int const predicted = state.predict();
            // The division truncates toward zero and is clamped to the 4-bit signed range.
            // Example: x 1000, predicted 900, delta 16 gives 100 / 16 = 6, value 996 and error 4.
            int const code = std::clamp((x - predicted) / state.delta, -8, 7);
            int const value = clamp_sample(predicted + std::int64_t{state.delta} * code);
            largest_error = std::max(largest_error, std::abs(value - x));
            // The state advances with the reconstructed value, not with x, so the encoder predicts
            // exactly what the decoder will.
            state.advance(value, static_cast<unsigned>(code) & 15);
            // Nibble i x channels + channel puts mono codes two to a byte and stereo left and
            // right in one byte, as the decoders read them.
            put_code(codes, i * channels + channel, static_cast<unsigned>(code) & 15);
        }
    }
    return largest_error;
}

}  // namespace audio::adpcm
