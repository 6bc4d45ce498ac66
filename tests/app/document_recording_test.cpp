/*
 * Tests of the document's recording: each codec records a tone that plays back at its rate,
 * inserts and appends splice into existing files and add or move bookmarks, new names follow the
 * settings without overwriting anything, a scheduled recording survives a stall, and starts that
 * cannot succeed leave no file. Each test drives a Document through a start call, waits on its
 * position, stops it and then reads the result from the host side through the fixture's device
 * paths. Playback checks gather what the virtual wave device received. Write failures are provoked
 * in forked children (EXPECT_EXIT) under a file size limit, so the parent process keeps no limit.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "platform/device.h"
#include "platform/wave_testing.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/wav_fixture.h"

namespace {

using testing_support::read_host_file;
using testing_support::RecordingView;
using testing_support::wav_data;
using testing_support::write_host_file;

// Reads the bytes as 16-bit samples in the host's byte order and drops an odd trailing byte: 5
// bytes give 2 samples. The memcpy also avoids reading int16 values from unaligned byte storage,
// and it is skipped when there is nothing to copy.
std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Each test records into "\Recordings", so the fixture makes that folder on the device before any
// test body runs.
class DocumentRecording : public testing_support::DocumentFixture {
protected:
    DocumentRecording() { std::filesystem::create_directories(device.host_path("Recordings")); }

    // Waits on the recording's own position, not on the time meter. An ASSERT inside a void helper
    // only returns from the helper, so a timeout is reported but the caller goes on.
    static void record_seconds(Document& document, double seconds) {
        ASSERT_TRUE(wait_until([&] { return document.get_position_seconds() >= seconds; }));
    }
};

// Every codec writes its own file in one folder. Numbers count per extension from the files the
// earlier cases left: the wav files become 1, 2 and 3, and the mp3 file starts again at 1.
TEST_F(DocumentRecording, ARecordedToneOfEveryFormatPlaysBack) {
    struct Case {
        std::u16string codec;
        int rate;
        std::string name;
    };
    Case const cases[] = {
        {u"PCM", 22050, "Recordings/1.wav"},
        {u"ADPCM", 22050, "Recordings/2.wav"},
        {u"GSM", 8000, "Recordings/3.wav"},
        {u"mp3", 22050, "Recordings/1.mp3"},
    };
    Document document;
    RecordingView view;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        // A copy of the current settings is changed, so fields set by an earlier case carry over
        // into later ones.
        Settings settings = document.get_settings();
        settings.record.codec = c.codec;
        settings.record.samples = c.rate;
        document.set_settings(settings);

        ASSERT_TRUE(document.record_new_file(u"\\Recordings"));
        EXPECT_TRUE(document.is_recording());
        EXPECT_EQ(document.get_codec(), c.codec);
        record_seconds(document, 1.0);
        // A busy machine may notice the second late: the file holds what was recorded by the stop.
        double const recorded = document.get_position_seconds();
        // The changes are counted before the stop and after the seek. Exactly two must arrive:
        // first the finished file with state_changed set, then one with empty text.
        std::size_t const before = view.changes.size();
        EXPECT_TRUE(document.stop());
        EXPECT_FALSE(document.is_recording());
        document.seek_fraction(0.0);
        ASSERT_EQ(view.changes.size(), before + 2);
        std::u16string const path = view.changes[before].text;
        EXPECT_TRUE(view.changes[before].state_changed);
        // replace works on the bare name before the prefix is added. "Recordings/1.wav" has its
        // '/' at index 10, so it becomes "Recordings\1.wav", and the expected path is
        // "\Recordings\1.wav".
        EXPECT_EQ(path, u"\\" + std::u16string(c.name.begin(), c.name.end()).replace(10, 1, u"\\"));
        EXPECT_TRUE(view.changes[before + 1].text.empty());

        // Clearing the outputs makes the later scan see only this playback. At speed 50 the device
        // plays the recording in a small share of real time.
        platform::reset_virtual_wave();
        platform::set_virtual_wave_speed(50);
        playlist::Entry entry;
        entry.path = path;
        document.set_playlist(u"recorded", {entry}, 0, false);
        ASSERT_TRUE(document.play_item(0, 0));
        // The fast device may already have played part of it: position and remainder add up
        // to the recording's length, at least the second recorded.
        double const position = document.get_position_seconds();
        double const length = position + document.get_remaining_seconds();
        // About one second was recorded, so a length below 0.7 s means sound was lost. The upper
        // bound allows for a late stop.
        EXPECT_GT(length, 0.7);
        EXPECT_LT(length, recorded + 2.0);
        std::vector<std::int16_t> played;
        // The outputs are collected again on each poll, because the device keeps adding blocks.
        // The wait ends at 0.8 s of samples: 22050 × 8 / 10 = 17640, or 6400 at 8000 Hz.
        ASSERT_TRUE(wait_until([&] {
            played.clear();
            for (auto const& output : platform::virtual_wave_outputs()) {
                auto const samples = samples_of(output.bytes);
                played.insert(played.end(), samples.begin(), samples.end());
            }
            return played.size() >= static_cast<std::size_t>(c.rate) * 8 / 10;
        }));
        document.stop();
        // The first output block shows that the player opened the device at the rate the file was
        // recorded with.
        ASSERT_EQ(platform::virtual_wave_outputs().front().sample_rate, static_cast<std::uint32_t>(c.rate));
        // The middle of the sound: a 440 Hz tone, loud, with the codec's distortion.
        std::size_t const from = played.size() / 4, to = played.size() * 3 / 4;
        int crossings = 0;
        double energy = 0;
        for (std::size_t i = from + 1; i < to; ++i) {
            // A sine crosses zero twice per cycle, so crossings / seconds / 2 is its frequency. A
            // 440 Hz tone over 0.2 s gives about 176 crossings, and 176 / 0.2 / 2 = 440.
            if ((played[i - 1] < 0) != (played[i] < 0)) ++crossings;
            energy += double(played[i]) * played[i];
        }
        double const seconds = double(to - from) / c.rate;
        EXPECT_NEAR(crossings / seconds / 2, 440.0, 30.0);
        // The RMS must exceed 1000 of the 32767 full scale, so near-silence that happens to cross
        // zero near 440 Hz still fails.
        EXPECT_GT(std::sqrt(energy / double(to - from)), 1000.0);
    }
}

TEST_F(DocumentRecording, AnInsertIsSplicedIntoTheTargetWithItsBookmarksMoved) {
    // The target: 1000 samples of 16-bit mono at 8000 Hz, each holding its own index.
    std::string target_data;
    // le16 writes each index as two bytes, so the data is 2000 bytes. Bookmark and splice
    // positions below are byte offsets into this data.
    for (int i = 0; i < 1000; ++i) target_data += wav_fixture::le16(static_cast<std::uint32_t>(i));
    std::filesystem::create_directories(device.host_path("Music"));
    write_host_file(device.host_path("Music/t.wav"), wav_fixture::pcm_file(1, 16, 8000, target_data));
    std::u16string const target = u"\\Music\\t.wav";
    Bookmarks marks;
    marks.add(200, u"early");
    marks.add(1800, u"late");
    ASSERT_TRUE(marks.save(get_bookmark_file_path(target)));

    // The second insert's position lies past the end: it is limited to the target's data.
    for (std::uint32_t const position : {1000u, 999999u}) {
        SCOPED_TRACE(position);
        // The file and its marks are read again on each pass, so the second pass expects the
        // bookmarks that the first pass added.
        std::string const before = wav_data(read_host_file(device.host_path("Music/t.wav")));
        struct {
            std::uint32_t spliced_at;
        } const c{std::min<std::uint32_t>(position, static_cast<std::uint32_t>(before.size()))};
        Bookmarks const old_marks(get_bookmark_file_path(target));
        {
            Document document;
            ASSERT_TRUE(document.start_insert_recording(target, position));
            record_seconds(document, 0.5);
            EXPECT_TRUE(document.stop());
        }
        std::string const after = wav_data(read_host_file(device.host_path("Music/t.wav")));
        ASSERT_GT(after.size(), before.size());
        std::uint32_t const inserted = static_cast<std::uint32_t>(after.size() - before.size());
        // The bytes before the splice point are untouched, and all the old bytes after it reappear
        // shifted by exactly the inserted length.
        EXPECT_TRUE(after.substr(0, c.spliced_at) == before.substr(0, c.spliced_at));
        EXPECT_TRUE(after.substr(c.spliced_at + inserted) == before.substr(c.spliced_at));

        Bookmarks const merged(get_bookmark_file_path(target));
        std::vector<std::pair<std::int32_t, std::u16string>> found, expected;
        for (int i = 0; i < merged.size(); ++i) found.emplace_back(merged.get(i).position, merged.get(i).name);
        for (int i = 0; i < old_marks.size(); ++i) {
            std::int32_t const at = old_marks.get(i).position;
            // A mark exactly at the splice point moves with the old data. In the first pass, 200
            // stays and 1800 becomes 1800 + inserted.
            expected.emplace_back(at < std::int32_t(c.spliced_at) ? at : at + std::int32_t(inserted),
                                  old_marks.get(i).name);
        }
        // Two new marks named "Bookmark" bracket the inserted part, at its start and at its end.
        expected.emplace_back(c.spliced_at, u"Bookmark");
        expected.emplace_back(c.spliced_at + inserted, u"Bookmark");
        // Both lists are sorted, so marks are compared by position and then name, whatever order
        // the file keeps them in.
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        // After a successful insert no temporary ".tmp" file is left beside the target.
        for (auto const& file : std::filesystem::directory_iterator(device.host_path("Music")))
            EXPECT_NE(file.path().extension(), ".tmp") << file.path();
    }
}

TEST_F(DocumentRecording, AppendingMarksWhereTheNewPartBegins) {
    std::filesystem::create_directories(device.host_path("Music"));
    // The 600 data bytes of 0x22 must survive unchanged at the front, and the single new mark sits
    // at byte 600, where the appended sound begins.
    write_host_file(device.host_path("Music/a.wav"), wav_fixture::pcm_file(1, 16, 8000, std::string(600, '\x22')));
    std::u16string const path = u"\\Music\\a.wav";
    Document document;
    ASSERT_TRUE(document.start_recording_append(path));
    record_seconds(document, 0.25);
    EXPECT_TRUE(document.stop());
    std::string const data = wav_data(read_host_file(device.host_path("Music/a.wav")));
    EXPECT_GT(data.size(), 600u);
    EXPECT_TRUE(data.substr(0, 600) == std::string(600, '\x22'));
    Bookmarks const marks(get_bookmark_file_path(path));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.get(0).position, 600);
    EXPECT_EQ(marks.get(0).name, u"Bookmark");
}

// What a crash leaves of an MP3 recording: the file ends inside a frame. Appending goes on
// after the last whole frame, so that no broken frame stays in the middle of the sound.
TEST_F(DocumentRecording, AppendingToAnMP3CutOffInsideAFrameGoesOnAfterItsLastWholeFrame) {
    Document document;
    Settings settings = document.get_settings();
    settings.record.codec = u"mp3";
    settings.record.samples = 22050;
    document.set_settings(settings);
    ASSERT_TRUE(document.record_new_file(u"\\Recordings"));
    std::u16string const path = document.get_record_file();
    ASSERT_EQ(path, u"\\Recordings\\1.mp3");
    record_seconds(document, 1.0);
    EXPECT_TRUE(document.stop());
    std::string const host = device.host_path("Recordings/1.mp3");
    std::string const whole = read_host_file(host);
    // The freshly recorded file must end exactly on a frame boundary before it is cut.
    ASSERT_EQ(audio_test::end_of_frame_chain(whole), whole.size());
    // The file is cut 100 bytes into its last frame.
    std::size_t first_length = 0, last = 0;
    audio::MP3FrameHeader header;
    // The loop steps from header to header by each frame's length, keeping the offset of the last
    // frame and the length of the first.
    for (std::size_t at = 0; at < whole.size(); at += header.frame_length) {
        ASSERT_TRUE(audio::mp3_header_parse(reinterpret_cast<const std::uint8_t*>(whole.data() + at), header));
        if (at == 0) first_length = header.frame_length;
        last = at;
    }
    ASSERT_GT(last, first_length);
    // The kept part ends 100 bytes into the last frame, which imitates a recording cut off inside
    // a frame.
    write_host_file(host, whole.substr(0, last + 100));

    ASSERT_TRUE(document.start_recording_append(path));
    record_seconds(document, 0.5);
    EXPECT_TRUE(document.stop());
    std::string const after = read_host_file(host);
    ASSERT_GT(after.size(), whole.size());
    EXPECT_EQ(audio_test::end_of_frame_chain(after), after.size()) << "a break in the frames at " << last;
    // The tag frame at the start is made a silent frame; the sound after it stays.
    EXPECT_TRUE(after.substr(first_length, last - first_length) == whole.substr(first_length, last - first_length));
    Bookmarks const marks(get_bookmark_file_path(path));
    ASSERT_EQ(marks.size(), 1);
    // The partial frame is dropped, so the new part, and its mark, begins at the offset where the
    // cut frame began.
    EXPECT_EQ(marks.get(0).position, static_cast<std::int32_t>(last)) << "where the new part begins";
    // mpg123 is only consulted when it is installed. Any "Illegal" in its report fails the test.
    if (audio_test::have_tool("mpg123")) {
        std::string const report = testing_support::command_output("(mpg123 -t " + audio_test::quoted(host) + " 2>&1)");
        EXPECT_EQ(report.find("Illegal"), std::string::npos) << report;
    }
}

TEST_F(DocumentRecording, AnInsertStartedDuringARecordingFinishesThatRecordingFirst) {
    std::filesystem::create_directories(device.host_path("Music"));
    write_host_file(device.host_path("Music/t.wav"), wav_fixture::pcm_file(1, 16, 8000, std::string(400, '\x33')));
    Document document;
    RecordingView view;
    Settings settings = document.get_settings();
    settings.record.codec = u"PCM";
    settings.record.samples = 8000;
    document.set_settings(settings);
    ASSERT_TRUE(document.record_new_file(u"\\Recordings"));
    record_seconds(document, 0.25);
    // The insert is started while the new-file recording is still running. That recording must be
    // finished first.
    ASSERT_TRUE(document.start_insert_recording(u"\\Music\\t.wav", 0));
    // The view's last change names the finished recording, and it already holds data.
    EXPECT_EQ(view.changes.back().text, u"\\Recordings\\1.wav");
    EXPECT_FALSE(wav_data(read_host_file(device.host_path("Recordings/1.wav"))).empty());
    // Finishing a recording this way writes no bookmark file beside it.
    EXPECT_FALSE(std::filesystem::exists(device.host_path("Recordings/1.wav.bm")));
    EXPECT_TRUE(document.stop());
}

TEST_F(DocumentRecording, NewRecordingsAreNamedFromTheSettings) {
    struct Case {
        bool default_folder;
        bool date_folder;
        std::u16string prefix;
        bool include_date;
        std::u16string given;
        std::u16string expected;
    };
    // Numbers count on from the files that the earlier cases left behind.
    Case const cases[] = {
        {false, false, u"", false, u"\\Given", u"\\Given\\1.wav"},
        {false, true, u"", false, u"\\Given", u"\\Given\\2.wav"},
        {false, false, u"Memo", false, u"\\Given", u"\\Given\\Memo1.wav"},
        {true, false, u"Memo", false, u"\\Given", u"\\Recordings\\Memo1.wav"},
        {true, true, u"Memo", false, u"\\Given", u"\\Recordings\\2007-03-09\\Memo1.wav"},
        {true, true, u"Memo", true, u"\\Given", u"\\Recordings\\2007-03-09/Memo 09 mar 07 14-05-33.wav"},
        {false, false, u"", true, u"\\Given", u"\\Given/09 mar 07 14-05-33.wav"},
        // A folder that cannot take the file: the dated name in My Documents, even without
        // the date asked for.
        {false, false, u"Memo", false, u"\\Missing", u"\\My Documents/Memo 09 mar 07 14-05-33.wav"},
    };
    std::filesystem::create_directories(device.host_path("Given"));
    std::filesystem::create_directories(device.host_path("My Documents"));
    Document document;
    // A fixed clock makes every dated name and date folder predictable: 9 March 2007 at 14:05:33.
    document.set_clock([] { return os::DateTime(testing_support::make_time(2007, 3, 9, 14, 5, 33)); });
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.expected.begin(), c.expected.end()));
        Settings settings = document.get_settings();
        settings.record.codec = u"PCM";
        settings.record.default_folder = c.default_folder;
        settings.record.date_folder = c.date_folder;
        settings.record.folder = u"\\Recordings";
        settings.record.prefix = c.prefix;
        settings.record.include_date = c.include_date;
        document.set_settings(settings);
        EXPECT_TRUE(document.record_new_file(c.given));
        EXPECT_EQ(document.get_record_file(), c.expected);
        record_seconds(document, 0.1);
        EXPECT_TRUE(document.stop());
        // host_path maps a device path to the host file. The assert requires that mapping to
        // exist.
        auto const host = platform::host_path(c.expected);
        ASSERT_TRUE(host);
        EXPECT_TRUE(testing_support::host_file_exists(*host));
    }
}

// A name that the settings lead to an existing file never records over it: a prefix that
// leads into a folder below counts the files there, a dot in the prefix stays in the name,
// and a dated name taken in the same second is counted on in its folder.
TEST_F(DocumentRecording, ANewRecordingNeverGoesOverAnExistingFile) {
    struct Case {
        std::u16string prefix;
        bool include_date;
        std::vector<std::string> existing;  // below the device folder
        std::u16string expected;
    };
    // The earlier cases' files stay in their folders. Case 1 leaves rec1.wav and makes rec2.wav;
    // case 2 then holds rec1, REC1 and rec2, so its new file is rec3.
    Case const cases[] = {
        {u"Memos\\rec", false, {"Recordings/Memos/rec1.wav"}, u"\\Recordings\\Memos\\rec2.wav"},
        {u"Memos/rec", false, {"Recordings/Memos/REC1.wav", "Recordings/Memos/rec2.wav"},
         u"\\Recordings\\Memos/rec3.wav"},
        {u"take.v", false, {"Recordings/take.v1.wav", "Recordings/take.wav"}, u"\\Recordings\\take.v2.wav"},
        {u"", true, {"Recordings/09 mar 07 14-05-33.wav"}, u"\\Recordings/09 mar 07 14-05-33 2.wav"},
        {u"Memo", true, {"Recordings/Memo 09 mar 07 14-05-33.wav", "Recordings/Memo 09 mar 07 14-05-33 2.wav"},
         u"\\Recordings/Memo 09 mar 07 14-05-33 3.wav"},
    };
    std::filesystem::create_directories(device.host_path("Recordings/Memos"));
    std::filesystem::create_directories(device.host_path("My Documents"));
    Document document;
    document.set_clock([] { return os::DateTime(testing_support::make_time(2007, 3, 9, 14, 5, 33)); });
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.expected.begin(), c.expected.end()));
        for (std::string const& name : c.existing) write_host_file(device.host_path(name), "kept " + name);
        Settings settings = document.get_settings();
        settings.record.codec = u"PCM";
        settings.record.prefix = c.prefix;
        settings.record.include_date = c.include_date;
        document.set_settings(settings);
        ASSERT_TRUE(document.record_new_file(u"\\Recordings"));
        EXPECT_EQ(document.get_record_file(), c.expected);
        record_seconds(document, 0.1);
        EXPECT_TRUE(document.stop());
        for (std::string const& name : c.existing)
            EXPECT_TRUE(read_host_file(device.host_path(name)) == "kept " + name) << name << " was recorded over";
        auto const made = platform::host_path(c.expected);
        ASSERT_TRUE(made);
        EXPECT_FALSE(wav_data(read_host_file(*made)).empty());
    }
}

// With the date and time in the name, recordings made one after the other within one second
// are each kept, in files of their own.
TEST_F(DocumentRecording, DatedRecordingsWithinOneSecondEachGetAFileOfTheirOwn) {
    Document document;
    // With the clock held at one second, the three recordings ask for the same dated name, so the
    // second and third get " 2" and " 3".
    document.set_clock([] { return os::DateTime(testing_support::make_time(2007, 3, 9, 14, 5, 33)); });
    Settings settings = document.get_settings();
    settings.record.codec = u"PCM";
    settings.record.prefix = u"Memo";
    settings.record.include_date = true;
    settings.record.default_folder = false;
    document.set_settings(settings);
    std::vector<std::u16string> const expected = {u"\\Recordings/Memo 09 mar 07 14-05-33.wav",
                                                  u"\\Recordings/Memo 09 mar 07 14-05-33 2.wav",
                                                  u"\\Recordings/Memo 09 mar 07 14-05-33 3.wav"};
    std::vector<std::string> recorded;
    for (std::u16string const& path : expected) {
        ASSERT_TRUE(document.record_new_file(u"\\Recordings")) << "not recording";
        EXPECT_EQ(document.get_record_file(), path);
        record_seconds(document, 0.1);
        ASSERT_TRUE(document.stop());
        auto const host = platform::host_path(path);
        ASSERT_TRUE(host);
        recorded.push_back(read_host_file(*host));
    }
    // Each file still holds its own recording.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto const host = platform::host_path(expected[i]);
        ASSERT_TRUE(host);
        EXPECT_TRUE(read_host_file(*host) == recorded[i]) << i;
        EXPECT_FALSE(wav_data(recorded[i]).empty()) << i;
    }
}

// A scheduled task across a moment when the machine was too busy for the recorder thread:
// the record graph's first stage is held while the device goes on for longer than the
// recorder's twenty buffers last (4.5 s at the default 22050 Hz). The main form's timer
// steps (stream check, then the timer step) find the recording well, and it ends with its
// task, not with the busy moment.
TEST_F(DocumentRecording, AScheduledRecordingGoesOnAcrossABusyMomentUntilItsTaskEnds) {
    os::DateTime clock_time = at(2030, 6, 1, 12, 0);
    Document document;
    document.set_clock([&] { return clock_time; });
    Settings settings = document.get_settings();
    settings.record.folder = u"\\Recordings";
    settings.schedule.insert(ScheduleTask(testing_support::make_time(2030, 6, 1, 12, 0),
                                          testing_support::make_time(2030, 6, 1, 12, 1)));
    document.set_settings(settings);
    // The 4.5 s of the recorder's buffers stated above depends on the default 22050 Hz, so that
    // default is checked first.
    ASSERT_EQ(document.get_settings().record.samples, 22050);
    std::u16string const path = document.start_scheduled_recording();
    ASSERT_FALSE(path.empty());
    // Set when a timer step finds the stream failed while still recording. It is checked before
    // each on_timer call, just as the form checks the stream before the timer step.
    bool failed = false;
    auto const timer_steps_until = [&](const std::function<bool()>& done) {
        return wait_until([&] {
            if (document.is_recording() && !document.is_stream_ok()) failed = true;
            document.on_timer();
            return failed || done();
        });
    };
    // The recording is confirmed to be running before the stall.
    ASSERT_TRUE(timer_steps_until([&] { return document.get_time_meter().get_seconds() >= 0.5; }));

    double before = 0;
    {
        // Holding the muter's lock stalls the record graph's first stage while the device is run
        // ahead 300 ms of real time, which is 15 s of sound at speed 50.
        std::lock_guard<liba::CriticalSection> const busy(document.get_muter().get_lock());
        before = document.get_time_meter().get_seconds();
        // 15 s of the device's sound at its speed of 50.
        ASSERT_TRUE(testing_support::run_device_time_ahead(std::chrono::milliseconds(300)));
    }
    // 12:00:30 still lies inside the task, which runs from 12:00 to 12:01, so the timer steps must
    // keep the recording going.
    clock_time = os::DateTime(testing_support::make_time(2030, 6, 1, 12, 0, 30));
    // Past the twenty buffers that waited, the sound goes on.
    ASSERT_TRUE(timer_steps_until([&] { return document.get_time_meter().get_seconds() > before + 6.0; }));
    EXPECT_FALSE(failed) << "the recording failed after the busy moment";
    EXPECT_TRUE(document.is_recording());

    // One second past the task's end, the timer step is what ends the recording.
    clock_time = os::DateTime(testing_support::make_time(2030, 6, 1, 12, 1, 1));
    ASSERT_TRUE(timer_steps_until([&] { return !document.is_recording(); }));
    EXPECT_FALSE(failed);
    auto const host = platform::host_path(path);
    ASSERT_TRUE(host);
    EXPECT_GT(std::filesystem::file_size(*host), 0u);
}

TEST_F(DocumentRecording, AnInsertThatCannotBeWrittenLeavesTheTargetAsItWas) {
    // The "fast" style forks the child without re-running the test, so the lambda can use the
    // fixture and the captured locals.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::filesystem::create_directories(device.host_path("Music"));
    std::string const original = wav_fixture::pcm_file(1, 16, 8000, std::string(63000, '\x44'));
    write_host_file(device.host_path("Music/t.wav"), original);
    std::u16string const target = u"\\Music\\t.wav";
    Bookmarks marks;
    marks.add(1500, u"late");
    ASSERT_TRUE(marks.save(get_bookmark_file_path(target)));
    std::string const original_marks = read_host_file(device.host_path("Music/t.wav.bm"));

    // No file of the child may grow past 64000 bytes: the recording fits, the target with
    // the recording spliced in does not.
    auto const insert_on_a_full_device = [&] {
        struct rlimit const limit = {64000, 64000};
        // With SIGXFSZ ignored, a write past the limit fails instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Each exit code names the step that failed, so a nonzero exit shows where.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        bool stopped = false;
        {
            Document document;
            if (!document.start_insert_recording(target, 1000)) std::_Exit(3);
            if (!wait_until([&] { return document.get_position_seconds() >= 0.25; })) std::_Exit(4);
            stopped = document.stop();
            // The stop succeeds, but the failed splice is there for the screen to tell.
            auto const failed = document.take_failed_insert();
            if (!failed || failed->target != target || failed->recording.empty()) std::_Exit(5);
            if (document.take_failed_insert()) std::_Exit(6);
        }
        // The child exits with 0 only when stop returned true.
        std::_Exit(stopped ? 0 : 1);
    };
    EXPECT_EXIT(insert_on_a_full_device(), testing::ExitedWithCode(0), "");

    // The target and its bookmark file are compared byte for byte with their contents before the
    // insert.
    EXPECT_TRUE(read_host_file(device.host_path("Music/t.wav")) == original);
    EXPECT_TRUE(read_host_file(device.host_path("Music/t.wav.bm")) == original_marks);
    // The recording itself stays for the user; the half-written output is gone.
    std::vector<std::string> left;
    for (auto const& file : std::filesystem::directory_iterator(device.host_path("Music")))
        if (file.path().extension() == ".tmp") left.push_back(file.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"insert1.tmp"});
    EXPECT_GT(wav_data(read_host_file(device.host_path("Music/insert1.tmp"))).size(), 1000u);
}

// The end of a recording, as an independent decoder (ffmpeg) reads the file: everything the
// time meter counted is there, and its last tenth of a second is the tone.
class RecordingTail : public DocumentRecording {
protected:
    void expect_tail_recorded(const std::u16string& codec, int rate) {
        // The decoder is required, so a machine without ffmpeg fails the test instead of skipping
        // it.
        if (std::system("command -v ffmpeg >/dev/null") != 0) FAIL() << "ffmpeg is needed (scripts/packages.txt)";
        Document document;
        Settings settings = document.get_settings();
        settings.record.codec = codec;
        settings.record.samples = rate;
        settings.record.channels = 1;
        settings.record.bits = 16;
        settings.record.bitrate = 64000;
        settings.record.prefix = u"";
        settings.record.default_folder = false;
        settings.record.include_date = false;
        document.set_settings(settings);
        ASSERT_TRUE(document.record_new_file(u"\\Recordings"));
        std::u16string const path = document.get_record_file();
        record_seconds(document, 1.0);
        ASSERT_TRUE(document.stop());
        // The meter is read after the stop, so it holds everything that was counted for the file.
        double const recorded = document.get_time_meter().get_seconds();

        auto const file = platform::host_path(path);
        ASSERT_TRUE(file);
        std::string const raw = device.host_path("tail.raw");
        // ffmpeg decodes any of the formats to raw 16-bit mono, which samples_of then reads.
        std::string const command = "ffmpeg -nostdin -v error -y -i '" + *file + "' -f s16le -ac 1 -acodec pcm_s16le '" +
                                    raw + "' </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string const bytes = testing_support::read_host_file(raw);
        std::vector<std::int16_t> const decoded = samples_of(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // The sample count the meter accounts for: 1.02 s at 22050 Hz gives 22491.
        auto const end = static_cast<std::size_t>(recorded * rate);
        // The decoded sound may fall short by at most a millisecond of samples, 22 at 22050 Hz.
        ASSERT_GE(decoded.size() + static_cast<std::size_t>(rate / 1000), end) << "decoded " << decoded.size();
        // The last tenth of a second: 2205 samples at 22050 Hz, 800 at 8000 Hz.
        std::size_t const from = end - static_cast<std::size_t>(rate / 10);
        int crossings = 0;
        double energy = 0;
        // The loop stops at whichever comes first, the counted end or the decoded end.
        for (std::size_t i = from + 1; i < std::min(end, decoded.size()); ++i) {
            if ((decoded[i - 1] < 0) != (decoded[i] < 0)) ++crossings;
            energy += double(decoded[i]) * decoded[i];
        }
        // The window is 0.1 s long, so crossings / 0.1 / 2 gives the tone's frequency in Hz.
        EXPECT_NEAR(crossings / 0.1 / 2, 440.0, 40.0);
        // The energy is divided by the full window even where fewer samples were decoded, so
        // missing samples lower the RMS.
        EXPECT_GT(std::sqrt(energy / double(end - from)), 1000.0);
    }
};

TEST_F(RecordingTail, TheLastTenthOfASecondIsInThePcmAndMp3File) {
    {
        SCOPED_TRACE("PCM");
        expect_tail_recorded(u"PCM", 22050);
    }
    {
        SCOPED_TRACE("mp3");
        expect_tail_recorded(u"mp3", 22050);
    }
}

TEST_F(RecordingTail, TheLastTenthOfASecondIsInTheAdpcmAndGsmFile) {
    {
        SCOPED_TRACE("GSM");
        expect_tail_recorded(u"GSM", 8000);
    }
    {
        SCOPED_TRACE("ADPCM");
        expect_tail_recorded(u"ADPCM", 22050);
    }
}

}  // namespace

namespace {

TEST_F(DocumentRecording, ARecorderThatCannotStartLeavesNoRecordingAndNoFile) {
    Document document;
    Settings settings = document.get_settings();
    // The settings copy is taken once, so each pass only changes the codec.
    for (auto const* codec : {u"PCM", u"mp3"}) {
        settings.record.codec = codec;
        document.set_settings(settings);
        // The refusal is switched off again right after the attempt, so later cases and tests get
        // a working device.
        platform::set_virtual_wave_refusals(true, false);
        EXPECT_FALSE(document.record_new_file(u"\\Recordings"));
        EXPECT_FALSE(document.is_recording());
        platform::set_virtual_wave_refusals(false, false);
        // After a refused start, no file and no folder are left in "\Recordings", for either
        // codec.
        EXPECT_TRUE(std::filesystem::is_empty(device.host_path("Recordings")));
    }
}

TEST_F(DocumentRecording, AFormatTheRecorderCannotMakeStartsNoRecordingAndLeavesNoFile) {
    struct Format {
        const char16_t* codec;
        int channels, bits, samples;
    };
    // Formats the recorder refuses: GSM at 22050 Hz, GSM in stereo, ADPCM with 8 bits, and an
    // unknown codec.
    Format const formats[] = {
        {u"GSM", 1, 16, 22050}, {u"GSM", 2, 16, 8000}, {u"ADPCM", 1, 8, 11025}, {u"OGG", 1, 16, 22050},
    };
    Document document;
    for (Format const& format : formats) {
        SCOPED_TRACE(testing::Message() << std::string(format.codec, format.codec + std::char_traits<char16_t>::length(format.codec))
                                        << " " << format.channels << "ch " << format.bits << "bit " << format.samples);
        Settings settings = document.get_settings();
        settings.record.codec = format.codec;
        settings.record.channels = format.channels;
        settings.record.bits = format.bits;
        settings.record.samples = format.samples;
        document.set_settings(settings);
        EXPECT_FALSE(document.record_new_file(u"\\Recordings"));
        EXPECT_FALSE(document.is_recording());
        EXPECT_TRUE(std::filesystem::is_empty(device.host_path("Recordings")));
    }
}

TEST_F(DocumentRecording, AnEditedSettingsFileIsNeitherLostNorTakenOutOfRange) {
    std::string const host = device.host_path("Program Files/Sonbrix/Sonbrix.xml");
    // Channels, bits and rate are out of range, and the speed is zero.
    write_host_file(host, "<Settings><Record Channels=\"-5\" Bits=\"7\" Samples=\"99999999999999\"/><Play Speed=\"0\"/></Settings>");
    {
        Document document;
        // Out-of-range values are replaced on load: channels -5 become 1, bits 7 become 8, the
        // rate becomes 22050 and the speed 0.5.
        EXPECT_EQ(document.get_settings().record.channels, 1);
        EXPECT_EQ(document.get_settings().record.bits, 8);
        EXPECT_EQ(document.get_settings().record.samples, 22050);
        EXPECT_EQ(document.get_settings().play.speed, 0.5);
    }
    // The Play element is never closed, so the file cannot be parsed.
    std::string const broken = "<Settings><Play Volume=\"0.3\"></Settings>";
    write_host_file(host, broken);
    { Document document; }
    // The document's save on exit first sets the unreadable file aside as ".bad", with its
    // contents unchanged.
    EXPECT_EQ(read_host_file(host + ".bad"), broken) << "the document's save on exit left it aside";
}

}  // namespace
