#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/blocks.h"
#include "audio/file_reader.h"
#include "audio/mp3_header.h"
#include "audio/stream_ends.h"
#include "foundation/critical_section.h"
#include "foundation/file.h"

namespace audio {

// Reads an MPEG audio file frame by frame. The position unit is the byte of the file.
// The stream's format is fixed by the first frame that the next frame of the same format
// follows at frame-length distance, looked for after the ID3v2 tags at the file's start;
// bytes before it (the tags, other data) are skipped, and so are frames of another format
// later on. The tags at the file's end (an APE tag, a Lyrics3v2 block, an ID3v1 tag) are no
// part of the stream: the reader stops where they begin. Each block holds one frame at its
// start and the bytes after it (at least 2000 bytes in all, zeros past the end of the file),
// so that a decoder can look beyond the frame.
//
// Times come from the frames: the time of a position is the duration of the sound frames
// before it (within a frame, its share of the frame's bytes). The frames' places are
// indexed as far as the file has been read, walked through: at opening up to a bound, as
// blocks are handed out, up to the place a seek goes to, and as far as a time or a place
// asked of the reader lies. Only the length is told without reading on: past the index,
// the rest of the file is spread evenly over the rest of the length, which the encoder's
// tag (frame count, and bytes) gives, or else the mean bit rate of the frames indexed.
class FileReaderMP3 : public Provider<MP3Data>, public FileReader {
public:
    // File bytes from the stream's start that opening indexes.
    static constexpr std::int64_t indexed_at_opening = 1 << 20;
    // Beyond this many frames (over 15 hours at 44100 Hz) the index grows no more.
    static constexpr std::size_t max_indexed_frames = 1 << 21;

    explicit FileReaderMP3(const std::u16string& path);

    // The next frame; the count is not used. Empty at the end and when the rest of the
    // buffered data holds no frame of the stream's format.
    MP3Data get_data(std::uint32_t count) override;

    bool is_valid() override;
    bool is_at_end() override;
    std::uint32_t get_channels() override { return reference_.channels; }
    std::uint32_t get_bits_per_sample() override { return 16; }
    std::uint32_t get_sample_rate() override { return reference_.sample_rate; }
    // Of the first frame of sound (past the encoder's tag frame); where the frames indexed
    // differ in rate (a variable bit rate), the stream's mean.
    std::uint32_t get_bit_rate() override;
    // Both walk the frames as far as the time or the place asked when the index does not
    // reach there yet; the reader then goes on from where it was.
    std::uint32_t time_to_bytes(double seconds) override;
    double bytes_to_time(std::uint32_t bytes) override;
    // Without reading on: exact once the index reaches the last frame.
    double get_duration() override;
    std::uint32_t get_size() override;
    std::uint32_t get_position() override;
    // Kept inside the file; playing goes on from the next frame found there. The frames up
    // to there are indexed first.
    void set_position(std::uint32_t bytes) override;
    bool read_duration(double seconds) override;
    bool read_block(std::uint32_t bytes) override;

    // Where a file that ends in a frame cut short (a recording cut off) stops holding whole
    // frames; the file's size when it ends otherwise (a tag, whole frames). Walks the file.
    std::uint32_t get_end_of_whole_frames();
    // Where the sound frames begin, in file bytes, when they follow each other without a gap
    // from the first frame of sound up to `end`; empty otherwise. Walks the file.
    std::vector<std::uint32_t> get_frame_starts_up_to(std::uint32_t end);

    // The tags that tools put around the stream, as the file holds them: an ID3v2 tag (all
    // that lies before the stream's first frame, when it begins with "ID3") and the closing
    // tags (an APE tag and a Lyrics3v2 block in either order, an ID3v1 tag in the file's last
    // 128 bytes from "TAG", the ID3v1 tag last). Empty where there is none. The reader goes on from where it was.
    std::vector<std::uint8_t> read_leading_tag();
    std::vector<std::uint8_t> read_closing_tag();
    // The encoder's tag frame at the stream's start, as the file holds it; empty where there
    // is none.
    std::vector<std::uint8_t> read_stream_tag_frame();

