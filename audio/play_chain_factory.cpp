#include "audio/play_chain_factory.h"

#include <cstring>

#include "audio/bookmarks.h"
#include "audio/format_keys.h"
#include "audio/id3_tag.h"
#include "audio/play_chains.h"
#include "audio/router.h"
#include "foundation/file.h"

namespace audio {
namespace {

bool is_accepted(PlayChain* chain) {
    FileReader* const reader = chain != nullptr ? chain->get_reader() : nullptr;
    return reader != nullptr && reader->is_valid();
}

// Tries the candidates in order. A rejected candidate is deleted only after the next one
// has been made, so two readers of the file may be open at once (files are shared for
// reading).
class Probe {
public:
    template <class Make>
    Probe& then(Make make) {
        if (accepted_) return *this;
        std::unique_ptr<PlayChain> candidate = make();
        last_ = std::move(candidate);
        accepted_ = is_accepted(last_.get());
        return *this;
    }
    // A candidate that the file's start rules out is not made.
    template <class Make>
    Probe& then_if(bool possible, Make make) {
        return possible ? then(make) : *this;
    }
    std::unique_ptr<PlayChain> result() { return accepted_ ? std::move(last_) : nullptr; }

private:
    std::unique_ptr<PlayChain> last_;
    bool accepted_ = false;
};

template <class Chain, class Reader>
std::unique_ptr<PlayChain> make_chain(const std::u16string& path, const char16_t* key) {
    return std::make_unique<Chain>(new Reader(path), path, key);
}

template <class Chain, class Reader>
std::unique_ptr<PlayChain> make_routed(const std::u16string& path, const Bookmarks& bookmarks, const char16_t* key) {
    return std::make_unique<Chain>(new Router<Reader>(path, bookmarks), path, key);
}

// The first bytes of the file, read once, rule out the readers that refuse a file without
// their mark at its start: a WAV file starts with "RIFF" and has "WAVE" at 8; the Musepack
// library takes "MP+" or "MPCK" there, or an ID3v2 tag ("ID3"), which it skips before it
// looks. Each of those readers would open the file and refuse it; the reader chosen is the
// same. A file whose start cannot be read rules out nothing.
class FileStart {
public:
    explicit FileStart(const std::u16string& path) {
        os::File file(path, 0);
        size_ = file.read(bytes_, sizeof bytes_);
        known_ = size_ != 0;
    }

    bool may_be_wav() const { return !known_ || (starts_with("RIFF") && holds_at(8, "WAVE")); }
    bool may_be_musepack() const { return !known_ || starts_with("MP+") || starts_with("MPCK") || starts_with("ID3"); }

private:
    bool starts_with(const char* mark) const { return holds_at(0, mark); }
    bool holds_at(std::uint32_t at, const char* mark) const {
        std::size_t const length = std::strlen(mark);
        return at + length <= size_ && std::memcmp(bytes_ + at, mark, length) == 0;
    }

    char bytes_[12] = {};
    std::uint32_t size_ = 0;
    bool known_ = false;
};

}  // namespace

PlayChainMP3::PlayChainMP3(FileReaderMP3* reader, const std::u16string& path, const std::u16string& key)
    : PlayChainReaderDecoder(reader, path, key) {
    Id3Tag const tag = read_id3_tag(path);
    if (!tag.title.empty()) set_title(tag.title);
}

std::unique_ptr<PlayChain> open_play_chain_plain(const std::u16string& path) {
    FileStart const start(path);
    bool const wav = start.may_be_wav();
    return Probe()
        .then_if(wav, [&] { return make_chain<PlayChainWAVPCM, FileReaderWAVPCM>(path, key_pcm); })
        .then_if(wav, [&] { return make_chain<PlayChainWAVADPCM, FileReaderWAVADPCM>(path, key_adpcm); })
        .then_if(wav, [&] { return make_chain<PlayChainWAVGSM, FileReaderWAVGSM>(path, key_gsm); })
        .then([&] { return make_chain<PlayChainVorbis, DecoderVorbis>(path, key_vorbis); })
        .then_if(start.may_be_musepack(), [&] { return make_chain<PlayChainMPC, DecoderMPC>(path, key_mpc); })
        .then([&] { return make_chain<PlayChainMP3, FileReaderMP3>(path, key_mp3); })
        .result();
}

std::unique_ptr<PlayChain> create_play_chain(const std::u16string& path, const Bookmarks* bookmarks) {
    if (bookmarks != nullptr) {
        const Bookmarks& list = *bookmarks;
        bool const wav = FileStart(path).may_be_wav();
        return Probe()
            .then_if(wav, [&] { return make_routed<PlayChainWAVPCM, FileReaderWAVPCM>(path, list, key_pcm); })
            .then_if(wav, [&] { return make_routed<PlayChainWAVADPCM, FileReaderWAVADPCM>(path, list, key_adpcm); })
            .then_if(wav, [&] { return make_routed<PlayChainWAVGSM, FileReaderWAVGSM>(path, list, key_gsm); })
            .then([&] { return make_routed<PlayChainVorbis, DecoderVorbis>(path, list, key_vorbis); })
            .then([&] { return make_routed<PlayChainMP3, FileReaderMP3>(path, list, key_mp3); })
            .result();
    }
    std::unique_ptr<PlayChain> plain = open_play_chain_plain(path);
    if (plain != nullptr) return plain;
    std::unique_ptr<PlayChain> wma = std::make_unique<PlayChainWMA>(new FileReaderWMA(path), path, key_wma);
    if (is_accepted(wma.get())) return wma;
    return nullptr;
}

}  // namespace audio
