// The main form with the device around it: the display's turn-off while playing or recording,
// the hardware buttons bound in the settings, the playback filter's level choices, streams
// that fail, the help file, a reload of the skin and its language, and the explorer's menu bar
// buttons beside the shell's input-panel button and its folder drop-down between the bars.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "audio/bookmarks.h"
#include "foundation/file_info.h"
#include "foundation/paths.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/shell_ui.h"
#include "platform/testing.h"
#include "platform/wave_testing.h"
#include "platform/windows.h"
#include "screens/explorer_manager.h"
#include "screens/panel_file_explorer.h"
#include "skin/controls/button.h"
#include "skin/controls/combo_box_string.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_manager_impl.h"
#include "skin/forms/power_manager.h"
#include "tests/audio/wav_fixture.h"
#include "tests/audio/wma_fixture.h"
#include "tests/screens/main_form_fixture.h"
#include "tests/skin/form_actions.h"
#include "tests/support/eventually.h"
#include "tests/support/message_loop.h"

namespace {

using screens_test::MainFormTest;
using testing_support::read_host_file;
using testing_support::write_host_file;

constexpr char16_t sound_file[] = u"\\My Documents\\long.wav";

class MainFormDeviceTest : public MainFormTest {
protected:
    explicit MainFormDeviceTest(bool shell = false) : MainFormTest(shell) {}
    ~MainFormDeviceTest() override {
        platform::set_tick_offset(0);
        platform::reset_virtual_wave();
    }

    // A minute of quiet mono sound: it plays on through the whole test.
    void put_sound_file() {
        std::filesystem::create_directories(device.host_path("My Documents"));
        write_host_file(device.host_path("My Documents/long.wav"),
                        wav_fixture::pcm_file(1, 8, 8000, std::string(8000 * 60, '\x80')));
    }

    void bring_form_to_front() {
        form().show(true);
        ASSERT_TRUE(testing_support::eventually([&] { return GetForegroundWindow() == form().get_window(); }));
    }

    void timer_step() { form().on_timer_broadcast(form().get_timer_id()); }

    // Moves the device's tick count on, then lets the display's power manager look at the
    // idle time once.
    void idle_for(double seconds) {
        tick_offset_ += static_cast<DWORD>(seconds * 1000);
        platform::set_tick_offset(tick_offset_);
        SendMessageW(form().get_window(), WM_TIMER, form().get_power_manager().get_impl()->get_timer_id(), 0);
    }

    bool display_on() {
        bool on = true;
        EXPECT_TRUE(screen_->control().display_on(on));
        return on;
    }

    skinner::ControlComboBoxStringReadonly& combo(const char16_t* name) {
        skinner::Control* const panel = form().find_control(u"PanelMoreControls");
        auto* const found = dynamic_cast<skinner::ControlComboBoxStringReadonly*>(
            panel->get_panel_container()->find_control(name));
        EXPECT_NE(found, nullptr) << "no combo box";
        return *found;
    }

    DWORD tick_offset_ = 0;
};

// Idle, the display never turns off; playing, it turns off after Play/TurnOff seconds
// without input, recording after Record/TurnOff; each interval is applied once per state.
// Woken by a tap or a key, it stays on for a whole interval again.
TEST_F(MainFormDeviceTest, TheDisplayTurnsOffAfterTheTimeChosenForPlaybackOrRecording) {
    Settings settings;
    settings.play.turn_off = 10;
    settings.record.turn_off = 30;
    make_form(&settings);
    put_sound_file();
    bring_form_to_front();

    timer_step();
    idle_for(3600);
    EXPECT_TRUE(display_on()) << "idle: never";

    form().get_explorer().select_file(sound_file);
    ASSERT_TRUE(form().on_command(u"Play"));
    ASSERT_TRUE(document().is_playing());
    timer_step();
    idle_for(9);
    EXPECT_TRUE(display_on());
    timer_step();  // still playing: the idle time goes on
    idle_for(2);
    EXPECT_FALSE(display_on()) << "playing: after 10 s";

    // A tap at once, before the manager's next look: the screen wakes and keeps the tap.
    ASSERT_TRUE(screen_->control().tap(120, 160));
    EXPECT_TRUE(testing_support::pump_messages_until([&] { return display_on(); })) << "a tap switches it on again";
    idle_for(9);
    EXPECT_TRUE(display_on()) << "and the next interval starts no earlier than the switch-off";

    ASSERT_TRUE(form().on_command(u"Stop"));
    timer_step();
    idle_for(3600);
    EXPECT_TRUE(display_on()) << "idle again: never";

    ASSERT_TRUE(form().on_command(u"Record"));
    ASSERT_TRUE(document().is_recording());
    timer_step();
    idle_for(29);
    EXPECT_TRUE(display_on());
    idle_for(2);
    EXPECT_FALSE(display_on()) << "recording: after 30 s";
    ASSERT_TRUE(screen_->control().press(VK_SHIFT));
    EXPECT_TRUE(testing_support::pump_messages_until([&] { return display_on(); })) << "and so does a key";
    ASSERT_TRUE(form().on_command(u"Stop"));
}

// The settings' button list binds the device's buttons, in the order of their keys, to the
// form's commands; a pressed button runs its command.
TEST_F(MainFormDeviceTest, HardwareButtonsRunTheCommandsTheSettingsBindThemTo) {
    Settings settings;
    settings.buttons.keys = {u"Play", u"Record", u"Stop", u"VolumeUp", u"VolumeDown", u""};
    settings.play.volume = 0.5;
    make_form(&settings);
    put_sound_file();
    bring_form_to_front();
    form().get_explorer().select_file(sound_file);
    auto const press = [&](int button, const std::function<bool()>& done) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(screen_->control().button(button));
        EXPECT_TRUE(testing_support::pump_messages_until(done));
    };
    double const volume = document().get_volume();

    press(4, [&] { return document().get_volume() > volume + 0.05; });
    press(5, [&] { return document().get_volume() < volume + 0.05; });
    EXPECT_NEAR(document().get_volume(), volume, 1e-9);
    press(1, [&] { return document().is_playing(); });
    press(3, [&] { return !document().is_playing(); });
    press(2, [&] { return document().is_recording(); });
    press(3, [&] { return !document().is_recording(); });
    EXPECT_TRUE(testing_support::host_file_exists(device.host_path("My Documents")));
}

