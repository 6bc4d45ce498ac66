// What a listener hears: files played through the Document with the timer running as the
// main form runs it, compared with everything the virtual wave-out device received.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/play_chain_factory.h"
#include "platform/timers.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/wav_fixture.h"
#include "tests/audio/wma_fixture.h"

namespace {

using audio_test::quoted;
using audio_test::run_tool;

struct Sound {
    std::string bytes;  // 16-bit PCM as the device gets it
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;

    double seconds() const { return channels == 0 ? 0.0 : bytes.size() / (2.0 * channels * rate); }
};

// How a source WAV (speech-like sound at its rate and channels) becomes the file played.
struct Format {
    const char* name;
    const char* file;
    std::uint32_t rate;
    std::uint32_t channels;
    const char* tool;     // needed besides sox; null when sox does it alone
    const char* convert;  // "{in}" and "{out}" stand for the paths
};

Format const formats[] = {
    {"PCM 8 kHz mono", "pcm.wav", 8000, 1, nullptr, "sox {in} {out}"},
    {"GSM", "gsm.wav", 8000, 1, nullptr, "sox {in} -e gsm-full-rate {out}"},
    {"ADPCM", "adpcm.wav", 11025, 1, nullptr, "sox {in} -e ms-adpcm {out}"},
    {"Ogg Vorbis", "a.ogg", 44100, 2, "oggenc", "oggenc -Q -q 3 -o {out} {in}"},
    {"MP3", "a.mp3", 44100, 2, "lame", "lame --quiet -b 128 {in} {out}"},
    {"Musepack", "a.mpc", 44100, 2, "mpcenc", "mpcenc --silent --radio {in} {out}"},
};

std::string replaced(std::string text, const std::string& key, const std::string& value) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// Every other sample frame from the first on: what double speed without pitch lock plays.
Sound every_other_frame(const Sound& sound) {
    Sound result = sound;
    result.bytes.clear();
    std::size_t const frame = 2 * sound.channels;
    for (std::size_t at = 0; at + frame <= sound.bytes.size(); at += 2 * frame) result.bytes += sound.bytes.substr(at, frame);
    return result;
}

// The device plays only a little faster than real time: what it holds then lasts several
// timer periods, as on the handheld, so that a step that ends an entry too early is heard.
constexpr double device_speed = 2;

class DocumentHearing : public testing_support::DocumentFixture {
protected:
    DocumentHearing() { platform::set_virtual_wave_speed(device_speed); }

    // "\Music\<file>" in the format, about 1.2 s long; false when it could not be made.
    bool make(const Format& format, std::u16string& path) {
        if (format.tool && !audio_test::have_tool(format.tool)) return false;
        std::string const source = device.host_path(std::string("Music/source-") + format.file + ".wav");
        std::string const target = device.host_path(std::string("Music/") + format.file);
        auto const frames = static_cast<std::uint32_t>(format.rate * 1.2);
        audio_test::write_wav(source, audio_test::speech_like(frames, format.channels, format.rate), format.channels,
                              format.rate);
        std::string command = replaced(format.convert, "{in}", quoted(source));
        if (!run_tool(replaced(command, "{out}", quoted(target)) + " 2>/dev/null")) return false;
        path = u"\\Music\\" + std::u16string(format.file, format.file + std::char_traits<char>::length(format.file));
        return true;
    }

    // The whole file as its play chain decodes it.
    static Sound decoded(const std::u16string& path) {
        Sound sound;
        auto const chain = audio::create_play_chain(path, nullptr);
        EXPECT_TRUE(chain) << "cannot open";
        if (!chain) return sound;
        for (;;) {
            audio::PCMData const block = chain->get_provider()->get_data(16384);
            if (block.is_empty()) break;
            sound.channels = block.channels;
            sound.rate = block.sample_rate;
            sound.bytes.append(reinterpret_cast<const char*>(block.buffer.get_data()), block.get_size());
        }
        return sound;
    }

