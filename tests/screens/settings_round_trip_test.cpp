// Every choice of every settings page survives a restart: a row chosen on a page is written
// back, stored, read into a fresh record (and from the registry where the choice lives
// there), and the page opened on that record shows the same row again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "screens/settings_associate.h"
#include "screens/settings_buttons.h"
#include "screens/settings_language.h"
#include "screens/settings_playback.h"
#include "screens/settings_recording.h"
#include "screens/settings_schedule.h"
#include "screens/settings_skin_page.h"
#include "screens/turn_off_combo.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box_string.h"
#include "skin/controls/control_calendar.h"
#include "tests/screens/settings_fixture.h"

namespace settings_test {
namespace {

namespace fs = std::filesystem;

// One choice on one page: how many rows it offers, choosing a row as the user does, and the
// row the page shows (-1: none).
struct Choice {
    std::string name;
    std::function<int(SettingsForm&)> count;
    std::function<void(SettingsForm&, int)> choose;
    std::function<int(SettingsForm&)> chosen;
};

template <class Combo>
Choice combo_choice(std::string name, std::function<Combo&(SettingsForm&)> combo) {
    return {std::move(name), [combo](SettingsForm& form) { return combo(form).get_item_count(); },
            [combo](SettingsForm& form, int row) { combo(form).set_selected_index(row); },
            [combo](SettingsForm& form) { return combo(form).get_selected_index(); }};
}

// Row 0: off, row 1: on.
Choice tick_choice(std::string name, std::function<skinner::ControlCheckBox&(SettingsForm&)> box) {
    return {std::move(name), [](SettingsForm&) { return 2; },
            [box](SettingsForm& form, int row) { box(form).set_checked(row == 1); },
            [box](SettingsForm& form) { return box(form).is_checked() ? 1 : 0; }};
}

// A row of the buttons list (negative: counted from the end, where the joystick's rows are);
// its rows are the commands of the combo, chosen with the row current.
Choice button_choice(std::string name, int list_row) {
    auto const row_of = [list_row](SettingsForm& form) {
        int const rows = form.get_buttons().get_list().get_row_count();
        return list_row >= 0 ? list_row : rows + list_row;
    };
    return {std::move(name), [](SettingsForm& form) { return form.get_buttons().get_assign().get_item_count(); },
            [row_of](SettingsForm& form, int action) {
                SettingsButtons& page = form.get_buttons();
                page.get_list().set_current_row(row_of(form));
                page.get_assign().set_selected_index(action);
            },
            [row_of](SettingsForm& form) {
                return form.get_buttons().get_list().get_rows()[static_cast<std::size_t>(row_of(form))].action;
            }};
}

ScheduleTask task(SYSTEMTIME begin, SYSTEMTIME end) { return ScheduleTask(begin, end); }

SYSTEMTIME at_second(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

// The schedule's rows: one task made with the calendars and Add, in place of the others.
Choice schedule_choice() {
    static std::vector<ScheduleTask> const tasks = {
        task(at(12, 8, 0), at(12, 8, 1)),                                       // one minute
        task(at(31, 23, 30), at_second(2027, 1, 1, 0, 30, 0)),                  // into the next year
        task(at_second(2028, 2, 29, 12, 0, 0), at_second(2028, 2, 29, 13, 0, 0)),  // a leap day
        task(at_second(2026, 12, 12, 10, 0, 30), at_second(2026, 12, 12, 10, 1, 45)),  // to the second
    };
    auto const same = [](const ScheduleTask& a, const ScheduleTask& b) {
        return a.Begin == b.Begin && a.End == b.End;
    };
    return {"schedule", [](SettingsForm&) { return static_cast<int>(tasks.size()); },
            [](SettingsForm& form, int row) {
                SettingsSchedule& page = form.get_schedule();
                page.on_click(&page.get_delete_all());
                ScheduleTask const& chosen = tasks[static_cast<std::size_t>(row)];
                page.get_date_begin().set_time(chosen.Begin);
                page.get_time_begin().set_time(chosen.Begin);
                page.get_date_end().set_time(chosen.End);
                page.get_time_end().set_time(chosen.End);
                page.on_click(&page.get_add());
            },
            [same](SettingsForm& form) {
                Schedule const& listed = form.get_schedule().get_grid().get_schedule();
                if (listed.size() != 1) return -1;
                auto const found = std::find_if(tasks.begin(), tasks.end(),
                                                [&](const ScheduleTask& each) { return same(each, listed[0]); });
                return found == tasks.end() ? -1 : static_cast<int>(found - tasks.begin());
            }};
}

std::vector<Choice> every_choice() {
    using Strings = skinner::ControlComboBoxStringReadonly;
    std::vector<Choice> choices = {
        combo_choice<SettingsRecording::FormatCombo>(
            "recording format", [](SettingsForm& form) -> auto& { return form.get_recording().get_formats(); }),
        combo_choice<screens::ControlComboBoxTurnOff>(
            "recording turn-off", [](SettingsForm& form) -> auto& { return form.get_recording().get_turn_off(); }),
        tick_choice("own folder", [](SettingsForm& form) -> auto& { return form.get_recording().get_default_folder(); }),
        tick_choice("date folder", [](SettingsForm& form) -> auto& { return form.get_recording().get_date_folder(); }),
        tick_choice("date in name", [](SettingsForm& form) -> auto& { return form.get_recording().get_include_date(); }),
        combo_choice<Strings>("play mode", [](SettingsForm& form) -> auto& { return form.get_playback().get_mode(); }),
        combo_choice<screens::ControlComboBoxTurnOff>(
            "playback turn-off", [](SettingsForm& form) -> auto& { return form.get_playback().get_turn_off(); }),
        button_choice("first button", 0),
        button_choice("last button", -3),
        button_choice("joystick left", -2),
        button_choice("joystick right", -1),
        tick_choice("unmap when inactive", [](SettingsForm& form) -> auto& { return form.get_buttons().get_unmap(); }),
        schedule_choice(),
        combo_choice<Strings>("language", [](SettingsForm& form) -> auto& { return form.get_language().get_languages(); }),
        combo_choice<Strings>("main skin", [](SettingsForm& form) -> auto& { return form.get_skin().get_main(); }),
        combo_choice<Strings>("start-screen skin", [](SettingsForm& form) -> auto& { return form.get_skin().get_today(); }),
    };
    for (int type = 0; type < SettingsAssociate::type_count; ++type) {
        auto const box = [type](SettingsForm& form) -> skinner::ControlCheckBox& {
            return form.get_associate().get_box(static_cast<SettingsAssociate::Type>(type));
        };
        choices.push_back(tick_choice("file type " + std::to_string(type), box));
    }
    return choices;
}

// A second language: the English file with every text changed.
void write_second_language(const std::string& english, const std::string& path) {
    std::ifstream in(english);
    std::ofstream out(path);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t const blank = line.find(' ');
        bool const text_line = !line.empty() && line.rfind("//", 0) != 0 && blank != std::string::npos;
        out << (text_line ? line.substr(0, blank) + " Zweite " + line.substr(blank + 1) : line) << "\n";
    }
}

class SettingsRoundTripTest : public SettingsFormTest {
protected:
    void SetUp() override {
        SettingsFormTest::SetUp();
        write_second_language(program_file("English.lng"), program_file("Deutsch.lng"));
        fs::path const skins = program_file("skins");
        fs::create_directories(skins / "Night");
        fs::copy_file(skins / "Default" / "Default.skin", skins / "Night" / "Night.skin");
        fs::path const today_skins = program_file("TodayPlugin/skins");
        fs::create_directories(today_skins);
        fs::copy_file(device.fs() + "/Windows/Today Default.skin", today_skins / "Bright.skin");
    }

