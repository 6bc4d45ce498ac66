#include "todayplugin/main_form.h"

#include "app/comm/sonbrix_status.h"
#include "platform/errors.h"
#include "platform/message_timeout.h"
#include "platform/today.h"
#include "todayplugin/command_senders.h"
#include "todayplugin/elapsed_text.h"
#include "todayplugin/plugin_names.h"

namespace todayplugin {
namespace {

constexpr double refresh_seconds = 0.5;
// How long the refresh waits for each process of the device to tell its windows.
constexpr DWORD refresh_search_ms = 300;
// How many ticks the refresh lets pass after a look that a process did not answer, so that
// a program that stays stopped or hung costs the start screen that wait only now and then.
constexpr int ticks_skipped_after_no_answer = 3;
// How long a tap waits for each process to tell its windows. A process that does not
// answer may be a stopped or hung program: then the tap starts no other one (it would only
// find the first and end) and the start screen does not freeze behind it.
constexpr DWORD tap_search_ms = 1000;
constexpr std::uint32_t opaque = 0xFF000000u;

bool is_playing(std::int32_t state) { return state == state_playing || state == state_play_paused; }
bool is_recording(std::int32_t state) { return state == state_recording || state == state_record_paused; }

std::u16string file_text(const StatusData& status) {
    std::u16string const path(status.current_file, std::char_traits<char16_t>::length(status.current_file));
    return path.empty() ? u"Tap icon to activate Sonbrix" : path;
}

// Whether a process of the device did not tell its windows when the program's window was
// looked for, and that window was not found: the program may be that process.
bool program_may_not_answer() {
    return !FindWindowW(program_window_class, nullptr) && GetLastError() == ERROR_TIMEOUT;
}

}  // namespace

MainForm::MainForm(skinner::FormImpl* impl, skinner::Properties* skin, const std::u16string& form_name)
    : Form(nullptr, impl, skin, form_name, nullptr),
      background_(this),
      activate_(this, u"btnActivate"),
      play_(2, this, u"btnPlay"),
      stop_(this, u"btnStop"),
      record_(2, this, u"btnRec"),
      next_(this, u"btnNext"),
      previous_(this, u"btnPrev"),
      file_name_(this, u"frmFilename"),
      elapsed_time_(this, u"frmElapsedTime"),
      hook_(this) {
    auto const colour = static_cast<std::uint32_t>(
        SendMessageW(GetParent(get_window()), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
    text_colour_ = (colour & 0xFFFFFFu) | opaque;
    setup_command_channel();
    refresh_timer_ = set_timer(refresh_seconds);
    refresh();
}

MainForm::~MainForm() { kill_timer(refresh_timer_); }

void MainForm::refresh_skin() {
    Form::refresh_skin();
    file_name_.set_colour(text_colour_);
    file_name_.repaint();
}

void MainForm::on_click(skinner::Control* sender) {
    platform::ShortWindowSearch const short_search(tap_search_ms);
    // The tap's steps look for the program each: a program that does not answer is waited
    // for once, here, and not by every step again.
    if (program_may_not_answer()) {
        ticks_to_skip_ = ticks_skipped_after_no_answer;
        return;
    }
    if (sender == &activate_) {
        StatusData status{};
        request_status(&status, false);
        request_status(&status, true);
        return;
    }
    if (sender == &play_) {
        on_play();
    } else if (sender == &stop_) {
        send_stop(false);
    } else if (sender == &record_) {
        on_record();
    } else if (sender == &next_) {
        send_skip(1, false);
    } else if (sender == &previous_) {
        send_skip(-1, false);
    } else {
        return;
    }
    refresh();
}

// A status request that fails leaves the record as made here: state 0, which plays.
void MainForm::on_play() {
    StatusData status{};
    request_status(&status, false);
    if (is_playing(status.state)) {
        send_pause(false);
    } else if (!send_play(u"", false)) {
        request_status(&status, true);
    }
}

void MainForm::on_record() {
    StatusData status{};
    request_status(&status, false);
    if (is_recording(status.state)) {
        send_pause(false);
    } else {
        send_record(u"", 0, false);
    }
}

void MainForm::on_timer_broadcast(UINT_PTR id) {
    if (id == refresh_timer_) {
        if (ticks_to_skip_ > 0) {
            --ticks_to_skip_;
        } else {
            refresh();
        }
        return;
    }
    Form::on_timer_broadcast(id);
}

void MainForm::refresh() {
    file_name_.set_colour(text_colour_);
    file_name_.repaint();
    // A stopped or hung process of the device must not hold up the start screen: a look
    // that one of them did not answer in time is given up, and the next tick looks again.
    platform::ShortWindowSearch const short_search(refresh_search_ms);
    if (!FindWindowW(program_window_class, nullptr)) {
        if (GetLastError() == ERROR_TIMEOUT) {
            ticks_to_skip_ = ticks_skipped_after_no_answer;
        } else {
            show_program_not_running();
        }
        return;
    }
    // A program that closes after the look above answers no more; the refresh must not
    // start it again.
    StatusData status{};
    if (!poll_running_status(&status)) {
        ticks_to_skip_ = ticks_skipped_after_no_answer;
        return;
    }
    show_status(status);
}

void MainForm::show_program_not_running() {
    play_.set_state(0);
    record_.set_state(0);
    file_name_.set_text(u"Tap icon to start Sonbrix");
    elapsed_time_.set_text(u"00:00");
    play_.set_enabled(true);
    record_.set_enabled(true);
    stop_.set_enabled(false);
    previous_.set_enabled(false);
    next_.set_enabled(false);
}

void MainForm::show_status(const StatusData& status) {
    std::int32_t const state = status.state;
    elapsed_time_.set_text(elapsed_text(static_cast<double>(status.elapsed) / 1000.0));
    file_name_.set_text(file_text(status));
    stop_.set_enabled(state != state_idle);
    next_.set_enabled(is_playing(state));
    previous_.set_enabled(is_playing(state));
    play_.set_enabled(state == state_idle || is_playing(state));
    record_.set_enabled(state == state_idle || is_recording(state));
    play_.set_state(state == state_playing ? 1 : 0);
    record_.set_state(state == state_recording ? 1 : 0);
}

}  // namespace todayplugin