// A name typed in place in the explorer gets every key: the arrows that the settings bind to
// rewind and forward move the field's caret instead, and Enter renames the file.
TEST_F(MainFormDeviceTest, TheArrowsMoveTheCaretOfANameTypedInPlace) {
    make_form();
    put_sound_file();
    bring_form_to_front();
    ASSERT_FALSE(document().get_settings().buttons.joy_left_action.empty());
    form().get_explorer().select_file(sound_file);
    ASSERT_TRUE(form().on_command(u"Rename"));
    auto& editor = form().get_explorer().get_file_list().get_editor();
    ASSERT_TRUE(editor.has_focus());
    auto const press = [&](UINT vk, char16_t character = 0) { EXPECT_TRUE(screen_->control().press(vk, character)); };
    press('A', u'a');
    press('C', u'c');
    press(VK_LEFT);
    press('B', u'b');
    press(VK_RIGHT);
    press('D', u'd');
    EXPECT_TRUE(form_test::pump_forms_until([&] { return editor.get_text() == u"abcd"; }));
    press(VK_RETURN);
    EXPECT_TRUE(form_test::pump_forms_until(
        [&] { return testing_support::host_file_exists(device.host_path("My Documents/abcd.wav")); }));
}

// A stored level beyond the list selects its last item; a choice goes to the playback filter
// and into the settings file.
TEST_F(MainFormDeviceTest, TheLevelChoicesShowTheSettingsAndStoreTheUsersChoice) {
    Settings settings;
    settings.play.noise = 2;
    settings.play.limiter = 1;
    settings.play.booster = 3;
    make_form(&settings);
    document().refresh_views(Change(true, true, true, true));
    struct Shown {
        const char16_t* combo;
        int index;
        const char16_t* text;
    };
    for (Shown const& shown : {Shown{u"cmbNoise", 2, u"Medium"}, Shown{u"cmbLimiter", 1, u"Low"},
                               Shown{u"cmbBooster", 3, u"High"}}) {
        auto& box = combo(shown.combo);
        EXPECT_EQ(box.get_item_count(), 4);
        EXPECT_EQ(box.get_selected_index(), shown.index);
        EXPECT_EQ(box.get_text_frame().get_text(), shown.text);
    }

    // What the drop-down does when the user picks a row: the index, then the combo's change.
    auto choose = [&](const char16_t* name, int index) {
        auto& box = combo(name);
        box.set_selected_index(index);
        box.on_combo_changed(&box);
    };
    choose(u"cmbNoise", 0);
    choose(u"cmbLimiter", 3);
    choose(u"cmbBooster", 1);
    Settings stored;
    stored.load(os::join_path(u"%app_path%", u"Sonbrix.xml"));
    for (PlaySettings const* play : {&document().get_settings().play, static_cast<const PlaySettings*>(&stored.play)}) {
        EXPECT_EQ(play->noise, 0);
        EXPECT_EQ(play->limiter, 3);
        EXPECT_EQ(play->booster, 1);
    }

    document().set_noise(7);
    EXPECT_EQ(combo(u"cmbNoise").get_selected_index(), 3) << "a level beyond the list";
}

