/*
 * Joins MPEG audio frames from several sources into one stream while keeping the layer III bit
 * reservoir whole across each join. next_frame reads a frame and keeps the last 512 bytes of its
 * source's data areas; copy passes frames to hold, which keeps one frame back before push_frame
 * sends it on. That held frame is the last before the next join, so hand_over can still lengthen
 * it, or follow it with an empty frame, and write the bytes that the first frames after the join
 * reach back for. pushed_ counts bytes sent and frame_starts_ records where each frame began;
 * finish sends the frame still held.
 */
#include "audio/mp3_splice.h"

#include <algorithm>

#include "audio/file_reader_mp3.h"

namespace audio {

namespace {

// The areas kept of a source: as far as any frame can reach back.
constexpr std::size_t kept_area_bytes = 512;

}  // namespace

// Fails only when the bytes give no header; frames of other layers, or with side information that
// does not fit, are kept with main_data empty.
bool MP3Splice::Frame::read(std::vector<std::uint8_t> frame_bytes) {
    bytes = std::move(frame_bytes);
    if (bytes.size() < 4 || !mp3_header_parse(bytes.data(), header)) return false;
    MP3MainData found;
    if (mp3_read_main_data(bytes.data(), static_cast<std::uint32_t>(bytes.size()), header, found))
        main_data = found;
    else
        main_data.reset();
    return true;
}

std::optional<MP3Splice::Frame> MP3Splice::next_frame(Source& source, std::uint32_t end) {
    if (source.reader_.get_position() >= end) return std::nullopt;
    MP3Data const block = source.reader_.get_data(1);
    // Limited to the bytes the block holds, so a frame cut short is read only as far as it goes.
    std::uint32_t const length = std::min(block.frame_length, block.get_size());
    Frame frame;
    if (!frame.read(std::vector<std::uint8_t>(block.buffer.get_data(), block.buffer.get_data() + length)))
        return std::nullopt;
    if (frame.main_data) {
        std::vector<std::uint8_t>& areas = source.areas_;
        areas.insert(areas.end(), frame.bytes.begin() + frame.main_data->area_offset, frame.bytes.end());
        // Only the last kept_area_bytes stay, enough for a main_data_begin of up to 511.
        if (areas.size() > kept_area_bytes) areas.erase(areas.begin(), areas.end() - kept_area_bytes);
    }
    return frame;
}

std::uint32_t MP3Splice::copy(Source& source, std::uint32_t end, std::uint32_t left_out) {
    // With no frame held there is none to carry reservoir bytes, so no frame is left out; left-out
    // frames are read only to fill the source's areas.
    if (!held_) left_out = 0;
    for (std::uint32_t i = 0; i < left_out; ++i)
        if (!next_frame(source, end)) return get_position();
    // The first frames, as far as the reservoir reaches: how many bytes before the join
    // they take, from the last bytes of their own stream.
    std::vector<std::uint8_t> const reservoir = source.areas_;
    std::vector<Frame> first;
    std::uint32_t needed = 0;
    for (std::uint32_t areas_before = 0;;) {
        std::optional<Frame> frame = next_frame(source, end);
        if (!frame) break;
        // A frame may reach before the join only while the areas between it and the join are fewer
        // than main_data_begin can span: MPEG-1 with 400-byte areas, a first frame with begin 300
        // needs 300, a second (400 after) with begin 450 needs 50, and a third (800 after) cannot
        // reach and ends the loop.
        bool const may_reach_back = frame->main_data && areas_before < mp3_max_main_data_begin(frame->header);
        if (may_reach_back && frame->main_data->begin > areas_before)
            needed = std::max(needed, frame->main_data->begin - areas_before);
        if (frame->main_data) areas_before += frame->main_data->area_size;
        first.push_back(std::move(*frame));
        if (!may_reach_back) break;
    }
    if (needed > 0) hand_over(reservoir, needed);
    // Taken after hand_over, which may lengthen the held frame or push it and hold an empty one.
    std::uint32_t const begins_at = get_position();
    for (Frame& frame : first) hold(std::move(frame));
    while (std::optional<Frame> frame = next_frame(source, end)) hold(std::move(*frame));
    return begins_at;
}

// The frame held (the last before the join) takes the bytes at the end of its data area,
// where the frames after the join look for them.
void MP3Splice::hand_over(const std::vector<std::uint8_t>& reservoir, std::uint32_t needed) {
    if (!held_ || !held_->main_data) return;
    std::uint32_t const free = held_->main_data->free_at_end();
    // Lengthening adds zeros at the end of the area, so free grows to at least needed; the read
    // refreshes main_data for the new length.
    if (free < needed && (!mp3_lengthen_frame(held_->bytes, needed - free) || !held_->read(std::move(held_->bytes)))) {
        Frame empty;
        if (!empty.read(mp3_empty_frame(held_->bytes.data())) || !empty.main_data ||
            empty.main_data->free_at_end() < needed)
            return;
        // An empty frame's whole area is free; holding it pushes the frame held before.
        hold(std::move(empty));
    }
    std::vector<std::uint8_t>& bytes = held_->bytes;
    auto const from_reservoir = std::min<std::uint32_t>(needed, static_cast<std::uint32_t>(reservoir.size()));
    // Bytes before the start of the stream stay zeros.
    std::fill(bytes.end() - needed, bytes.end() - from_reservoir, 0);
    std::copy(reservoir.end() - from_reservoir, reservoir.end(), bytes.end() - from_reservoir);
}

void MP3Splice::hold(Frame frame) {
    // One frame is kept back so hand_over can still change it before it is sent.
    if (held_) push_frame(held_->bytes);
    held_ = std::move(frame);
}

void MP3Splice::push(const std::vector<std::uint8_t>& bytes) {
    auto const length = static_cast<std::uint32_t>(bytes.size());
    push_data(MP3Data(liba::SharedBuffer(length, bytes.data()), length));
    pushed_ += length;
}

void MP3Splice::push_frame(const std::vector<std::uint8_t>& bytes) {
    frame_starts_.push_back(pushed_);
    push(bytes);
}

void MP3Splice::finish() {
    if (held_) push_frame(held_->bytes);
    held_.reset();
}

void MP3Splice::put(const std::vector<std::uint8_t>& bytes) {
    finish();
    // Raw bytes are not recorded in frame_starts_.
    if (!bytes.empty()) push(bytes);
}

std::uint32_t MP3Splice::get_position() const {
    // The held frame counts because it is sent next, so the result is where the next frame held
    // will begin.
    return pushed_ + (held_ ? static_cast<std::uint32_t>(held_->bytes.size()) : 0u);
}

}  // namespace audio
