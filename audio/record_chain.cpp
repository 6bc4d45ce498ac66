/*
 * Builds the recording chains that turn pushed PCM into a file of one format, picked by format key
 * in create_record_chain. PCM goes straight into a WAV writer. MP3, ADPCM and GSM each put their
 * encoder ahead of a writer through RecordChainBase, and can take an already coded reader of their
 * format instead. Each of those chains calls finish from its own destructor, so end_stream runs
 * once, as the format's override, before the base destructor drops the encoder and then the
 * writer.
 */
#include "audio/record_chain.h"

#include "audio/encoder_adpcm.h"
#include "audio/encoder_gsm.h"
#include "audio/encoder_mp3.h"
#include "audio/file_reader_mp3.h"
#include "audio/file_reader_wav_adpcm.h"
#include "audio/file_reader_wav_gsm.h"
#include "audio/file_reader_wav_pcm.h"
#include "audio/file_writer_mp3.h"
#include "audio/file_writer_wav_adpcm.h"
#include "audio/file_writer_wav_gsm.h"
#include "audio/file_writer_wav_pcm.h"
#include "audio/format_keys.h"

namespace audio {
namespace {

class RecordChainMP3 : public RecordChainBase<EncoderMP3, FileWriterMP3, FileReaderMP3> {
public:
    RecordChainMP3(EncoderMP3* encoder, const std::u16string& path, const std::u16string& key, bool append)
        : RecordChainBase(encoder, path, key, append) {
        // Only a new file is given the info frame; with append the encoder is told not to make
        // one.
        encoder->set_info_frame(!append);
    }
    // Calling finish here matters: from ~RecordChainBase the virtual end_stream would reach only
    // the base's empty version.
    ~RecordChainMP3() override { finish(); }
    bool link_reader_mp3(FileReaderMP3* reader) override { return link(reader); }
    // The frames bypass the encoder and go straight to the writer; a null provider is refused and
    // nothing is linked.
    bool link_mp3_frames(Provider<MP3Data>* frames) override {
        if (frames == nullptr) return false;
        connect(frames, &writer());
        return true;
    }

protected:
    // The encoder's tag frame goes into the place at the start of the stream.
    void end_stream() override { writer().end_stream(encoder().end_stream()); }
};

class RecordChainADPCM : public RecordChainBase<EncoderADPCM, FileWriterWAVADPCM, FileReaderWAVADPCM> {
public:
    using RecordChainBase::RecordChainBase;
    ~RecordChainADPCM() override { finish(); }
    bool link_reader_wav_adpcm(FileReaderWAVADPCM* reader) override { return link(reader); }

protected:
    // The last block is completed with silence; the file counts only the recorded samples.
    void end_stream() override { writer().set_padding(encoder().finish()); }
};

class RecordChainGSM : public RecordChainBase<EncoderGSM, FileWriterWAVGSM, FileReaderWAVGSM> {
public:
    using RecordChainBase::RecordChainBase;
    ~RecordChainGSM() override { finish(); }
    bool link_reader_wav_gsm(FileReaderWAVGSM* reader) override { return link(reader); }

protected:
    // The last block is completed with silence and written.
    void end_stream() override { encoder().finish(); }
};

}  // namespace

// Defaults for every format: each chain overrides only the links of its own format, so a reader of
// another format gets false.
bool RecordChain::link_reader_mpc(DecoderMPC*) { return false; }
bool RecordChain::link_reader_vorbis(DecoderVorbis*) { return false; }
bool RecordChain::link_reader_wav_gsm(FileReaderWAVGSM*) { return false; }
bool RecordChain::link_reader_wav_adpcm(FileReaderWAVADPCM*) { return false; }
bool RecordChain::link_reader_wav_pcm(FileReaderWAVPCM*) { return false; }
bool RecordChain::link_reader_mp3(FileReaderMP3*) { return false; }
bool RecordChain::link_mp3_frames(Provider<MP3Data>*) { return false; }

RecordChainWAV::RecordChainWAV(const std::u16string& path, bool append)
    : writer_(std::make_unique<FileWriterWAVPCM>(path, append)) {}

// Defined here, not in the header, because the header only declares FileWriterWAVPCM and its
// unique_ptr needs the full type to delete it.
RecordChainWAV::~RecordChainWAV() = default;

// One writer serves as encoder, consumer and file writer, since PCM needs no encoding; finish
// stays the base's no-op.
Encoder* RecordChainWAV::get_encoder() { return writer_.get(); }
Consumer<PCMData>* RecordChainWAV::get_consumer() { return writer_.get(); }
FileWriter* RecordChainWAV::get_file_writer() { return writer_.get(); }
std::u16string RecordChainWAV::get_format_key() { return key_pcm; }

bool RecordChainWAV::link_reader_wav_pcm(FileReaderWAVPCM* reader) {
    if (reader == nullptr) return false;
    connect(static_cast<Provider<PCMData>*>(reader), writer_.get());
    return true;
}

// Keys are compared in turn; the encoder is made with new and is owned by the chain from then on.
std::unique_ptr<RecordChain> create_record_chain(const std::u16string& path, const std::u16string& key,
                                                 std::uint32_t, std::uint32_t, std::uint32_t,
                                                 std::uint32_t mp3_bit_rate, bool append) {
    if (key == key_pcm) return std::make_unique<RecordChainWAV>(path, append);
    if (key == key_mp3) return std::make_unique<RecordChainMP3>(new EncoderMP3(mp3_bit_rate), path, key, append);
    if (key == key_adpcm) return std::make_unique<RecordChainADPCM>(new EncoderADPCM, path, key, append);
    if (key == key_gsm) return std::make_unique<RecordChainGSM>(new EncoderGSM, path, key, append);
    return nullptr;
}

}  // namespace audio
