/*
 * Builds the form test fixture. ProbeControl turns each event that reaches it into one line of the
 * shared Log, prefixed with its own name. It paints its rectangle in its colour before the base
 * control paints. TestForm logs clicks, commands and front texts the same way. FormTest::use_skin
 * writes the pictures to the device and compiles the skin XML into `properties`, which every form
 * is built from, so use_skin has to run before any form is constructed. painted() dispatches
 * queued messages until no form window has an update region and the screen is idle, and only then
 * takes the screenshot.
 */
#include "tests/skin/form_fixture.h"

#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/linux/user/screen_windows.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "skin/forms/form_impl.h"
#include "skin/lookup/properties_impl.h"
#include "skin/lookup/skin_resources.h"
#include "tests/skin/picture_fixture.h"
#include "tests/skin/skin_fixture.h"
#include "tests/support/eventually.h"
#include "tools/skin_compiler/skin_compiler.h"

namespace form_test {

namespace {

// Gives "x,y", so {20,20} becomes "20,20", the text the input tests compare against.
std::string point_text(skinner::Point point) { return std::to_string(point.x) + "," + std::to_string(point.y); }

// Each UTF-16 unit becomes one char, so only ASCII text comes through unchanged.
std::string narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

}  // namespace

// The base control gets the name widened byte by byte for its skin lookup, while label_ keeps the
// narrow name for log lines.
ProbeControl::ProbeControl(skinner::Container* container, const std::string& name, Log& log, std::uint32_t colour,
                           int lookup_mode)
    : skinner::Control(container, std::u16string(name.begin(), name.end()), lookup_mode),
      colour(colour),
      log_(log),
      label_(name) {}

ProbeControl::~ProbeControl() = default;

// Each line is the control's name, a space and the event, such as "a keydown 20".
void ProbeControl::note(const std::string& what) { log_.push_back(label_ + " " + what); }

// For example "down", {20,20} and 0 give "a down 20,20 0".
void ProbeControl::note_point(const std::string& what, skinner::Point point, unsigned flags) {
    note(what + " " + point_text(point) + " " + std::to_string(flags));
}

void ProbeControl::paint(skinner::Canvas& canvas, skinner::Point clip_position, skinner::Size clip_size) {
    note("paint");
    skinner::Point const p = get_position();
    skinner::Size const s = get_rect_size();
    // Splits 0xRRGGBB into its bytes: 0xFF0000 gives RGB(255, 0, 0), and the default colour 0
    // paints black.
    COLORREF const fill = RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    canvas.fill_rect(POINT{p.x, p.y}, POINT{s.width, s.height}, fill);
    // The base paint runs after the fill, so whatever it draws lies over the colour.
    skinner::Control::paint(canvas, clip_position, clip_size);
}

void ProbeControl::on_stylus_down(skinner::Point point, unsigned flags) { note_point("down", point, flags); }
void ProbeControl::on_stylus_up(skinner::Point point, unsigned flags) { note_point("up", point, flags); }
void ProbeControl::on_stylus_move(skinner::Point point, unsigned flags) { note_point("move", point, flags); }
void ProbeControl::on_button2_down(skinner::Point point, unsigned flags) { note_point("context-down", point, flags); }
void ProbeControl::on_button2_up(skinner::Point point, unsigned flags) { note_point("context-up", point, flags); }
void ProbeControl::on_button3_up(skinner::Point point, unsigned flags) { note_point("middle-up", point, flags); }

// The result says whether the character was taken; with the default false, the input tests expect
// the key-down behind the character to arrive as well.
bool ProbeControl::on_char(const std::u16string& text, unsigned) {
    note("char " + narrow(text));
    return takes_chars;
}

bool ProbeControl::on_keydown(int key) {
    note("keydown " + std::to_string(key));
    return takes_keys;
}

bool ProbeControl::on_keyup(int key) {
    note("keyup " + std::to_string(key));
    return takes_keys;
}

// Only the timer id is logged, and the second argument is ignored.
void ProbeControl::on_timer(UINT_PTR id, WPARAM) { note("timer " + std::to_string(id)); }
void ProbeControl::on_focus_gained() { note("focus"); }
void ProbeControl::on_focus_lost(skinner::Control*) { note("blur"); }

TestForm::TestForm(skinner::Form* owner, skinner::Properties* properties, const std::u16string& name, Log& log)
    : skinner::Form(owner, properties, name, nullptr), log_(log) {}

TestForm::~TestForm() = default;

// The sender must not be null, because its name is read for the log line.
void TestForm::on_click(skinner::Control* sender) { log_.push_back("click " + narrow(sender->get_name())); }

// Logs first and then defers to the base, so the base handling still runs and its result is
// returned.
bool TestForm::on_command(const std::u16string& command) {
    log_.push_back("command " + narrow(command));
    return skinner::Form::on_command(command);
}

// Replaces the base behaviour entirely: the text is only logged.
void TestForm::bring_to_front(const std::u16string& text) { log_.push_back("front " + narrow(text)); }

// form_xml("Main", 200, 200, "") yields a form with Size 200,200 and Position 0,0 and nothing
// inside; names and contents are pasted in without escaping.
std::string form_xml(const std::string& name, int width, int height, const std::string& inside, int x, int y) {
    return "<form name=\"" + name + "\"><point name=\"Size\" x=\"" + std::to_string(width) + "\" y=\"" +
           std::to_string(height) + "\"/><point name=\"Position\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\"/>" + inside + "</form>";
}

// Writes Position before Size, the reverse of form_xml, and puts `more` just before the closing
// tag.
std::string control_xml(const std::string& name, int x, int y, int width, int height, const std::string& more) {
    return "<control name=\"" + name + "\"><point name=\"Position\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\"/><point name=\"Size\" x=\"" + std::to_string(width) + "\" y=\"" +
           std::to_string(height) + "\"/>" + more + "</control>";
}

// Defaults to the same 240 x 320 screen that use_skin declares.
FormTest::FormTest() : FormTest("240x320") {}

// The stb picture loader is installed through `hooks`, which is declared before `screen` and so is
// already built here.
FormTest::FormTest(const char* screen_size, bool shell) : screen(screen_size, shell) {
    picture_fixture::use_stb_loader(hooks);
}

FormTest::~FormTest() = default;

void FormTest::use_skin(const std::string& forms) {
    using picture_fixture::image_of;
    // A masked picture is white where its mask is black (see-through).
    auto const half = image_of(20, 20, [](int x, int) { return x < 10 ? 0xFFFFFF : 0xFF0000; });
    // The mask is 0 for x < 10, so the left ten columns of "half" are see-through and the right
    // ten stay red.
    auto const mask = image_of(20, 20, [](int x, int) { return x < 10 ? 0 : 0xFFFFFF; });
    // "back" is only written beside the archive, as a PNG, and not into the archive itself.
    auto const back = image_of(16, 16, [](int, int) { return 0x0000FF; });
    // The archive holds the masked picture; the compiler reads the files beside it.
    picture_fixture::write_skin(device,
                                {testing_support::ZipEntry("half.bmp", picture_fixture::bmp_of(half)),
                                 testing_support::ZipEntry("half_1.bmp", picture_fixture::bmp_of(mask))},
                                {{"half.bmp", picture_fixture::bmp_of(half)},
                                 {"half_1.bmp", picture_fixture::bmp_of(mask)},
                                 {"back.png", picture_fixture::png_of(back)}});
    // The screen size here must match the Size given to PropertiesImpl below, and both pictures
    // are declared by name so that forms can refer to them.
    std::string const body = "<screens><screen width=\"240\" height=\"320\"/></screens>"
                             "<pictures><picture name=\"half\"/><picture name=\"back\"/></pictures>"
                             "<fonts><font description=\"14 1 0 0 Tahoma\"/></fonts>" +
                             forms;
    skin_compiler::SkinSource parsed;
    skin_compiler::Diagnostics diagnostics;
    // Compile errors do not stop the setup: each is recorded as a non-fatal failure with its
    // source line.
    auto image = skin_compiler::compile_skin(skin_test::source(body), device.host_path("skins/Test"), parsed, diagnostics);
    for (auto const& error : diagnostics.errors) ADD_FAILURE() << "line " << error.line << ": " << error.message;
    // Replaces any earlier properties, so later forms read the new skin.
    properties = std::make_unique<skinner::Properties>(std::make_unique<skinner::PropertiesImpl>(
        std::move(image), u"\\skins\\Test\\Test.skin", skinner::Size{240, 320}));
    // A fatal assertion in a void helper returns only from use_skin, so the calling test keeps
    // running.
    ASSERT_TRUE(properties->is_loaded());
}

bool FormTest::pump_until(const std::function<bool()>& done) { return pump_forms_until(done); }

bool FormTest::pump_until_in_front(HWND window, HWND focus) {
    return pump_forms_until_in_front(screen, window, focus);
}

platform::screen::ScreenPicture FormTest::painted() {
    // True only when no form window has an update region; passing FALSE asks without erasing.
    auto const nothing_to_paint = [] {
        for (skinner::Form* form : skinner::Form::get_forms()) {
            RECT rect;
            if (GetUpdateRect(form->get_window(), &rect, FALSE)) return false;
        }
        return true;
    };
    // The queue is drained whole each time, so the platform hears that this thread is idle.
    // Input can still be on its way (the up of a tap whose down was all a test waited for):
    // it keeps this thread busy for the screen until it is pumped too.
    auto const drained_and_idle = [&] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) skinner::dispatch_message(message);
        // Short-circuits in order: the screen is synced only once nothing is left to paint, and
        // idleness is checked only after the sync.
        return nothing_to_paint() && platform::detail::sync_screen() && screen.control().wait_idle(5);
    };
    // eventually() retries until the lambda holds; on a timeout the failure is recorded but the
    // screenshot is still taken.
    EXPECT_TRUE(testing_support::eventually(drained_and_idle));
    EXPECT_TRUE(nothing_to_paint());
    return screen.screenshot();
}

// The action runs later, when this thread's loop dispatches it, not inside this call.
void FormTest::post_action(std::function<void()> action) { actions_.post(std::move(action)); }

}  // namespace form_test