    // Everything the device received, in order.
    static std::string heard() {
        std::string bytes;
        for (auto const& output : platform::virtual_wave_outputs())
            bytes.append(output.bytes.begin(), output.bytes.end());
        return bytes;
    }

    static playlist::Entry entry(const std::u16string& path) {
        playlist::Entry made;
        made.path = path;
        return made;
    }

    static void start(Document& document, const std::vector<playlist::Entry>& entries) {
        document.set_play_mode(play_playlist_once);
        document.set_playlist(u"list", entries, 0, false);
        ASSERT_TRUE(document.play_item(0, 0));
    }

    static void play_with_timer(Document& document, const std::vector<playlist::Entry>& entries) {
        start(document, entries);
        run_timer_until_stopped(document);
    }

    // "\Music\<name>": 8-bit mono PCM at 8000 Hz.
    std::u16string make_pcm8(const std::string& name, const std::string& samples) {
        testing_support::write_host_file(device.host_path("Music/" + name), wav_fixture::pcm_file(1, 8, 8000, samples));
        return u"\\Music\\" + std::u16string(name.begin(), name.end());
    }

    static std::size_t heard_count(std::uint8_t value) {
        std::string const bytes = heard();
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), static_cast<char>(value)));
    }

    // Until the device has been handed sound (the player has read ahead of it).
    static bool device_has_begun() {
        return testing_support::eventually([] {
            auto const outputs = platform::virtual_wave_outputs();
            return !outputs.empty() && outputs.back().begun > 0;
        });
    }

    // The bytes heard are the expected ones, all of them; a shortfall is told in seconds.
    static void expect_heard(const Sound& expected) {
        std::string const got = heard();
        EXPECT_EQ(got.size(), expected.bytes.size())
            << "missing " << (expected.bytes.size() - static_cast<double>(got.size())) / (2.0 * expected.channels * expected.rate)
            << " s of " << expected.seconds() << " s";
        EXPECT_TRUE(got == expected.bytes) << "the sound heard differs from the file's";
    }
};

TEST_F(DocumentHearing, EveryFormatIsHeardToItsLastSampleAtNormalAndDoubleSpeed) {
    for (Format const& format : formats) {
        SCOPED_TRACE(format.name);
        std::u16string path;
        if (!make(format, path)) {
            ADD_FAILURE() << "could not make the file";
            continue;
        }
        Sound const whole = decoded(path);
        ASSERT_GT(whole.seconds(), 1.0);
        for (double const speed : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "speed " << speed);
            platform::reset_virtual_wave();
            platform::set_virtual_wave_speed(device_speed);
            Document document;
            document.set_speed(speed, false);
            play_with_timer(document, {entry(path)});
            expect_heard(speed == 1.0 ? whole : every_other_frame(whole));
        }
    }
}

TEST_F(DocumentHearing, InRealTimeTheWholeFileIsHeard) {
    platform::set_virtual_wave_speed(1);
    std::u16string path;
    ASSERT_TRUE(make(formats[0], path));
    Sound const whole = decoded(path);
    Document document;
    play_with_timer(document, {entry(path)});
    expect_heard(whole);
}

// A band delays the sound by a tenth of a second: a tenth of silence comes first, then the
// whole file, its end handed out when the file has been read.
TEST_F(DocumentHearing, WithAnEqualizerBandOnTheWholeLengthIsHeard) {
    std::u16string path;
    ASSERT_TRUE(make(formats[0], path));
    Sound const whole = decoded(path);
    Document document;
    Settings settings = document.get_settings();
    settings.equalizer1 = EqualizerBand(1000.0, 6.0, 1.0, true);
    document.set_settings(settings);
    document.apply_equalizers();
    play_with_timer(document, {entry(path)});
    std::size_t const delay = whole.rate / 10 * 2;
    std::string const got = heard();
    EXPECT_EQ(got.size(), delay + whole.bytes.size());
    EXPECT_EQ(got.substr(0, delay), std::string(delay, '\0'));
}