// A file that cannot be played is reported by name at the next timer step, a WMA file with
// its own text; then nothing is asked to play any more.
TEST_F(MainFormDeviceTest, AFileThatCannotBePlayedIsReportedByName) {
    make_form();
    answer_error_forms();
    std::filesystem::create_directories(device.host_path("My Documents"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    std::string const noise(4000, '\x5a');
    std::string const cannot = " cannot be played: it is no sound file the program reads, or it is damaged or empty.";
    // A WMA file with its sound stream but no sound in it.
    ASSERT_TRUE(testing_support::make_soundless_wma_file(device.host_path("made/soundless.wma")));
    std::string const soundless = read_host_file(device.host_path("made/soundless.wma"));
    Case const cases[] = {
        {"broken.wma", noise, "Cannot play / This Windows Media file cannot be played."},
        {"soundless.wma", soundless, "Cannot play / This Windows Media file cannot be played."},
        {"broken.mp3", noise, "Cannot play / \\My Documents\\broken.mp3" + cannot},
        {"noise.wav", noise, "Cannot play / \\My Documents\\noise.wav" + cannot},
        {"empty.wav", "", "Cannot play / \\My Documents\\empty.wav" + cannot},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        write_host_file(device.host_path(std::string("My Documents/") + c.name), c.bytes);
        form().get_explorer().select_file(u"\\My Documents\\" + std::u16string(c.name, c.name + std::strlen(c.name)));
        form().on_command(u"Play");
        errors_shown.clear();
        timer_step();
        EXPECT_EQ(errors_shown, std::vector<std::string>{c.error});
        EXPECT_FALSE(document().is_playing());
        EXPECT_TRUE(document().is_stream_ok()) << "nothing asked to play any more";
        std::filesystem::remove(device.host_path(std::string("My Documents/") + c.name));
    }
}

// A playlist entry whose file is gone is told as missing, not as a damaged file.
TEST_F(MainFormDeviceTest, APlaylistEntryWhoseFileIsGoneIsReportedAsMissing) {
    make_form();
    answer_error_forms();
    std::filesystem::create_directories(device.host_path("My Documents"));
    write_host_file(device.host_path("My Documents/list.m3u"), "#EXTM3U\r\n\\My Documents\\gone.wav\r\n");
    form().get_explorer().open_folder(u"\\My Documents\\list.m3u", true);
    ASSERT_TRUE(form().get_explorer().is_playlist_mode());
    form().get_explorer().get_shown_list().select_path(u"\\My Documents\\gone.wav");
    form().on_command(u"Play");
    timer_step();
    EXPECT_EQ(errors_shown, std::vector<std::string>{"Cannot play / \\My Documents\\gone.wav cannot be played: the "
                                                     "file is missing (it was moved, renamed or deleted)."});
    EXPECT_FALSE(document().is_playing());
}

// In a playlist, each file that cannot be played is reported before the next one plays; a
// list of which nothing plays ends after one report per file.
TEST_F(MainFormDeviceTest, APlaylistGoesOnOnlyAfterReportingAFileThatCannotBePlayed) {
    Settings settings;
    settings.play.mode = 3;  // PlaylistRepeat: the list would go round for ever
    make_form(&settings);
    answer_error_forms();
    std::filesystem::create_directories(device.host_path("My Documents"));
    write_host_file(device.host_path("My Documents/a.wav"), "");
    write_host_file(device.host_path("My Documents/b.mp3"), std::string(4000, '\x5a'));
    write_host_file(device.host_path("My Documents/c.wav"), wav_fixture::pcm_file(1, 8, 8000, std::string(8000 * 60, '\x80')));
    form().get_explorer().select_file(u"\\My Documents\\a.wav");
    form().on_command(u"Play");
    timer_step();
    EXPECT_EQ(errors_shown.size(), 2u);
    EXPECT_TRUE(document().is_playing());
    EXPECT_EQ(document().get_play_file().path, u"\\My Documents\\c.wav");
    document().stop();

    std::filesystem::remove(device.host_path("My Documents/c.wav"));
    form().get_explorer().run_command(u"Refresh");
    errors_shown.clear();
    form().get_explorer().select_file(u"\\My Documents\\a.wav");
    form().on_command(u"Play");
    timer_step();
    EXPECT_EQ(errors_shown.size(), 2u);
    EXPECT_FALSE(document().is_playing());
    EXPECT_TRUE(document().is_stream_ok());
}

// A recording whose device stops taking buffers is paused, reported and stopped by the next
// timer step; what was recorded stays.
TEST_F(MainFormDeviceTest, ARecordingWhoseDeviceFailsIsReportedAndStopped) {
    platform::set_virtual_wave_speed(20);  // the device returns its buffers sooner
    make_form();
    ASSERT_TRUE(form().on_command(u"Record"));
    ASSERT_TRUE(document().is_recording());
    std::u16string const file = document().get_record_file();
    ASSERT_TRUE(testing_support::eventually([&] { return document().get_position_seconds() > 0.2; }));
    platform::set_virtual_wave_refusals(false, true);
    ASSERT_TRUE(testing_support::eventually([&] { return !document().is_stream_ok(); }));

    answer_error_forms();
    timer_step();
    EXPECT_EQ(errors_shown, std::vector<std::string>{"Recording stopped / The recording could not go on and was "
                                                     "stopped. What was recorded is kept."});
    EXPECT_FALSE(document().is_recording());
    EXPECT_GT(os::FileInfo(file).get_size(), 44u) << "the recorded sound is kept";
}

// A card that fills up stops a new recording, an append and an insert with the error form,
// as a failing device does; what was recorded stays a whole file.
TEST_F(MainFormDeviceTest, ARecordingThatFillsTheCardIsReportedAndStopped) {
    platform::set_virtual_wave_speed(20);
    std::filesystem::create_directories(device.host_path("Storage Card"));
    write_host_file(device.host_path("Storage Card/old.wav"),
                    wav_fixture::pcm_file(1, 16, 22050, std::string(20000, '\0')));
    write_host_file(device.host_path("Storage Card/long.wav"),
                    wav_fixture::pcm_file(1, 16, 22050, std::string(22050 * 2 * 20, '\0')));
    Settings settings;
    settings.record.codec = u"PCM";
    settings.record.samples = 22050;
    settings.record.bitrate = 344000;
    make_form(&settings);
    answer_error_forms();
    auto const card_bytes = [&] {
        std::uint64_t total = 0;
        for (auto const& entry : std::filesystem::directory_iterator(device.host_path("Storage Card")))
            total += entry.file_size();
        return total;
    };
    struct Case {
        const char* what;
        std::function<bool()> start;
        std::string file;  // what must stay a whole WAV file
    };
    Case const cases[] = {
        {"new", [&] { return document().record_new_file(u"\\Storage Card"); }, ""},
        {"append", [&] { return document().start_recording_append(u"\\Storage Card\\old.wav"); }, "old.wav"},
        {"insert",
         [&] {
             form().get_explorer().select_file(u"\\Storage Card\\long.wav");
             form().on_command(u"Play");
             return document().insert_at_play_position();
         },
         "long.wav"},
    };
    std::string const stopped = "Recording stopped / The recording could not go on and was stopped. What was recorded is kept.";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        device.set_write_budget("\\Storage Card", card_bytes() + 40000);
        ASSERT_TRUE(c.start());
        std::string file = "Storage Card/" + c.file;
        if (c.file.empty()) {
            std::u16string const made = os::get_file_name(document().get_record_file());
            file = "Storage Card/" + std::string(made.begin(), made.end());
        }
        ASSERT_TRUE(testing_support::eventually([&] { return !document().is_stream_ok(); }));
        errors_shown.clear();
        timer_step();
        ASSERT_FALSE(errors_shown.empty());
        EXPECT_EQ(errors_shown.front(), stopped);
        EXPECT_FALSE(document().is_recording());
        std::string const bytes = read_host_file(device.host_path(file));
        ASSERT_GE(bytes.size(), 44u) << file;
        std::uint32_t data_size = 0;
        std::memcpy(&data_size, bytes.data() + 40, 4);
        EXPECT_EQ(data_size + 44u, bytes.size()) << file << ": the header tells the data that reached the card";
        device.set_write_budget("\\Storage Card", 1u << 30);
    }
}

// A recording in a format that the recorder cannot make is refused with the error form and
// makes or changes no file: a new recording in such a format chosen in the settings, and an
// overwrite, append or insert into a file of such a format (GSM at 22050 Hz, as sox writes).
TEST_F(MainFormDeviceTest, ARecordingInAFormatTheRecorderCannotMakeIsReportedAndTouchesNoFile) {
    std::string blocks;
    for (int block = 0; block < 400; ++block) blocks += wav_fixture::counting_bytes(65, static_cast<std::uint32_t>(block));
    wav_fixture::Fmt gsm = wav_fixture::gsm_fmt();
    gsm.rate = 22050;
    gsm.byte_rate = 22050 * 65 / 320;
    std::string const original = wav_fixture::riff(gsm.chunk() + wav_fixture::fact(400 * 320) + wav_fixture::data(blocks));
    write_host_file(device.host_path("My Documents/g.wav"), original);
    make_form();
    answer_error_forms();
    Settings settings = document().get_settings();
    settings.record.codec = u"GSM";
    settings.record.samples = 22050;
    document().set_settings(settings);
    screens::PanelFileExplorer& explorer = form().get_explorer();
    auto const select = [&] { explorer.select_file(u"\\My Documents\\g.wav"); };
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    Case const cases[] = {
        {"new recording", [&] { form().on_command(u"Record"); }},
        {"overwrite", [&] { select(); explorer.run_command(u"Overwrite"); }},
        {"append", [&] { select(); explorer.run_command(u"Append"); }},
        {"insert",
         [&] {
             select();
             form().on_command(u"Play");
             ASSERT_TRUE(document().is_playing());
             explorer.run_command(u"Insert");
         }},
    };
    auto const listing = [&] {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(device.host_path("My Documents")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> const before = listing();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        errors_shown.clear();
        c.act();
        EXPECT_EQ(errors_shown, std::vector<std::string>{"Not recording / The recording could not start: the recording "
                                                         "format, the folder or the microphone cannot be used. No file "
                                                         "was made."});
        EXPECT_FALSE(document().is_recording());
        document().stop();
        EXPECT_EQ(listing(), before);
        EXPECT_TRUE(read_host_file(device.host_path("My Documents/g.wav")) == original);
    }
}

// The explorer's commands on the folder of a file being overwritten end the overwrite as they
// end any recording: the folder is deleted, or moved with the file and the take in it, with
// no error shown and nothing left behind.
TEST_F(MainFormDeviceTest, DeletingOrMovingTheFolderOfAFileBeingOverwrittenEndsTheOverwrite) {
    struct Case {
        const char* what;
        std::u16string command;
        std::string take;  // where the file is afterwards; empty when it is gone
    };
    Case const cases[] = {
        {"delete", u"Delete", ""},
        {"move", u"Cut", "My Documents/Dest/Sub/take.wav"},
    };
    make_form();
    answer_error_forms();
    screens::set_confirm_asker([](skinner::Form*, skinner::Properties*, const std::u16string&, const std::u16string&,
                                  const std::u16string&) { return static_cast<int>(screens::CONFIRM_YES); });
    screens::PanelFileExplorer& explorer = form().get_explorer();
    auto const select_row = [&](const std::string& name) {
        auto& list = explorer.get_shown_list();
        list.clear_selection();
        for (int row = 0; row < list.get_row_count(); ++row) {
            std::u16string const& shown = list.get_row(row).file_name;
            if (std::string(shown.begin(), shown.end()) == name) list.set_row_selected(row, true);
        }
    };
    auto const listing = [&](const std::string& folder) {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(device.host_path(folder)))
            names.push_back(std::filesystem::relative(entry.path(), device.host_path(folder)).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::string const original = wav_fixture::pcm_file(1, 16, 8000, std::string(8000 * 2 * 3, '\x10'));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(device.host_path("My Documents"));
        write_host_file(device.host_path("My Documents/Sub/take.wav"), original);
        write_host_file(device.host_path("My Documents/Sub/take.wav.bm"), "bookmarks of the take");
        std::filesystem::create_directories(device.host_path("My Documents/Dest"));
        explorer.open_folder(u"\\My Documents\\Sub", false);
        select_row("take.wav");
        explorer.run_command(u"Overwrite");
        ASSERT_TRUE(document().is_recording());
        ASSERT_TRUE(testing_support::eventually([&] {
            timer_step();
            return document().get_position() > 0;
        }));

        explorer.open_folder(u"\\My Documents", false);
        select_row("Sub");
        explorer.run_command(c.command);
        if (c.command == u"Cut") {
            explorer.open_folder(u"\\My Documents\\Dest", false);
            explorer.run_command(u"Paste");
        }
        EXPECT_FALSE(document().is_recording());
        EXPECT_EQ(errors_shown, std::vector<std::string>{});
        if (c.take.empty()) {
            EXPECT_EQ(listing("My Documents"), std::vector<std::string>{"Dest"});
        } else {
            // The old file's marks went when the take's sound came, and the take set none.
            EXPECT_EQ(listing("My Documents"), (std::vector<std::string>{"Dest", "Dest/Sub", "Dest/Sub/take.wav"}));
            std::string const moved = read_host_file(device.host_path(c.take));
            EXPECT_FALSE(moved == original) << "the take went with the folder";
            EXPECT_GT(moved.size(), 44u);
        }
    }
    screens::set_confirm_asker(nullptr);
}

// The explorer at either screen size, its questions answered yes unless a row says otherwise.
class MainFormDeviceExplorerTest : public MainFormTest, public testing::WithParamInterface<const char*> {
protected:
    MainFormDeviceExplorerTest() : MainFormTest(false, GetParam()) {}
    ~MainFormDeviceExplorerTest() override {
        screens::set_confirm_asker(nullptr);
        platform::reset_virtual_wave();
    }

    void make_explorer() {
        make_form();
        answer_error_forms();
        answer_questions(screens::CONFIRM_YES);
    }

    // Every question is answered so, but a read-only file's, answered read_only_answer.
    void answer_questions(int answer, int read_only_answer = screens::CONFIRM_YES) {
        screens::set_confirm_asker([=](skinner::Form*, skinner::Properties*, const std::u16string&,
                                       const std::u16string& caption, const std::u16string&) {
            return caption.find(u"Read-only") != std::u16string::npos ? read_only_answer : answer;
        });
    }

    screens::PanelFileExplorer& explorer() { return form().get_explorer(); }
    void timer_step() { form().on_timer_broadcast(form().get_timer_id()); }

    // Opens the folder and selects the row of that name in it.
    void select(const std::u16string& folder, const std::string& name) {
        explorer().open_folder(folder, false);
        auto& list = explorer().get_shown_list();
        list.clear_selection();
        for (int row = 0; row < list.get_row_count(); ++row) {
            std::u16string const& shown = list.get_row(row).file_name;
            if (std::string(shown.begin(), shown.end()) == name) list.set_row_selected(row, true);
        }
        ASSERT_EQ(list.get_selected_paths().size(), 1u) << name;
    }

    // "Delete", or "Cut" and "Paste" into \My Documents\Dest.
    void run(const std::u16string& command) {
        explorer().run_command(command);
        if (command != u"Cut") return;
        explorer().open_folder(u"\\My Documents\\Dest", false);
        explorer().run_command(u"Paste");
    }

    // Every file and folder below the device folder, relative to it, sorted.
    std::vector<std::string> listing(const std::string& folder) {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(device.host_path(folder)))
            names.push_back(entry.path().lexically_relative(device.host_path(folder)).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A bookmark set before the first sound of a take reaches its file is written by the stop
// that the explorer's command brings; the bookmark file goes with the take all the same: a
// deleted file or folder leaves no bookmark file behind, a moved one takes it along, for an
// overwrite (with or without an old bookmark file) and for a new recording.
TEST_P(MainFormDeviceExplorerTest, ABookmarkSetBeforeTheFirstSoundGoesWithItsTake) {
    make_explorer();
    enum class Take { overwrite, overwrite_marked, recording };
    struct Case {
        Take take;
        bool folder;  // the command works on the take's folder, not on the file
        std::u16string command;
    };
    std::vector<Case> cases;
    for (Take take : {Take::overwrite, Take::overwrite_marked, Take::recording})
        for (bool folder : {false, true})
            for (const char16_t* command : {u"Delete", u"Cut"}) cases.push_back({take, folder, command});
    std::string const original = wav_fixture::pcm_file(1, 16, 8000, std::string(8000 * 2 * 3, '\x10'));
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "take " << static_cast<int>(c.take) << (c.folder ? " folder " : " file ")
                                        << std::string(c.command.begin(), c.command.end()));
        std::filesystem::remove_all(device.host_path("My Documents"));
        std::filesystem::create_directories(device.host_path("My Documents/Dest"));
        std::filesystem::create_directories(device.host_path("My Documents/Sub"));
        if (c.take != Take::recording) write_host_file(device.host_path("My Documents/Sub/take.wav"), original);
        if (c.take == Take::overwrite_marked)
            write_host_file(device.host_path("My Documents/Sub/take.wav.bm"),
                            "<Bookmarks><Bookmark Name=\"Chorus\" Position=\"1234\" Play=\"false\"/></Bookmarks>");

        // Nothing is captured until the mark is set: it lands before the first sound.
        platform::set_virtual_wave_input_limit(0);
        if (c.take == Take::recording) {
            explorer().open_folder(u"\\My Documents\\Sub", false);
            form().on_command(u"Record");
        } else {
            select(u"\\My Documents\\Sub", "take.wav");
            explorer().run_command(u"Overwrite");
        }
        ASSERT_TRUE(document().is_recording());
        std::u16string const take = os::get_file_name(document().get_record_file());
        std::string const name(take.begin(), take.end());
        form().on_command(u"NewBookmark");
        platform::set_virtual_wave_input_limit(UINT64_MAX);
        ASSERT_TRUE(testing_support::eventually([&] {
            timer_step();
            return document().get_position() > 0;
        }));

        if (c.folder)
            select(u"\\My Documents", "Sub");
        else
            select(u"\\My Documents\\Sub", name);
        errors_shown.clear();
        run(c.command);
        EXPECT_FALSE(document().is_recording());
        EXPECT_EQ(errors_shown, std::vector<std::string>{});

        std::vector<std::string> expected{"Dest"};
        std::string const moved_to = c.folder ? "Dest/Sub/" : "Dest/";
        if (c.folder && c.command == u"Cut") expected.push_back("Dest/Sub");
        if (c.command == u"Cut") {
            expected.push_back(moved_to + name);
            expected.push_back(moved_to + name + ".bm");
        }
        if (!c.folder) expected.push_back("Sub");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listing("My Documents"), expected);
        if (c.command == u"Cut") {
            std::u16string const moved = c.folder ? u"\\My Documents\\Dest\\Sub\\" : u"\\My Documents\\Dest\\";
            Bookmarks const marks(moved + take + u".bm");
            ASSERT_EQ(marks.size(), 1) << "the take's mark alone";
            EXPECT_EQ(marks.get(0).name, u"Bookmark");
            EXPECT_EQ(marks.get(0).position, 0);
        }
    }
}

// A folder that a delete or a move cannot remove is told as a failure, whatever kept it: a
// read-only folder inside it, or a link to a folder, which the walk does not follow. One
// that holds a file the user chose to keep stays without an error.
TEST_P(MainFormDeviceExplorerTest, AFolderThatCannotBeRemovedIsReportedAsAFailure) {
    make_explorer();
    enum class Holds { read_only_folder, folder_link, kept_file };
    struct Case {
        const char* what;
        Holds holds;
        std::u16string command;
        std::vector<std::string> errors;
        std::vector<std::string> left;  // in My Documents afterwards
    };
    Case const cases[] = {
        {"read-only folder, delete", Holds::read_only_folder, u"Delete",
         {"Delete failed / Locked could not be deleted."}, {"Dest", "Sub", "Sub/Locked"}},
        {"read-only folder, move", Holds::read_only_folder, u"Cut", {},
         {"Dest", "Dest/Sub", "Dest/Sub/Locked", "Dest/Sub/a.wav"}},
        {"folder link, delete", Holds::folder_link, u"Delete", {"Delete failed / Sub could not be deleted."},
         {"Dest", "Sub", "Sub/Link"}},
        {"folder link, move", Holds::folder_link, u"Cut", {"Move failed / Sub could not be moved."},
         {"Dest", "Dest/Sub", "Dest/Sub/a.wav", "Sub", "Sub/Link"}},
        {"kept read-only file, delete", Holds::kept_file, u"Delete", {}, {"Dest", "Sub", "Sub/a.wav"}},
        {"kept read-only file, move", Holds::kept_file, u"Cut", {}, {"Dest", "Dest/Sub", "Sub", "Sub/a.wav"}},
    };
    std::string const elsewhere = device.host_path("Elsewhere");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(device.host_path("My Documents"));
        std::filesystem::create_directories(device.host_path("My Documents/Dest"));
        std::filesystem::create_directories(elsewhere);
        write_host_file(device.host_path("My Documents/Sub/a.wav"), wav_fixture::pcm_file(1, 8, 8000, "\x80\x80"));
        if (c.holds == Holds::read_only_folder) {
            std::filesystem::create_directories(device.host_path("My Documents/Sub/Locked"));
            ASSERT_TRUE(os::FileInfo(u"\\My Documents\\Sub\\Locked").set_read_only(true));
        } else if (c.holds == Holds::folder_link) {
            std::filesystem::create_directory_symlink(elsewhere, device.host_path("My Documents/Sub/Link"));
        } else {
            ASSERT_TRUE(os::FileInfo(u"\\My Documents\\Sub\\a.wav").set_read_only(true));
        }
        answer_questions(screens::CONFIRM_YES, c.holds == Holds::kept_file ? screens::CONFIRM_NO : screens::CONFIRM_YES);

        select(u"\\My Documents", "Sub");
        errors_shown.clear();
        run(c.command);
        EXPECT_EQ(errors_shown, c.errors);
        EXPECT_EQ(listing("My Documents"), c.left);
        EXPECT_TRUE(std::filesystem::is_directory(elsewhere)) << "a link is never followed";
        for (const char* locked : {"My Documents/Sub/Locked", "My Documents/Dest/Sub/Locked"}) {
            if (std::filesystem::exists(device.host_path(locked)))
                std::filesystem::permissions(device.host_path(locked), std::filesystem::perms::owner_all);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MainFormDeviceExplorerTest, testing::Values("240x320", "480x640"));

// The take or playback in "Folder C\victim.wav" while the explorer moves or deletes: beside
// it a read-only file, in "Folder B" a file of the same name, each with a "Chorus" mark.
class MainFormDeviceTakeTest : public MainFormDeviceExplorerTest {
protected:
    enum class Take { overwrite, overwrite_marked, playback };

    static constexpr char16_t take_folder[] = u"\\My Documents\\Folder C";
    static constexpr char16_t other_folder[] = u"\\My Documents\\Folder B";
    static constexpr char16_t take_file[] = u"\\My Documents\\Folder C\\victim.wav";

    static std::string chorus_at(int position) {
        return "<Bookmarks><Bookmark Name=\"Chorus\" Position=\"" + std::to_string(position) +
               "\" Play=\"false\"/></Bookmarks>";
    }

    void put_folders() {
        std::filesystem::remove_all(device.host_path("My Documents"));
        write_host_file(device.host_path("My Documents/Folder C/a-locked.wav"), wav_fixture::pcm_file(1, 8, 8000, "\x80\x80"));
        write_host_file(device.host_path("My Documents/Folder C/a-locked.wav.bm"), chorus_at(2000));
        ASSERT_TRUE(os::FileInfo(u"\\My Documents\\Folder C\\a-locked.wav").set_read_only(true));
        write_host_file(device.host_path("My Documents/Folder C/victim.wav"), original);
        write_host_file(device.host_path("My Documents/Folder C/victim.wav.bm"), chorus_at(1000));
        write_host_file(device.host_path("My Documents/Folder B/victim.wav"), wav_fixture::pcm_file(1, 8, 8000, "\x70\x70\x70"));
        write_host_file(device.host_path("My Documents/Folder B/victim.wav.bm"), chorus_at(3000));
    }

    // Starts the take or the playback of victim.wav and waits until it has gone on a while.
    void start(Take take) {
        select(take_folder, "victim.wav");
        if (take == Take::playback) {
            ASSERT_TRUE(form().on_command(u"Play"));
            ASSERT_TRUE(document().is_playing());
        } else {
            explorer().run_command(u"Overwrite");
            ASSERT_TRUE(document().is_recording());
            if (take == Take::overwrite_marked) form().on_command(u"NewBookmark");
            // The old file's marks go once the take's sound comes (the take's own are written
            // then, or at its end).
            std::string const marks = device.host_path("My Documents/Folder C/victim.wav.bm");
            ASSERT_TRUE(testing_support::eventually([&] {
                timer_step();
                return !std::filesystem::exists(marks) || read_host_file(marks) != chorus_at(1000);
            }));
        }
        going_on(take);
    }

    // The take or playback of victim.wav goes on: the position moves on from where it is.
    void going_on(Take take) {
        if (take == Take::playback) {
            ASSERT_TRUE(document().is_playing());
            EXPECT_TRUE(os::paths_equal(document().get_play_file().path, take_file));
        } else {
            ASSERT_TRUE(document().is_recording());
            EXPECT_TRUE(os::paths_equal(document().get_record_file(), take_file));
        }
        std::uint32_t const from = document().get_position();
        EXPECT_TRUE(testing_support::eventually([&] {
            timer_step();
            return document().get_position() > from;
        }));
    }

    void stop() {
        if (document().is_playing() || document().is_recording()) form().on_command(u"Stop");
    }

    // Each file below My Documents with its content, a sound file's as its size alone.
    std::map<std::string, std::string> contents() {
        std::map<std::string, std::string> found;
        for (std::string const& name : listing("My Documents")) {
            std::string const path = device.host_path("My Documents/" + name);
            if (std::filesystem::is_directory(path))
                found[name] = "folder";
            else if (name.ends_with(".bm"))
                found[name] = read_host_file(path);
            else
                found[name] = std::to_string(std::filesystem::file_size(path)) + " bytes";
        }
        return found;
    }

    // Answers "Delete the selected files?" yes, every other question so.
    void answer_after_delete(int answer) {
        screens::set_confirm_asker([=](skinner::Form*, skinner::Properties*, const std::u16string&,
                                       const std::u16string& caption, const std::u16string&) {
            return caption == u"Delete" ? static_cast<int>(screens::CONFIRM_YES) : answer;
        });
    }

    std::string shown_folder() {
        std::u16string const folder = explorer().get_folder();
        return std::string(folder.begin(), folder.end());
    }
    std::string shown_selection() {
        std::u16string const selected = explorer().get_shown_list().get_single_selected_path();
        return std::string(selected.begin(), selected.end());
    }

    std::string const original = wav_fixture::pcm_file(1, 16, 8000, std::string(8000 * 2 * 60, '\x10'));
};

// A No or a Cancel to any question of a move or a delete leaves the take or playback of the
// file running and every file, and every bookmark file, where it was; the list shows the
// folder the user was in.
TEST_P(MainFormDeviceTakeTest, NoOrCancelLeavesTheTakeRunningAndNothingMoves) {
    make_explorer();
    enum class Command { replace, move_read_only, delete_read_only, delete_folder };
    struct Case {
        const char* what;
        Command command;
        int answer;
    };
    std::vector<Case> cases;
    for (int answer : {screens::CONFIRM_NO, screens::CONFIRM_CANCEL}) {
        cases.push_back({"paste onto a file of the same name", Command::replace, answer});
        cases.push_back({"paste of a read-only file", Command::move_read_only, answer});
        cases.push_back({"delete of a read-only file", Command::delete_read_only, answer});
    }
    // No to the read-only file beside it lets the take's own file go: that is the next test's.
    cases.push_back({"delete of its folder, read-only file beside it", Command::delete_folder, screens::CONFIRM_CANCEL});
    for (Take take : {Take::overwrite, Take::playback}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (take == Take::playback ? ", playback" : ", overwrite")
                                            << (c.answer == screens::CONFIRM_NO ? ", no" : ", cancel"));
            put_folders();
            start(take);
            if (c.command == Command::move_read_only || c.command == Command::delete_read_only)
                ASSERT_TRUE(os::FileInfo(take_file).set_read_only(true));
            answer_after_delete(c.answer);
            std::map<std::string, std::string> const before = contents();
            errors_shown.clear();
            std::u16string left_in;
            if (c.command == Command::delete_folder) {
                select(u"\\My Documents", "Folder C");
                explorer().run_command(u"Delete");
                left_in = u"\\My Documents";
            } else if (c.command == Command::delete_read_only) {
                select(take_folder, "victim.wav");
                explorer().run_command(u"Delete");
                left_in = take_folder;
            } else {
                select(take_folder, "victim.wav");
                explorer().run_command(u"Cut");
                explorer().open_folder(other_folder, false);
                explorer().run_command(u"Paste");
                left_in = other_folder;
            }
            going_on(take);
            EXPECT_EQ(errors_shown, std::vector<std::string>{});
            std::map<std::string, std::string> after = contents();
            // Only the take's own file grows.
            if (take != Take::playback) after.erase("Folder C/victim.wav");
            std::map<std::string, std::string> kept = before;
            if (take != Take::playback) kept.erase("Folder C/victim.wav");
            EXPECT_EQ(after, kept);
            EXPECT_EQ(shown_folder(), std::string(left_in.begin(), left_in.end()));
            stop();
        }
    }
}

