// The media decoder on FFmpeg, built as a module of its own (see media_decoder.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/media/media_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace platform::detail {

namespace {

// FFmpeg's state for one file.
struct Context {
    // Owned by the Context and freed in its destructor.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Index of the chosen audio stream; -1 until open_codec finds one.
    int stream = -1;
    // Set once reading ends and the decoder has been sent its flush; seek clears it.
    bool input_done = false;

    // Members still null when open() fails partway are passed as well, so this destructor is the
    // only cleanup open() relies on.
    ~Context() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

bool open_codec(Context& c) {
    const AVCodec* codec = nullptr;
    // Picks the best audio stream and a decoder for it; a file with neither is refused.
    c.stream = av_find_best_stream(c.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (c.stream < 0 || codec == nullptr) return false;
    c.codec = avcodec_alloc_context3(codec);
    if (c.codec == nullptr) return false;
    if (avcodec_parameters_to_context(c.codec, c.format->streams[c.stream]->codecpar) < 0) return false;
    // A zero rate or channel count is refused: read() divides by the channel count, and seek()
    // scales by the rate.
    return avcodec_open2(c.codec, codec, nullptr) == 0 && c.codec->sample_rate > 0 &&
           c.codec->ch_layout.nb_channels > 0;
}

bool open_resampler(Context& c, int channels) {
    AVChannelLayout out_layout;
    // The output has the default layout for 1 or 2 channels. The rate stays the same, so only the
    // sample format and the layout are converted, for example 5.1 down to stereo.
    av_channel_layout_default(&out_layout, channels);
    int const result = swr_alloc_set_opts2(&c.resampler, &out_layout, AV_SAMPLE_FMT_S16, c.codec->sample_rate,
                                           &c.codec->ch_layout, c.codec->sample_fmt, c.codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    // The resampler must be initialised before swr_convert can use it.
    return result == 0 && swr_init(c.resampler) == 0;
}

class FfmpegDecoder final : public MediaDecoder {
public:
    static std::unique_ptr<FfmpegDecoder> open(const std::string& host_path);
    // Takes ownership of a fully opened Context; open() fills in the remaining fields.
    explicit FfmpegDecoder(std::unique_ptr<Context> context) : context_(std::move(context)) {}

    int channels() const override { return channels_; }
    int sample_rate() const override { return sample_rate_; }
    double duration() const override { return duration_; }
    std::int64_t bit_rate() const override { return bit_rate_; }
    std::size_t read(std::int16_t* out, std::size_t frames) override;
    bool seek(double seconds) override;

private:
    // Decodes the next frame into pending_; false at the end.
    bool decode_more();
    void skip(std::size_t frames);

    std::unique_ptr<Context> context_;
    int channels_ = 0;
    int sample_rate_ = 0;
    double duration_ = 0.0;
    std::int64_t bit_rate_ = 0;
    std::vector<std::int16_t> pending_;
    // Counts samples, not frames: after 3 stereo frames are handed out it is 6.
    std::size_t pending_start_ = 0;  // samples of pending_ already handed out
    // Set when decode_more finds no more sound; read() then returns 0 until a seek.
    bool ended_ = false;
};

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::open(const std::string& host_path) {
    // Files that the control refuses are no news to the user.
    av_log_set_level(AV_LOG_QUIET);
    auto context = std::make_unique<Context>();
    if (avformat_open_input(&context->format, host_path.c_str(), nullptr, nullptr) != 0) return nullptr;
    if (avformat_find_stream_info(context->format, nullptr) < 0) return nullptr;
    if (!open_codec(*context)) return nullptr;
    // Mono stays mono, and any layout with more than two channels is mixed down to stereo.
    int const channels = std::min(context->codec->ch_layout.nb_channels, 2);
    if (!open_resampler(*context, channels)) return nullptr;
    context->packet = av_packet_alloc();
    context->frame = av_frame_alloc();
    if (context->packet == nullptr || context->frame == nullptr) return nullptr;

    // Taken before the context is moved into the decoder; the Context stays at its heap address,
    // so these pointers stay valid.
    AVFormatContext const* format = context->format;
    AVStream const* stream = format->streams[context->stream];
    auto decoder = std::make_unique<FfmpegDecoder>(std::move(context));
    decoder->channels_ = channels;
    decoder->sample_rate_ = decoder->context_->codec->sample_rate;
    // The container gives its duration in AV_TIME_BASE units. Otherwise the stream's duration is
    // scaled by its time base, so 441000 at 1/44100 gives 10.0 s. If neither is known, the
    // duration stays 0.
    if (format->duration > 0) {
        decoder->duration_ = static_cast<double>(format->duration) / AV_TIME_BASE;
    } else if (stream->duration > 0) {
        decoder->duration_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    // The stream's bit rate is preferred, then the container's, which may itself be 0.
    decoder->bit_rate_ = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : format->bit_rate;
    // A file of whose sound nothing decodes is one the control cannot play. The sound decoded
    // here is the first that read() hands out.
    if (!decoder->decode_more()) return nullptr;
    return decoder;
}

bool FfmpegDecoder::decode_more() {
    Context& c = *context_;
    while (true) {
        // Frames are drained first; only EAGAIN, which means the decoder needs input, leads to
        // reading a packet.
        int const received = avcodec_receive_frame(c.codec, c.frame);
        if (received == 0) {
            // Gives an upper bound on the output frames for this input plus anything the resampler
            // holds buffered; pending_ is sized to that many frames times channels_.
            int const capacity = swr_get_out_samples(c.resampler, c.frame->nb_samples);
            if (capacity <= 0) continue;
            pending_.assign(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels_), 0);
            auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
            int const converted = swr_convert(c.resampler, &out, capacity,
                                              const_cast<const std::uint8_t**>(c.frame->extended_data),
                                              c.frame->nb_samples);
            av_frame_unref(c.frame);
            // Nothing came out for this frame, so decoding goes on to the next.
            if (converted <= 0) continue;
            // Trimmed to the frames actually converted: 1152 stereo frames become 2304 samples.
            pending_.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels_));
            pending_start_ = 0;
            return true;
        }
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) return false;
        // EAGAIN after the flush means no more frames will come.
        if (c.input_done) return false;
        // The decoder wants input: the next packet of the sound stream, or the flush at the end.
        int const read = av_read_frame(c.format, c.packet);
        // At the end of the file, or on a read error, a null packet flushes the frames the decoder
        // still holds; the loop then drains them.
        if (read < 0) {
            c.input_done = true;
            avcodec_send_packet(c.codec, nullptr);
            continue;
        }
        // Packets of other streams are dropped.
        if (c.packet->stream_index == c.stream) avcodec_send_packet(c.codec, c.packet);
        av_packet_unref(c.packet);
    }
}

std::size_t FfmpegDecoder::read(std::int16_t* out, std::size_t frames) {
    // Counted in samples: 100 stereo frames make 200.
    std::size_t const wanted = frames * static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < wanted && !ended_) {
        // Refills only once pending_ is used up. A failed refill ends the sound for good, until a
        // seek.
        if (pending_start_ >= pending_.size() && !decode_more()) {
            ended_ = true;
            break;
        }
        std::size_t const take = std::min(wanted - done, pending_.size() - pending_start_);
        std::memcpy(out + done, pending_.data() + pending_start_, take * sizeof(std::int16_t));
        pending_start_ += take;
        done += take;
    }
    // pending_ always holds whole frames and `wanted` is a whole number of frames, so this
    // division is exact.
    return done / static_cast<std::size_t>(channels_);
}

