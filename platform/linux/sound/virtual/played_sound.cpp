/*
 * Collects the bytes one output plays, first in memory and then, past memory_limit, in an unnamed
 * O_TMPFILE file after a 44-byte header. append decides where each piece goes and falls back to
 * memory for good when the file cannot be written. bytes reads the sound back from whichever place
 * holds it. keep, called once at the close, rewrites the header with the final size and links the
 * unnamed file to the first free wave-out-N.wav, or writes memory to such a name directly.
 */
#include "platform/linux/sound/virtual/played_sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/linux/files/host_io.h"

namespace platform::detail {

namespace {

// The RIFF header file_header builds: 12 bytes of RIFF and WAVE, 24 of the fmt chunk, and 8 of the
// data chunk's id and size, giving 44.
constexpr std::uint32_t header_size = 44;

// Appends the low `count` bytes of value, least significant first: 0x12345678 with count 4 adds 78
// 56 34 12.
void put_le(std::string& out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string numbered_path(const std::string& folder, int number) {
    return folder + "/wave-out-" + std::to_string(number) + ".wav";
}

// Reads count bytes from offset on; fewer when the file ends before.
std::vector<std::uint8_t> read_at(int fd, std::uint64_t offset, std::uint64_t count) {
    // Sized for the whole request and cut back to what was read, so a short file gives a shorter
    // vector rather than trailing zeros.
    std::vector<std::uint8_t> bytes(count);
    std::uint64_t done = 0;
    while (done < count) {
        ssize_t const got = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        // A read broken by a signal is tried again; an error or the end of the file stops the
        // loop.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

PlayedSound::PlayedSound(const WaveFormat& format, const std::string& device_folder)
    : format_(format), folder_(device_folder + "/audio") {}

PlayedSound::~PlayedSound() {
    if (file_ >= 0) ::close(file_);
}

void PlayedSound::append(const std::uint8_t* bytes, std::uint32_t size) {
    // Only the first crossing moves to the file: once a file is open, or once one has failed
    // (no_file_), memory is not checked again. Memory at 250 KiB plus a 10 KiB piece crosses 256
    // KiB and moves.
    if (file_ < 0 && !no_file_ && memory_.size() + size > memory_limit) move_to_file();
    if (file_ >= 0) {
        if (write_all(file_, std::string_view(reinterpret_cast<const char*>(bytes), size))) {
            // size_ counts sound bytes in the file, not the header.
            size_ += size;
            return;
        }
        // The file is full or gone: what it holds goes on in memory.
        memory_ = read_at(file_, header_size, size_);
        ::close(file_);
        file_ = -1;
        // no_file_ keeps later appends from trying to make a file again.
        no_file_ = true;
    }
    memory_.insert(memory_.end(), bytes, bytes + size);
    // In memory, size_ always equals memory_.size(), which move_to_file relies on when it writes
    // the header and keeps size_ unchanged.
    size_ = memory_.size();
}

// The sound so far goes to an unnamed file, and what follows after it; where none can be
// made, everything stays in memory.
void PlayedSound::move_to_file() {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // O_TMPFILE on the folder makes a file with no name, which vanishes when closed unless keep
    // links it into place.
    file_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // The header written here carries the size so far; keep rewrites it at offset 0 with the final
    // size.
    if (file_ >= 0 && write_all(file_, file_header()) &&
        write_all(file_, std::string_view(reinterpret_cast<const char*>(memory_.data()), memory_.size()))) {
        // Swapping with an empty vector gives back the buffer's capacity, which clear would keep.
        std::vector<std::uint8_t>().swap(memory_);
        return;
    }
    // On any failure the sound is left in memory_, which still holds all of it.
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    no_file_ = true;
}

std::vector<std::uint8_t> PlayedSound::bytes() const {
    // The sound starts at header_size in both files; size_ bytes are read from there.
    if (file_ >= 0) return read_at(file_, header_size, size_);
    if (!kept_.empty()) {
        FileDescriptor const kept(::open(kept_.c_str(), O_RDONLY | O_CLOEXEC));
        return kept.valid() ? read_at(kept.get(), header_size, size_) : std::vector<std::uint8_t>();
    }
    return memory_;
}

void PlayedSound::keep() {
    // Without an open file the sound is in memory (short, or no file could be made), so it is
    // written out under a new name.
    if (file_ < 0) {
        write_named_file();
        return;
    }
    std::string const header = file_header();
    // A failed header write leaves the file open and unnamed; bytes still reads from it.
    if (::pwrite(file_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return;
    // Left open when it cannot be named: what it holds can still be read.
    if (!link_into_place()) return;
    ::close(file_);
    file_ = -1;
}

// Names the unnamed file with the first free number; another process that names one at
// the same time never takes the same name.
bool PlayedSound::link_into_place() {
    // Linking the /proc/self/fd path with AT_SYMLINK_FOLLOW gives the open unnamed file a name.
    std::string const self = "/proc/self/fd/" + std::to_string(file_);
    for (int number = 1;; ++number) {
        std::string path = numbered_path(folder_, number);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            kept_ = std::move(path);
            return true;
        }
        // EEXIST means the number is taken, so the next one is tried; any other error gives up.
        if (errno != EEXIST) return false;
    }
}

// kept_ is not set here, so bytes goes on returning memory_.
void PlayedSound::write_named_file() const {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    for (int number = 1;; ++number) {
        FileDescriptor const file(
            ::open(numbered_path(folder_, number).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // O_EXCL makes the open fail on an existing name, so no earlier recording is overwritten.
        if (!file.valid() && errno == EEXIST) continue;
        if (!file.valid()) return;
        if (write_all(file.get(), file_header()))
            write_all(file.get(), std::string_view(reinterpret_cast<const char*>(memory_.data()), memory_.size()));
        return;
    }
}

std::string PlayedSound::file_header() const {
    // The size fields of a WAV header are 32 bits wide.
    auto const size = static_cast<std::uint32_t>(size_);
    std::string header = "RIFF";
    // The RIFF size counts everything after its own field: the other 36 header bytes plus the
    // sound.
    put_le(header, 36 + size, 4);
    header += "WAVEfmt ";
    put_le(header, 16, 4);
    put_le(header, WAVE_FORMAT_PCM, 2);
    put_le(header, format_.channels, 2);
    put_le(header, format_.rate, 4);
    // Bytes per second: at 22050 Hz with a frame_bytes() of 4 this is 88200.
    put_le(header, format_.rate * format_.frame_bytes(), 4);
    put_le(header, format_.frame_bytes(), 2);
    put_le(header, format_.bits, 2);
    header += "data";
    put_le(header, size, 4);
    return header;
}

}  // namespace platform::detail
