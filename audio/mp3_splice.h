#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/blocks.h"
#include "audio/mp3_header.h"
#include "audio/mp3_main_data.h"
#include "audio/stream_ends.h"

namespace audio {

class FileReaderMP3;

// Joins stretches of MPEG audio streams into one, frame by frame, and pushes the frames
// on (to a writer): as an insert puts a recording into a file, the file's frames up to a
// place, the recording's, then the rest of the file's. Every frame is copied as it is but
// where a stretch joins the one before it: the first layer III frames of a stretch may take
// bytes of their main data from the frames before them (the bit reservoir), and those bytes
// are then put at the end of the frame before the join, which is made longer (a higher
// bit rate) where it has too little room left. A frame that decodes as silence carries them
// only when no bit rate gives that much room.
class MP3Splice : public Provider<MP3Data> {
public:
    // One stream the stretches come from: its reader and the last bytes of the data areas
    // of its frames copied or passed over so far, which the next stretch of it may take.
    class Source {
    public:
        explicit Source(FileReaderMP3& reader) : reader_(reader) {}

    private:
        friend class MP3Splice;
        FileReaderMP3& reader_;
        std::vector<std::uint8_t> areas_;
    };

    // Copies the frames of the source from its reader's position until the position
    // reaches `end` (the frame that holds it included); returns where the first of them
    // begins in the output. The first `left_out` frames are passed over, but only where a
    // frame stands before them in the output to take what they held for the frames after.
    std::uint32_t copy(Source& source, std::uint32_t end, std::uint32_t left_out = 0);
    // Pushes the frame held back: the output is whole.
    void finish();
    // Pushes bytes that are no frame (a tag) as they are, after the frame held back.
    void put(const std::vector<std::uint8_t>& bytes);
    // Bytes of the output so far: where the next stretch begins.
    std::uint32_t get_position() const;
    // Where the frames pushed so far begin in the output (not the bytes put as they are).
    const std::vector<std::uint32_t>& get_frame_starts() const { return frame_starts_; }

    // Not a pulled stage: always empty.
    MP3Data get_data(std::uint32_t) override { return MP3Data(); }

private:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        MP3FrameHeader header;
        // Only for layer III.
        std::optional<MP3MainData> main_data;

        // Takes the bytes of a whole frame and reads its header and side information;
        // false when they hold no frame.
        bool read(std::vector<std::uint8_t> frame_bytes);
    };

    std::optional<Frame> next_frame(Source& source, std::uint32_t end);
    void hand_over(const std::vector<std::uint8_t>& reservoir, std::uint32_t needed);
    void hold(Frame frame);
    void push(const std::vector<std::uint8_t>& bytes);
    void push_frame(const std::vector<std::uint8_t>& bytes);

    // The last frame copied, held back until the next stretch tells what it must carry.
    std::optional<Frame> held_;
    std::uint32_t pushed_ = 0;
    std::vector<std::uint32_t> frame_starts_;
};

}  // namespace audio
