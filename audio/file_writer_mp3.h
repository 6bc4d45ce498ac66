#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/blocks.h"
#include "audio/file_writer.h"
#include "audio/stream_ends.h"
#include "foundation/file.h"

namespace audio {

// Stores MP3 blocks in a file through a large write buffer: the first frame-length bytes
// of each block, so that frames copied from a reader (whose blocks run on past their
// frame) are stored exactly. The buffer goes to the file when it would overflow and once
// it holds about a second of sound, so that a crash loses little of a recording. The position
// is in file bytes, as the MP3 reader counts. After a short write the writer ignores
// further blocks; what is buffered is written when it is destroyed.
class FileWriterMP3 : public Consumer<MP3Data>, public FileWriter {
public:
    static constexpr std::uint32_t buffer_size = 120000;

    // Appending continues an existing file at the end of its sound (creating a missing one):
    // before the tags that close it, which stay at its end, or after its last whole frame when
    // it ends in a frame cut short; otherwise the file is made new,
    // or an existing one is cut when the first bytes of sound are written to it: a recording
    // that gets none, or is cut off before its buffer first reaches the file, leaves it as it was.
    FileWriterMP3(const std::u16string& path, bool append);
    ~FileWriterMP3() override;

    void on_data(const MP3Data& block) override;
    bool is_open() override;
    std::uint32_t get_position() override;
    // Not before the buffer first reaches the file.
    bool has_sound_in_file() override;
    // Puts the encoder's tag frame in the place its stream began with (where this writer
    // began writing). Appending, there is no such place: a tag frame at the old file's start
    // is made to tell of the whole stream, or, when the frames do not follow each other to
    // the end, a plain silent frame, as its counts no longer hold.
    void end_stream(const std::vector<std::uint8_t>& info_frame);

private:
    std::uint32_t continue_stream(const std::u16string& path, std::uint32_t end);
    void write_at(std::uint32_t position, const std::uint8_t* bytes, std::uint32_t count);
    void update_old_info_frame();
    void follow_frames(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t at);
    void silence_old_info_frame();
    bool put_closing_tags();

    bool open() const { return ok_ && !file_.has_errors(); }
    bool write_all(const std::uint8_t* bytes, std::uint32_t count);
    bool write_buffer();
    // The bytes of a second of sound at the bit rate of a block that starts with a frame
    // header (0 for other bytes).
    static std::uint32_t second_of(const MP3Data& block);
    // Until a frame header tells: a second at 32 kbit/s.
    static constexpr std::uint32_t default_second_bytes = 4000;

    os::File file_;
    bool ok_ = true;
    std::uint32_t written_ = 0;
    // The file's size when it was opened: where this writer's stream begins.
    std::uint32_t start_ = 0;
    // An existing file written anew, not yet cut to the new bytes.
    bool cut_pending_ = false;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t buffer_fill_ = 0;
    std::uint32_t second_bytes_ = 0;
    // Appending: the tags that close the file, kept after the sound.
    std::vector<std::uint8_t> closing_tags_;
    // Appending to a stream that begins with the encoder's tag frame: the frame, where it
    // lies, and where the sound frames after it begin, counted from it, while they follow
    // each other; the new frames are counted as they come (a header may be cut between blocks).
    std::vector<std::uint8_t> old_tag_frame_;
    std::uint32_t tag_frame_at_ = 0;
    std::vector<std::uint32_t> frame_starts_;
    bool frames_follow_ = false;
    std::uint8_t header_[4] = {};
    std::uint32_t header_fill_ = 0;
    std::uint32_t header_at_ = 0;
    std::uint32_t frame_rest_ = 0;
};

}  // namespace audio
