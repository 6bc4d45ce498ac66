#include "audio/file_writer_mp3.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "audio/file_reader_mp3.h"
#include "audio/mp3_header.h"

namespace audio {

FileWriterMP3::FileWriterMP3(const std::u16string& path, bool append)
    : file_(path, 3), buffer_(new std::uint8_t[buffer_size]) {
    std::uint32_t end = file_.get_size();
    if (append && end > 0 && !file_.has_errors()) end = continue_stream(path, end);
    // A file written anew keeps what it holds until the first sound arrives.
    if (!append) {
        cut_pending_ = end > 0;
        end = 0;
    }
    file_.seek(end);
    written_ = file_.get_position();
    start_ = written_;
}

// A recording cut off (a crash, a pulled card) ends in part of a frame, which decoders take
// for damage: what is added goes in its place. The tags that close the file stay after the
// sound: what is added goes before them. What the old stream's tag frame needs at the end
// is learnt here, from the walk through the file that finds its last whole frame.
std::uint32_t FileWriterMP3::continue_stream(const std::u16string& path, std::uint32_t end) {
    FileReaderMP3 reader(path);
    std::uint32_t const whole = reader.get_end_of_whole_frames();
    closing_tags_ = reader.read_closing_tag();
    if (closing_tags_.size() >= end) closing_tags_.clear();
    if (!closing_tags_.empty())
        end -= static_cast<std::uint32_t>(closing_tags_.size());
    else if (whole < end && file_.truncate(whole))
        end = whole;
    std::int64_t const first = reader.get_stream_start();
    old_tag_frame_ = reader.read_stream_tag_frame();
    if (old_tag_frame_.empty() || first < 0 || first >= end) {
        old_tag_frame_.clear();
        return end;
    }
    tag_frame_at_ = static_cast<std::uint32_t>(first);
    frame_starts_ = reader.get_frame_starts_up_to(end);
    for (std::uint32_t& start : frame_starts_) start -= tag_frame_at_;
    frames_follow_ = !frame_starts_.empty();
    return end;
}

void FileWriterMP3::end_stream(const std::vector<std::uint8_t>& info_frame) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    if (!open() || written_ == start_) return;
    if (buffer_fill_ > 0) {
        ok_ = write_all(buffer_.get(), buffer_fill_);
        buffer_fill_ = 0;
        if (!open()) return;
    }
    if (start_ == 0) {
        if (!info_frame.empty() && info_frame.size() <= written_)
            write_at(0, info_frame.data(), static_cast<std::uint32_t>(info_frame.size()));
    } else {
        update_old_info_frame();
    }
}

// In place, inside what is written: the closing tags stay where they are.
void FileWriterMP3::write_at(std::uint32_t position, const std::uint8_t* bytes, std::uint32_t count) {
    if (file_.seek(position)) ok_ = file_.write(bytes, count) == count;
    file_.seek(written_);
}

// The tag frame at the old stream's start is made to tell of the whole stream, so that
// decoders count its length instead of guessing it from the first frame's bit rate. The
// frames' places were learnt as the file was opened and as the new frames came, so that
// this costs the same whatever the file's length.
void FileWriterMP3::update_old_info_frame() {
    if (old_tag_frame_.empty()) return;
    bool const whole = frames_follow_ && header_fill_ == 0 && frame_rest_ == 0;
    if (whole && mp3_rewrite_stream_tag(old_tag_frame_, frame_starts_, written_ - tag_frame_at_))
        write_at(tag_frame_at_, old_tag_frame_.data(), static_cast<std::uint32_t>(old_tag_frame_.size()));
    else
        silence_old_info_frame();
}

// Where the new frames begin, from their headers as the blocks come: a block may end inside
// a header or a frame. Anything but a frame header where one is due ends the count.
void FileWriterMP3::follow_frames(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t at) {
    std::uint32_t i = 0;
    while (frames_follow_ && i < length) {
        if (frame_rest_ > 0) {
            std::uint32_t const skipped = std::min(frame_rest_, length - i);
            frame_rest_ -= skipped;
            i += skipped;
            continue;
        }
        if (header_fill_ == 0) header_at_ = at + i;
        header_[header_fill_++] = bytes[i++];
        if (header_fill_ < sizeof header_) continue;
        header_fill_ = 0;
        MP3FrameHeader header;
        if (!mp3_header_parse(header_, header) || header.frame_length < sizeof header_) {
            frames_follow_ = false;
            frame_starts_ = {};
            return;
        }
        frame_starts_.push_back(header_at_ - tag_frame_at_);
        frame_rest_ = header.frame_length - static_cast<std::uint32_t>(sizeof header_);
    }
}

