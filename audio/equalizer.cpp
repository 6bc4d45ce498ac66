/*
 * Filters 8- and 16-bit PCM with a single peaking band in 28-bit fixed point, then softens peaks,
 * handing out sound delayed by a tenth of a second. process loads each block after the held delay
 * in window_ and filters only the new samples, keeping per-channel history. It then limits whole
 * half-waves across the window and hands out the window's first frames, moving the last delay
 * frames to its start. Changing frequency, bandwidth, gain or rate forces a redesign, which clears
 * the history. After the input ends, get_data feeds one delay of silence so that the held sound
 * comes out.
 */
#include "audio/equalizer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>

#include "audio/filter_samples.h"

namespace audio {

namespace {

// 2^28: coefficients are fixed-point numbers with 28 fraction bits.
constexpr double q28 = 268435456.0;
constexpr std::int32_t limit_threshold = 100663296;  // 0.75 of full scale

std::uint32_t window_frames(const PCMData& window) {
    return window.channels == 0 ? 0 : window.get_size() / (window.channels * 4);
}

}  // namespace

void EqualizerPCM::set_frequency(double hertz) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    frequency_ = hertz;
    designed_ = false;
}

void EqualizerPCM::set_bandwidth(double octaves) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    bandwidth_ = octaves;
    designed_ = false;
}

void EqualizerPCM::set_gain(double decibels) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    gain_ = decibels;
    designed_ = false;
}

// Forgets the held sound, the limiter's places and the filter history; the design stays.
void EqualizerPCM::drop_sound() {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    window_ = PCMData();
    delayed_bits_ = 0;
    std::fill(std::begin(limiter_position_), std::end(limiter_position_), 0u);
    std::fill(std::begin(y1_), std::end(y1_), 0);
    std::fill(std::begin(y2_), std::end(y2_), 0);
    std::fill(std::begin(x1_), std::end(x1_), 0);
    std::fill(std::begin(x2_), std::end(x2_), 0);
}

namespace {

// The peaking filter's coefficients, normalised by a0 (a1 = b1); none when the band lies at
// or above the rate's upper limit.
struct Coefficients {
    double a1, a2, b0, b1, b2;
};

std::optional<Coefficients> coefficients(double frequency, double bandwidth, double gain, double rate) {
    if (frequency >= rate * 0.49751243781094534) return std::nullopt;
    // The band's amplitude is 10^(gain / 40): a gain of 6 dB gives about 1.41.
    double const amplitude = std::pow(10.0, gain * 0.025);
    double const w0 = frequency * 2.0 * std::numbers::pi / rate;
    double const alpha = std::sin(w0) * std::sinh(bandwidth * 0.34657359027997264);
    double const a0 = 1.0 + alpha / amplitude;
    double const a1 = -2.0 * std::cos(w0) / a0;
    return Coefficients{a1, (1.0 - alpha / amplitude) / a0, (1.0 + alpha * amplitude) / a0, a1,
                        (1.0 - alpha * amplitude) / a0};
}

}  // namespace

// The band's gain in dB at the frequency at, from the same coefficients in floating point with
// z^-1 = e^(-j 2π at / rate). Gives 0 for zero gain, a rate not above 0 (NaN included), a band
// past the limit, or a zero magnitude.
double EqualizerPCM::response_decibels(double frequency, double bandwidth, double gain, double at, double rate) {
    if (gain == 0.0 || !(rate > 0.0)) return 0.0;
    auto const c = coefficients(frequency, bandwidth, gain, rate);
    if (!c) return 0.0;
    std::complex<double> const z1 = std::polar(1.0, -2.0 * std::numbers::pi * at / rate);
    std::complex<double> const z2 = z1 * z1;
    double const magnitude = std::abs((c->b0 + c->b1 * z1 + c->b2 * z2) / (1.0 + c->a1 * z1 + c->a2 * z2));
    return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : 0.0;
}