// What the user lets go goes, its bookmark file with it and never without it: a replaced
// file's bookmark file goes with the replaced file, a moved one's follows it (a take's, which
// its stop writes, too), one of a file kept stays. The take or playback ends, and the list
// shows the folder the command left the user in, the take where it went.
TEST_P(MainFormDeviceTakeTest, TheBookmarkFileFollowsItsFileAndTheListShowsWhereTheTakeWent) {
    make_explorer();
    enum class Command { replace, move_folder, delete_folder_keeping_read_only, delete_file };
    struct Case {
        const char* what;
        Command command;
        std::string take_goes_to;  // below My Documents; empty when it is deleted
        std::vector<std::string> untouched;  // files and bookmark files as they were
        std::string shown;  // the folder listed afterwards
        std::string selected;  // the row selected afterwards, when the take is in the list
    };
    Case const cases[] = {
        {"paste onto a file of the same name", Command::replace, "Folder B/victim.wav",
         {"Folder C/a-locked.wav", "Folder C/a-locked.wav.bm"}, "\\My Documents\\Folder B",
         "\\My Documents\\Folder B\\victim.wav"},
        {"paste of its folder", Command::move_folder, "Folder B/Folder C/victim.wav",
         {"Folder B/victim.wav", "Folder B/victim.wav.bm"}, "\\My Documents\\Folder B",
         "\\My Documents\\Folder B\\Folder C"},
        {"delete of its folder, the read-only file kept", Command::delete_folder_keeping_read_only, "",
         {"Folder C/a-locked.wav", "Folder C/a-locked.wav.bm", "Folder B/victim.wav", "Folder B/victim.wav.bm"},
         "\\My Documents", ""},
        {"delete of the file", Command::delete_file, "",
         {"Folder C/a-locked.wav", "Folder C/a-locked.wav.bm", "Folder B/victim.wav", "Folder B/victim.wav.bm"},
         "\\My Documents\\Folder C", ""},
    };
    for (Take take : {Take::overwrite, Take::overwrite_marked, Take::playback}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", take " << static_cast<int>(take));
            put_folders();
            start(take);
            bool const keep_read_only = c.command == Command::delete_folder_keeping_read_only;
            answer_questions(screens::CONFIRM_YES, keep_read_only ? screens::CONFIRM_NO : screens::CONFIRM_YES);
            std::map<std::string, std::string> const before = contents();
            std::string const playback_marks = before.count("Folder C/victim.wav.bm") ? before.at("Folder C/victim.wav.bm") : "";
            errors_shown.clear();
            if (c.command == Command::replace || c.command == Command::delete_file)
                select(take_folder, "victim.wav");
            else
                select(u"\\My Documents", "Folder C");
            if (c.command == Command::replace || c.command == Command::move_folder) {
                explorer().run_command(u"Cut");
                explorer().open_folder(other_folder, false);
                explorer().run_command(u"Paste");
            } else {
                explorer().run_command(u"Delete");
            }
            EXPECT_FALSE(document().is_recording());
            EXPECT_FALSE(document().is_playing());
            EXPECT_EQ(errors_shown, std::vector<std::string>{});

            std::map<std::string, std::string> const after = contents();
            std::set<std::string> expected_names{"Folder B"};
            for (std::string const& name : c.untouched) {
                expected_names.insert(name);
                ASSERT_TRUE(after.count(name)) << name;
                EXPECT_EQ(after.at(name), before.at(name)) << name;
                if (name.starts_with("Folder C/")) expected_names.insert("Folder C");
            }
            if (!c.take_goes_to.empty()) {
                expected_names.insert(c.take_goes_to);
                std::string const marks = c.take_goes_to + ".bm";
                std::string const sound = read_host_file(device.host_path("My Documents/" + c.take_goes_to));
                if (take == Take::playback) {
                    EXPECT_EQ(sound, original);
                    expected_names.insert(marks);
                    EXPECT_EQ(after.count(marks) ? after.at(marks) : "", playback_marks) << "its own marks, never another's";
                } else {
                    EXPECT_NE(sound, original);
                    EXPECT_GT(sound.size(), 44u);
                    if (take == Take::overwrite_marked) {
                        expected_names.insert(marks);
                        Bookmarks const moved(u"\\My Documents\\" + std::u16string(marks.begin(), marks.end()));
                        ASSERT_EQ(moved.size(), 1) << "the take's mark alone";
                        EXPECT_EQ(moved.get(0).name, u"Bookmark");
                    }
                }
                if (c.command == Command::move_folder) {
                    expected_names.insert({"Folder B/Folder C", "Folder B/Folder C/a-locked.wav",
                                           "Folder B/Folder C/a-locked.wav.bm"});
                    EXPECT_EQ(after.at("Folder B/Folder C/a-locked.wav.bm"), before.at("Folder C/a-locked.wav.bm"));
                }
            }
            std::set<std::string> names;
            for (auto const& [name, content] : after) names.insert(name);
            EXPECT_EQ(names, expected_names);
            EXPECT_EQ(shown_folder(), c.shown);
            // The take's row; a playback that ended leaves the selection as it was.
            if (!c.selected.empty() && take != Take::playback) EXPECT_EQ(shown_selection(), c.selected);
            for (int row = 0; row < explorer().get_shown_list().get_row_count(); ++row) {
                std::u16string const& shown = explorer().get_shown_list().get_row(row).entry.path;
                EXPECT_TRUE(os::FileInfo(shown).exists()) << "a row of a file that is there";
            }
            stop();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MainFormDeviceTakeTest, testing::Values("240x320", "480x640"));


