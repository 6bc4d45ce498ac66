// What one output of the virtual sound device played (inside the Linux back end only). It
// is written to "audio/wave-out-N.wav" in the device folder (a PCM WAV file, N the first
// free number) when the device closes. Until then a short sound (a signal, a click) is kept
// in memory; a longer one goes on into an unnamed file in that folder as it comes, so that
// a process that plays for minutes holds no more than the first quarter MiB of it, and the
// close gives that file its header and its name. Where no such file can be made, the sound
// stays in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/sound/wave_backend.h"

namespace platform::detail {

class PlayedSound {
public:
    // The audio folder is made inside the device folder when missing.
    PlayedSound(const WaveFormat& format, const std::string& device_folder);
    ~PlayedSound();
    PlayedSound(const PlayedSound&) = delete;
    PlayedSound& operator=(const PlayedSound&) = delete;

    void append(const std::uint8_t* bytes, std::uint32_t size);
    // Everything appended, in order (read back from the file).
    std::vector<std::uint8_t> bytes() const;
    std::uint64_t size() const { return size_; }
    // At the close: the file gets its header and its name. Once only.
    void keep();

private:
    // Sound beyond this goes to the file.
    static constexpr std::size_t memory_limit = 256 * 1024;

    void move_to_file();
    std::string file_header() const;
    bool link_into_place();
    void write_named_file() const;

    WaveFormat format_;
    std::string folder_;  // the host path of the audio folder
    int file_ = -1;       // the unnamed file while the device is open, or -1
    bool no_file_ = false;  // none could be made: the sound stays in memory
    std::string kept_;    // the named file once kept
    std::vector<std::uint8_t> memory_;  // where there is no file
    std::uint64_t size_ = 0;
};

}  // namespace platform::detail
