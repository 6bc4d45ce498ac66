#include "audio/file_reader_mp3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audio/reader_arithmetic.h"

namespace audio {

FileReaderMP3::FileReaderMP3(const std::u16string& path) : file_(path, 0) {
    if (file_.has_errors()) {
        valid_ = false;
        return;
    }
    file_size_ = file_.get_size();
    if (file_size_ == 0) return;
    sound_end_ = start_of_closing_tags();
    find_stream_start();
    if (!valid_) return;
    std::int64_t const start = position();
    indexed_end_ = start;
    index_up_to(stream_start_ + indexed_at_opening);
    restart_at(static_cast<std::uint32_t>(start));
}

// Tags before the stream are passed over by the size their headers give: the bytes of their
// text (a UTF-16 byte-order mark, FF FE) may look like a frame header. A candidate that the
// next header does not confirm is only one byte long: a real frame may begin inside it.
void FileReaderMP3::find_stream_start() {
    restart_at(static_cast<std::uint32_t>(end_of_leading_tags()));
    std::int32_t candidate = 0;
    for (;;) {
        refill();
        std::int32_t const from = index_;
        if (!scan(reference_)) {
            // A read that gives nothing (a failing or shrunken file) ends the search too.
            if (!read_on_from(std::max(from, fill_ - 4))) {
                valid_ = false;
                return;
            }
            continue;
        }
        std::int32_t const length = static_cast<std::int32_t>(reference_.frame_length);
        refill(std::max(look_ahead, length + 4));
        candidate = index_;
        stream_start_ = position();
        read_stream_tag();
        index_ += length;
        if (header_at_index_matches() || at_end()) break;
        index_ = candidate + 1;
    }
    valid_ = !at_end();
    index_ = candidate;
    sound_start_ = stream_start_;
    sound_bit_rate_ = reference_.bit_rate;
    if (reference_.layer == 3 &&
        mp3_is_info_frame(buffer_ + index_, static_cast<std::uint32_t>(fill_ - index_), reference_)) {
        sound_start_ += reference_.frame_length;
        note_sound_bit_rate();
    }
}

// The encoder's tag frame has a bit rate of its own (the lowest that holds the tag): the
// first frame of sound, which follows it, tells the stream's, unless the rate varies.
void FileReaderMP3::note_sound_bit_rate() {
    std::int32_t const next_at = index_ + static_cast<std::int32_t>(reference_.frame_length);
    MP3FrameHeader next;
    if (next_at + 4 <= fill_ && mp3_header_parse(buffer_ + next_at, next) && next.has_format_of(reference_))
        sound_bit_rate_ = next.bit_rate;
}

// Where the ID3v2 tags at the file's start end: 10 bytes of header, the size it gives, and
// 10 bytes of footer when its flags say so (version 4 has one). A header that does not hold
// together, or whose tag would run past the file's end, is no tag: the stream is then looked
// for from there. The headers are read through the buffer: a file may hold many tags.
std::int64_t FileReaderMP3::end_of_leading_tags() {
    constexpr std::int32_t header_size = 10;
    constexpr std::uint8_t footer_flag = 0x10;
    restart_at(0);
    for (;;) {
        refill(header_size);
        std::int64_t const end = position();
        if (index_ + header_size > fill_) return end;
        std::uint8_t const* const header = buffer_ + index_;
        if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF) return end;
        std::int64_t size = 0;
        for (std::int32_t i = 6; i < header_size; ++i) {
            if (header[i] & 0x80) return end;
            size = size << 7 | header[i];
        }
        bool const has_footer = header[3] >= 4 && (header[5] & footer_flag) != 0;
        std::int64_t const length = header_size + size + (has_footer ? header_size : 0);
        if (end + length > file_size_) return end;
        index_ += static_cast<std::int32_t>(length);
    }
}

// Where the tags after the stream begin: an ID3v1 tag in the last 128 bytes, and before it
// (or at the end) an APE tag and a Lyrics3v2 block, in either order. The file's size when
// there are none.
std::uint32_t FileReaderMP3::start_of_closing_tags() {
    constexpr std::uint32_t id3v1_size = 128;
    constexpr int most_tags = 4;
    std::uint32_t end = file_size_;
    if (end >= id3v1_size) {
        std::vector<std::uint8_t> const id3v1 = read_bytes_at(end - id3v1_size, 3);
        if (id3v1.size() == 3 && std::memcmp(id3v1.data(), "TAG", 3) == 0) end -= id3v1_size;
    }
    for (int found = 0; found < most_tags; ++found) {
        std::uint32_t const before = start_of_lyrics3_tag(start_of_ape_tag(end));
        if (before == end) break;
        end = before;
    }
    return end;
}