// "Help" opens the language's help file beside the program with the shell.
TEST_F(MainFormDeviceTest, HelpOpensTheHelpFileWithTheShell) {
    std::string const viewer = device.host_path("Windows/Viewer.exe");
    write_host_file(viewer, "#!/bin/sh\nprintf '%s' \"$1\" > \"$SONBRIX_DEVICE/fs/opened.txt\"\n");
    ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
    auto const set_class_value = [](const std::u16string& subkey, const std::u16string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    };
    set_class_value(u".htm", u"htmfile");
    set_class_value(u"htmfile\\Shell\\Open\\Command", u"\\Windows\\Viewer.exe %1");
    make_form();

    EXPECT_TRUE(form().on_command(u"Help"));
    std::string const opened = device.host_path("opened.txt");
    ASSERT_TRUE(testing_support::eventually([&] { return !read_host_file(opened).empty(); }));
    EXPECT_EQ(read_host_file(opened), "\\Program Files\\Sonbrix\\Help.htm");
}

// "#ScreenResolution#" loads the skin and the language that the settings name now: the level
// names come from the new language.
TEST_F(MainFormDeviceTest, AScreenChangeReloadsTheSkinAndTheSettingsLanguage) {
    std::string language = read_host_file(device.host_path("Program Files/Sonbrix/English.lng"));
    std::string const line = "DynamicProcessorHigh High";
    std::size_t const at = language.find(line);
    ASSERT_NE(at, std::string::npos);
    language.replace(at, line.size(), "DynamicProcessorHigh Strong");
    write_host_file(device.host_path("Program Files/Sonbrix/Other.lng"), language);
    Settings settings;
    settings.play.booster = 3;
    make_form(&settings);
    document().refresh_views(Change(true, true, true, true));
    ASSERT_EQ(combo(u"cmbBooster").get_text_frame().get_text(), u"High");

    Settings changed = document().get_settings();
    changed.language = u"Other";
    document().set_settings(changed);
    EXPECT_TRUE(form().on_command(u"#ScreenResolution#"));
    EXPECT_EQ(combo(u"cmbBooster").get_text_frame().get_text(), u"Strong");
    EXPECT_EQ(combo(u"cmbBooster").get_item_text(3), u"Strong");
    EXPECT_NE(form().find_control(u"btnPlay"), nullptr);
}

