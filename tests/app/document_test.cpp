/*
 * Tests the Document: how its changes reach views, that only one instance lives at a time, how
 * stored settings shape the play and record graphs and are saved, the PlayOrder that picks
 * playlist entries, the recording folder, and scheduled wake-ups and recordings. Views register
 * just by being constructed. Each mutation becomes one Change with flags for file, position, state
 * and volume, and a ChangeGroup holds these back until the outermost group ends. Settings travel
 * through Sonbrix.xml under %app_path%, which the fixture writes before a Document is made and
 * reads back after it acts. The schedule tests fix the Document's clock and read back the wake-up
 * registered for the program path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/document.h"
#include "foundation/paths.h"
#include "platform/cursors.h"
#include "platform/wake_up.h"
#include "platform/wake_up_testing.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/system_time.h"
#include "tests/support/virtual_wave.h"
#include "tests/support/woken_program.h"

namespace {

using testing_support::make_time;

// The path under which the wake-up is registered; registered_wake_up looks it up and
// CeRunAppAtTime(program, nullptr) clears it.
constexpr char16_t const* program = u"\\Program Files\\Sonbrix\\Sonbrix.exe";

// Records every Change it hears. No test attaches it: constructing it while a Document lives is
// enough, and once destroyed it hears nothing.
class RecordingView : public Document::View {
public:
    void on_document_changed(const Change& change) override { changes.push_back(change); }
    std::vector<Change> changes;
};

class DocumentTest : public testing_support::VirtualWaveTest {
protected:
    DocumentTest() { std::filesystem::create_directories(device.host_path("Program Files/Sonbrix")); }

    // Saves the settings where the Document reads them.
    static void store_settings(const Settings& settings) {
        // The Document reads this file when it is constructed, so settings must be stored before
        // the Document under test is made.
        ASSERT_TRUE(settings.save(os::join_path(u"%app_path%", u"Sonbrix.xml")));
    }
    static Settings stored_settings() {
        Settings settings;
        // Reading the file back shows what the Document has saved.
        settings.load(os::join_path(u"%app_path%", u"Sonbrix.xml"));
        return settings;
    }
    // Builds a DateTime for the Document's clock; with no hour and minute given it is midnight.
    static os::DateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
        return os::DateTime(make_time(year, month, day, hour, minute));
    }

    // Sets SONBRIX_MODULE to the same program path for the whole of each test.
    testing_support::ScopedEnvironment module{"SONBRIX_MODULE", "\\Program Files\\Sonbrix\\Sonbrix.exe"};
};

// Only volume and position are set, yet the first Change carries all four flags. The second
// Change, from the seek, carries only the position flag.
TEST_F(DocumentTest, TheFirstChangeCarriesEverythingAndTheNextOnlyWhatItChanged) {
    Document document;
    RecordingView view;
    document.set_volume(0.25);
    document.seek_fraction(0.5);
    ASSERT_EQ(view.changes.size(), 2u);
    Change const& first = view.changes[0];
    EXPECT_TRUE(first.file_changed && first.position_changed && first.state_changed && first.volume_changed);
    Change const& second = view.changes[1];
    EXPECT_FALSE(second.file_changed || second.state_changed || second.volume_changed);
    EXPECT_TRUE(second.position_changed);
    EXPECT_DOUBLE_EQ(document.get_volume(), 0.25);
}

// Each mutation is heard once, with what it changed, also where it calls other mutators
// (the level settings store the settings; a stop ends both graphs).
TEST_F(DocumentTest, EachMutationIsHeardOnceWithWhatItChanged) {
    struct Case {
        const char* name;
        std::function<void(Document&)> mutate;
        Change expected;
    };
    // Change arguments are file, position, state and volume in that order, so this is the state
    // flag alone, which most of the cases below expect.
    Change const state(false, false, true, false);
    Case const cases[] = {
        {"volume", [](Document& d) { d.set_volume(0.5); }, Change(false, false, false, true)},
        {"seek", [](Document& d) { d.seek_relative(5.0); }, Change(false, true, false, false)},
        {"speed", [](Document& d) { d.set_speed(0.5, true); }, state},
        {"play mode", [](Document& d) { d.set_play_mode(2); }, state},
        {"booster", [](Document& d) { d.set_booster(2); }, state},
        {"voice activation", [](Document& d) { d.set_vas_on(true); }, state},
        {"input", [](Document& d) { d.set_input_enabled(false); }, state},
        {"playlist", [](Document& d) { d.set_playlist(u"\\Music", {}, -1, false); }, state},
        {"play nothing", [](Document& d) { d.play_next(); }, state},
        {"stop when idle", [](Document& d) { d.stop(); }, state},
    };
    Document document;
    RecordingView view;
    // Uses up the first Change, which would carry every flag, so each case sees only its own
    // flags.
    document.refresh_views(Change());  // the first change, which carries everything
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const before = view.changes.size();
        c.mutate(document);
        // Each mutation gives exactly one Change, even one that calls other mutators inside it,
        // and no Change carries text.
        ASSERT_EQ(view.changes.size(), before + 1);
        Change const& heard = view.changes.back();
        EXPECT_EQ(heard.file_changed, c.expected.file_changed);
        EXPECT_EQ(heard.position_changed, c.expected.position_changed);
        EXPECT_EQ(heard.state_changed, c.expected.state_changed);
        EXPECT_EQ(heard.volume_changed, c.expected.volume_changed);
        EXPECT_TRUE(heard.text.empty());
    }
}

// Neither the end of the inner group nor a refresh inside the outer group notifies. When the outer
// group ends, a single Change merges the volume, position and file flags.
TEST_F(DocumentTest, TheMutationsOfAGroupAreHeardOnceWhenTheOutermostGroupEnds) {
    Document document;
    RecordingView view;
    document.refresh_views(Change());
    {
        Document::ChangeGroup const outer(document);
        document.set_volume(0.5);
        {
            Document::ChangeGroup const inner(document);
            document.seek_fraction(0.5);
        }
        document.refresh_views(Change(true, false, false, false));
        // Still only the refresh made before the groups.
        EXPECT_EQ(view.changes.size(), 1u);
    }
    ASSERT_EQ(view.changes.size(), 2u);
    Change const& heard = view.changes.back();
    EXPECT_TRUE(heard.volume_changed && heard.position_changed && heard.file_changed);
    EXPECT_FALSE(heard.state_changed);
}

TEST_F(DocumentTest, ARefreshCarriesTheFlagsAskedForButNoText) {
    Document document;
    RecordingView view;
    document.refresh_views(Change());
    Change given(false, false, true, false);
    given.text = u"ignored";
    // The state flag asked for is heard, but the given text is dropped.
    document.refresh_views(given);
    document.refresh_views(Change());  // nothing changed, nothing asked for: nothing heard
    ASSERT_EQ(view.changes.size(), 2u);
    EXPECT_TRUE(view.changes[1].state_changed);
    EXPECT_FALSE(view.changes[1].file_changed || view.changes[1].position_changed || view.changes[1].volume_changed);
    EXPECT_TRUE(view.changes[1].text.empty());  // only the Document's own text travels
}

// early hears both volume changes; late, alive only for the first, hears one.
TEST_F(DocumentTest, AViewHearsOnlyWhileItLives) {
    Document document;
    RecordingView early;
    {
        RecordingView late;
        document.set_volume(0.5);
        EXPECT_EQ(late.changes.size(), 1u);
    }
    document.set_volume(0.25);
    EXPECT_EQ(early.changes.size(), 2u);
}

TEST_F(DocumentTest, ASecondDocumentIsFatal) {
    // The fast death-test style runs the statement in a forked child, where making a second
    // Document must exit with code 0 and print that message.
    GTEST_FLAG_SET(death_test_style, "fast");
    Document document;
    EXPECT_EXIT({ Document second; }, testing::ExitedWithCode(0), "Document is already instantiated");
}

TEST_F(DocumentTest, InstanceIsSetOnlyWhileTheDocumentLives) {
    // instance() is null before any Document exists, points at the living one, and is null again
    // once it is destroyed.
    EXPECT_EQ(Document::instance(), nullptr);
    {
        Document document;
        EXPECT_EQ(Document::instance(), &document);
    }
    EXPECT_EQ(Document::instance(), nullptr);
}

TEST_F(DocumentTest, OnlyActiveEqualizerBandsSitBetweenThePlayInputAndFastPlay) {
    struct Case {
        bool band1, band2, band3;
    };
    // The cases cover no band, the middle band alone, both outer bands with the middle one off,
    // and all three bands.
    for (Case const c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, true},
                         Case{true, true, true}}) {
        Settings settings;
        settings.equalizer1.active = c.band1;
        settings.equalizer2.active = c.band2;
        settings.equalizer3.active = c.band3;
        store_settings(settings);
        Document document;
        std::vector<audio::Consumer<audio::PCMData>*> expected;
        // The expected chain is the active bands in band order, then fast play.
        for (int band = 0; band < 3; ++band) {
            if ((band == 0 && c.band1) || (band == 1 && c.band2) || (band == 2 && c.band3)) {
                expected.push_back(&document.get_equalizer(band));
            }
        }
        expected.push_back(&document.get_fast_play());
        std::vector<audio::Consumer<audio::PCMData>*> chain;
        // Walks from the play input through each stage's consumer, treating each stage as the
        // provider for the next. The walk stops at fast play, so stages after it are not
        // collected.
        audio::Provider<audio::PCMData>* stage = &document.get_play_input();
        while (auto* const next = stage->get_consumer()) {
            chain.push_back(next);
            if (next == &document.get_fast_play()) break;
            stage = dynamic_cast<audio::Provider<audio::PCMData>*>(next);
        }
        EXPECT_EQ(chain, expected) << c.band1 << c.band2 << c.band3;
    }
}

// A stored speed of 0.6 with pitch lock comes back as 0.5 with a stretch factor of 2. Booster 2
// makes the level filter act, and the stored input gain reaches the record graph.
TEST_F(DocumentTest, ConstructionAppliesTheStoredSettingsToTheGraph) {
    Settings settings;
    settings.play.volume = 0.5;
    settings.play.speed = 0.6;
    settings.play.pitch_lock = true;
    settings.record.input = 0.8;
    settings.play.booster = 2;
    store_settings(settings);
    Document document;
    EXPECT_DOUBLE_EQ(document.get_volume(), 0.5);
    EXPECT_DOUBLE_EQ(document.get_speed(), 0.5);
    EXPECT_EQ(document.get_stretch_filter().get_factor(), 2u);
    EXPECT_DOUBLE_EQ(document.get_input_gain(), 0.8);
    EXPECT_FALSE(document.get_level_filter().is_pass_through());
    EXPECT_TRUE(document.is_input_active());
}

TEST_F(DocumentTest, SpeedWithPitchLockSnapsToTheStretchSteps) {
    struct Case {
        double speed;
        bool pitch_lock;
        double stored;
        std::uint32_t factor;
        double fast_speed;
    };
    // With pitch lock the speed snaps: 0.75 is kept at factor 1, 0.7 drops to 0.5 at factor 2, 0.8
    // and 1.5 go to 1.0, and fast play stays at 1.0. Without pitch lock the speed is kept as
    // given, the factor is 1 and fast play runs at that speed. The cases run in order on one
    // Document.
    Case const cases[] = {
        {0.75, true, 0.75, 1, 1.0}, {0.7, true, 0.5, 2, 1.0}, {0.8, true, 1.0, 1, 1.0},
        {1.5, true, 1.0, 1, 1.0},   {0.7, false, 0.7, 1, 0.7}, {1.5, false, 1.5, 1, 1.5},
    };
    Document document;
    for (Case const& c : cases) {
        document.set_speed(c.speed, c.pitch_lock);
        EXPECT_DOUBLE_EQ(document.get_speed(), c.stored) << c.speed << " " << c.pitch_lock;
        EXPECT_EQ(document.get_stretch_filter().get_factor(), c.factor) << c.speed << " " << c.pitch_lock;
        EXPECT_DOUBLE_EQ(document.get_fast_play().get_speed(), c.fast_speed) << c.speed << " " << c.pitch_lock;
        EXPECT_EQ(document.get_settings().play.pitch_lock, c.pitch_lock);
    }
}

// Booster 3 is saved and acts, while 0 lets the sound through. Noise 7 and limiter -1 are out of
// range, so with booster 0 as well the filter still passes the sound through.
TEST_F(DocumentTest, LevelFilterLevelsAreSavedAndOutOfRangeLevelsPassTheSoundThrough) {
    Document document;
    document.set_booster(3);
    EXPECT_FALSE(document.get_level_filter().is_pass_through());
    EXPECT_EQ(stored_settings().play.booster, 3);
    document.set_booster(0);
    EXPECT_TRUE(document.get_level_filter().is_pass_through());
    document.set_noise(7);  // no such level: treated as none
    document.set_limiter(-1);
    EXPECT_TRUE(document.get_level_filter().is_pass_through());
}

TEST_F(DocumentTest, InputControlsReachTheRecordGraph) {
    Document document;
    // Disabling input mutes the record graph's muter and turns input off; enabling it turns input
    // back on.
    document.set_input_enabled(false);
    EXPECT_TRUE(document.get_muter().is_muted());
    EXPECT_FALSE(document.is_input_active());
    document.set_input_enabled(true);
    EXPECT_TRUE(document.is_input_active());
    document.set_input(0.3);
    EXPECT_DOUBLE_EQ(document.get_input_gain(), 0.3);
    document.set_vas_on(true);
    document.set_vas_threshold(0.2);
    EXPECT_TRUE(document.is_vas_on());
    EXPECT_DOUBLE_EQ(document.get_vas_threshold(), 0.2);
}

// set_settings saves at once; the later volume change is found stored after the Document is
// destroyed.
TEST_F(DocumentTest, SettingsAreSavedOnSetAndWhenTheDocumentGoes) {
    {
        Document document;
        Settings changed = document.get_settings();
        changed.record.prefix = u"memo";
        document.set_settings(changed);
        EXPECT_EQ(stored_settings().record.prefix, u"memo");
        document.set_volume(0.125);
    }
    EXPECT_DOUBLE_EQ(stored_settings().play.volume, 0.125);
}

// ---- Play order ------------------------------------------------------------------------

TEST(PlayOrderTest, ShuffleMakesFivePermutationsStartingAtTheStartIndex) {
    // Shuffle over 3 entries builds 5 rounds of 3, 15 places in all, each round a permutation of 0
    // to 2, with the start entry first. It repeats and begins at place 0.
    for (int start : {0, 1, 2}) {
        PlayOrder order;
        order.rebuild(3, start, play_playlist_shuffle);
        ASSERT_EQ(order.count, 15);
        ASSERT_EQ(order.order.size(), 15u);
        EXPECT_EQ(order.order.front(), start);
        for (int round = 0; round < 5; ++round) {
            std::set<int> const block(order.order.begin() + round * 3, order.order.begin() + round * 3 + 3);
            EXPECT_EQ(block, (std::set<int>{0, 1, 2}));
        }
        EXPECT_TRUE(order.repeat);
        EXPECT_EQ(order.place, 0);
    }
}

TEST(PlayOrderTest, StepsWrapOnlyWhenRepeating) {
    struct Case {
        int mode;
        int from;
        int delta;
        int index;
        int place;
    };
    // Repeat from 2 by +1 wraps to entry 0 while place counts on to 3. Repeat from 0 by -1 stays
    // at 0. Once and single once hold at the last entry, place 2. Repeat from 1 by +7 reaches
    // place 8, whose entry 2 is 8 mod 3.
    Case const cases[] = {
        {play_playlist_repeat, 2, +1, 0, 3},  {play_playlist_repeat, 0, -1, 0, 0},
        {play_playlist_once, 2, +1, 2, 2},    {play_playlist_once, 0, -1, 0, 0},
        {play_single_once, 1, +1, 2, 2},      {play_playlist_repeat, 1, +7, 2, 8},
    };
    for (Case const& c : cases) {
        PlayOrder order;
        order.rebuild(3, c.from, c.mode);
        EXPECT_EQ(order.step(c.delta), c.index) << c.mode << " " << c.from << " " << c.delta;
        EXPECT_EQ(order.place, c.place) << c.mode << " " << c.from << " " << c.delta;
    }
    // An empty order steps to 0 and has no next entry.
    PlayOrder empty;
    empty.rebuild(0, 0, play_playlist_repeat);
    EXPECT_EQ(empty.step(1), 0);
    EXPECT_FALSE(empty.has_next());
}

// Reapplying shuffle to 4 entries keeps the current entry, 2, first and gives 5 rounds, 20 places.
// After three steps, reapplying once sets place to the entry that was then current and turns
// repeat off.
TEST(PlayOrderTest, ReapplyingAModeKeepsTheCurrentEntryFirst) {
    PlayOrder order;
    order.rebuild(4, 2, play_playlist_once);
    order.reapply(play_playlist_shuffle);
    EXPECT_EQ(order.order.front(), 2);
    EXPECT_EQ(order.count, 20);
    order.step(3);
    int const current = order.order[3];
    order.reapply(play_playlist_once);
    EXPECT_EQ(order.place, current);
    EXPECT_FALSE(order.repeat);
}

// ---- Recording folder ------------------------------------------------------------------

TEST_F(DocumentTest, RecordingFolderFollowsTheSettings) {
    struct Case {
        bool default_folder;
        bool date_folder;
        std::u16string expected;
    };
    // The given folder is used unless default_folder is set. Then the settings' folder is used,
    // with a subfolder named from the clock's date when date_folder is also set.
    Case const cases[] = {
        {false, false, u"\\Given"},
        {false, true, u"\\Given"},
        {true, false, u"\\Recordings"},
        {true, true, u"\\Recordings\\2007-03-09"},
    };
    std::filesystem::create_directories(device.host_path("Recordings"));
    Document document;
    document.set_clock([] { return at(2007, 3, 9, 14, 5); });
    for (Case const& c : cases) {
        Settings settings = document.get_settings();
        settings.record.default_folder = c.default_folder;
        settings.record.date_folder = c.date_folder;
        settings.record.folder = u"\\Recordings";
        document.set_settings(settings);
        EXPECT_EQ(document.get_record_folder(u"\\Given"), c.expected);
    }
    // The dated folder was created on disk.
    EXPECT_TRUE(std::filesystem::is_directory(device.host_path("Recordings/2007-03-09")));
    // Asked again on the same day: the folder that exists is used.
    EXPECT_EQ(document.get_record_folder(u"\\Given"), u"\\Recordings\\2007-03-09");
}

// ---- Wake-up ---------------------------------------------------------------------------

TEST_F(DocumentTest, SavingTheScheduleArmsTheWakeUpForTheFirstTaskStillAhead) {
    Document document;
    document.set_clock([] { return at(2030, 6, 1, 12, 0); });
    Settings settings = document.get_settings();
    settings.schedule.insert(ScheduleTask(make_time(2030, 6, 1, 11, 0), make_time(2030, 6, 1, 13, 0)));
    settings.schedule.insert(ScheduleTask(make_time(2030, 6, 2, 8, 15), make_time(2030, 6, 2, 9, 0)));
    document.set_settings(settings);
    auto const armed = platform::registered_wake_up(program);
    ASSERT_TRUE(armed);
    EXPECT_EQ(armed->wDay, 2);
    EXPECT_EQ(armed->wHour, 8);
    EXPECT_EQ(armed->wMinute, 15);
    settings.schedule.clear();
    document.set_settings(settings);
    EXPECT_FALSE(platform::registered_wake_up(program));
}

// The first task spans 12:00, so it is due. Recording starts into \Recordings\1.wav for the PCM
// codec, the task leaves both the Document's schedule and the stored one, and the wake-up moves to
// the remaining task.
TEST_F(DocumentTest, AScheduledStartRecordsTheDueTaskAndArmsTheNext) {
    std::filesystem::create_directories(device.host_path("Recordings"));
    Document document;
    document.set_clock([] { return at(2030, 6, 1, 12, 0); });
    Settings settings = document.get_settings();
    settings.record.codec = u"PCM";
    settings.record.folder = u"\\Recordings";
    settings.schedule.insert(ScheduleTask(make_time(2030, 6, 1, 11, 0), make_time(2030, 6, 1, 13, 0)));
    settings.schedule.insert(ScheduleTask(make_time(2030, 6, 2, 8, 15), make_time(2030, 6, 2, 9, 0)));
    document.set_settings(settings);

    std::u16string const path = document.start_scheduled_recording();
    EXPECT_EQ(path, u"\\Recordings\\1.wav");
    EXPECT_TRUE(document.is_recording());
    EXPECT_EQ(document.get_record_file(), path);
    for (Settings const& kept : {document.get_settings(), stored_settings()}) {
        ASSERT_EQ(kept.schedule.size(), 1u);
        EXPECT_EQ(kept.schedule[0].Begin.get_systemtime().wDay, 2);
    }
    auto const armed = platform::registered_wake_up(program);
    ASSERT_TRUE(armed);
    EXPECT_EQ(armed->wDay, 2);
    EXPECT_EQ(armed->wHour, 8);
    EXPECT_EQ(armed->wMinute, 15);
    // A second start while recording, or with no task due, records nothing more.
    EXPECT_TRUE(document.start_scheduled_recording().empty());
    EXPECT_TRUE(document.stop());
    EXPECT_TRUE(document.start_scheduled_recording().empty());
    EXPECT_FALSE(document.is_recording());
    // Clears the registration so it does not outlast the test.
    CeRunAppAtTime(program, nullptr);
}

// When recording cannot start, the due task stays in both schedules.
TEST_F(DocumentTest, AScheduledStartThatCannotRecordKeepsTheTask) {
    Document document;
    document.set_clock([] { return at(2030, 6, 1, 12, 0); });
    Settings settings = document.get_settings();
    settings.record.codec = u"FLAC";  // no record chain takes it
    settings.schedule.insert(ScheduleTask(make_time(2030, 6, 1, 11, 0), make_time(2030, 6, 1, 13, 0)));
    document.set_settings(settings);

    EXPECT_TRUE(document.start_scheduled_recording().empty());
    EXPECT_FALSE(document.is_recording());
    EXPECT_EQ(document.get_settings().schedule.size(), 1u);
    EXPECT_EQ(stored_settings().schedule.size(), 1u);
    // The task has begun already: no later start is armed.
    EXPECT_FALSE(platform::registered_wake_up(program));
}

TEST_F(DocumentTest, TheArmedWakeUpStartsTheProgramAtTheTasksBegin) {
    std::string const exe = device.host_path("Program Files/Sonbrix/Sonbrix.exe");
    testing_support::write_host_file(exe, testing_support::woken_program);
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    std::string const woke = device.host_path("woke.txt");
    {
        Document document;
        Settings settings = document.get_settings();
        settings.schedule.insert(ScheduleTask(testing_support::local_time_in(std::chrono::milliseconds(1500)),
                                              testing_support::local_time_in(std::chrono::minutes(1))));
        document.set_settings(settings);
        // Checked at once, well before the 1.5 s have passed.
        EXPECT_FALSE(testing_support::host_file_exists(woke));
        EXPECT_TRUE(testing_support::eventually([&] { return testing_support::host_file_exists(woke); }));
    }
    // The file is read only if it appeared, so a start that never happened fails just the
    // eventually check above.
    if (testing_support::host_file_exists(woke)) {
        std::string const lines = testing_support::read_host_file(woke);
        EXPECT_EQ(lines.substr(0, lines.find('\n')), "AppRunAtTime");
    }
    // Clears the registration and waits for the wake-up agent to stop before the next test.
    CeRunAppAtTime(program, nullptr);
    EXPECT_TRUE(testing_support::eventually([] { return !platform::wake_up_agent_running(); }));
}

// ---- Stop ------------------------------------------------------------------------------

TEST_F(DocumentTest, StoppingWhenIdleReportsNothingStopped) {
    // stop returns false when nothing was playing or recording, yet the view still hears one state
    // Change, with no text.
    Document document;
    RecordingView view;
    EXPECT_FALSE(document.stop());
    ASSERT_EQ(view.changes.size(), 1u);
    EXPECT_TRUE(view.changes.back().state_changed);
    EXPECT_TRUE(view.changes.back().text.empty());
}

}  // namespace
