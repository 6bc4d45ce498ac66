/*
 * Builds the XML records of a small combo and tab skin, and gives the combo tests hooks to drive
 * it from inside running message loops. ComboForm writes combo, selection and item-click lines to
 * the shared log and can call back a test when a combo changes. LoopGuard and ComboFixture::when
 * both rest on thread timers whose callbacks are in this file. The guard's window and the list of
 * waiting actions are file-level state, so a second guard replaces the first one's window.
 */
#include "tests/skin/combo_fixture.h"

#include <memory>
#include <vector>

#include "platform/messages.h"
#include "platform/timers.h"
#include "skin/controls/control.h"
#include "skin/forms/form.h"

namespace form_test {

namespace {

// Each UTF-16 unit becomes one char, so log lines read as expected for ASCII control names.
std::string narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

// A text look under one key: an optional picture, then the Tahoma 14 font and the text colour
// under the same key. An empty image leaves the picture record out, as the field kinds below do.
std::string look_xml(const std::string& key, const std::string& image, const std::string& colour) {
    std::string picture = image.empty() ? "" : picture_xml(key, image);
    return picture + "<font name=\"" + key + "\" description=\"14 1 0 0 Tahoma\"/><color name=\"" + key +
           "\" value=\"" + colour + "\"/>";
}

std::string point_xml(const std::string& key, int x, int y) {
    return "<point name=\"" + key + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
}

// Set by LoopGuard for on_guard to post to, and cleared again by its destructor.
HWND guarded_window = nullptr;
bool guard_fired = false;
constexpr UINT_PTR guard_timer = 0x6A7D;

// Fires once: the timer is killed before the end message goes out, and the flag lets fired()
// report that the loop had to be stopped.
void on_guard(HWND, UINT, UINT_PTR, DWORD) {
    guard_fired = true;
    KillTimer(nullptr, guard_timer);
    PostMessageW(guarded_window, skinner::WM_END_MODAL, 0, 0);
}

// A timer, not a posted message: posted messages come before the input, which the actions
// often wait for.
struct Waiting {
    std::function<bool()> condition;
    std::function<void()> action;
};
// One list for the whole test program, kept in a function-local static; ComboFixture's destructor
// empties it between tests.
std::vector<Waiting>& waiting() {
    static std::vector<Waiting> list;
    return list;
}
constexpr UINT_PTR poll_timer = 0x6A7E;

// Runs at most one action per tick, the first whose condition holds. The entry is moved out and
// erased before its action runs, so a nested pass of this callback cannot pick it again. The
// return right after the erase means the invalidated iterator is never advanced.
void on_poll(HWND, UINT, UINT_PTR, DWORD) {
    auto& list = waiting();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!it->condition()) continue;
        Waiting const due = std::move(*it);
        list.erase(it);
        if (list.empty()) KillTimer(nullptr, poll_timer);
        // It may run a loop of its own, in which the timer asks for the others.
        due.action();
        return;
    }
}

}  // namespace

ComboForm::ComboForm(skinner::Properties* properties, const std::u16string& name, Log& log)
    : EventForm(properties, name, log), log_(log) {}

void ComboForm::on_selection_changed(skinner::Control* sender) {
    log_.push_back("selection " + narrow(sender->get_name()));
}

void ComboForm::on_combo_changed(skinner::Control* combo) {
    log_.push_back("combo-changed " + narrow(combo->get_name()));
    // on_combo is optional; an empty function is skipped.
    if (on_combo) on_combo();
}

void ComboForm::on_item_click(skinner::Control*, skinner::Cell cell) {
    log_.push_back("item-click " + std::to_string(cell.column) + "," + std::to_string(cell.row));
}

// The drop-down size is written as given; combo_records(0, 60) writes x="0" y="60".
std::string combo_records(int drop_width, int drop_height) {
    return picture_xml("Background", "green") + picture_xml("BackgroundDisabled", "red") +
           string_xml("ButtonKind", "Combo.Button") +
           integer_xml("ButtonWidth", 20) + string_xml("EditKind", "Combo.Field") + string_xml("DropdownForm", "Drop") +
           string_xml("ListKind", "Combo.List") + point_xml("DropdownSize", drop_width, drop_height);
}

// "Drop" is a fixed 120 by 60 form with no controls, the DropdownForm that combo_records names.
// The kind names here must match the strings that combo_records and tab_records write.
std::string combo_skin(const std::string& form, int width, int height, const std::string& controls) {
    return form_xml(form, width, height, picture_xml("Background", "colon") + controls) +
           form_xml("Drop", 120, 60, "") +
           "<kind name=\"Combo.Button\">" + picture_xml("Normal", "blue") + picture_xml("Disabled", "yellow") +
           integer_xml("WantFocus", 0) + "</kind>" +
           "<kind name=\"Combo.Field\">" + look_xml("Normal", "", "#000000") + look_xml("Disabled", "", "#FFFFFF") +
           string_xml("HAlignment", "LEFT") +
           point_xml("BorderMin", 4, 0) + "</kind>" +
           "<kind name=\"Combo.List\">" + picture_xml("Normal", "yellow") + look_xml("ItemNormal", "", "#000000") +
           look_xml("ItemSelection", "blue", "#FFFFFF") + integer_xml("ItemHeight", 20) + integer_xml("Indent", 4) +
           "</kind>" +
           "<kind name=\"Tab.Header\">" + look_xml("ItemNormal", "yellow", "#000000") +
           look_xml("ItemSelection", "green", "#000000") + integer_xml("ItemHeight", 20) + "</kind>" +
           "<kind name=\"Tab.Left\">" + picture_xml("Normal", "red") + "</kind>" +
           "<kind name=\"Tab.Right\">" + picture_xml("Normal", "blue") + "</kind>";
}

// Orientation is written only when a value is given, so the default call leaves that record out.
std::string tab_records(const std::string& orientation) {
    return string_xml("FormTemplate", "Pages") + string_xml("KindGrid", "Tab.Header") +
           string_xml("KindMin", "Tab.Left") + string_xml("KindMax", "Tab.Right") + integer_xml("HeaderHeight", 20) +
           integer_xml("ButtonWidth", 16) + integer_xml("TextBorder", 4) +
           (orientation.empty() ? "" : string_xml("Orientation", orientation));
}

// Clears the shared flag so each guard starts unfired. The windowless timer calls on_guard after
// ten seconds.
LoopGuard::LoopGuard(HWND window) {
    guarded_window = window;
    guard_fired = false;
    // A guard against a test that would wait for ever, not a measure of time.
    SetTimer(nullptr, guard_timer, 10000, on_guard);
}

// Stops the timer and forgets the window, so a guard that never fired cannot post after its test.
LoopGuard::~LoopGuard() {
    KillTimer(nullptr, guard_timer);
    guarded_window = nullptr;
}

bool LoopGuard::fired() const { return guard_fired; }

// Pending actions capture a test's objects, so the timer and the list are cleared to keep them
// from running in a later test.
ComboFixture::~ComboFixture() {
    KillTimer(nullptr, poll_timer);
    waiting().clear();
}

// Adds the pair and starts a 1 ms polling timer. The action runs inside whichever message loop
// dispatches that timer once the condition holds.
void ComboFixture::when(std::function<bool()> condition, std::function<void()> action) {
    waiting().push_back({std::move(condition), std::move(action)});
    SetTimer(nullptr, poll_timer, 1, on_poll);
}

}  // namespace form_test
