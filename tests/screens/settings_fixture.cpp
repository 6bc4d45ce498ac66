/*
 * Builds and tears down the settings form for the tests, and runs checks from a timer inside
 * whichever modal loop is pumping at the time. open() creates a SettingsForm that edits the
 * fixture's settings; close() lets every page write back through can_close() before destroying the
 * form. TickCheck keeps one check at a time in a file-wide function, with a hidden window whose
 * timer calls it every 10 ms until it returns true. answer_error_box() uses it to find an error
 * box, read its message and close it.
 */
#include "tests/screens/settings_fixture.h"

#include <functional>

#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "screens/message_forms.h"
#include "skin/controls/frame.h"
#include "skin/controls/tab.h"

namespace settings_test {

SettingsForm& SettingsFormTest::open(skinner::Form* owner) {
    form = std::make_unique<SettingsForm>(owner, dialogs.get(), &settings);
    return *form;
}

void SettingsFormTest::close() {
    // Closing when no form is open does nothing, so a test may call close() after a reset().
    if (!form) return;
    form->can_close();
    form.reset();
}

void SettingsFormTest::show_page(skinner::ControlTabElement& page) {
    page.set_visible(true);
    settle();
}

namespace {

// There is one pending check for the whole file. A second start() replaces the first check, and
// the destructor clears it.
std::function<bool()> pending_check;

LRESULT checker_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The timer keeps ticking while the check returns false. It is stopped, and the check dropped,
    // only after a true result.
    if (message == WM_TIMER && pending_check && pending_check()) {
        KillTimer(window, wparam);
        pending_check = nullptr;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

TickCheck::TickCheck() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = checker_procedure;
    window_class.lpszClassName = u"SettingsTestChecker";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, u"SettingsTestChecker", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

TickCheck::~TickCheck() {
    pending_check = nullptr;
    DestroyWindow(window_);
    UnregisterClassW(u"SettingsTestChecker", nullptr);
}

void TickCheck::start(std::function<bool()> check) {
    pending_check = std::move(check);
    SetTimer(window_, 1, 10, nullptr);
}

skinner::Form* find_error_box() {
    for (skinner::Form* shown : skinner::Form::get_forms()) {
        if (dynamic_cast<screens::ErrorForm*>(shown)) return shown;
    }
    return nullptr;
}

SettingsFormTest::SettingsFormTest(const char* screen_size) : DialogTest(screen_size) {}

SettingsFormTest::~SettingsFormTest() = default;

void SettingsFormTest::answer_error_box(std::u16string& message) {
    checker_.start([&message] {
        skinner::Form* const box = find_error_box();
        if (!box) return false;
        auto* const text = dynamic_cast<skinner::ControlFrame*>(box->find_control(u"frmMessage"));
        // A box without a message frame is still closed, with a marker text kept as its message.
        message = text ? text->get_text() : u"(no message frame)";
        PostMessageW(box->get_window(), WM_CLOSE, 0, 0);
        return true;
    });
}

std::string SettingsFormTest::program_file(const std::string& name) const {
    return device.fs() + "/Program Files/Sonbrix/" + name;
}

}  // namespace settings_test