bool FfmpegDecoder::seek(double seconds) {
    Context& c = *context_;
    AVStream const* stream = c.format->streams[c.stream];
    double const target = std::max(seconds, 0.0);
    // Converts seconds to the stream's time base: 2.5 s at 1/1000 gives 2500. A negative time is
    // clamped to 0 first.
    auto const timestamp = static_cast<std::int64_t>(target / av_q2d(stream->time_base));
    bool const direct = av_seek_frame(c.format, c.stream, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
    // Some containers cannot seek by time: start again and decode up to the place.
    if (!direct && av_seek_frame(c.format, c.stream, 0, AVSEEK_FLAG_BYTE) < 0) return false;
    // The decoder, the resampler and pending_ are all cleared before any reading, so no sound from
    // before the seek leaks out. The flags are reset too, so decoding resumes.
    avcodec_flush_buffers(c.codec);
    swr_init(c.resampler);
    pending_.clear();
    pending_start_ = 0;
    c.input_done = false;
    ended_ = false;
    // Only the fallback decodes from the start and discards frames up to the target: 3 s at 44100
    // Hz discards 132300 frames.
    if (!direct) skip(static_cast<std::size_t>(target * sample_rate_));
    return true;
}

void FfmpegDecoder::skip(std::size_t frames) {
    // Decodes at most 4096 frames per step into scratch space that is then discarded.
    std::vector<std::int16_t> scratch(4096 * static_cast<std::size_t>(channels_));
    while (frames > 0) {
        std::size_t const got = read(scratch.data(), std::min<std::size_t>(frames, 4096));
        // The sound ended before the target, so the position stays at the end.
        if (got == 0) return;
        frames -= got;
    }
}

}  // namespace

}  // namespace platform::detail

// An unmangled entry point that hands its caller ownership of the decoder; it returns null when
// open() fails.
extern "C" platform::detail::MediaDecoder* sonbrix_open_media_decoder(const char* host_path) {
    return platform::detail::FfmpegDecoder::open(host_path).release();
}
