// The file types page (ticking registers the program in the device's registry, unticking
// gives the type back) and the language page (the language files beside the program, and a
// switch that changes the texts of the open forms at once, the pages' own lists among them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/associations.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/string_translator.h"
#include "screens/settings_associate.h"
#include "screens/settings_buttons.h"
#include "screens/settings_language.h"
#include "screens/settings_playback.h"
#include "screens/settings_recording.h"
#include "screens/turn_off_combo.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box_string.h"
#include "skin/controls/tab.h"
#include "tests/screens/settings_fixture.h"

namespace settings_test {
namespace {

using SettingsAssociateTest = SettingsFormTest;
using SettingsLanguageTest = SettingsFormTest;

// The open command of a different program. It is stored as the .wav command before the page is
// used, so the tests can check that the page keeps it while the tick stands and writes it back
// when the tick is removed.
const std::u16string other_player = u"\"\\Windows\\player.exe\" %1";

// Follows the registry the way the shell opens a file. The default value of the .wav key names a
// type class, and the default value of that class's Shell\Open\Command key is the command
// returned. Whether either read succeeds is not checked; the second test relies on the command
// coming back empty once the association is gone.
std::u16string wav_command() {
    std::u16string type_class;
    std::u16string command;
    os::read_registry_string(u"HKEY_CLASSES_ROOT\\.wav", u"", type_class);
    os::read_registry_string(u"HKEY_CLASSES_ROOT\\" + type_class + u"\\Shell\\Open\\Command", u"", command);
    return command;
}

TEST_F(SettingsAssociateTest, TickingWavRegistersTheProgramAndUntickingGivesItBack) {
    // Seeds .wav as another program's type. Ticking then has a command to replace, and unticking
    // has one to restore.
    ASSERT_TRUE(os::write_registry_string(u"HKEY_CLASSES_ROOT\\.wav", u"", u"wavfile"));
    ASSERT_TRUE(os::write_registry_string(u"HKEY_CLASSES_ROOT\\wavfile\\Shell\\Open\\Command", u"", other_player));

    SettingsAssociate& page = open().get_associate();
    show_page(page);
    // The box starts unticked because the stored command is not the program's own.
    EXPECT_FALSE(page.get_box(SettingsAssociate::wav).is_checked());
    tap(page.get_box(SettingsAssociate::wav));
    // The tap is handled through the message queue, so the test pumps until the box shows the tick
    // rather than reading it at once.
    ASSERT_TRUE(pump_until([&] { return page.get_box(SettingsAssociate::wav).is_checked(); }));
    // The registry is changed when the pages write back on close, not at the tap. That is why the
    // command is read only after close().
    close();
    // The registry holds the program's command with its path expanded, so the expected value is
    // expanded the same way.
    EXPECT_EQ(wav_command(), os::expanded_path(get_program_open_command()));
    // The replaced command is kept in the settings so it can be given back later. The untouched
    // mp3 type keeps nothing.
    EXPECT_EQ(settings.play.associate_wav_cmd, other_player);
    EXPECT_TRUE(settings.play.associate_mp3_cmd.empty());

    // A fresh form reads the association state again: .wav must show ticked and .mp3 unticked.
    SettingsAssociate& again = open().get_associate();
    EXPECT_TRUE(again.get_box(SettingsAssociate::wav).is_checked());
    EXPECT_FALSE(again.get_box(SettingsAssociate::mp3).is_checked());
    // Setting the box directly is enough here, because the page reads its boxes only when it
    // writes back at close().
    again.get_box(SettingsAssociate::wav).set_checked(false);
    close();
    // Unticking restores the kept command and clears the record of it.
    EXPECT_EQ(wav_command(), other_player);
    EXPECT_TRUE(settings.play.associate_wav_cmd.empty());
}

// The type already opens with the program, but the record does not say so (a settings file
// that was lost): a tick then must still read back as a tick, and untick must give it back.
TEST_F(SettingsAssociateTest, TickingATypeThatAlreadyOpensWithTheProgramKeepsTheTickAfterARestart) {
    // The command the program itself would register, so the registry already points at the program
    // while the settings hold no kept command.
    std::u16string const ours = os::expanded_path(get_program_open_command());
    ASSERT_TRUE(os::write_registry_string(u"HKEY_CLASSES_ROOT\\.wav", u"", u"wavfile"));
    ASSERT_TRUE(os::write_registry_string(u"HKEY_CLASSES_ROOT\\wavfile\\Shell\\Open\\Command", u"", ours));
    // The icon is set as well, so the class looks entirely like the program's own.
    ASSERT_TRUE(os::write_registry_string(u"HKEY_CLASSES_ROOT\\wavfile\\DefaultIcon", u"", get_program_icon()));

    // The tick is set whether or not the page already showed one, and close() then writes it back.
    open().get_associate().get_box(SettingsAssociate::wav).set_checked(true);
    close();
    // Saving to a file and loading a fresh Settings from it acts as a restart. Only what survives
    // the file reaches the next open().
    std::u16string const file = os::join_path(u"%app_path%", u"Sonbrix.xml");
    ASSERT_TRUE(settings.save(file));
    Settings restarted;
    restarted.load(file);
    settings = restarted;

    SettingsAssociate& again = open().get_associate();
    // After the restart the box must still read as ticked.
    EXPECT_TRUE(again.get_box(SettingsAssociate::wav).is_checked());
    again.get_box(SettingsAssociate::wav).set_checked(false);
    // No other program's command was recorded, so unticking leaves no open command at all.
    close();
    EXPECT_TRUE(wav_command().empty());
    EXPECT_TRUE(settings.play.associate_wav_cmd.empty());
}

// A second language: the English file with every text of the settings skin changed.
void write_second_language(const std::string& english, const std::string& path) {
    // Copies the English file line by line. A text line is any non-empty line that does not start
    // with "//" and holds a space. The word before the first space is kept as the key, and "Zweite
    // " is put in front of the text. For example, "btnOk Done" becomes "btnOk Zweite Done".
    // Comment lines and lines without a space pass through unchanged.
    std::ifstream in(english);
    std::ofstream out(path);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t const blank = line.find(' ');
        // rfind with a start position of 0 can only match at the very beginning, so it tests
        // whether the line starts with "//".
        bool const text_line = !line.empty() && line.rfind("//", 0) != 0 && blank != std::string::npos;
        out << (text_line ? line.substr(0, blank) + " Zweite " + line.substr(blank + 1) : line) << "\n";
    }
}

TEST_F(SettingsLanguageTest, ALanguageDifferingOnlyInCaseIsSelectedAndChoosingItAgainReloadsNothing) {
    // The two files are English.lng and Deutsch.lng, so the language list holds exactly two
    // entries.
    write_second_language(program_file("English.lng"), program_file("Deutsch.lng"));
    // The stored name differs from the file name only in letter case. The list must still select
    // "Deutsch".
    settings.language = u"DEUTSCH";
    SettingsLanguage& page = open().get_language();
    ASSERT_EQ(page.get_languages().get_item_count(), 2);
    EXPECT_EQ(page.get_languages().get_item_text(page.get_languages().get_selected_index()), u"Deutsch");
    // reset() destroys the form without letting the pages write back.
    form.reset();

    settings.language = u"Deutsch";
    // The translator is still English here: only the stored setting names Deutsch, and nothing has
    // been applied.
    std::u16string const english = dialogs->translate(u"SettingsScheduleOverlaped");
    open();
    // Closing with the stored language already selected counts as no change. The translator must
    // therefore still give the English text afterwards, which shows no file was loaded.
    close();
    EXPECT_EQ(settings.language, u"Deutsch");
    EXPECT_EQ(dialogs->translate(u"SettingsScheduleOverlaped"), english);
}

TEST_F(SettingsLanguageTest, SwitchingLanguageChangesTheTextsOfTheOpenFormsAtOnce) {
    write_second_language(program_file("English.lng"), program_file("Deutsch.lng"));
    auto owner_skin = load_skin(dialog_test::settings_skin_path);
    // The owner form is built from its own copy of the settings skin. Its texts must change with
    // the switch too, not only those of the settings form.
    skinner::Form owner(nullptr, owner_skin.get(), u"Error", nullptr);
    SettingsLanguage& page = open(&owner).get_language();
    std::u16string const english_tab = form->get_tab().get_pages()[0]->get_text();
    auto* owner_button = dynamic_cast<skinner::ControlButtonBase*>(owner.find_control(u"btnOk"));
    ASSERT_NE(owner_button, nullptr);
    std::u16string const english_button = owner_button->get_text();
    ASSERT_FALSE(english_tab.empty());
    ASSERT_FALSE(english_button.empty());
    auto const& names = page.get_languages().get_items();
    // The order of the list is not fixed. With two entries, if the first is not Deutsch the second
    // must be.
    int const second = names[0] == u"Deutsch" ? 0 : 1;
    page.get_languages().set_selected_index(second);
    // apply() switches the language at once, while the form stays open.
    page.apply(settings);
    EXPECT_EQ(settings.language, u"Deutsch");
    EXPECT_EQ(form->get_tab().get_pages()[0]->get_text(), u"Zweite " + english_tab);
    // The form's own buttons are made afresh from the reloaded skin.
    owner_button = dynamic_cast<skinner::ControlButtonBase*>(owner.find_control(u"btnOk"));
    // The button is looked up again because the old pointer belongs to controls that the reload
    // replaced.
    ASSERT_NE(owner_button, nullptr);
    EXPECT_EQ(owner_button->get_text(), u"Zweite " + english_button);
    // The form is dropped without writing back; the language was already stored by apply().
    form.reset();
}

// A language file too large to be one is not taken, and the user is told which and why.
TEST_F(SettingsLanguageTest, ALanguageFileTooLargeIsRefusedWithOneSentence) {
    // The appended comment line alone is longer than max_file_bytes. The file therefore exceeds
    // the limit whatever the size of English.lng.
    std::string big = testing_support::read_host_file(program_file("English.lng"));
    big += "// " + std::string(liba::StringTranslator::max_file_bytes, 'x') + "\n";
    testing_support::write_host_file(program_file("Huge.lng"), big);
    // The English text is captured first, to show afterwards that nothing was reloaded.
    std::u16string const english_tab_caption = dialogs->translate(u"SettingsScheduleOverlaped");
    SettingsLanguage& page = open().get_language();
    auto const& names = page.get_languages().get_items();
    page.get_languages().set_selected_index(names[0] == u"Huge" ? 0 : 1);
    std::u16string message;
    // This is armed before apply(), because apply() shows the error box modally and returns only
    // once the box is closed. The check runs inside that box's loop.
    answer_error_box(message);
    page.apply(settings);
    // The refused file leaves both the stored language and the translator as they were.
    EXPECT_EQ(settings.language, u"English");
    EXPECT_EQ(message, u"Huge.lng is larger than a language file may be (1 MB), so the language stays as it was.");
    EXPECT_EQ(dialogs->translate(u"SettingsScheduleOverlaped"), english_tab_caption);
    form.reset();
}

// What a combo offers and what its field shows.
struct ComboTexts {
    std::vector<std::u16string> items;
    // -1 stands for no selection until texts_of() fills the field in from the combo.
    int selected = -1;
    std::u16string field;
};

template <class Combo>
ComboTexts texts_of(Combo& combo) {
    // Brace order matches the fields: items start empty, then come the selection and the text
    // shown in the combo's field.
    ComboTexts texts{{}, combo.get_selected_index(), combo.get_text_frame().get_text()};
    for (int index = 0; index < combo.get_item_count(); ++index) texts.items.push_back(combo.get_item_text(index));
    return texts;
}

// Mirrors what write_second_language() does to every text.
std::u16string in_second_language(const std::u16string& english) { return u"Zweite " + english; }

TEST_F(SettingsLanguageTest, SwitchingLanguageTranslatesThePagesOwnListsAtOnceAndKeepsTheirChoices) {
    write_second_language(program_file("English.lng"), program_file("Deutsch.lng"));
    // Each combo is given a choice other than its first, so a reset to index 0 after the switch
    // would be caught by the check below.
    settings.play.mode = 3;
    settings.play.turn_off = 10;
    settings.record.turn_off = 30;
    settings.buttons.keys = {u"Record"};
    settings.buttons.joy_left_action = u"Next";
    SettingsForm& shown = open();
    SettingsButtons& buttons = shown.get_buttons();
    // The last two rows are the joystick's left and right, so count minus 2 is the joystick's left
    // row. Making it current puts its "Next" into the action combo.
    int const joystick_row = buttons.get_list().get_row_count() - 2;
    buttons.get_list().set_current_row(joystick_row);  // the combo shows the joystick's "Next"

    struct Combo {
        const char* name;
        std::function<ComboTexts()> read;
    };
    // Each combo is read through a lambda so that the same reading can be repeated after the
    // switch, on whatever controls the pages hold then.
    std::vector<Combo> const combos = {
        {"play mode", [&] { return texts_of(shown.get_playback().get_mode()); }},
        {"play turn-off", [&] { return texts_of(shown.get_playback().get_turn_off()); }},
        {"recording turn-off", [&] { return texts_of(shown.get_recording().get_turn_off()); }},
        {"button action", [&] { return texts_of(buttons.get_assign()); }},
    };
    std::vector<ComboTexts> english;
    for (const Combo& combo : combos) english.push_back(combo.read());
    std::u16string const english_joystick = buttons.get_list().get_rows()[joystick_row].name;

    SettingsLanguage& page = shown.get_language();
    auto const& names = page.get_languages().get_items();
    // Picks Deutsch out of the two entries, whichever place it has.
    page.get_languages().set_selected_index(names[0] == u"Deutsch" ? 0 : 1);
    page.apply(settings);
    ASSERT_EQ(settings.language, u"Deutsch");

    for (std::size_t index = 0; index < combos.size(); ++index) {
        SCOPED_TRACE(combos[index].name);
        ComboTexts const before = english[index];
        // Guards the test itself: a first-entry choice could not tell a kept choice from a reset.
        ASSERT_GT(before.selected, 0) << "a choice other than the first shows a kept choice";
        ComboTexts const after = combos[index].read();
        EXPECT_EQ(after.selected, before.selected);
        ASSERT_EQ(after.items.size(), before.items.size());
        for (std::size_t item = 0; item < before.items.size(); ++item) {
            // Every entry, and the field, must carry exactly the prefix the second language adds.
            // The entry count must stay the same.
            EXPECT_EQ(after.items[item], in_second_language(before.items[item]));
        }
        EXPECT_EQ(after.field, in_second_language(before.field));
    }
    // The list's row names are translated too, not only the combos.
    EXPECT_EQ(buttons.get_list().get_rows()[joystick_row].name, in_second_language(english_joystick));

    // Writing back after the switch must store the same choices as before: a translation changes
    // no stored value.
    close();
    EXPECT_EQ(settings.play.mode, 3);
    EXPECT_EQ(settings.play.turn_off, 10);
    EXPECT_EQ(settings.record.turn_off, 30);
    EXPECT_EQ(settings.buttons.keys[0], u"Record");
    EXPECT_EQ(settings.buttons.joy_left_action, u"Next");
}

TEST_F(SettingsLanguageTest, WithoutALanguageFileTheLanguageStaysAsItWas) {
    // Without English.lng the program folder holds no language file at all.
    std::filesystem::remove(program_file("English.lng"));
    settings.language = u"English";
    SettingsLanguage& page = open().get_language();
    // The list is empty, and closing must leave the stored language untouched.
    EXPECT_EQ(page.get_languages().get_item_count(), 0);
    close();
    EXPECT_EQ(settings.language, u"English");
}

}  // namespace
}  // namespace settings_test
