/*
 * Sets up and tears down the main form for screen tests. The constructor copies the staged files
 * into the test device and builds a headless screen. make_form can save settings first, then
 * builds the Document, the skin and the form in that order, and destroy_form releases them in
 * reverse. request drives one request handler through the clipboard channel's object stack.
 * answer_error_forms points a file-local pointer at errors_shown and starts a hidden window whose
 * timer reads and closes whatever error form is modal.
 */
#include "tests/screens/main_form_fixture.h"

#include <filesystem>

#include "app/comm/comm_clipboard.h"
#include "app/comm/serializable.h"
#include "app/constants.h"
#include "foundation/paths.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "screens/system_colours.h"
#include "screens/message_forms.h"
#include "screens/settings_skin.h"
#include "skin/forms/form_impl.h"
#include "skin/controls/frame.h"

namespace screens_test {

namespace {

// Timer id that answer_procedure acts on; any other WM_TIMER id falls through to DefWindowProcW.
constexpr UINT_PTR answer_timer = 1;
// The only way answer_procedure reaches the fixture's errors_shown. It is set by
// answer_error_forms and cleared by the destructor, and while it is null, caught error forms are
// left open.
std::vector<std::string>* answered = nullptr;

// Keeps only the low byte of each UTF-16 unit, so only ASCII text comes through unchanged.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Gives an empty string when the form has no control of that name or the control is not a frame.
std::string frame_text(skinner::Form& form, const char16_t* name) {
    auto* const frame = dynamic_cast<skinner::ControlFrame*>(form.find_control(name));
    return frame ? narrow(frame->get_text()) : std::string();
}

// Timer ticks are dispatched by any running message loop, so this runs inside the error form's own
// modal loop. It records caption and message as "caption / message" and then closes the form.
LRESULT answer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_TIMER || wparam != answer_timer) return DefWindowProcW(window, message, wparam, lparam);
    auto* const error = dynamic_cast<screens::ErrorForm*>(skinner::Form::get_current_modal());
    // A tick with no error form modal, or after the fixture cleared answered, changes nothing but
    // still reports the message handled.
    if (error && answered) {
        answered->push_back(frame_text(*error, u"frmCaption") + " / " + frame_text(*error, u"frmMessage"));
        error->close();
    }
    return 0;
}

}  // namespace

void put_staged_files(const testing_support::TestDevice& device) {
    // overwrite_existing lets the copy land on files already in the device without failing.
    std::filesystem::copy(SONBRIX_DATA_STAGE, device.fs(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

MainFormTest::MainFormTest(bool shell, const char* size) {
    // Staged files go in first, so the skins and language files exist before any form is made.
    put_staged_files(device);
    screen_ = std::make_unique<testing_support::TestScreen>(size, shell);
}

MainFormTest::~MainFormTest() {
    // Order matters: the answering window and the answered pointer go before the form, so no tick
    // touches a form being destroyed. A new clipboard is installed last, so the next test's
    // channel stack starts empty.
    if (answers_) DestroyWindow(answers_);
    answered = nullptr;
    destroy_form();
    CCommClipboard::install(new CCommClipboard);
}

void MainFormTest::make_form(const Settings* settings) {
    if (settings) {
        // Settings are written to the settings file before the Document below is constructed, so
        // it can start from them.
        ASSERT_TRUE(settings->save(os::join_path(u"%app_path%", u"Sonbrix.xml")));
    }
    document_ = std::make_unique<Document>();
    screens::match_system_colours_to_skins();  // as the program does at start
    // The skin is loaded for the current screen size. It must be compatible and take the
    // Document's language before the form is built from it.
    skin_ = std::make_unique<skinner::Properties>(constants::startup_globals().default_skin_path,
                                                  skinner::get_screen_size());
    ASSERT_TRUE(skin_->is_suitable(constants::skin_compatibility_name, skinner::get_screen_size()));
    ASSERT_TRUE(skin_->set_language(document_->get_settings().get_language_path()));
    ASSERT_TRUE(get_settings_skin().set_language(document_->get_settings().get_language_path()));
    form_ = std::make_unique<MainForm>(skin_.get(), u"Main");
}

void MainFormTest::destroy_form() {
    // Reverse order of creation: the form goes before the skin and Document it was built with.
    form_.reset();
    skin_.reset();
    document_.reset();
}

// Example: a handler that accepts pushes true and returns nonzero, giving true. A failed push, a
// zero return or no readable Bool gives nullopt.
std::optional<bool> MainFormTest::request(std::uint32_t (MainForm::*handler)(), const std::u16string& text) {
    CCommClipboard* const stack = CCommClipboard::instance();
    CSerializableString const request_text(text.c_str());
    if (!CCommClipboard::write_object(stack, &request_text)) return std::nullopt;
    // A zero return means no reply was pushed, so nothing is popped.
    if ((form_.get()->*handler)() == 0) return std::nullopt;
    CSerializableBool reply;
    if (!CCommClipboard::read_object(stack, &reply)) return std::nullopt;
    return reply.get_value();
}

void MainFormTest::answer_error_forms() {
    answered = &errors_shown;
    answers_ = make_ticking_window(u"MainFormTestAnswers", answer_procedure, answer_timer);
}

HWND MainFormTest::make_ticking_window(const char16_t* class_name, WNDPROC procedure, UINT_PTR timer) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class);
    HWND const window = CreateWindowExW(0, class_name, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // No TIMERPROC is given, so each tick arrives as WM_TIMER through whatever loop this thread is
    // running, a modal form's included.
    SetTimer(window, timer, 5, nullptr);
    return window;
}

}  // namespace screens_test