// A Lyrics3v2 block that ends at `end`: "LYRICSBEGIN", its fields, then six digits giving the
// size of what comes before them and "LYRICS200".
std::uint32_t FileReaderMP3::start_of_lyrics3_tag(std::uint32_t end) {
    constexpr std::uint32_t trailer_size = 15;
    constexpr std::uint32_t begin_size = 11;
    if (end < trailer_size + begin_size) return end;
    std::vector<std::uint8_t> const trailer = read_bytes_at(end - trailer_size, trailer_size);
    if (trailer.size() != trailer_size || std::memcmp(trailer.data() + 6, "LYRICS200", 9) != 0) return end;
    std::uint32_t size = 0;
    for (std::uint32_t i = 0; i < 6; ++i) {
        if (trailer[i] < '0' || trailer[i] > '9') return end;
        size = size * 10 + (trailer[i] - '0');
    }
    if (size < begin_size || size > end - trailer_size) return end;
    std::uint32_t const start = end - trailer_size - size;
    std::vector<std::uint8_t> const begin = read_bytes_at(start, begin_size);
    if (begin.size() != begin_size || std::memcmp(begin.data(), "LYRICSBEGIN", begin_size) != 0) return end;
    return start;
}

namespace {

std::uint32_t little_endian_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

// An APE tag that ends at `end`: its 32-byte footer gives the size of its items and footer,
// their count, and whether a header of 32 bytes (which gives the same size) comes first. A
// footer or header that does not hold together, a tag that would begin before the file, or
// items that do not fill the tag up to its footer, is no tag: its bytes are the stream's.
std::uint32_t FileReaderMP3::start_of_ape_tag(std::uint32_t end) {
    constexpr std::uint32_t block_size = 32;
    constexpr std::uint32_t has_header = 1u << 31;
    constexpr std::uint32_t is_header = 1u << 29;
    auto const holds_together = [&](const std::vector<std::uint8_t>& block) {
        if (block.size() != block_size || std::memcmp(block.data(), "APETAGEX", 8) != 0) return false;
        std::uint32_t const version = little_endian_at(block, 8);
        return (version == 1000 || version == 2000) && little_endian_at(block, 12) >= block_size;
    };
    if (end < block_size) return end;
    std::vector<std::uint8_t> const footer = read_bytes_at(end - block_size, block_size);
    if (!holds_together(footer) || (little_endian_at(footer, 20) & is_header) != 0) return end;
    std::uint32_t const size = little_endian_at(footer, 12);
    bool const headed = (little_endian_at(footer, 20) & has_header) != 0;
    std::uint64_t const whole = std::uint64_t{size} + (headed ? block_size : 0);
    if (whole > end) return end;
    auto const start = static_cast<std::uint32_t>(end - whole);
    if (headed) {
        std::vector<std::uint8_t> const header = read_bytes_at(start, block_size);
        if (!holds_together(header) || (little_endian_at(header, 20) & is_header) == 0 ||
            little_endian_at(header, 12) != size)
            return end;
    }
    std::uint32_t const items_from = start + (headed ? block_size : 0);
    if (!ape_items_fill(items_from, end - block_size, little_endian_at(footer, 16))) return end;
    return start;
}

// Each item: the size of its value, its flags, a key of printable ASCII ended by a zero
// byte, then the value. The last one ends right where the footer begins.
bool FileReaderMP3::ape_items_fill(std::uint32_t from, std::uint32_t footer_at, std::uint32_t count) {
    constexpr std::uint32_t item_head = 8;
    constexpr std::uint32_t longest_key = 255;
    std::uint32_t at = from;
    for (std::uint32_t item = 0; item < count; ++item) {
        if (footer_at - at < item_head + 2) return false;
        std::vector<std::uint8_t> const head =
            read_bytes_at(at, std::min(footer_at - at, item_head + longest_key + 1));
        if (head.size() < item_head + 2) return false;
        std::uint32_t const value_size = little_endian_at(head, 0);
        std::size_t key = item_head;
        while (key < head.size() && head[key] >= 0x20 && head[key] <= 0x7E) ++key;
        if (key == item_head || key == head.size() || head[key] != 0) return false;
        std::uint64_t const next = std::uint64_t{at} + key + 1 + value_size;
        if (next > footer_at) return false;
        at = static_cast<std::uint32_t>(next);
    }
    return at == footer_at;
}

// The encoder's tag gives the stream's frame count, and so the length of what lies past the
// index.
void FileReaderMP3::read_stream_tag() {
    tag_ = MP3StreamTag();
    if (reference_.sample_rate == 0) return;
    tag_ = mp3_read_stream_tag(buffer_ + index_, static_cast<std::uint32_t>(fill_ - index_), reference_);
}

bool FileReaderMP3::header_at_index_matches() const {
    MP3FrameHeader next;
    return index_ + 4 <= fill_ && mp3_header_parse(buffer_ + index_, next) && next.has_format_of(reference_);
}

// Keeps at least that many bytes (the look-ahead unless more is asked) in the buffer while the file has it. An index beyond the
// buffered bytes (after skipping a frame longer than what was left) goes on from that
// place in the file.
void FileReaderMP3::refill(std::int32_t ahead) {
    if (index_ <= fill_ - ahead) return;
    std::int32_t remaining = fill_ - index_;
    if (remaining < 0) {
        std::int64_t const target = std::min<std::int64_t>(position(), file_size_);
        file_.seek(static_cast<std::uint32_t>(target));
        buffer_position_ = static_cast<std::uint32_t>(target);
        remaining = 0;
    } else {
        std::memmove(buffer_, buffer_ + index_, static_cast<std::size_t>(remaining));
    }
    // The closing tags are not read: bytes of their items may look like frames.
    auto const room = static_cast<std::uint32_t>(buffer_size - remaining);
    std::uint32_t const wanted = buffer_position_ < sound_end_ ? std::min(room, sound_end_ - buffer_position_) : 0;
    std::uint32_t const got = wanted == 0 ? 0 : file_.read(buffer_ + remaining, wanted);
    buffer_position_ += got;
    index_ = 0;
    fill_ = remaining + static_cast<std::int32_t>(got);
    std::memset(buffer_ + fill_, 0, static_cast<std::size_t>(buffer_size - fill_));
}

bool FileReaderMP3::scan(MP3FrameHeader& header) {
    for (; index_ < fill_ - 4; ++index_)
        if (mp3_header_parse(buffer_ + index_, header)) return true;
    index_ = std::max(index_, fill_);
    return false;
}

MP3Data FileReaderMP3::get_data(std::uint32_t) {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    std::int64_t const looked_from = position();
    MP3FrameHeader found;
    MP3Data block;
    if (find_frame(found)) {
        std::int64_t const at = position();
        block = take_frame(found);
        if (!block.is_empty()) {
            note_frame(looked_from, at, found);
            return block;
        }
    }
    if (looked_from == indexed_end_) index_complete_ = true;
    return block;
}

// Other data may lie between frames (a tag, a picture, a damaged stretch, larger than the
// buffer): the scan goes on through the file, a buffer at a time, until it finds a frame
// of the stream's format or the file ends. Leaves the index at the frame's header.
bool FileReaderMP3::find_frame(MP3FrameHeader& found) {
    // Before the stream's start lie tags, whose bytes may look like frames.
    if (position() < stream_start_) restart_at(static_cast<std::uint32_t>(stream_start_));
    while (!at_end()) {
        refill();
        std::int32_t const from = index_;
        if (!scan(found)) {
            if (!read_on_from(std::max(from, fill_ - 4))) break;
            continue;
        }
        if (!found.has_format_of(reference_)) {
            ++index_;
            continue;
        }
        if (is_info_frame_at_stream_start(found)) {
            index_ += static_cast<std::int32_t>(found.frame_length);
            continue;
        }
        return true;
    }
    index_ = std::max(index_, fill_);
    return false;
}

// A frame handed out by a look that began where the index ends, or found right there, is
// the next one of the index: the walk of index_up_to looks from there the same way.
void FileReaderMP3::note_frame(std::int64_t looked_from, std::int64_t at, const MP3FrameHeader& found) {
    if (looked_from != indexed_end_ && at != indexed_end_) return;
    if (index_complete_ || frame_offsets_.size() >= max_indexed_frames) return;
    index_frame(at, found);
}

// A frame that does not begin where the one before it ends (the first, where the sound
// begins) leaves a gap in the stream; one of another bit rate makes the stream's rate vary.
void FileReaderMP3::index_frame(std::int64_t at, const MP3FrameHeader& found) {
    std::int64_t const expected = frame_offsets_.empty() ? sound_start_ : indexed_end_;
    if (at != expected) index_has_gaps_ = true;
    if (found.bit_rate != sound_bit_rate_) variable_rate_ = true;
    frame_offsets_.push_back(static_cast<std::uint32_t>(at));
    indexed_end_ = at + found.frame_length;
}

// Walks the frames from the end of the index, as get_data would hand them out, while the
// condition holds. The reader's place is left anywhere: callers set it.
template <class More>
void FileReaderMP3::index_while(More more) {
    if (!can_index_on() || !more()) return;
    restart_at(static_cast<std::uint32_t>(std::min<std::int64_t>(indexed_end_, file_size_)));
    while (more() && frame_offsets_.size() < max_indexed_frames) {
        MP3FrameHeader found;
        if (!find_frame(found)) break;
        std::int32_t const length = static_cast<std::int32_t>(found.frame_length);
        std::int64_t const at = position();
        refill(std::max(look_ahead, length));
        if (index_ + length > fill_) break;
        index_ += length;
        index_frame(at, found);
    }
    if (more() && frame_offsets_.size() < max_indexed_frames) index_complete_ = true;
}

// Until the index reaches past the position.
void FileReaderMP3::index_up_to(std::int64_t target) {
    index_while([&] { return indexed_end_ <= target; });
}

// Times and places asked past the index come from the frames too: the index is walked as
// far as the question goes, and the reader goes on from where it was.
template <class More>
void FileReaderMP3::index_keeping_place(More more) {
    if (!valid_ || !can_index_on() || !more()) return;
    std::int64_t const place = std::clamp<std::int64_t>(position(), 0, file_size_);
    index_while(more);
    restart_at(static_cast<std::uint32_t>(place));
}

// The bytes from there on stay (a frame header may begin in them) and the buffer is filled
// up behind them; false when the file has nothing more.
bool FileReaderMP3::read_on_from(std::int32_t index) {
    index_ = std::max(index, 0);
    if (buffer_position_ >= sound_end_) return false;
    std::int32_t const before = fill_ - index_;
    refill(buffer_size);
    return fill_ > before;
}

// The tag frame that encoders put first (a frame of silence that carries "Xing", "Info" or
// "VBRI" where its audio would begin) is not sound: players skip it.
bool FileReaderMP3::is_info_frame_at_stream_start(const MP3FrameHeader& found) const {
    if (position() != stream_start_ || found.layer != 3) return false;
    return mp3_is_info_frame(buffer_ + index_, static_cast<std::uint32_t>(fill_ - index_), found);
}

MP3Data FileReaderMP3::take_frame(const MP3FrameHeader& found) {
    std::int32_t const length = static_cast<std::int32_t>(found.frame_length);
    refill(std::max(look_ahead, length));
    if (index_ + length > fill_) {
        index_ = fill_;
        return MP3Data();
    }
    // A frame longer than the look-ahead (MPEG 2.5 layer II at high bit rates) comes whole.
    std::int32_t const copied = std::min(std::max(look_ahead, length), buffer_size - index_);
    MP3Data const block(liba::SharedBuffer(static_cast<std::uint32_t>(copied), buffer_ + index_), found.frame_length);
    index_ += length;
    return block;
}

bool FileReaderMP3::is_valid() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    return valid_;
}

