// What a recording keeps around Pause, Resume and Stop: the file holds every sample the
// device captured before the Pause or the Stop, and none of those captured while paused.
// The virtual device's input is held at chosen sample counts, so each action lands at a
// known place in the captured sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/adpcm.h"
#include "audio/bookmarks.h"
#include "platform/device.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/speech_signal.h"
#include "tests/audio/wav_fixture.h"

namespace {
namespace pause_test {

using testing_support::read_host_file;
using testing_support::wav_data;
using testing_support::write_host_file;

constexpr std::uint32_t rate = 8000;

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double energy = 0;
    for (std::size_t i = from; i < to; ++i) energy += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(energy / double(to - from)) : 0.0;
}

class DocumentPause : public testing_support::DocumentFixture {
protected:
    DocumentPause() {
        std::filesystem::create_directories(device.host_path("Recordings"));
        // Speech-like sound that never repeats itself, so that a gap or a shift shows.
        input = audio_test::bytes_of_samples(audio_test::speech_like(6 * rate, 1, rate));
        std::string const path = device.host_path("input.wav");
        write_host_file(path, wav_fixture::pcm_file(1, 16, rate, input));
        platform::set_virtual_wave_input(path);
    }

    static void use_format(Document& document, const std::u16string& codec, std::uint32_t sample_rate = rate) {
        Settings settings = document.get_settings();
        settings.record.codec = codec;
        settings.record.samples = static_cast<int>(sample_rate);
        settings.record.channels = 1;
        settings.record.bits = 16;
        settings.record.bitrate = 32000;
        settings.record.vas_on = false;
        settings.record.prefix = u"";
        settings.record.default_folder = false;
        settings.record.include_date = false;
        document.set_settings(settings);
    }

    // Lets the device capture its sound up to that many frames and waits until it has,
    // running the document's timer step as the main form does meanwhile.
    static void capture_until(Document& document, std::uint64_t frames) {
        platform::set_virtual_wave_input_limit(frames);
        ASSERT_TRUE(wait_until([&] {
            document.on_timer();
            return platform::virtual_wave_frames_captured() == frames;
        })) << "captured " << platform::virtual_wave_frames_captured() << " of " << frames;
    }

    // A new recording whose device has captured nothing yet.
    static std::u16string start_recording(Document& document) {
        platform::set_virtual_wave_input_limit(0);
        if (!document.record_new_file(u"\\Recordings")) return {};
        return document.get_record_file();
    }

    std::string host_file(const std::u16string& path) const {
        return platform::host_path(path).value_or(std::string());
    }

    // The file as an independent decoder (ffmpeg) reads it: 16-bit mono samples at 8000 Hz.
    std::vector<std::int16_t> decoded(const std::u16string& path) {
        std::string const raw = device.host_path("decoded.raw");
        std::filesystem::remove(raw);
        std::string const command = "ffmpeg -nostdin -v error -y -i '" + host_file(path) +
                                    "' -f s16le -ac 1 -ar 8000 -acodec pcm_s16le '" + raw + "' </dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return audio_test::samples_of_bytes(read_host_file(raw));
    }

    // Speech, silence that makes voice activation pause, and speech again, in frames of a
    // recording at that rate. The device hands over buffers of 5000 frames: the pause comes at
    // the end of the first buffer after two seconds of silence, two silent buffers follow,
    // and the next is loud from its first frame. The timer's step comes `step_after` frames
    // after the end of that loud block.
    struct VoiceTake {
        VoiceTake(std::uint32_t sample_rate, std::uint64_t step_after)
            : rate(sample_rate),
              paused((quiet_from + 2 * std::uint64_t{sample_rate} + device_buffer) / device_buffer * device_buffer),
              loud_from(paused + 2 * device_buffer),
              loud_block_end(loud_from + device_buffer),
              timer_step(loud_block_end + step_after),
              stopped(timer_step + device_buffer) {}

        static constexpr std::uint64_t device_buffer = 5000, quiet_from = 2400;
        std::uint32_t rate;
        std::uint64_t paused, loud_from, loud_block_end, timer_step, stopped;
    };

