/*
 * Behaviour tests of the main form, each built on MainFormTest. They make the form, sometimes with
 * settings saved first. They drive it through commands, key, click and slider handlers, request
 * handlers fed over the clipboard channel, and timer steps. Then they check the Document, the
 * explorer panel, files on the host side of the test device, the log, repaint regions and the
 * error forms caught by answer_error_forms. Tests whose cases need their own settings make and
 * destroy a form in each loop pass, because make_form replaces what the fixture holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/comm/comm_channel.h"
#include "app/playlist/list.h"
#include "app/comm/comm_clipboard.h"
#include "app/comm/comm_identifiers.h"
#include "app/comm/serializable.h"
#include "app/comm/sonbrix_status.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/dialogs.h"
#include "platform/wave_testing.h"
#include "screens/control_clock.h"
#include "screens/control_flash.h"
#include "screens/panel_file_explorer.h"
#include "screens/panel_levels.h"
#include "screens/panel_more_controls.h"
#include "skin/controls/button_multistate.h"
#include "skin/controls/control.h"
#include "tests/audio/mp3_fixture.h"
#include "tests/audio/wav_fixture.h"
#include "tests/screens/main_form_fixture.h"
#include "tests/support/eventually.h"

namespace {

using screens_test::MainFormTest;

// Same low-byte narrowing as in the fixture, used for trace messages and comparisons.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// While the form lives, id 7 sent through comm_window_proc returns 1. After destroy_form, every id
// from 0 up to request_count must return 0, so no request reaches the freed form.
TEST_F(MainFormTest, NoRequestReachesTheFormOnceItIsDestroyed) {
    make_form();
    CSerializableBool const show(false);
    ASSERT_TRUE(CCommClipboard::write_object(CCommClipboard::instance(), &show));
    EXPECT_EQ(comm_window_proc(nullptr, comm_identifiers::command_message, 7, 0), 1);
    // Clears whatever the handler left on the stack, so the next request starts from an empty
    // stack.
    CCommClipboard::instance()->clear();

    destroy_form();
    for (WPARAM id = 0; id < MainForm::request_count; ++id) {
        SCOPED_TRACE(id);
        // A Bool is pushed before each id, so a handler that read its argument would find one;
        // only the return value is checked.
        ASSERT_TRUE(CCommClipboard::write_object(CCommClipboard::instance(), &show));
        EXPECT_EQ(comm_window_proc(nullptr, comm_identifiers::command_message, id, 0), 0);
        CCommClipboard::instance()->clear();
    }
}

TEST_F(MainFormTest, AKeyWithoutItsOwnBindingGoesToTheFormsKeyHandling) {
    struct Case {
        std::u16string left_action;
        std::u16string right_action;
        int panel_mode;
        int key;
        double volume_after;
    };
    // Volume starts at 0.5 and one VolumeDown lowers it by 0.1, so 0.4 means the binding ran and
    // 0.5 means it did not. Only the left and right actions are set, so up, down and return go to
    // the form's own key handling and must leave the volume alone in panel modes 1 to 3.
    Case const cases[] = {
        {u"VolumeDown", u"", 0, skinner::KEY_LEFT, 0.4},
        {u"", u"VolumeDown", 0, skinner::KEY_LEFT, 0.5},  // never the right key's binding
        {u"", u"VolumeDown", 0, skinner::KEY_RIGHT, 0.4},
        {u"VolumeDown", u"VolumeDown", 1, skinner::KEY_UP, 0.5},  // explorer hidden
        {u"VolumeDown", u"VolumeDown", 2, skinner::KEY_DOWN, 0.5},
        {u"VolumeDown", u"VolumeDown", 3, skinner::KEY_RETURN, 0.5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << narrow(c.left_action) << "/" << narrow(c.right_action) << " key " << c.key);
        Settings settings;
        settings.buttons.joy_left_action = c.left_action;
        settings.buttons.joy_right_action = c.right_action;
        settings.play.volume = 0.5;
        make_form(&settings);
        // The panel is chosen by setting btnMode's state and then running Panel, as the
        // mode-button test does.
        auto* const mode = dynamic_cast<skinner::ControlButtonMultistate*>(form().find_control(u"btnMode"));
        ASSERT_NE(mode, nullptr);
        mode->set_state(static_cast<std::uint32_t>(c.panel_mode));
        form().on_command(u"Panel");
        form().on_keydown(c.key);
        EXPECT_NEAR(document().get_settings().play.volume, c.volume_after, 1e-9);
        // A new form per case, because the settings are saved and read when make_form builds the
        // Document.
        destroy_form();
    }
}

// A hardware key bound to a name that no command has (a hand-edited setting, an older
// version's name) changes nothing and leaves a line in the program's log.
TEST_F(MainFormTest, ACommandThatNothingRunsIsLogged) {
    struct Case {
        std::u16string action;
        bool logged;
    } const cases[] = {
        {u"Dance", true},
        {u"VolumeDown", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(narrow(c.action));
        Settings settings;
        settings.buttons.joy_left_action = c.action;
        make_form(&settings);
        // Logging is switched on in the registry only around the key press, so the log holds just
        // the lines that press caused.
        ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Log", 1));
        form().on_keydown(skinner::KEY_LEFT);
        os::get_log().flush();
        ASSERT_TRUE(os::write_registry_dword(u"HKEY_CURRENT_USER\\Software\\XELO", u"Log", 0));
        os::get_log();  // closes the log file
        destroy_form();
        std::string const bytes =
            testing_support::read_host_file(device.host_path("Program Files/Sonbrix/Sonbrix.exe.txt"));
        std::string text;
        // Starting at index 2 and stepping by 2 drops the first two bytes and every other byte
        // after them. For ASCII text stored as 16-bit little-endian units, this leaves the plain
        // text.
        for (std::size_t i = 2; i < bytes.size(); i += 2) text += bytes[i];
        EXPECT_EQ(text.find("unknown command \"Dance\"\n") != std::string::npos, c.logged) << text;
        // Removed, so the next case reads only its own lines.
        std::filesystem::remove(device.host_path("Program Files/Sonbrix/Sonbrix.exe.txt"));
    }
}

TEST_F(MainFormTest, TheVolumeCommandsStayWithinSilenceAndFullVolume) {
    make_form();
    struct Case {
        double before;
        const char16_t* command;
        double after;
    };
    // Steps of 0.1 are clamped to the range 0 to 1. For example, 0.95 up gives 1.0 rather than
    // 1.05, 0.05 down gives 0.0, and a step at either end stays there.
    Case const cases[] = {
        {0.95, u"VolumeUp", 1.0}, {1.0, u"VolumeUp", 1.0}, {0.05, u"VolumeDown", 0.0},
        {0.0, u"VolumeDown", 0.0}, {0.5, u"VolumeUp", 0.6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(narrow(c.command) + " from " + std::to_string(c.before));
        document().set_volume(c.before);
        EXPECT_TRUE(form().on_command(c.command));
        EXPECT_NEAR(document().get_settings().play.volume, c.after, 1e-9);
    }
}

// Each tap changes the Document once and every view hears it once, with what it changed:
// the Play button starts the selected file through the explorer's playlist in one change.
TEST_F(MainFormTest, EachTapIsHeardOnceByTheViews) {
    std::filesystem::create_directories(device.host_path("My Documents"));
    // 8000 * 60 one-byte mono samples at 8000 Hz make one minute, long enough to keep playing
    // through every case.
    testing_support::write_host_file(device.host_path("My Documents/a.wav"),
                                     wav_fixture::pcm_file(1, 8, 8000, std::string(8000 * 60, '\x80')));
    make_form();
    form().get_explorer().select_file(u"\\My Documents\\a.wav");
    // Collects each Change it is told of, so a case can count them and read their flags.
    struct CountingView : Document::View {
        void on_document_changed(const Change& change) override { changes.push_back(change); }
        std::vector<Change> changes;
    } view;
    auto const click = [&](const char16_t* name) { form().on_click(form().find_control(name)); };
    auto const slide = [&](const char16_t* name, double value) {
        form().on_value_changed(form().find_control(name), value);
    };
    struct Case {
        const char* name;
        std::function<void()> tap;
        bool state;
        bool position;
        bool volume;
    };
    // The cases run in this order on one form. The three Play taps go play, pause, resume on the
    // same button, and record follows stop. Each tap must give exactly one change carrying exactly
    // the flags listed.
    Case const cases[] = {
        {"play", [&] { click(u"btnPlay"); }, true, false, false},
        {"pause", [&] { click(u"btnPlay"); }, true, false, false},
        {"resume", [&] { click(u"btnPlay"); }, true, false, false},
        {"position bar", [&] { slide(u"pbPosition", 0.5); }, false, true, false},
        {"volume bar", [&] { slide(u"pbOutput", 0.3); }, false, false, true},
        {"bookmark", [&] { click(u"btnNewMark"); }, false, true, false},
        {"stop", [&] { click(u"btnStop"); }, true, false, false},
        {"record", [&] { click(u"btnRecord"); }, true, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        view.changes.clear();
        c.tap();
        ASSERT_EQ(view.changes.size(), 1u);
        EXPECT_EQ(view.changes[0].state_changed, c.state);
        EXPECT_EQ(view.changes[0].position_changed, c.position);
        EXPECT_EQ(view.changes[0].volume_changed, c.volume);
    }
    // The last tap left a recording running, and the explorer selects the file it records into.
    EXPECT_TRUE(document().is_recording());
    EXPECT_EQ(form().get_explorer().get_shown_list().get_single_selected_path(), document().get_record_file());
    // Stops the recording before the fixture tears the form down.
    document().stop();
}

TEST_F(MainFormTest, TheModeButtonShowsExactlyOnePanelAndThePlayModeCyclesRound) {
    make_form();
    auto* const mode = dynamic_cast<skinner::ControlButtonMultistate*>(form().find_control(u"btnMode"));
    ASSERT_NE(mode, nullptr);
    const char16_t* const panels[] = {u"PanelFileExplorer", u"PanelLevels", u"PanelEqualizer", u"PanelMoreControls"};
    // For each of the four btnMode states, Panel must leave visible only the panel at that index
    // in panels.
    for (std::uint32_t state = 0; state < 4; ++state) {
        mode->set_state(state);
        form().on_command(u"Panel");
        for (std::uint32_t index = 0; index < 4; ++index) {
            EXPECT_EQ(form().find_control(panels[index])->is_visible(), index == state) << state << " " << index;
        }
    }
    // Mode from play mode 4 gives 0, so 4 is the last mode before the cycle starts again.
    document().set_play_mode(4);
    form().on_command(u"Mode");
    EXPECT_EQ(document().get_play_mode(), 0);
}

// The explorer shows its folder from the start (the form hears of the rows it reads only once
// it is whole), a new recording appears in it, and the names the form does not know reach it.
TEST_F(MainFormTest, TheExplorerShowsTheRecordingsAndTakesTheCommandsTheFormDoesNotKnow) {
    std::filesystem::create_directories(device.host_path("My Documents"));
    testing_support::write_host_file(device.host_path("My Documents/before.wav"),
                                     wav_fixture::pcm_file(1, 8, 8000, std::string(800, '\x80')));
    make_form();
    auto const shown = [&] {
        std::vector<std::string> names;
        for (auto const& row : form().get_explorer().get_file_list().get_rows()) names.push_back(narrow(row.file_name));
        return names;
    };
    // before.wav is listed as soon as make_form returns, with no refresh.
    EXPECT_EQ(shown(), std::vector<std::string>{"before.wav"});

    ASSERT_TRUE(form().on_command(u"Record"));
    // Polls until more than 0.2 s has been recorded, so the stopped file has content.
    ASSERT_TRUE(testing_support::eventually([&] { return document().get_position_seconds() > 0.2; }));
    ASSERT_TRUE(form().on_command(u"Stop"));
    std::u16string const recorded = document().get_record_file();
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(form().get_explorer().get_shown_list().get_single_selected_path(), recorded);

    testing_support::write_host_file(device.host_path("My Documents/later.wav"),
                                     wav_fixture::pcm_file(1, 8, 8000, std::string(800, '\x80')));
    // A file written behind the explorer's back does not appear until Refresh. The form does not
    // know that command, so it reaches the explorer unchanged.
    EXPECT_EQ(shown().size(), 2u);
    form().on_command(u"Refresh");
    EXPECT_EQ(shown().size(), 3u) << "the explorer's own command, passed on unchanged";
}

TEST_F(MainFormTest, TheLevelsAndSpeedBarsSnapToTheirMiddles) {
    struct Case {
        double value;
        double gain;
        double speed;
    };
    // Gain: 0.52 snaps to 0.5, while 0.56, 0.34 and both ends pass through as they are. Speed: 0
    // gives 0.5, 1 gives 2.0 and 0.34 gives 1.0, while 0.52 and 0.56 give 1.28 and 1.34.
    Case const cases[] = {{0.52, 0.5, 1.28}, {0.56, 0.56, 1.34}, {0.34, 0.34, 1.0}, {0.0, 0.0, 0.5}, {1.0, 1.0, 2.0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(PanelLevels::snap_input_gain(c.value), c.gain, 1e-9);
        EXPECT_NEAR(PanelMoreControls::speed_of_fraction(c.value), c.speed, 1e-9);
    }
}

// Requests hold the path in front of the fixed fields; a path with a comma is the file named,
// and a request that does not name a file it records into is refused.
TEST_F(MainFormTest, RecordingRequestsRecordIntoExactlyTheNamedFile) {
    make_form();
    std::filesystem::create_directories(device.host_path("My Documents"));
    testing_support::write_host_file(device.host_path("My Documents/a.wav"), "keep");

    // The request ends with the fields 7 and n. Everything before them, commas included, is the
    // path, so the file is a,7,y.wav.
    EXPECT_EQ(request(&MainForm::on_record_to_file_request, u"\\My Documents\\a,7,y.wav,7,n"), true);
    EXPECT_EQ(document().get_record_file(), u"\\My Documents\\a,7,y.wav");
    EXPECT_TRUE(document().is_recording());
    EXPECT_TRUE(testing_support::eventually([&] { return document().get_position_seconds() > 0.2; }));
    EXPECT_EQ(request(&MainForm::on_stop_request, u"n"), true);
    EXPECT_TRUE(testing_support::host_file_exists(device.host_path("My Documents/a,7,y.wav")));
    // The existing a.wav is untouched, so the path was not cut at its first comma.
    EXPECT_EQ(testing_support::read_host_file(device.host_path("My Documents/a.wav")), "keep");

    // A path of this length must be refused by each handler tried below.
    std::u16string const long_path = u"\\My Documents\\" + std::u16string(190, u'x') + u".wav";  // 208
    struct Refused {
        std::uint32_t (MainForm::*handler)();
        std::u16string text;
    };
    // Each of these must reply false and leave nothing recording: an over-long path, an empty
    // path, an insert into no file, and a record-to-file whose number field is 9, -1 or x where 7
    // was accepted.
    Refused const refused[] = {
        {&MainForm::on_record_to_file_request, long_path + u",7,n"},
        {&MainForm::on_start_recording_request, long_path + u",n"},
        {&MainForm::on_start_recording_request, u",n"},
        {&MainForm::on_append_recording_request, u",n"},
        {&MainForm::on_insert_recording_request, u",100,n"},
        {&MainForm::on_record_to_file_request, u"\\My Documents\\b.wav,9,n"},
        {&MainForm::on_record_to_file_request, u"\\My Documents\\b.wav,-1,n"},
        {&MainForm::on_record_to_file_request, u"\\My Documents\\b.wav,x,n"},
    };
    for (Refused const& r : refused) {
        SCOPED_TRACE(narrow(r.text));
        EXPECT_EQ(request(r.handler, r.text), false);
        EXPECT_FALSE(document().is_recording());
    }
    EXPECT_EQ(testing_support::read_host_file(device.host_path("My Documents/a.wav")), "keep");
    // No refused request created b.wav.
    EXPECT_FALSE(testing_support::host_file_exists(device.host_path("My Documents/b.wav")));
}

TEST_F(MainFormTest, OnlyALowerCaseYShowsTheForm) {
    make_form();
    // Stop with nothing recording replies false either way; only the lower-case y shows the form.
    EXPECT_EQ(request(&MainForm::on_stop_request, u"Y"), false);
    EXPECT_FALSE(form().is_window_visible());
    EXPECT_EQ(request(&MainForm::on_stop_request, u"y"), false);
    EXPECT_TRUE(form().is_window_visible());
}

TEST_F(MainFormTest, TheStatusOfAnIdleProgram) {
    make_form();
    // The pushed false is the show flag; a false flag leaves the form hidden, as checked at the
    // end.
    CSerializableBool const show(false);
    ASSERT_TRUE(CCommClipboard::write_object(CCommClipboard::instance(), &show));
    EXPECT_EQ(form().on_status_request(), 1u);
    CSerializableBool reply;
    // The reply Bool is popped before the status, so the handler pushes the status first and the
    // reply on top of it.
    ASSERT_TRUE(CCommClipboard::read_object(CCommClipboard::instance(), &reply));
    EXPECT_TRUE(reply.get_value());
    CSonbrixStatus status;
    ASSERT_TRUE(CCommClipboard::read_object(CCommClipboard::instance(), &status));
    StatusData const& data = status.get_data();
    // With nothing loaded, the status must carry these exact field values and an empty current
    // file name.
    EXPECT_EQ(data.state, 1);
    EXPECT_EQ(data.length, -1);
    EXPECT_EQ(data.format_kind, 2);
    EXPECT_EQ(data.stereo, 2);
    EXPECT_EQ(data.current_file[0], u'\0');
    EXPECT_FALSE(form().is_window_visible());
}

}  // namespace

namespace {

// A later start without a command line: in front it records or stops; behind it only shows.
TEST_F(MainFormTest, ALaterStartWithoutACommandLineRecordsOrStopsOnlyWhenTheFormIsInFront) {
    make_form();
    // "-hide" keeps the form hidden.
    form().bring_to_front(u"-hide");
    EXPECT_FALSE(form().is_window_visible());

    form().bring_to_front(u"");  // behind: only shown
    EXPECT_TRUE(form().is_window_visible());
    // Waits until the form is the foreground window, which the next call uses to tell that it is
    // in front.
    ASSERT_TRUE(testing_support::eventually([&] { return GetForegroundWindow() == form().get_window(); }));
    EXPECT_FALSE(document().is_recording());

    // Now in front, an empty command line starts a recording, and the third call stops it.
    form().bring_to_front(u"");
    EXPECT_TRUE(document().is_recording());
    EXPECT_EQ(form().get_explorer().get_shown_list().get_single_selected_path(), document().get_record_file());
    EXPECT_TRUE(testing_support::eventually([&] { return document().get_position_seconds() > 0.2; }));
    form().bring_to_front(u"");
    EXPECT_FALSE(document().is_recording());
}

}  // namespace

namespace {

// An insert whose splice fails (here: its target went away while it recorded) is told to the
// user by the next timer step, naming the recording that is kept.
TEST_F(MainFormTest, AChangedClockOrLampRepaintsOnlyItsOwnRectangle) {
    // Paints everything once and flushes, so afterwards no update region is pending. Each later
    // change must then invalidate a region inside its own control.
    make_form();
    form().show(true);
    document().refresh_views(Change(true, true, true, true));
    HWND const window = form().get_window();
    UpdateWindow(window);
    RECT due{};
    ASSERT_FALSE(GetUpdateRect(window, &due, FALSE));
    // True when the pending update rectangle lies within the control's bounds. It then paints, so
    // the next check starts with nothing pending.
    auto const repainted_inside = [&](const skinner::Control& control) {
        skinner::Point const p = control.get_position();
        skinner::Size const s = control.get_rect_size();
        bool const inside = GetUpdateRect(window, &due, FALSE) && due.left >= p.x && due.top >= p.y &&
                            due.right <= p.x + s.width && due.bottom <= p.y + s.height;
        UpdateWindow(window);
        return inside;
    };
    auto* const clock = dynamic_cast<screens::ControlClock*>(form().find_control(u"Clock"));
    auto* const lamp = dynamic_cast<screens::ControlFlash*>(form().find_control(u"checkPlay"));
    ASSERT_TRUE(clock && lamp);
    clock->set_time(62.0, 58.0);
    EXPECT_TRUE(repainted_inside(*clock));
    lamp->set_flashing(true);
    // The lamp's timer step is called by hand, so it changes at once rather than after its timer's
    // delay.
    lamp->on_timer(lamp->get_timer_id(), 0);
    EXPECT_TRUE(repainted_inside(*lamp));
    // Flashing is turned off again before the fixture tears the form down.
    lamp->set_flashing(false);
}

TEST_F(MainFormTest, AnInsertThatCannotBeSplicedIsReported) {
    make_form();
    std::filesystem::create_directories(device.host_path("My Documents"));
    // 16000 bytes of 16-bit mono at 8000 Hz make one second of sound.
    std::string const samples(16000, '\x10');
    testing_support::write_host_file(device.host_path("My Documents/t.wav"), wav_fixture::pcm_file(1, 16, 8000, samples));
    ASSERT_EQ(request(&MainForm::on_insert_recording_request, u"\\My Documents\\t.wav,100,n"), true);
    ASSERT_TRUE(testing_support::eventually([&] { return document().get_position_seconds() > 0.2; }));
    // The target is deleted while recording, so the splice at stop has nothing to go into.
    std::filesystem::remove(device.host_path("My Documents/t.wav"));
    ASSERT_EQ(request(&MainForm::on_stop_request, u"n"), true);

    answer_error_forms();
    // The failure is told only at the next timer step, so the error form opens here and
    // answer_error_forms catches it.
    form().on_timer_broadcast(form().get_timer_id());
    ASSERT_EQ(errors_shown.size(), 1u);
    EXPECT_NE(errors_shown[0].find("Insert failed"), std::string::npos) << errors_shown[0];
    // The message must name insert1.tmp, the kept recording, which stays on the device. The
    // failure is taken once, so take_failed_insert returns false afterwards.
    EXPECT_NE(errors_shown[0].find("insert1.tmp"), std::string::npos) << errors_shown[0];
    EXPECT_TRUE(testing_support::host_file_exists(device.host_path("My Documents/insert1.tmp")));
    EXPECT_FALSE(document().take_failed_insert());
}

}  // namespace

namespace {

// Insert, pause at once, stop: nothing was recorded, so nothing is inserted, the target stays
// as it was, no error is told and no temporary file is left, in both kinds of target. The
// device captures no sound here before the pause.
TEST_F(MainFormTest, AnInsertPausedBeforeAnySoundWasRecordedChangesNothingAndReportsNoFailure) {
    struct DeviceWithoutSound {
        // Sets the virtual input's limit to 0 and resets the virtual wave device when the test
        // ends, also when an assertion returns early.
        DeviceWithoutSound() { platform::set_virtual_wave_input_limit(0); }
        ~DeviceWithoutSound() { platform::reset_virtual_wave(); }
    } const without_sound;
    make_form();
    answer_error_forms();
    std::filesystem::create_directories(device.host_path("My Documents"));
    struct Case {
        std::string name;
        std::string bytes;
    };
    // 40 silent frames from the MP3 fixture make the second kind of target.
    Case const cases[] = {{"t.wav", wav_fixture::pcm_file(1, 16, 8000, std::string(16000, '\x10'))},
                          {"t.mp3", audio_test::silent_frames(40)}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::write_host_file(device.host_path("My Documents/" + c.name), c.bytes);
        std::u16string const target = u"\\My Documents\\" + std::u16string(c.name.begin(), c.name.end());
        ASSERT_EQ(request(&MainForm::on_insert_recording_request, target + u",100,n"), true);
        ASSERT_EQ(request(&MainForm::on_pause_request, u"n"), true);
        ASSERT_EQ(request(&MainForm::on_stop_request, u"n"), true);
        // The timer step is where a failed insert would be reported; here it must report nothing.
        form().on_timer_broadcast(form().get_timer_id());
        EXPECT_EQ(errors_shown, std::vector<std::string>{});
        EXPECT_FALSE(document().take_failed_insert());
        EXPECT_TRUE(testing_support::read_host_file(device.host_path("My Documents/" + c.name)) == c.bytes);
        std::vector<std::string> left;
        // Any file whose name contains "insert" counts as a temporary file left behind.
        for (auto const& file : std::filesystem::directory_iterator(device.host_path("My Documents")))
            if (file.path().filename().string().find("insert") != std::string::npos)
                left.push_back(file.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

}  // namespace

namespace {

// A playlist or a bookmark file that the program does not take is told in one sentence that
// names the file and why; the file stays as it is.
TEST_F(MainFormTest, APlaylistOrBookmarkFileThatIsNotTakenIsToldInOneSentence) {
    make_form();
    std::filesystem::create_directories(device.host_path("My Documents"));
    // The comment line alone holds max_file_bytes characters, so the whole file is over the limit.
    testing_support::write_host_file(device.host_path("My Documents/Huge.m3u"),
                                     "#EXTM3U\n#" + std::string(playlist::List::max_file_bytes, 'x') + "\n");
    // Three bytes that no playlist format matches.
    testing_support::write_host_file(device.host_path("My Documents/Broken.m3u"), std::string("\x01\x02\x03", 3));
    testing_support::write_host_file(device.host_path("My Documents/t.wav"),
                                     wav_fixture::pcm_file(1, 16, 8000, std::string(16000, '\x10')));
    // An unclosed bookmark element, so the bookmark file cannot be read.
    std::string const marks = "<Bookmarks><Bookmark Name=\"A\"";
    testing_support::write_host_file(device.host_path("My Documents/t.wav.bm"), marks);
    answer_error_forms();
    auto& explorer = form().get_explorer();
    struct Case {
        std::u16string open;  // a playlist to open, else the bookmarks of t.wav
        std::string told;
    };
    Case const cases[] = {
        {u"\\My Documents\\Huge.m3u",
         "Playlist not opened / Huge.m3u is larger than a playlist may be (16 MB, 65,536 entries), so it is not read."},
        {u"\\My Documents\\Broken.m3u", "Playlist not opened / Broken.m3u is no playlist the program reads (M3U, ASX "
                                          "or XML log), or it is damaged."},
        {u"",
         "Bookmarks not read / The bookmark file of t.wav is damaged or no bookmark file, so it is left as it is."},
    };
    // A playlist that is not taken must leave the explorer out of playlist mode. The bookmark case
    // runs the explorer's Bookmarks command on the selected t.wav. Each case must show exactly one
    // error form, with exactly the text given.
    for (Case const& c : cases) {
        errors_shown.clear();
        if (!c.open.empty()) {
            explorer.open_folder(c.open, true);
            EXPECT_FALSE(explorer.is_playlist_mode());
        } else {
            explorer.open_folder(u"\\My Documents", false);
            explorer.select_file(u"\\My Documents\\t.wav");
            explorer.run_command(u"Bookmarks");
        }
        EXPECT_EQ(errors_shown, std::vector<std::string>{c.told});
    }
    // The damaged bookmark file is not rewritten.
    EXPECT_TRUE(testing_support::read_host_file(device.host_path("My Documents/t.wav.bm")) == marks);
}

}  // namespace