// A variable rate is told as the stream's mean (of the encoder's tag, else of the frames
// indexed), in whole kbit/s as frame headers give rates.
std::uint32_t FileReaderMP3::get_bit_rate() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    if (!variable_rate_) return sound_bit_rate_ * 1000;
    double const kbit_per_second = mean_byte_rate() * 8 / 1000;
    if (!(kbit_per_second > 0.0) || kbit_per_second > 1000.0) return sound_bit_rate_ * 1000;
    return static_cast<std::uint32_t>(std::lround(kbit_per_second)) * 1000;
}

std::vector<std::uint32_t> FileReaderMP3::get_frame_starts_up_to(std::uint32_t end) {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    if (!valid_) return {};
    std::int64_t const place = std::clamp<std::int64_t>(position(), 0, file_size_);
    index_up_to(file_size_);
    restart_at(static_cast<std::uint32_t>(place));
    if (!index_complete_ || index_has_gaps_ || indexed_end_ != end || frame_offsets_.empty()) return {};
    return frame_offsets_;
}

bool FileReaderMP3::is_at_end() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    return at_end();
}

double FileReaderMP3::frame_seconds() const {
    return reference_.sample_rate == 0 ? 0.0 : static_cast<double>(reference_.samples_per_frame) / reference_.sample_rate;
}