// With the shell's bars around the form.
class MainFormShellTest : public MainFormDeviceTest {
protected:
    MainFormShellTest() : MainFormDeviceTest(true) {}
};

// At 240 x 320 the explorer's widest row of menu bar buttons (a folder's, with a file chosen)
// lies left of the input-panel button, which takes the bar's right 32 pixels, and a tap on
// its last button, Delete, reaches the delete command: it asks before deleting.
TEST_F(MainFormShellTest, TheExplorersMenuBarButtonsLieLeftOfTheInputPanelButtonAndDeleteTakesATap) {
    put_sound_file();
    make_form();
    bring_form_to_front();
    auto& files = form().get_explorer().get_file_list();
    ASSERT_EQ(files.get_row_count(), 1);
    files.set_row_selected(0, true);
    form().get_explorer().update_menu();
    auto* const bar_manager = dynamic_cast<skinner::MenuManagerImplPocket*>(form().get_impl()->get_menu_manager());
    ASSERT_NE(bar_manager, nullptr);
    bar_manager->update();
    HWND const bar = bar_manager->get_bar();
    ASSERT_TRUE(IsWindow(bar));

    int const input_panel_button_left = 240 - 32;
    RECT place{};
    GetWindowRect(bar, &place);
    auto const count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    ASSERT_GE(count, 8) << "File, Mode, Show folders, the recording operation, Cut, Copy, Paste, Delete";
    RECT item{};
    for (int index = 0; index < count; ++index) {
        SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        EXPECT_LE(place.left + item.right, input_panel_button_left) << "button " << index;
    }

    std::vector<std::string> questions;
    screens::set_confirm_asker([&](skinner::Form*, skinner::Properties*, const std::u16string& name,
                                   const std::u16string&, const std::u16string&) {
        questions.push_back(std::string(name.begin(), name.end()));
        return static_cast<int>(screens::CONFIRM_NO);
    });
    // `item` is the last button's.
    EXPECT_TRUE(screen_->control().tap(place.left + (item.left + item.right) / 2, place.top + (item.top + item.bottom) / 2));
    EXPECT_TRUE(testing_support::pump_messages_until([&] { return !questions.empty(); }));
    screens::set_confirm_asker(nullptr);
    EXPECT_EQ(questions, std::vector<std::string>{"ConfirmYesNo"});
    EXPECT_TRUE(std::filesystem::exists(device.host_path("My Documents/long.wav"))) << "answered no";
}