    // The take's sound becomes the device's input and the fixture's `input`.
    void use_speech_pause_speech(const VoiceTake& take) {
        std::string const speech = audio_test::bytes_of_samples(audio_test::speech_like(
            static_cast<std::uint32_t>(take.stopped + take.rate), 1, take.rate));
        input = speech.substr(0, 2 * VoiceTake::quiet_from) +
                std::string(2 * (take.loud_from - VoiceTake::quiet_from), '\0') + speech.substr(2 * take.loud_from);
        std::string const path = device.host_path("speech_pause_speech.wav");
        write_host_file(path, wav_fixture::pcm_file(1, 16, take.rate, input));
        platform::set_virtual_wave_input(path);
    }

    // The record level meter's level once the device's buffer that ends at that frame passed it.
    double level_of_block(std::uint64_t block_end) const {
        std::vector<std::int16_t> const samples =
            audio_test::samples_of_bytes(captured(block_end - VoiceTake::device_buffer, block_end));
        return std::max<std::int16_t>(0, *std::max_element(samples.begin(), samples.end())) / 32767.0;
    }

    // Records with voice activation, running the timer's step, until it paused for the silence.
    static std::u16string record_until_voice_activation_pauses(Document& document, const VoiceTake& take) {
        use_format(document, u"PCM", take.rate);
        document.set_vas_on(true);
        document.set_vas_threshold(0.05);
        std::u16string const path = start_recording(document);
        if (path.empty()) return {};
        platform::set_virtual_wave_input_limit(take.paused);
        EXPECT_TRUE(wait_until([&] {
            document.on_timer();
            return document.is_paused();
        }));
        EXPECT_EQ(platform::virtual_wave_frames_captured(), take.paused);
        return path;
    }

    // Records with voice activation until it paused for the silence, then lets the device
    // capture up to the take's timer step, every buffer finished by then having passed the
    // meter; the Document's timer step has not run since the pause.
    std::u16string record_until_speech_resumes(Document& document, const VoiceTake& take) {
        std::u16string const path = record_until_voice_activation_pauses(document, take);
        if (path.empty()) return {};
        platform::set_virtual_wave_input_limit(take.loud_block_end);
        EXPECT_TRUE(wait_until([&] { return !document.get_level_meter_record().is_silence_too_long(); }));
        platform::set_virtual_wave_input_limit(take.timer_step);
        EXPECT_TRUE(wait_until([&] { return platform::virtual_wave_frames_captured() == take.timer_step; }));
        std::uint64_t const blocks_after = (take.timer_step - take.loud_block_end) / VoiceTake::device_buffer;
        if (blocks_after > 0) {
            std::uint64_t const last_block_end = take.loud_block_end + blocks_after * VoiceTake::device_buffer;
            double const level = level_of_block(last_block_end);
            EXPECT_NE(level, level_of_block(last_block_end - VoiceTake::device_buffer)) << "the wait tells no block";
            EXPECT_TRUE(wait_until([&] { return document.get_level_meter_record().get_level() == level; }));
        }
        return path;
    }

    void expect_written(const std::u16string& path, const std::string& expected) const {
        std::string const data = wav_data(read_host_file(host_file(path)));
        EXPECT_EQ(data.size() / 2, expected.size() / 2);
        EXPECT_TRUE(data == expected) << "the file differs from the sound expected";
    }

    // The input's frames from..to, as bytes of 16-bit samples.
    std::string captured(std::uint64_t from, std::uint64_t to) const { return input.substr(from * 2, (to - from) * 2); }