double FileReaderMP3::indexed_seconds() const { return static_cast<double>(frame_offsets_.size()) * frame_seconds(); }

// Bytes per second of the stream: the tag's, else the indexed frames', else the first
// frame's bit rate.
double FileReaderMP3::mean_byte_rate() const {
    if (tag_.frames != 0) {
        double const bytes = tag_.bytes != 0 ? tag_.bytes : static_cast<double>(sound_end_ - stream_start_);
        return bytes / (tag_.frames * frame_seconds());
    }
    if (!frame_offsets_.empty() && indexed_end_ > frame_offsets_.front())
        return static_cast<double>(indexed_end_ - frame_offsets_.front()) / indexed_seconds();
    return reference_.bit_rate * 125.0;
}

// A tag written before the stream grew (a recording appended to) tells the length of its
// own bytes only; the rest is taken at its mean rate.
double FileReaderMP3::duration() const {
    double const indexed = indexed_seconds();
    if (index_complete_ || frame_seconds() == 0.0) return indexed;
    double const byte_rate = mean_byte_rate();
    if (tag_.frames != 0) {
        std::int64_t const tagged_end = tag_.bytes != 0 ? stream_start_ + tag_.bytes : std::int64_t{sound_end_};
        if (tagged_end > indexed_end_) {
            double const after_tag = static_cast<double>(std::max<std::int64_t>(sound_end_ - tagged_end, 0));
            return std::max(indexed, tag_.frames * frame_seconds() + after_tag / byte_rate);
        }
    }
    double const rest = static_cast<double>(std::max<std::int64_t>(sound_end_ - indexed_end_, 0));
    return byte_rate > 0.0 ? indexed + rest / byte_rate : indexed;
}