    const MP3FrameHeader& get_reference_header() const { return reference_; }
    // File offset of the stream's first frame; -1 when there is none.
    std::int64_t get_stream_start() const { return stream_start_; }
    // File offset of the first frame of sound: past the encoder's tag frame when the stream
    // begins with one.
    std::int64_t get_sound_start() const { return sound_start_; }

private:
    static constexpr std::int32_t buffer_size = 10000;
    static constexpr std::int32_t look_ahead = 2000;

    std::int64_t position() const { return std::int64_t{buffer_position_} - fill_ + index_; }
    bool at_end() const { return !valid_ || position() >= sound_end_; }
    void refill(std::int32_t ahead = look_ahead);
    bool scan(MP3FrameHeader& header);
    bool header_at_index_matches() const;
    void find_stream_start();
    std::int64_t end_of_leading_tags();
    std::uint32_t start_of_closing_tags();
    std::uint32_t start_of_ape_tag(std::uint32_t end);
    bool ape_items_fill(std::uint32_t from, std::uint32_t footer_at, std::uint32_t count);
    std::uint32_t start_of_lyrics3_tag(std::uint32_t end);
    void note_sound_bit_rate();
    bool read_on_from(std::int32_t index);
    bool is_info_frame_at_stream_start(const MP3FrameHeader& found) const;
    void read_stream_tag();
    bool find_frame(MP3FrameHeader& found);
    MP3Data take_frame(const MP3FrameHeader& found);
    void note_frame(std::int64_t looked_from, std::int64_t at, const MP3FrameHeader& found);
    void index_frame(std::int64_t at, const MP3FrameHeader& found);
    bool can_index_on() const {
        return !index_complete_ && reference_.sample_rate != 0 && frame_offsets_.size() < max_indexed_frames;
    }
    template <class More>
    void index_while(More more);
    void index_up_to(std::int64_t position);
    template <class More>
    void index_keeping_place(More more);
    void restart_at(std::uint32_t bytes);
    std::vector<std::uint8_t> read_bytes_at(std::uint32_t from, std::uint32_t count);
    bool is_cut_frame(const std::uint8_t* bytes, std::uint32_t count) const;
    double frame_seconds() const;
    double indexed_seconds() const;
    double duration() const;
    double mean_byte_rate() const;
    double to_time(std::uint32_t bytes) const;
    std::uint32_t to_bytes(double seconds) const;

    os::File file_;
    std::uint32_t file_size_ = 0;
    // Where the tags at the file's end begin (the file's size without them): the stream's
    // bytes are read up to there only.
    std::uint32_t sound_end_ = 0;
    MP3FrameHeader reference_;
    // kbit/s of the first frame of sound.
    std::uint32_t sound_bit_rate_ = 0;
    // File offset just past the last byte read into the buffer.
    std::uint32_t buffer_position_ = 0;
    // File offset of the stream's first frame.
    std::int64_t stream_start_ = -1;
    std::int64_t sound_start_ = -1;
    bool valid_ = true;
    // What the encoder's tag frame tells of the stream (all 0 without one).
    MP3StreamTag tag_;
    // File offsets of the sound frames as the reader hands them out from the file's start;
    // the next one is looked for from indexed_end_ (the end of the last).
    std::vector<std::uint32_t> frame_offsets_;
    std::int64_t indexed_end_ = 0;
    // The index holds the last frame of the file.
    bool index_complete_ = false;
    // Something other than frames lies between indexed frames.
    bool index_has_gaps_ = false;
    // Indexed frames differ in bit rate.
    bool variable_rate_ = false;
    liba::CriticalSection lock_;
    // Bytes past the fill are always zero.
    std::uint8_t buffer_[buffer_size] = {};
    std::int32_t fill_ = 0;
    std::int32_t index_ = 0;
};

}  // namespace audio