bool EqualizerPCM::design() {
    auto const c = coefficients(frequency_, bandwidth_, gain_, sample_rate_);
    if (!c) return false;
    b0_ = static_cast<std::int64_t>(c->b0 * q28);
    // In this filter b1 equals a1, so one value serves both.
    b1_ = a1_ = static_cast<std::int64_t>(c->a1 * q28);
    b2_ = static_cast<std::int64_t>(c->b2 * q28);
    a2_ = static_cast<std::int64_t>(c->a2 * q28);
    // History from the old design is dropped: the new filter starts from silence.
    std::fill(std::begin(y1_), std::end(y1_), 0);
    std::fill(std::begin(y2_), std::end(y2_), 0);
    std::fill(std::begin(x1_), std::end(x1_), 0);
    std::fill(std::begin(x2_), std::end(x2_), 0);
    designed_ = true;
    return true;
}

bool EqualizerPCM::can_filter(const PCMData& in) const {
    // Only whole 8- and 16-bit samples: other depths are laid out differently.
    return gain_ != 0.0 && !in.is_empty() && in.channels >= 1 && in.channels <= 2 &&
           (in.bits_per_sample == 8 || in.bits_per_sample == 16) && in.sample_rate >= 1;
}

PCMData EqualizerPCM::process(const PCMData& in) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    // Blocks it cannot filter, a zero gain included, pass unchanged and leave the held sound as it
    // is.
    if (!can_filter(in)) return in;
    if (in.sample_rate != sample_rate_) {
        sample_rate_ = in.sample_rate;
        designed_ = false;
    }
    if (!designed_ && !design()) return in;

    // At 44100 Hz the delay is 4410 frames. A block of 1000 frames needs a window of 5410, and the
    // 1000 frames handed out lie 4410 behind the input, which is silence on the first call.
    std::uint32_t const delay = in.sample_rate / 10;
    std::uint32_t const frames = in.get_frame_count();
    std::uint32_t const needed = delay + frames;
    prepare_window(in, needed);
    std::int32_t* window = reinterpret_cast<std::int32_t*>(window_.buffer.get_writable_data());
    load(in, window, delay);
    // Only the new samples are filtered; the held ones were filtered when they came in.
    filter(window + delay * in.channels, frames, in.channels);
    // The limiter spans the whole window, so a half-wave that began in the held part is scaled as
    // a whole once it ends.
    limit(window, needed, in.channels);
    PCMData const out = unload(in, window);

    // The last delay frames stay as the held sound. Limiter places move back by the block's frame
    // count, or to 0 when passed.
    std::memmove(window, window + frames * in.channels, std::size_t{delay} * in.channels * 4);
    for (std::uint32_t& position : limiter_position_)
        position = position > frames ? position - frames : 0;
    delayed_bits_ = in.bits_per_sample;
    return out;
}

// While sound is held, the delay in seconds: rate / 10 frames, so 4410 / 44100 = 0.1.
double EqualizerPCM::get_held_seconds() {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    if (delayed_bits_ == 0 || window_.sample_rate == 0) return 0.0;
    return static_cast<double>(window_.sample_rate / 10) / window_.sample_rate;
}

PCMData EqualizerPCM::get_data(std::uint32_t count) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    PCMData const in = pull_data(count);
    if (!in.is_empty() || delayed_bits_ == 0) return process(in);
    // Silence as long as the delay pushes the delayed sound out; the end comes next time.
    PCMData silence(liba::SharedBuffer(window_.sample_rate / 10 * window_.channels * delayed_bits_ / 8),
                    window_.channels, delayed_bits_, window_.sample_rate);
    silence.buffer.fill(delayed_bits_ == 8 ? 0x80 : 0);
    delayed_bits_ = 0;
    // A band switched off meanwhile passes blocks unchanged: it has nothing to hand out.
    if (!can_filter(silence)) return in;
    PCMData const out = process(silence);
    // process set it again from the silence; cleared so that the next empty pull returns the end.
    delayed_bits_ = 0;
    return out;
}

void EqualizerPCM::prepare_window(const PCMData& in, std::uint32_t needed) {
    bool const same_format = window_.channels == in.channels && window_.sample_rate == in.sample_rate;
    if (same_format && window_frames(window_) >= needed) return;
    // Grown to twice the need so that slightly larger blocks do not grow it again. The same format
    // keeps its contents; a new format starts from silence, with the limiter at frame 0.
    PCMData grown(liba::SharedBuffer(2 * needed * in.channels * 4), in.channels, 32, in.sample_rate);
    grown.buffer.fill(0);
    if (same_format)
        grown.buffer.copy_from(0, window_.buffer);
    else
        limiter_position_[0] = limiter_position_[1] = 0;
    window_ = grown;
}