// The explorer's folder drop-down has no room for its height below the folder combo nor
// above it: it stays inside the work area, clear of the menu bar, with room for some folders.
TEST_F(MainFormShellTest, TheExplorersFolderDropDownStaysInsideTheWorkArea) {
    make_form();
    bring_form_to_front();
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    skinner::Control& button = *form().get_explorer().get_folder_combo().get_drop_button();
    POINT point{button.get_position().x + button.get_rect_size().width / 2,
                button.get_position().y + button.get_rect_size().height / 2};
    ClientToScreen(form().get_window(), &point);
    std::vector<std::uint64_t> before;
    for (const auto& window : screen_->windows()) before.push_back(window.window);

    platform::screen::ScreenRect dropped{};
    std::atomic<bool> done{false};
    std::thread user([&] {
        EXPECT_TRUE(screen_->control().tap(point.x, point.y));
        // The drop-down's window, once the screen has placed it.
        EXPECT_TRUE(testing_support::eventually([&] {
            if (!screen_->wait_idle()) return false;
            for (const auto& window : screen_->windows()) {
                if (!window.visible || std::find(before.begin(), before.end(), window.window) != before.end()) continue;
                dropped = window.rect;
                return true;
            }
            return false;
        })) << "no drop-down";
        EXPECT_TRUE(screen_->control().tap(area.right - 2, area.top + 2));  // beside it: it closes
        done = true;
    });
    EXPECT_TRUE(form_test::pump_forms_until([&] { return done && !form().get_explorer().get_folder_combo().is_dropdown_open(); }));
    user.join();
    EXPECT_GE(dropped.top, area.top);
    EXPECT_LE(dropped.bottom, area.bottom) << "over the menu bar";
    EXPECT_GE(dropped.bottom - dropped.top, 100) << "room for a few folders";
}