TEST_F(DocumentHearing, APlaylistLosesNoSoundAtEitherEndOfAnEntry) {
    std::vector<playlist::Entry> entries;
    for (Format const& format : {formats[0], formats[1], formats[4]}) {
        std::u16string path;
        ASSERT_TRUE(make(format, path)) << format.name;
        entries.push_back(entry(path));
    }
    Document document;
    play_with_timer(document, entries);
    // Each entry opens the device in its own format, so each is one output, whole.
    auto const outputs = platform::virtual_wave_outputs();
    ASSERT_EQ(outputs.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Sound const whole = decoded(entries[i].path);
        EXPECT_EQ(outputs[i].bytes.size(), whole.bytes.size()) << "entry " << i;
        EXPECT_TRUE(std::string(outputs[i].bytes.begin(), outputs[i].bytes.end()) == whole.bytes) << "entry " << i;
    }
}

}  // namespace

namespace {

// Sound of one 8-bit value over and over; the device plays 10 ms at a time, so a sound
// dropped at once leaves at most these many bytes of it heard.
constexpr std::size_t one_piece = 80;

TEST_F(DocumentHearing, ANextOrASeekDropsTheSoundQueuedBeforeIt) {
    struct Case {
        const char* name;
        bool seek;  // else Next
    };
    for (Case const c : {Case{"Next", false}, Case{"seek", true}}) {
        SCOPED_TRACE(c.name);
        platform::reset_virtual_wave();
        platform::set_virtual_wave_speed(50);
        // The device's time stands still until the step is done: what it holds then is old.
        platform::set_test_clock(platform::TestClock::held);
        std::u16string const first = make_pcm8("first.wav", std::string(12000, '\x90') + std::string(12000, '\xA0'));
        std::u16string const second = make_pcm8("second.wav", std::string(4000, '\xB0'));
        Document document;
        start(document, {entry(first), entry(second)});
        ASSERT_TRUE(device_has_begun());
        if (c.seek) {
            EXPECT_TRUE(document.seek_fraction(0.5));
        } else {
            EXPECT_TRUE(document.play_next());
        }
        platform::set_test_clock(platform::TestClock::real);
        run_timer_until_stopped(document);
        EXPECT_LE(heard_count(0x90), one_piece);
        EXPECT_EQ(heard_count(0xA0), c.seek ? 12000u : 0u);
        EXPECT_EQ(heard_count(0xB0), 4000u);
    }
}

TEST_F(DocumentHearing, PositionsAndBookmarksAreWhatHasBeenHeard) {
    // The device's time stands still: nothing is heard, however far the player has read.
    platform::set_test_clock(platform::TestClock::held);
    std::u16string const path = make_pcm8("a.wav", std::string(16000, '\x90'));
    Document document;
    start(document, {entry(path)});
    ASSERT_TRUE(device_has_begun());
    EXPECT_EQ(document.get_position(), 0u);
    EXPECT_DOUBLE_EQ(document.get_position_fraction(), 0.0);
    EXPECT_DOUBLE_EQ(document.get_position_seconds(), 0.0);
    EXPECT_DOUBLE_EQ(document.get_remaining_seconds(), 2.0);
    document.add_bookmark(u"Bookmark");
    ASSERT_EQ(document.get_bookmarks().get_records().size(), 1u);
    EXPECT_EQ(document.get_bookmarks().get_records()[0].position, 0);

    // From the middle, the player reads on to the end of the file at once; the middle is
    // still where the listener is.
    EXPECT_TRUE(document.seek_fraction(0.5));
    ASSERT_TRUE(testing_support::eventually([&] { return document.get_player().get_held_seconds() >= 1.0; }));
    EXPECT_EQ(document.get_position(), 8000u);
    EXPECT_DOUBLE_EQ(document.get_position_seconds(), 1.0);
    EXPECT_TRUE(document.seek_relative(-0.5));
    EXPECT_EQ(document.get_position(), 4000u);
    platform::set_test_clock(platform::TestClock::real);
    EXPECT_TRUE(document.stop());
}

// An insert at the play position splices where the listener is, not where the player has
// read to: the file's own sound runs up to the sample heard, the recording follows, then
// the rest of the file.
TEST_F(DocumentHearing, AnInsertAtThePlayPositionSplicesAtTheSampleHeard) {
    // 16-bit mono at 8000 Hz, each sample holding its own index.
    std::string original;
    for (std::uint32_t i = 0; i < 8000 * 8; ++i) original += wav_fixture::le16(i);
    testing_support::write_host_file(device.host_path("Music/t.wav"), wav_fixture::pcm_file(1, 16, 8000, original));
    std::u16string const path = u"\\Music\\t.wav";
    Document document;
    platform::set_virtual_wave_output_limit(8000);
    start(document, {entry(path)});
    // A second is heard while the player has read a second or more beyond it.
    auto const heard_samples = [] {
        auto const outputs = platform::virtual_wave_outputs();
        return outputs.empty() ? std::size_t{0} : outputs.front().bytes.size() / 2;
    };
    ASSERT_TRUE(testing_support::eventually([&] {
        return heard_samples() == 8000 && document.get_player().get_held_seconds() >= 1.0;
    }));
    std::size_t const heard_before = heard_samples();
    ASSERT_TRUE(document.insert_at_play_position());
    std::size_t const heard_after = heard_samples();  // the playback stopped when the insert began
    ASSERT_TRUE(testing_support::eventually([&] { return document.get_position_seconds() >= 0.25; }));
    EXPECT_TRUE(document.stop());

    std::string const file = testing_support::read_host_file(device.host_path("Music/t.wav"));
    std::string const data = file.substr(file.find("data") + 8);
    ASSERT_GT(data.size(), original.size());
    std::size_t const inserted = data.size() - original.size();
    auto const difference = std::mismatch(data.begin(), data.end(), original.begin(), original.end());
    auto const first_difference = static_cast<std::size_t>(difference.first - data.begin());
    std::size_t const splice = first_difference / 2 * 2;  // a recorded sample may share its low byte
    // One 10 ms piece of the device's either way: it may be sounding while the position is taken.
    EXPECT_GE(splice / 2 + 80, heard_before);
    EXPECT_LE(splice / 2, heard_after + 80);
    EXPECT_TRUE(data.substr(splice + inserted) == original.substr(splice)) << "the rest of the file follows the insert";
}

}  // namespace

