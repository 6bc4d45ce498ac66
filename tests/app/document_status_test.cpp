// The status record that the program hands the start-screen plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/comm/comm_clipboard.h"
#include "app/comm/memory_mapped_clipboard.h"
#include "app/comm/serializable.h"
#include "app/comm/status_source.h"
#include "app/document_status.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/wav_fixture.h"

namespace {

using testing_support::write_host_file;

// Every test starts with Music and Recordings folders, a WAV file and stored record settings. The
// WAV has 2 channels of 16-bit samples at 11025 Hz and 4 * 11025 * 60 = 2,646,000 data bytes,
// which is 60 seconds at 4 bytes a frame. The settings ask for mono 16-bit MP3 at 22050 Hz and
// 32000 bit/s, with no prefix, no default folder and no date, so recordings land as numbered files
// in the folder given.
class DocumentStatus : public testing_support::DocumentFixture {
protected:
    DocumentStatus() {
        std::filesystem::create_directories(device.host_path("Music"));
        std::filesystem::create_directories(device.host_path("Recordings"));
        write_host_file(device.host_path("Music/long.wav"),
                        wav_fixture::pcm_file(2, 16, 11025, std::string(4 * 11025 * 60, '\x10')));
        platform::set_virtual_wave_speed(10);
        Settings settings;
        settings.record.codec = u"mp3";
        settings.record.channels = 1;
        settings.record.samples = 22050;
        settings.record.bits = 16;
        settings.record.bitrate = 32000;
        settings.record.prefix = u"";
        settings.record.default_folder = false;
        settings.record.include_date = false;
        store_settings(settings);
    }
    // current_file is read as a NUL-terminated UTF-16 string, so whatever follows the terminator
    // is not compared.
    static std::u16string file_of(const StatusData& data) { return data.current_file; }
};

// The WAV gives 11025 Hz, 16 bits, stereo 1 and 11025 * 16 * 2 = 352,800 bit/s, sent as 352. The
// MP3 settings give 22050 Hz, mono 0 and 32. The state codes are 1 idle, 2 playing, 3 recording, 4
// playing paused and 5 recording paused.
TEST_F(DocumentStatus, TheRecordFollowsTheDocumentsState) {
    struct Case {
        const char* name;
        std::function<void(Document&)> enter;
        std::int32_t state;
        std::u16string file;
        std::int32_t format_kind, sample_rate, bits, bit_rate, stereo;
    };
    // Plays the 60-second file and waits until the position passes 0.05 s, so the record is taken
    // with time already elapsed.
    auto const play = [](Document& d) {
        playlist::Entry entry;
        entry.path = u"\\Music\\long.wav";
        d.set_playlist(u"list", {entry}, 0, false);
        ASSERT_TRUE(d.play_item(0, 0));
        ASSERT_TRUE(wait_until([&] { return d.get_position_seconds() > 0.05; }));
    };
    auto const record = [](Document& d) {
        ASSERT_TRUE(d.record_new_file(u"\\Recordings"));
        ASSERT_TRUE(wait_until([&] { return d.get_position_seconds() > 0.05; }));
    };
    // The order matters: recordings stay on the device from case to case, so the first recording
    // case makes 1.mp3 and the next one makes 2.mp3.
    Case const cases[] = {
        {"idle", [](Document&) {}, 1, u"", 2, 0, 0, 0, 2},
        {"playing", play, 2, u"\\Music\\long.wav", 1, 11025, 16, 352, 1},
        {"playing, paused", [&](Document& d) { play(d); d.pause(); }, 4, u"\\Music\\long.wav", 1, 11025, 16, 352, 1},
        {"recording", record, 3, u"\\Recordings\\1.mp3", 0, 22050, 16, 32, 0},
        {"recording, paused", [&](Document& d) { record(d); d.pause(); }, 5, u"\\Recordings\\2.mp3", 0, 22050, 16,
         32, 0},
        // The playback is what the record tells of; the recording's pause is not its pause.
        {"playing beside a paused recording",
         [&](Document& d) {
             record(d);
             d.pause();
             play(d);
         },
         2, u"\\Music\\long.wav", 1, 11025, 16, 352, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new Document, destroyed at the end of the iteration; the stop below
        // first ends whatever the case started.
        Document document;
        c.enter(document);
        // The position is read just before and just after the record is made, so the record's
        // elapsed milliseconds must lie between the two truncated readings; for example, 0.0612 s
        // and 0.0631 s allow 61 to 63.
        double const before = document.get_position_seconds();
        StatusData const status = make_document_status(document);
        double const after = document.get_position_seconds();
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(file_of(status), c.file);
        EXPECT_EQ(status.format_kind, c.format_kind);
        EXPECT_EQ(status.sample_rate, c.sample_rate);
        EXPECT_EQ(status.bits_per_sample, c.bits);
        EXPECT_EQ(status.bit_rate, c.bit_rate);
        EXPECT_EQ(status.stereo, c.stereo);
        EXPECT_GE(status.elapsed, static_cast<std::int32_t>(before * 1000));
        EXPECT_LE(status.elapsed, static_cast<std::int32_t>(after * 1000));
        // Idle reports -1 for both length and position. Playback reports the WAV's data size in
        // bytes, 2,646,000, as its length, with the position never past it.
        if (c.state == 1) {
            EXPECT_EQ(status.length, -1);
            EXPECT_EQ(status.position, -1);
            EXPECT_EQ(status.elapsed, 0);
        } else if (c.state == 2 || c.state == 4) {
            EXPECT_EQ(status.length, 4 * 11025 * 60);
            EXPECT_GE(status.length, status.position);
        } else {
            // What the writer has written so far, both, read one after the other: a writer
            // still writing out what came before a pause may have written more for the second.
            EXPECT_GE(status.length, 0);
            EXPECT_LE(status.length, status.position);
        }
        document.stop();
    }
}

// A status source with fixed answers: playing, not recording and not paused, 8000 Hz, 16 bits, 128
// kbps, mono, length 100 and position 50. Only the elapsed seconds, the file and the codec are
// fields, so each case can set them.
class FixedSource : public StatusSource {
public:
    bool is_playing() override { return true; }
    bool is_recording() override { return false; }
    bool is_paused() override { return false; }
    double get_position_seconds() override { return seconds; }
    std::u16string get_current_file() override { return file; }
    std::uint32_t get_sample_rate() override { return 8000; }
    std::uint32_t get_bits_per_sample() override { return 16; }
    std::uint32_t get_bitrate_kbps() override { return 128; }
    bool is_stereo() override { return false; }
    std::u16string get_codec() override { return codec; }
    std::uint32_t get_length() override { return 100; }
    std::uint32_t get_position() override { return 50; }

    double seconds = 0;
    std::u16string file = u"\\a.wav";
    std::u16string codec = u"PCM";
};

// The codec is mapped by exact key: PCM, ADPCM and GSM give 1, mp3 gives 0, and anything else,
// lowercase pcm included, gives 2. Elapsed is seconds times 1000, truncated: 1.2345 gives 1234 and
// 0.0009 gives 0. Negative time gives 0, and 1e12 s, which is 1e15 ms, is held at 2147483647. The
// path keeps at most 259 UTF-16 units before the terminator at index 259.
TEST(StatusRecord, CodecPathAndTimeAreCutToTheRecord) {
    struct Case {
        std::u16string codec;
        std::u16string file;
        double seconds;
        std::int32_t format_kind;
        std::u16string sent_file;
        std::int32_t elapsed;
    };
    std::u16string const long_file(300, u'x');
    // 258 units plus a surrogate pair make 260; a cut at 259 would leave half of the pair, so the
    // expected path drops both halves and keeps 258.
    std::u16string const pair_at_the_cut = std::u16string(258, u'x') + u"\U0001F600";
    Case const cases[] = {
        {u"PCM", u"\\a.wav", 1.2345, 1, u"\\a.wav", 1234},
        {u"ADPCM", u"\\a.wav", 0.0009, 1, u"\\a.wav", 0},
        {u"GSM", u"\\a.wav", 2.0, 1, u"\\a.wav", 2000},
        {u"mp3", u"\\a.mp3", 59.9999, 0, u"\\a.mp3", 59999},
        {u"OGG", u"\\a.ogg", 1.0, 2, u"\\a.ogg", 1000},
        {u"pcm", u"\\a.wav", -1.0, 2, u"\\a.wav", 0},                       // keys are exact
        {u"PCM", long_file, 1e12, 1, long_file.substr(0, 259), 2147483647},  // cut to the record
        {u"PCM", pair_at_the_cut, 0.0, 1, std::u16string(258, u'x'), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.codec.begin(), c.codec.end()));
        FixedSource source;
        source.codec = c.codec;
        source.file = c.file;
        source.seconds = c.seconds;
        StatusData const status = make_status(source);
        EXPECT_EQ(status.format_kind, c.format_kind);
        EXPECT_EQ(std::u16string(status.current_file), c.sent_file);
        EXPECT_EQ(status.current_file[259], u'\0');
        EXPECT_EQ(status.elapsed, c.elapsed);
        EXPECT_EQ(status.state, 2);
        EXPECT_EQ(status.length, 100);
        EXPECT_EQ(status.position, 50);
    }
}

class StatusReply : public testing_support::DeviceTest {};

// The reply goes on the clipboard stack as the record with a true Bool above it, so the reader
// pops the Bool first and then the record. push_status_reply returns 1 when both went on and 0
// when they did not.
TEST_F(StatusReply, TheReplyIsTheRecordWithTrueOnTop) {
    // 1028 bytes make the stack small enough to fill in the second half of the test.
    CCommClipboard::install(new CCommMemoryMappedFilesClipboard(1028, u"StatusReplyTest"));
    CCommClipboard* const stack = CCommClipboard::instance();
    FixedSource source;
    EXPECT_EQ(push_status_reply(make_status(source)), 1u);
    CSerializableBool done(false);
    CSonbrixStatus record;
    ASSERT_TRUE(CCommClipboard::read_object(stack, &done));
    EXPECT_TRUE(done.get_value());
    ASSERT_TRUE(CCommClipboard::read_object(stack, &record));
    EXPECT_EQ(std::u16string(record.get_data().current_file), u"\\a.wav");
    EXPECT_FALSE(CCommClipboard::read_object(stack, &done));  // nothing else
    // A stack too full for the Bool takes the record back.
    std::string const filler(1024 - 556, 'f');
    ASSERT_TRUE(stack->push(filler.data(), static_cast<std::uint32_t>(filler.size())));
    EXPECT_EQ(push_status_reply(make_status(source)), 0u);
    // Popping exactly the filler's size and then failing to pop one more byte shows that the
    // record was taken off again and only the filler remains.
    std::string back(filler.size(), '\0');
    EXPECT_TRUE(stack->pop(back.data(), static_cast<std::uint32_t>(back.size())));
    EXPECT_FALSE(stack->pop(back.data(), 1));
    // Puts a plain CCommClipboard back so later tests do not share this memory-mapped one.
    CCommClipboard::install(new CCommClipboard);
}

}  // namespace