// The bottom of the screen that the raised input panel leaves visible; 0 while it is down.
int visible_bottom_above_input_panel() {
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) || (info.fdwFlags & SIPF_ON) == 0) return 0;
    return info.rcVisibleDesktop.bottom;
}

// A name typed in place into the last of many rows (a file renamed, or the row of a new
// folder appended below them): the input panel rises, the form ends above it and the list
// shows the edited row there; once the name is in, the panel falls and the form takes the
// whole work area again.
TEST_F(MainFormShellTest, ARowTypedInPlaceStaysAboveTheRaisedInputPanel) {
    struct Case {
        const char* what;
        const char16_t* command;
        const char* made;
    };
    Case const cases[] = {
        {"a renamed row", u"Rename", "My Documents/z.wav"},
        {"a new folder's row", u"NewFolder", "My Documents/z"},
    };
    std::filesystem::create_directories(device.host_path("My Documents"));
    for (char name = 'a'; name <= 'l'; ++name)
        write_host_file(device.host_path(std::string("My Documents/") + name + ".wav"),
                        wav_fixture::pcm_file(1, 8, 8000, std::string(800, '\x80')));
    make_form();
    bring_form_to_front();
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    auto const form_rect = [&] {
        RECT rect{};
        GetWindowRect(form().get_window(), &rect);
        return rect;
    };
    auto& explorer = form().get_explorer();
    auto& editor = explorer.get_file_list().get_editor();
    auto const editor_rect = [&] {
        POINT corner{editor.get_position().x, editor.get_position().y};
        ClientToScreen(form().get_window(), &corner);
        return RECT{corner.x, corner.y, corner.x + editor.get_rect_size().width, corner.y + editor.get_rect_size().height};
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(form_rect().bottom, area.bottom);
        explorer.select_file(u"\\My Documents\\l.wav");
        ASSERT_TRUE(form().on_command(c.command));
        ASSERT_TRUE(editor.has_focus());
        int bottom = 0;
        EXPECT_TRUE(form_test::pump_forms_until([&] {
            bottom = visible_bottom_above_input_panel();
            RECT const edited = editor_rect();
            return bottom > 0 && form_rect().bottom < area.bottom && edited.bottom > edited.top && edited.bottom <= bottom;
        })) << "the form ends at " << form_rect().bottom << ", the panel starts at " << bottom << ", the row ends at "
            << editor_rect().bottom;
        RECT const edited = editor_rect();
        EXPECT_TRUE(editor.is_visible());
        EXPECT_EQ(edited.bottom - edited.top, 20) << "a whole row";
        EXPECT_GE(edited.top, area.top);
        EXPECT_LE(edited.bottom, bottom) << "the edited row lies above the input panel";

        EXPECT_TRUE(screen_->control().text(u"z"));
        EXPECT_TRUE(screen_->control().press(VK_RETURN));
        EXPECT_TRUE(form_test::pump_forms_until([&] {
            return std::filesystem::exists(device.host_path(c.made)) && visible_bottom_above_input_panel() == 0 &&
                   form_rect().bottom == area.bottom;
        })) << "the form ends at " << form_rect().bottom;
        // The next case starts from the same rows.
        if (std::filesystem::is_directory(device.host_path(c.made)))
            std::filesystem::remove(device.host_path(c.made));
        else
            std::filesystem::rename(device.host_path(c.made), device.host_path("My Documents/l.wav"));
        explorer.run_command(u"Refresh");
    }
}

}  // namespace