    std::string input;
};

// At 8000 Hz the device hands over a buffer each 0.625 s: a pause or stop comes within the
// first or the second one, and the part of it filled by then is kept.
TEST_F(DocumentPause, EverythingCapturedBeforeAPauseOrAStopIsInTheFile) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) FAIL() << "ffmpeg is needed (scripts/packages.txt)";
    struct Format {
        std::u16string codec;
        const char* name;
        std::uint32_t unit;  // sample frames of the codec's smallest piece
    };
    Format const formats[] = {
        {u"PCM", "PCM", 1},
        {u"ADPCM", "ADPCM", audio::adpcm::samples_per_block(audio::adpcm::block_align_for(rate, 1), 1)},
        {u"GSM", "GSM", 320},
        {u"mp3", "mp3", 576},
    };
    struct Moment {
        double seconds;
        bool paused;  // paused there and stopped a second later, or stopped there
    };
    Moment const moments[] = {{0.3, true},  {0.5, true},  {0.7, true},  {0.8, true}, {1.0, true},
                              {0.3, false}, {0.5, false}, {0.7, false}, {1.0, false}};
    Document document;
    for (Format const& format : formats) {
        use_format(document, format.codec);
        for (Moment const& moment : moments) {
            SCOPED_TRACE(testing::Message() << format.name << (moment.paused ? " paused at " : " stopped at ")
                                            << moment.seconds << " s");
            auto const frames = static_cast<std::uint64_t>(moment.seconds * rate);
            std::u16string const path = start_recording(document);
            ASSERT_FALSE(path.empty());
            capture_until(document, frames);
            if (moment.paused) {
                ASSERT_TRUE(document.pause());
                capture_until(document, frames + rate);
            }
            ASSERT_TRUE(document.stop());

            if (format.codec == u"PCM") {
                EXPECT_TRUE(wav_data(read_host_file(host_file(path))) == captured(0, frames))
                    << "the file holds " << wav_data(read_host_file(host_file(path))).size() / 2 << " samples of "
                    << frames;
                continue;
            }
            std::vector<std::int16_t> const sound = decoded(path);
            // The codec fills its last piece; a frame more or less where MP3's decoder delay is cut.
            EXPECT_GE(sound.size() + (format.codec == u"mp3" ? format.unit : 0), frames);
            EXPECT_LE(sound.size(), frames + format.unit);
            // The last twentieth of a second before the pause or stop is there, as loud as it was.
            std::size_t const end = std::min<std::size_t>(frames, sound.size());
            std::vector<std::int16_t> const original = audio_test::samples_of_bytes(captured(0, frames));
            double const kept = rms(sound, end - 400, end), heard = rms(original, frames - 400, frames);
            EXPECT_GT(kept, heard / 3) << kept << " against " << heard;
            EXPECT_LT(kept, heard * 3) << kept << " against " << heard;
        }
    }
}

TEST_F(DocumentPause, WhatIsCapturedDuringAPauseIsLeftOut) {
    Document document;
    use_format(document, u"PCM");
    // Each action comes while the device's buffer of 5000 frames is partly filled.
    std::uint64_t const paused = 2400, resumed = 7000, stopped = 11000;
    std::u16string const path = start_recording(document);
    ASSERT_FALSE(path.empty());
    capture_until(document, paused);
    ASSERT_TRUE(document.pause());
    capture_until(document, resumed);
    ASSERT_TRUE(document.resume());
    capture_until(document, stopped);
    ASSERT_TRUE(document.stop());
    std::string const data = wav_data(read_host_file(host_file(path)));
    EXPECT_EQ(data.size() / 2, paused + stopped - resumed);
    EXPECT_TRUE(data == captured(0, paused) + captured(resumed, stopped));
}

TEST_F(DocumentPause, AnInsertPausedBeforeTheDevicesFirstBufferKeepsWhatWasRecorded) {
    std::string target_data;
    for (int i = 0; i < 1000; ++i) target_data += wav_fixture::le16(static_cast<std::uint32_t>(i * 7));
    std::filesystem::create_directories(device.host_path("Music"));
    write_host_file(device.host_path("Music/t.wav"), wav_fixture::pcm_file(1, 16, rate, target_data));
    Document document;
    platform::set_virtual_wave_input_limit(0);
    ASSERT_TRUE(document.start_insert_recording(u"\\Music\\t.wav", 600));
    capture_until(document, 2400);
    ASSERT_TRUE(document.pause());
    capture_until(document, 2400 + rate);
    ASSERT_TRUE(document.stop());
    std::string const data = wav_data(read_host_file(device.host_path("Music/t.wav")));
    EXPECT_EQ(data.size(), target_data.size() + 2 * 2400);
    EXPECT_TRUE(data == target_data.substr(0, 600) + captured(0, 2400) + target_data.substr(600));
}

// Voice activation pauses after two seconds of silence and marks the place: the sound up to
// the pause is written, and the bookmark is where it ends.
TEST_F(DocumentPause, AVoiceActivatedPauseKeepsTheSoundBeforeItAndMarksWhereItEnds) {
    std::string const loud_then_quiet = input.substr(0, 2 * 2400) + std::string(2 * 6 * rate, '\0');
    std::string const path_of_input = device.host_path("quiet.wav");
    write_host_file(path_of_input, wav_fixture::pcm_file(1, 16, rate, loud_then_quiet));
    platform::set_virtual_wave_input(path_of_input);
    Document document;
    use_format(document, u"PCM");
    document.set_vas_on(true);
    document.set_vas_threshold(0.05);
    std::u16string const path = start_recording(document);
    ASSERT_FALSE(path.empty());
    platform::set_virtual_wave_input_limit(6 * rate);
    ASSERT_TRUE(wait_until([&] {
        document.on_timer();
        return document.is_paused();
    }));
    ASSERT_TRUE(document.stop());
    std::string const data = wav_data(read_host_file(host_file(path)));
    EXPECT_GT(data.size(), 2u * 2 * rate) << "two seconds of silence come before the pause";
    EXPECT_TRUE(data == loud_then_quiet.substr(0, data.size()));
    auto const marks = Bookmarks(get_bookmark_file_path(path)).get_records();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].position, static_cast<std::int32_t>(data.size()));
}