double FileReaderMP3::to_time(std::uint32_t bytes) const {
    double const frame = frame_seconds();
    if (frame == 0.0) return 0.0;
    double const indexed = indexed_seconds();
    if (bytes >= indexed_end_) {
        double const rest = static_cast<double>(sound_end_ - indexed_end_);
        if (index_complete_ || rest <= 0.0) return indexed;
        double const past = static_cast<double>(std::min<std::int64_t>(bytes, sound_end_) - indexed_end_);
        return indexed + past / rest * (duration() - indexed);
    }
    auto const after = std::upper_bound(frame_offsets_.begin(), frame_offsets_.end(), bytes);
    if (after == frame_offsets_.begin()) return 0.0;
    auto const k = static_cast<std::size_t>(after - frame_offsets_.begin()) - 1;
    double const begin = frame_offsets_[k];
    double const end = after != frame_offsets_.end() ? static_cast<double>(*after) : static_cast<double>(indexed_end_);
    return (static_cast<double>(k) + std::min(1.0, (bytes - begin) / (end - begin))) * frame;
}

std::uint32_t FileReaderMP3::to_bytes(double seconds) const {
    double const frame = frame_seconds();
    if (frame_offsets_.empty() || frame == 0.0) return static_cast<std::uint32_t>(std::max<std::int64_t>(stream_start_, 0));
    if (!(seconds > 0.0)) return frame_offsets_.front();
    double const indexed = indexed_seconds();
    if (seconds < indexed) {
        // A time computed as whole frames is taken for their end, whatever its rounding.
        double const frames = seconds / frame + 1e-9;
        auto const k = std::min(static_cast<std::size_t>(frames), frame_offsets_.size() - 1);
        double const begin = frame_offsets_[k];
        double const end = k + 1 < frame_offsets_.size() ? frame_offsets_[k + 1] : static_cast<double>(indexed_end_);
        return whole_units(begin + std::max(frames - static_cast<double>(k) - 1e-9, 0.0) * (end - begin));
    }
    double const rest = static_cast<double>(sound_end_ - std::min<std::int64_t>(indexed_end_, sound_end_));
    double const total = duration();
    if (index_complete_ || rest <= 0.0 || total <= indexed) return static_cast<std::uint32_t>(std::min<std::int64_t>(indexed_end_, sound_end_));
    return whole_units(std::min<double>(sound_end_, indexed_end_ + (seconds - indexed) / (total - indexed) * rest));
}

std::uint32_t FileReaderMP3::time_to_bytes(double seconds) {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    index_keeping_place([&] { return indexed_seconds() <= seconds; });
    return to_bytes(seconds);
}