namespace {

// The media player plays a WMA sound by itself; one shorter than the timer's period is over
// before the first step looks.
TEST_F(DocumentHearing, AShortWMASoundEndsAndThePlaylistGoesOn) {
    ASSERT_TRUE(testing_support::make_wma_file(device.host_path("Music/short.wma"), 0.1));
    std::u16string const after = make_pcm8("after.wav", std::string(4000, '\xB0'));
    Document document;
    play_with_timer(document, {entry(u"\\Music\\short.wma"), entry(after)});
    auto const outputs = platform::virtual_wave_outputs();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(std::string(outputs.back().bytes.begin(), outputs.back().bytes.end()), std::string(4000, '\xB0'));
}

}  // namespace

namespace {

// Loud noise for the first quarter, near silence after it: a variable-bit-rate encoder
// spends many times the bytes on the one as on the other, so a time taken from bytes goes
// wrong.
std::vector<std::int16_t> loud_then_quiet(double seconds, std::uint32_t rate) {
    auto const frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames * 2);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        bool const loud = i < frames / 4;
        auto const value = static_cast<std::int16_t>(loud ? static_cast<std::int32_t>(noise >> 16) - 32768 : (i % 100 < 50 ? 8 : -8));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// Lets the device play up to that second of the sound at 44100 Hz and waits until it stands
// there, however slowly or quickly the machine runs it.
bool device_stands_at(double seconds) {
    auto const frames = static_cast<std::uint64_t>(std::llround(seconds * 44100));
    platform::set_virtual_wave_output_limit(frames);
    return testing_support::eventually([&] { return platform::virtual_wave_frames_begun() == frames; });
}

// Seconds of sound the device has begun to play.
double begun_seconds() {
    auto const outputs = platform::virtual_wave_outputs();
    if (outputs.empty() || outputs.back().sample_rate == 0) return 0.0;
    return static_cast<double>(platform::virtual_wave_frames_begun()) / outputs.back().sample_rate;
}

// The clock, the length and the bookmarks of an MP3 file follow its frames, whatever their
// bit rates.
TEST_F(DocumentHearing, TheClockAndBookmarksOfAnMP3AreTheSampleHeardAtAnyBitRate) {
    if (!audio_test::have_tool("lame")) GTEST_SKIP() << "lame makes the files";
    struct Case {
        const char* name;
        const char* file;
        const char* options;
        double seconds;
        bool tagged;
    };
    Case const cases[] = {
        {"with a Xing frame", "xing.mp3", "-V 4", 40.0, true},
        {"without a Xing frame", "bare.mp3", "-V 4 -t", 12.0, false},
        {"at a constant bit rate", "cbr.mp3", "-b 128", 8.0, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const source = device.host_path("Music/vbr.wav");
        std::string const file = device.host_path(std::string("Music/") + c.file);
        std::u16string const path = u"\\Music\\" + std::u16string(c.file, c.file + std::char_traits<char>::length(c.file));
        audio_test::write_wav(source, loud_then_quiet(c.seconds, 44100), 2, 44100);
        ASSERT_TRUE(run_tool("lame --quiet " + std::string(c.options) + " " + quoted(source) + " " + quoted(file)));
        Sound const whole = decoded(path);
        ASSERT_GT(whole.seconds(), c.seconds);
        if (c.tagged && audio_test::have_tool("ffprobe")) {
            std::string const probed = testing_support::command_output(
                "ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(file));
            EXPECT_NEAR(std::atof(probed.c_str()), whole.seconds(), 0.03) << "ffprobe's duration";
        }

        platform::reset_virtual_wave();
        platform::set_virtual_wave_speed(20);
        platform::set_virtual_wave_output_limit(0);
        Document document;
        start(document, {entry(path)});
        std::vector<double> marked;
        for (double at = 0.5; at < c.seconds - 1.0; at += 2.5) {
            // The device stands at a sample while the clock is read, as a listener's moment.
            ASSERT_TRUE(device_stands_at(at)) << "begun " << begun_seconds() << " s";
            document.on_timer();
            double const heard = begun_seconds();
            double const shown = document.get_position_seconds();
            EXPECT_NEAR(shown, heard, 0.02) << "heard " << heard << " s";
            EXPECT_NEAR(shown + document.get_remaining_seconds(), whole.seconds(), 0.05) << "heard " << heard << " s";
            document.add_bookmark(u"Bookmark");
            marked.push_back(heard);
        }
        EXPECT_TRUE(document.stop());

        // The bookmarks are file bytes; the time of each is the second that was heard.
        auto const chain = audio::create_play_chain(path, nullptr);
        ASSERT_TRUE(chain);
        Bookmarks const marks(get_bookmark_file_path(path));
        ASSERT_EQ(static_cast<std::size_t>(marks.size()), marked.size());
        for (int i = 0; i < marks.size(); ++i) {
            double const time = chain->get_reader()->bytes_to_time(static_cast<std::uint32_t>(marks.get(i).position));
            EXPECT_NEAR(time, marked[static_cast<std::size_t>(i)], 0.02) << "bookmark " << i;
        }
    }
}

}  // namespace
