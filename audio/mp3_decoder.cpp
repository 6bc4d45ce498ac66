#include "audio/mp3_decoder.h"

#include <mad.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace audio {

struct MP3DecoderState {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
};

namespace {

// Rounds one fixed-point channel down to bits, carrying what was cut into the next
// sample (noise shaping of the first order), and clips to full scale.
class SampleQuantiser {
public:
    explicit SampleQuantiser(std::uint32_t bits)
        : shift_(static_cast<int>(MAD_F_FRACBITS + 1 - bits)), kept_bits_(~((std::int64_t{1} << shift_) - 1)) {}

    std::int32_t next(mad_fixed_t sample) {
        std::int64_t const value = std::int64_t{sample} + carry_;
        std::int64_t clipped = value;
        // One test for the common case, inside full scale.
        if (static_cast<std::uint64_t>(value + MAD_F_ONE) >= std::uint64_t{2} * MAD_F_ONE)
            clipped = value < 0 ? -MAD_F_ONE : MAD_F_ONE - 1;
        std::int64_t const kept = clipped & kept_bits_;
        carry_ = value - kept;
        return static_cast<std::int32_t>(kept >> shift_);
    }

private:
    int shift_;
    std::int64_t kept_bits_;
    std::int64_t carry_ = 0;
};

template <std::uint32_t Bytes>
void put_sample(std::uint8_t*& out, std::int32_t value) {
    if constexpr (Bytes == 2 && std::endian::native == std::endian::little) {
        // One store instead of one a byte: the compiler does not merge the byte stores.
        auto const sample = static_cast<std::uint16_t>(value);
        std::memcpy(out, &sample, 2);
        out += 2;
    } else {
        for (std::uint32_t i = 0; i < Bytes; ++i)
            *out++ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

// SampleQuantiser's 16-bit results while nothing is clipped, which is while no sample comes
// within one rounding step of full scale (the carry then stays below one step): the carry
// into sample n is what the rounding down of the running sum of samples 0..n-1 cut, so
// sample n rounds to the whole steps of the running sum up to n less those up to n-1, and
// no carry has to pass from sample to sample. The sums are kept in 32 bits and wrap; the
// difference of their whole steps lies inside 16 bits, which the low 16 bits of the wrapped
// difference hold exactly. Four samples at a time in the compiler's vector lanes.
class RunningSums {
public:
    using Lanes = std::uint32_t __attribute__((vector_size(16)));

    // The results of four samples, each in the low 16 bits of its lane.
    Lanes next4(const mad_fixed_t* samples) {
        Lanes values;
        std::memcpy(&values, samples, sizeof values);
        outside_ |= values + static_cast<std::uint32_t>(MAD_F_ONE) > span;
        Lanes const none{};
        // Each lane the sum of its own sample and those before it, then of the frame so far.
        Lanes sums = values + __builtin_shufflevector(none, values, 0, 4, 5, 6);
        sums += __builtin_shufflevector(none, sums, 0, 1, 4, 5);
        sums += sum_;
        sum_ = __builtin_shufflevector(sums, sums, 3, 3, 3, 3);
        return (sums >> shift) - ((sums - values) >> shift);
    }
    std::uint16_t next(mad_fixed_t sample) {
        auto const value = static_cast<std::uint32_t>(sample);
        if (value + static_cast<std::uint32_t>(MAD_F_ONE) > span[0]) outside_[0] = 1;
        std::uint32_t const before = sum_[0];
        sum_ += value;
        return static_cast<std::uint16_t>((sum_[0] >> shift) - (before >> shift));
    }
    // Whether a sample came within one rounding step of full scale: the results are void.
    bool came_near_full_scale() const {
        Lanes const any = outside_ | __builtin_shufflevector(outside_, outside_, 2, 3, 0, 1);
        return (any[0] | any[1]) != 0;
    }

private:
    static constexpr int shift = MAD_F_FRACBITS + 1 - 16;
    static constexpr Lanes span = Lanes{} + (2u * MAD_F_ONE - (1u << shift));
    Lanes sum_{};  // the running sum in every lane
    Lanes outside_{};
};

// Four results of each channel, interleaved, as 16-bit samples.
void put_four_pairs(RunningSums::Lanes left, RunningSums::Lanes right, std::uint8_t* out) {
    using Signed = std::int32_t __attribute__((vector_size(16)));
    using Eight = std::int32_t __attribute__((vector_size(32)));
    using Samples = std::int16_t __attribute__((vector_size(16)));
    // The low 16 bits of each lane, as a number that converts to 16 bits without change.
    Signed const l = __builtin_convertvector(left << 16, Signed) >> 16;
    Signed const r = __builtin_convertvector(right << 16, Signed) >> 16;
    Eight const pairs = __builtin_shufflevector(l, r, 0, 4, 1, 5, 2, 6, 3, 7);
    Samples const samples = __builtin_convertvector(pairs, Samples);
    std::memcpy(out, &samples, sizeof samples);
}

// The frame's 16-bit samples, interleaved, where none comes within one rounding step of
// full scale; null (with the output written over) where one does.
std::uint8_t* quantise_inside_full_scale(const mad_pcm& pcm, std::uint8_t* out) {
    unsigned const length = pcm.length;
    unsigned const whole = length / 4 * 4;
    mad_fixed_t const* const first = pcm.samples[0];
    mad_fixed_t const* const second = pcm.samples[1];
    RunningSums left;
    if (pcm.channels != 2) {
        for (unsigned i = 0; i < whole; i += 4) {
            RunningSums::Lanes const results = left.next4(first + i);
            for (int lane = 0; lane < 4; ++lane) put_sample<2>(out, static_cast<std::int32_t>(results[lane]));
        }
        for (unsigned i = whole; i < length; ++i) put_sample<2>(out, left.next(first[i]));
        return left.came_near_full_scale() ? nullptr : out;
    }
    RunningSums right;
    for (unsigned i = 0; i < whole; i += 4) {
        put_four_pairs(left.next4(first + i), right.next4(second + i), out);
        out += 16;
    }
    for (unsigned i = whole; i < length; ++i) {
        put_sample<2>(out, left.next(first[i]));
        put_sample<2>(out, right.next(second[i]));
    }
    return left.came_near_full_scale() || right.came_near_full_scale() ? nullptr : out;
}

// The frame's samples, interleaved, each Bytes wide; gives the end of what was written.
// Bits is the sample width when it is known here (0: bits says).
template <std::uint32_t Bytes, std::uint32_t Bits = 0>
std::uint8_t* quantise(const mad_pcm& pcm, std::uint32_t bits, std::uint8_t* out) {
    unsigned const length = pcm.length;
    mad_fixed_t const* const first = pcm.samples[0];
    mad_fixed_t const* const second = pcm.samples[1];
    if constexpr (Bytes == 2 && Bits == 16 && std::endian::native == std::endian::little) {
        if (std::uint8_t* const end = quantise_inside_full_scale(pcm, out)) return end;
    }
    SampleQuantiser left(Bits != 0 ? Bits : bits);
    if (pcm.channels != 2) {
        for (unsigned i = 0; i < length; ++i) put_sample<Bytes>(out, left.next(first[i]));
        return out;
    }
    SampleQuantiser right(Bits != 0 ? Bits : bits);
    for (unsigned i = 0; i < length; ++i) {
        put_sample<Bytes>(out, left.next(first[i]));
        put_sample<Bytes>(out, right.next(second[i]));
    }
    return out;
}

}  // namespace

MP3DecoderState* mp3_decoder_create() {
    auto* const state = static_cast<MP3DecoderState*>(std::calloc(1, sizeof(MP3DecoderState)));
    if (state == nullptr) return nullptr;
    mad_stream_init(&state->stream);
    mad_frame_init(&state->frame);
    mad_synth_init(&state->synth);
    return state;
}

void mp3_decoder_destroy(MP3DecoderState* state) {
    if (state == nullptr) return;
    mad_frame_finish(&state->frame);
    mad_stream_finish(&state->stream);
    std::free(state);
}

int mp3_decoder_decode(MP3DecoderState* state, const std::uint8_t* input, std::uint32_t input_size,
                       std::uint8_t* output, std::uint32_t output_capacity, std::uint32_t& consumed,
                       std::uint32_t& produced, std::uint32_t bits, bool half_rate) {
    consumed = produced = 0;
    if (bits == 0 || bits > 24) return -2;
    mad_stream_buffer(&state->stream, input, input_size);
    if (mad_frame_decode(&state->frame, &state->stream) != 0) {
        if (state->stream.error == MAD_ERROR_BUFLEN) return 1;
        return MAD_RECOVERABLE(state->stream.error) ? -1 : -2;
    }
    mad_stream_options(&state->stream, half_rate ? MAD_OPTION_HALFSAMPLERATE : 0);
    mad_synth_frame(&state->synth, &state->frame);

    mad_pcm const& pcm = state->synth.pcm;
    std::uint32_t const sample_bytes = (bits + 7) / 8;
    std::uint64_t const needed = std::uint64_t{pcm.length} * pcm.channels * bits / 8;
    if (output_capacity < needed || std::uint64_t{pcm.length} * pcm.channels * sample_bytes > output_capacity)
        return 2;

    std::uint8_t* out = output;
    if (sample_bytes == 1) out = quantise<1>(pcm, bits, output);
    if (sample_bytes == 2) out = bits == 16 ? quantise<2, 16>(pcm, bits, output) : quantise<2>(pcm, bits, output);
    if (sample_bytes == 3) out = quantise<3>(pcm, bits, output);
    produced = static_cast<std::uint32_t>(out - output);
    consumed = static_cast<std::uint32_t>(state->stream.next_frame - input);
    return 0;
}

}  // namespace audio