double FileReaderMP3::bytes_to_time(std::uint32_t bytes) {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    index_keeping_place([&] { return indexed_end_ < bytes; });
    return to_time(bytes);
}

double FileReaderMP3::get_duration() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    return duration();
}

std::uint32_t FileReaderMP3::get_size() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    return file_size_;
}

std::uint32_t FileReaderMP3::get_position() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(position(), 0, file_size_));
}

void FileReaderMP3::set_position(std::uint32_t bytes) {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    bytes = std::min(bytes, file_size_);
    // At the end there is nothing more to play: the walk would read the file for nothing.
    if (valid_ && bytes < sound_end_) index_up_to(bytes);
    restart_at(bytes);
}

void FileReaderMP3::restart_at(std::uint32_t bytes) {
    file_.seek(bytes);
    buffer_position_ = bytes;
    fill_ = index_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
}

std::vector<std::uint8_t> FileReaderMP3::read_leading_tag() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    if (!valid_ || stream_start_ < 3) return {};
    std::vector<std::uint8_t> bytes = read_bytes_at(0, static_cast<std::uint32_t>(stream_start_));
    if (bytes.size() < 3 || std::memcmp(bytes.data(), "ID3", 3) != 0) return {};
    return bytes;
}

std::vector<std::uint8_t> FileReaderMP3::read_stream_tag_frame() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    if (!valid_ || stream_start_ < 0 || sound_start_ <= stream_start_) return {};
    auto const length = static_cast<std::uint32_t>(sound_start_ - stream_start_);
    return read_bytes_at(static_cast<std::uint32_t>(stream_start_), length);
}

std::vector<std::uint8_t> FileReaderMP3::read_closing_tag() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    if (!valid_ || stream_start_ < 0 || sound_end_ < stream_start_ || sound_end_ >= file_size_) return {};
    return read_bytes_at(sound_end_, file_size_ - sound_end_);
}

// Bytes straight from the file; the buffer is then filled again from the position.
std::vector<std::uint8_t> FileReaderMP3::read_bytes_at(std::uint32_t from, std::uint32_t count) {
    std::int64_t const place = std::clamp<std::int64_t>(position(), 0, file_size_);
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t const got = file_.seek(from) ? file_.read(bytes.data(), count) : 0;
    bytes.resize(got);
    restart_at(static_cast<std::uint32_t>(place));
    return bytes;
}

std::uint32_t FileReaderMP3::get_end_of_whole_frames() {
    std::lock_guard<liba::CriticalSection> guard(lock_);
    if (!valid_ || reference_.sample_rate == 0) return file_size_;
    std::int64_t const place = std::clamp<std::int64_t>(position(), 0, file_size_);
    index_up_to(file_size_);
    std::uint32_t end = file_size_;
    std::int64_t const tail = std::int64_t{file_size_} - indexed_end_;
    // A file that ends in tags does not end in a frame cut short.
    if (sound_end_ == file_size_ && index_complete_ && tail > 0 && tail < std::int64_t{buffer_size} - look_ahead) {
        restart_at(static_cast<std::uint32_t>(indexed_end_));
        refill(buffer_size);
        if (is_cut_frame(buffer_, static_cast<std::uint32_t>(std::min<std::int64_t>(tail, fill_))))
            end = static_cast<std::uint32_t>(indexed_end_);
    }
    restart_at(static_cast<std::uint32_t>(place));
    return end;
}

// The bytes (all the file has left) begin a frame of the stream that they do not hold
// whole, or the first bytes of such a frame's header.
bool FileReaderMP3::is_cut_frame(const std::uint8_t* bytes, std::uint32_t count) const {
    if (count == 0) return false;
    if (count < 4) return bytes[0] == 0xFF && (count < 2 || (bytes[1] & 0xE0) == 0xE0);
    MP3FrameHeader header;
    return mp3_header_parse(bytes, header) && header.has_format_of(reference_) && header.frame_length > count;
}

bool FileReaderMP3::read_duration(double seconds) {
    double const start = get_time();
    while (get_time() - start < seconds) {
        MP3Data const block = get_data(1);
        if (block.is_empty()) return false;
        push_data(block);
    }
    return true;
}

bool FileReaderMP3::read_block(std::uint32_t bytes) {
    std::uint32_t const start = get_position();
    while (get_position() - start < bytes) {
        MP3Data const block = get_data(1);
        if (block.is_empty()) return false;
        push_data(block);
    }
    return true;
}

}  // namespace audio