// Speech after a voice-activated pause, at each rate, with the timer's step coming at several
// places after the block whose sound was loud reached the meter: a step late by more than a
// device buffer (0.113 s at 44.1 kHz, less than the 0.2 s between steps) comes after the
// next buffer too. Writing goes on from the end of the loud block whenever the step comes.
TEST_F(DocumentPause, AVoiceActivatedResumeWritesOnFromTheLoudBlock) {
    for (std::uint32_t const sample_rate : {8000u, 22050u, 44100u}) {
        for (std::uint64_t const step_after : {1000u, 3000u, 5000u, 6000u, 8000u}) {
            SCOPED_TRACE(testing::Message() << sample_rate << " Hz, the step " << step_after
                                            << " frames after the loud block");
            VoiceTake const take(sample_rate, step_after);
            use_speech_pause_speech(take);
            Document document;
            std::u16string const path = record_until_speech_resumes(document, take);
            ASSERT_FALSE(path.empty());
            document.on_timer();
            EXPECT_FALSE(document.is_paused());
            capture_until(document, take.stopped);
            ASSERT_TRUE(document.stop());
            expect_written(path, captured(0, take.paused) + captured(take.loud_block_end, take.stopped));
        }
    }
}

// A click while voice activation has paused, and the timer's step so late (a busy machine)
// that the input is quiet again for longer than the silence limit when it comes: the click
// resumes nothing. What followed it is dropped once the quiet is too long, so memory holds
// none of the long quiet after it, and neither the next speech nor a Stop writes it; at
// 44.1 kHz that quiet is longer than the active buffer holds. A click followed by speech
// within the limit is one take, kept whole from the click's end.
TEST_F(DocumentPause, AClickWhilePausedIsForgottenOnceTheInputIsQuietAgain) {
    enum class Ending { speech, stop };
    struct Case {
        std::uint32_t rate;
        double step_late;  // seconds from the click's end to the timer's next step
        double quiet;  // seconds from the click's end to the speech or the Stop
        Ending ending;
    };
    Case const cases[] = {
        {8000, 3.0, 20, Ending::speech},   {44100, 2.3, 125, Ending::speech}, {22050, 2.5, 20, Ending::stop},
        {44100, 3.0, 1.5, Ending::speech},
    };
    constexpr std::uint64_t buffer = VoiceTake::device_buffer;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, the step " << c.step_late << " s late, " << c.quiet
                                        << " s of quiet, then " << (c.ending == Ending::speech ? "speech" : "Stop"));
        VoiceTake const take(c.rate, 0);
        auto const frames = [&](double seconds) { return static_cast<std::uint64_t>(seconds * c.rate); };
        std::uint64_t const click_end = take.loud_block_end, step = click_end + frames(c.step_late),
                            speech_from = click_end + frames(c.quiet) / buffer * buffer,
                            stopped = speech_from + (c.ending == Ending::speech ? frames(3.0) : 0);
        bool const forgotten = c.quiet > 2.0;

        // Speech, the quiet that pauses, one loud device buffer, quiet, and speech again.
        std::string const speech = audio_test::bytes_of_samples(
            audio_test::speech_like(static_cast<std::uint32_t>(click_end + frames(4.0)), 1, c.rate));
        input = speech.substr(0, 2 * VoiceTake::quiet_from) +
                std::string(2 * (take.loud_from - VoiceTake::quiet_from), '\0') +
                speech.substr(2 * take.loud_from, 2 * buffer) + std::string(2 * (speech_from - click_end), '\0') +
                speech.substr(2 * click_end, 2 * (stopped - speech_from + c.rate));
        std::string const input_path = device.host_path("click_quiet_speech.wav");
        write_host_file(input_path, wav_fixture::pcm_file(1, 16, c.rate, input));
        platform::set_virtual_wave_input(input_path);

        Document document;
        std::u16string const path = record_until_voice_activation_pauses(document, take);
        ASSERT_FALSE(path.empty());
        audio::LevelMeterRecord& meter = document.get_level_meter_record();
        platform::set_virtual_wave_input_limit(step);
        ASSERT_TRUE(wait_until([&] { return platform::virtual_wave_frames_captured() == step; }));
        if (forgotten) {
            ASSERT_TRUE(wait_until([&] { return meter.is_silence_too_long(); }));
            EXPECT_EQ(meter.get_held_frames(), 0u) << "the quiet after the click is held";
        }
        document.on_timer();
        EXPECT_EQ(document.is_paused(), forgotten);

        std::uint64_t most_held = 0;
        for (std::uint64_t at = step; at < stopped;) {
            at = std::min(stopped, at + frames(5.0));
            capture_until(document, at);
            most_held = std::max(most_held, meter.get_held_frames());
            if (at >= speech_from + buffer && c.ending == Ending::speech) continue;
            EXPECT_EQ(most_held, 0u) << "frames held at " << at;
        }
        EXPECT_LE(most_held, frames(2.0) + 2 * buffer);
        ASSERT_TRUE(document.stop());
        std::string expected = captured(0, take.paused);
        if (!forgotten) expected += captured(click_end, stopped);
        else if (c.ending == Ending::speech) expected += captured(speech_from + buffer, stopped);
        expect_written(path, expected);
    }
}

