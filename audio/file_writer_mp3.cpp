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
    // A recording cut off (a crash, a pulled card) ends in part of a frame, which decoders
    // take for damage: what is added goes in its place.
    if (append && end > 0 && !file_.has_errors()) {
        std::uint32_t const whole = FileReaderMP3(path).get_end_of_whole_frames();
        if (whole < end && file_.truncate(whole)) end = whole;
    }
    // A file written anew keeps what it holds until the first sound arrives.
    if (!append) {
        cut_pending_ = end > 0;
        end = 0;
    }
    file_.seek(end);
    written_ = file_.get_position();
    start_ = written_;
    path_ = path;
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

void FileWriterMP3::write_at(std::uint32_t position, const std::uint8_t* bytes, std::uint32_t count) {
    if (file_.seek(position)) ok_ = write_all(bytes, count);
    file_.seek(written_);
}

// The tag frame at the old stream's start is made to tell of the whole stream, so that
// decoders count its length instead of guessing it from the first frame's bit rate.
void FileWriterMP3::update_old_info_frame() {
    FileReaderMP3 reader(path_);
    std::int64_t const first = reader.get_stream_start();
    std::vector<std::uint8_t> frame = reader.read_stream_tag_frame();
    if (!reader.is_valid() || first < 0 || first >= start_ || frame.empty()) return;
    auto const at = static_cast<std::uint32_t>(first);
    std::vector<std::uint32_t> const starts =
        frame_starts_between(at + static_cast<std::uint32_t>(frame.size()), written_, at);
    if (!starts.empty() && mp3_rewrite_stream_tag(frame, starts, written_ - at))
        write_at(at, frame.data(), static_cast<std::uint32_t>(frame.size()));
    else
        silence_old_info_frame();
}

// Where the frames from `from` on begin, counted from `origin`, when they follow each other
// up to `end`; empty when anything else (a tag, damage) lies between.
std::vector<std::uint32_t> FileWriterMP3::frame_starts_between(std::uint32_t from, std::uint32_t end,
                                                               std::uint32_t origin) {
    std::vector<std::uint32_t> starts;
    std::uint32_t at = from;
    while (at < end) {
        std::uint8_t bytes[4];
        MP3FrameHeader header;
        if (!file_.seek(at) || file_.read(bytes, sizeof bytes) != sizeof bytes || !mp3_header_parse(bytes, header) ||
            header.frame_length == 0) {
            starts.clear();
            break;
        }
        starts.push_back(at - origin);
        at += header.frame_length;
    }
    file_.seek(written_);
    if (at != end) starts.clear();
    return starts;
}

void FileWriterMP3::silence_old_info_frame() {
    FileReaderMP3 reader(path_);
    std::int64_t const first = reader.get_stream_start();
    if (!reader.is_valid() || first < 0 || first >= start_) return;
    std::uint8_t frame[64] = {};
    if (!file_.seek(static_cast<std::uint32_t>(first))) return;
    std::uint32_t const got = file_.read(frame, sizeof frame);
    file_.seek(written_);
    MP3FrameHeader header;
    if (got < 4 || !mp3_header_parse(frame, header) || !mp3_is_info_frame(frame, got, header)) return;
    // The tag's name goes: decoders then take the frame for silence, and the whole file plays.
    for (std::uint32_t at = 4; at + 4 <= got; ++at) {
        if (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0 ||
            std::memcmp(frame + at, "VBRI", 4) == 0) {
            std::uint8_t const zeros[4] = {};
            write_at(static_cast<std::uint32_t>(first) + at, zeros, 4);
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
    if (!cut_pending_) return file_.write(bytes, count) == count;
    // The file written anew is cut with the first bytes that reach it, not before: until then
    // it holds the old sound whole. The bytes go over the old start, and only then is the rest
    // of the old sound cut off: at no moment is the file empty.
    std::uint32_t const put = file_.write(bytes, count);
    if (put == 0) return count == 0;
    cut_pending_ = false;
    return file_.truncate(put) && put == count;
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