    // Stores the record, as the program does after the form closed, and reads it into a
    // fresh one, as the next start does.
    void restart() {
        std::u16string const file = os::join_path(u"%app_path%", u"Sonbrix.xml");
        ASSERT_TRUE(settings.save(file));
        Settings fresh;
        fresh.load(file);
        settings = fresh;
    }
};

TEST_F(SettingsRoundTripTest, EveryRowOfEveryPageIsShownAgainAfterARestart) {
    std::vector<Choice> const choices = every_choice();
    int rounds = 0;
    {
        SettingsForm& shown = open();
        for (Choice const& choice : choices) {
            int const count = choice.count(shown);
            ASSERT_GT(count, 1) << choice.name << ": nothing to choose";
            rounds = std::max(rounds, count);
        }
        form.reset();
    }
    // Round r chooses row r of every choice that has it; the others keep their last row.
    for (int round = 0; round < rounds; ++round) {
        std::vector<int> expected;
        SettingsForm& shown = open();
        for (Choice const& choice : choices) {
            int const row = std::min(round, choice.count(shown) - 1);
            if (round == row) choice.choose(shown, row);
            expected.push_back(row);
        }
        close();
        restart();
        SettingsForm& again = open();
        for (std::size_t index = 0; index < choices.size(); ++index) {
            EXPECT_EQ(choices[index].chosen(again), expected[index]) << choices[index].name << ", round " << round;
        }
        form.reset();
    }
}

}  // namespace
}  // namespace settings_test