void FileWriterMP3::silence_old_info_frame() {
    std::uint8_t const* const frame = old_tag_frame_.data();
    auto const got = static_cast<std::uint32_t>(std::min<std::size_t>(old_tag_frame_.size(), 64));
    MP3FrameHeader header;
    if (got < 4 || !mp3_header_parse(frame, header) || !mp3_is_info_frame(frame, got, header)) return;
    // The tag's name goes: decoders then take the frame for silence, and the whole file plays.
    for (std::uint32_t at = 4; at + 4 <= got; ++at) {
        if (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0 ||
            std::memcmp(frame + at, "VBRI", 4) == 0) {
            std::uint8_t const zeros[4] = {};
            write_at(tag_frame_at_ + at, zeros, 4);
            return;
        }
    }
}

FileWriterMP3::~FileWriterMP3() {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    if (buffer_fill_ > 0) write_all(buffer_.get(), buffer_fill_);
}

void FileWriterMP3::on_data(const MP3Data& block) {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    if (!open()) return;
    // A length beyond the block's bytes is not trusted further than the bytes go.
    std::uint32_t const length = std::min(block.frame_length, block.get_size());
    if (frames_follow_) follow_frames(block.buffer.get_data(), length, written_);
    written_ += length;
    if (buffer_fill_ + length > buffer_size) {
        ok_ = write_buffer();
        if (!open()) return;
    }
    if (length <= buffer_size) {
        std::memcpy(buffer_.get() + buffer_fill_, block.buffer.get_data(), length);
        buffer_fill_ += length;
        if (second_bytes_ == 0) second_bytes_ = second_of(block);
        if (buffer_fill_ >= (second_bytes_ == 0 ? default_second_bytes : second_bytes_)) ok_ = write_buffer();
    } else {
        ok_ = write_all(block.buffer.get_data(), length);
    }
}

bool FileWriterMP3::write_buffer() {
    bool const written = write_all(buffer_.get(), buffer_fill_);
    buffer_fill_ = 0;
    return written;
}

// The encoder's blocks do not keep to frames; the stream's first block starts with one,
// whose bit rate tells how many bytes make a second (of a constant-bit-rate stream).
std::uint32_t FileWriterMP3::second_of(const MP3Data& block) {
    MP3FrameHeader header;
    if (block.get_size() < 4 || !mp3_header_parse(block.buffer.get_data(), header)) return 0;
    return header.bit_rate * 1000 / 8;
}

bool FileWriterMP3::write_all(const std::uint8_t* bytes, std::uint32_t count) {
    if (!cut_pending_) return file_.write(bytes, count) == count && put_closing_tags();
    // The file written anew is cut with the first bytes that reach it, not before: until then
    // it holds the old sound whole. The bytes go over the old start, and only then is the rest
    // of the old sound cut off: at no moment is the file empty.
    std::uint32_t const put = file_.write(bytes, count);
    if (put == 0) return count == 0;
    cut_pending_ = false;
    return file_.truncate(put) && put == count;
}

// The closing tags follow the sound written so far, byte for byte; the next bytes of sound go
// over them. A crash between the sound's write and theirs leaves the sound without them.
bool FileWriterMP3::put_closing_tags() {
    if (closing_tags_.empty()) return true;
    std::uint32_t const end_of_sound = file_.get_position();
    auto const size = static_cast<std::uint32_t>(closing_tags_.size());
    bool const put = file_.write(closing_tags_.data(), size) == size;
    return file_.seek(end_of_sound) && put;
}

bool FileWriterMP3::is_open() {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    return open();
}

std::uint32_t FileWriterMP3::get_position() {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    return written_;
}

bool FileWriterMP3::has_sound_in_file() {
    std::lock_guard<liba::CriticalSection> guard(get_lock());
    return !cut_pending_ && written_ > buffer_fill_;
}

}  // namespace audio