// The user ends a voice-activated pause after the speech began, before the timer's step: a
// Stop or a Resume keeps the speech from the loud block on too. With voice activation
// switched off meanwhile the pause is a user's pause: what it captured is left out.
TEST_F(DocumentPause, AVoiceActivatedPauseEndedByTheUserKeepsTheSpeechFromTheLoudBlock) {
    enum class Ending { stop, resume, resume_without_voice_activation };
    struct Case {
        Ending ending;
        const char* name;
    };
    Case const cases[] = {
        {Ending::stop, "stop"},
        {Ending::resume, "resume"},
        {Ending::resume_without_voice_activation, "resume with voice activation off"},
    };
    for (std::uint32_t const sample_rate : {8000u, 44100u}) {
        for (Case const& ending : cases) {
            SCOPED_TRACE(testing::Message() << sample_rate << " Hz, " << ending.name);
            VoiceTake const take(sample_rate, 8000);
            use_speech_pause_speech(take);
            Document document;
            std::u16string const path = record_until_speech_resumes(document, take);
            ASSERT_FALSE(path.empty());
            if (ending.ending == Ending::stop) {
                ASSERT_TRUE(document.stop());
                expect_written(path, captured(0, take.paused) + captured(take.loud_block_end, take.timer_step));
                continue;
            }
            bool const voice_activated = ending.ending == Ending::resume;
            if (!voice_activated) {
                document.set_vas_on(false);
                document.on_timer();
                ASSERT_TRUE(document.is_paused());
            }
            ASSERT_TRUE(document.resume());
            capture_until(document, take.stopped);
            ASSERT_TRUE(document.stop());
            std::uint64_t const written_from = voice_activated ? take.loud_block_end : take.timer_step;
            expect_written(path, captured(0, take.paused) + captured(written_from, take.stopped));
        }
    }
}

// Record and at once Pause and Stop, or Stop, before the device captured a sample: no
// empty file, which no reader opens, is left in the list.
TEST_F(DocumentPause, ARecordingThatHoldsNoSoundLeavesNoFile) {
    Document document;
    for (std::u16string const codec : {u"PCM", u"ADPCM", u"GSM", u"mp3"}) {
        for (bool const paused : {true, false}) {
            SCOPED_TRACE(testing::Message() << std::string(codec.begin(), codec.end())
                                            << (paused ? " paused" : " stopped"));
            use_format(document, codec);
            ASSERT_FALSE(start_recording(document).empty());
            if (paused) ASSERT_TRUE(document.pause());
            ASSERT_TRUE(document.stop());
            for (auto const& file : std::filesystem::directory_iterator(device.host_path("Recordings")))
                ADD_FAILURE() << file.path().filename() << " of " << file.file_size() << " bytes is left";
        }
    }
}

}  // namespace pause_test
}  // namespace