void EqualizerPCM::load(const PCMData& in, std::int32_t* window, std::uint32_t delay) const {
    std::uint32_t const count = in.get_frame_count() * in.channels;
    std::uint8_t const* bytes = in.buffer.get_data();
    std::int32_t* target = window + delay * in.channels;
    // Shifted up 12 bits for 16-bit samples and 20 bits for 8-bit ones, so both widths meet the
    // scale on which the limiter's threshold is 0.75 of full scale.
    if (in.bits_per_sample == 16) {
        for (std::uint32_t i = 0; i < count; ++i) target[i] = samples::read16(bytes, i) * (1 << 12);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) target[i] = samples::read8(bytes, i) * (1 << 20);
    }
}

void EqualizerPCM::filter(std::int32_t* samples, std::uint32_t frames, std::uint32_t channels) {
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            std::int32_t& sample = samples[frame * channels + channel];
            std::int64_t const x = sample;
            // Each term is a Q28 coefficient times a sample in 64 bits. Shifting out 28 bits
            // returns to sample scale, keeping the low 32 bits.
            std::int64_t const sum = b0_ * x + b1_ * x1_[channel] + b2_ * x2_[channel] -
                                     a1_ * y1_[channel] - a2_ * y2_[channel];
            auto const y = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sum >> 28)));
            // History carries across blocks, so a block boundary does not restart the filter.
            x2_[channel] = x1_[channel];
            x1_[channel] = static_cast<std::int32_t>(x);
            y2_[channel] = y1_[channel];
            y1_[channel] = y;
            sample = y;
        }
    }
}

// Scales down every whole half-wave whose peak passes 0.75 of full scale: to full scale
// when it goes beyond it, else half way between its peak and 0.75.
void EqualizerPCM::limit(std::int32_t* window, std::uint32_t frames, std::uint32_t channels) {
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        auto at = [&](std::uint32_t frame) -> std::int32_t& { return window[frame * channels + channel]; };
        std::uint32_t start = limiter_position_[channel];
        while (start < frames) {
            std::uint32_t end = start + 1;
            std::int64_t peak = std::abs(static_cast<std::int64_t>(at(start)));
            // A half-wave ends where the sign changes: a negative sample after one not negative,
            // or a positive one after one not positive. Zeros stay in the current half-wave.
            while (end < frames && !((at(end) < 0 && at(end - 1) >= 0) || (at(end) > 0 && at(end - 1) <= 0))) {
                peak = std::max(peak, std::abs(static_cast<std::int64_t>(at(end))));
                ++end;
            }
            // The unfinished last half-wave is left for the next call, which starts again at its
            // first frame.
            if (end == frames && at(frames - 1) != 0) break;  // may go on in the next block
            if (peak > limit_threshold) {
                // A peak of 0.9 of full scale is brought to (0.9 + 0.75) / 2 = 0.825 of it; a peak
                // of 1.2 is brought to full scale.
                std::int64_t const target = peak > full_scale ? full_scale : (peak + limit_threshold) / 2;
                for (std::uint32_t frame = start; frame < end; ++frame)
                    at(frame) = static_cast<std::int32_t>(
                        std::clamp<std::int64_t>(at(frame) * target / peak, -full_scale, full_scale - 1));
            }
            start = end;
        }
        limiter_position_[channel] = start;
    }
}

// The window's first frames, the input delayed by rate / 10 frames. Samples that the
// limiter has not reached yet may lie beyond full scale: they are clamped, not wrapped.
PCMData EqualizerPCM::unload(const PCMData& in, const std::int32_t* window) const {
    std::uint32_t const count = in.get_frame_count() * in.channels;
    liba::SharedBuffer out(in.get_size());
    out.fill(0);
    std::uint8_t* bytes = out.get_writable_data();
    if (in.bits_per_sample == 16) {
        // The shifts undo load's scaling; bytes past the whole frames stay zero.
        for (std::uint32_t i = 0; i < count; ++i) samples::write16(bytes, i, window[i] >> 12);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) samples::write8(bytes, i, window[i] >> 20);
    }
    return in.with_buffer(out);
}

}  // namespace audio
