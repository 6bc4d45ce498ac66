#include "foundation/application.h"

#include "foundation/active_scheduler.h"
#include "foundation/com_initializer.h"
#include "foundation/log.h"
#include "platform/cursors.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/mutex.h"
#include "platform/windows.h"

namespace os {
namespace {

Application* the_instance = nullptr;

constexpr std::size_t longest_class_name = 38;

// How long a start goes on looking for an instance that holds the start-up mutex but shows
// no window, and how often it looks.
constexpr DWORD ending_allowance_ms = 2000;
constexpr DWORD look_again_ms = 100;

void log_destruction_step(const char* step) {
    get_log() << static_cast<int>(GetTickCount()) << " Application::~Application " << step << "\n";
}

}  // namespace

// The EnumWindows callback of the instance search.
struct InstanceSearch {
    static BOOL visit(HWND window, LPARAM parameter) {
        auto& application = *reinterpret_cast<Application*>(parameter);
        WCHAR name[longest_class_name + 1];
        int const length = GetClassNameW(window, name, static_cast<int>(longest_class_name + 1));
        if (std::u16string_view(name, static_cast<std::size_t>(length)) != application.window_class_name_) {
            return TRUE;
        }
        if (GetParent(window)) return TRUE;
        application.previous_instance_found_ = true;
        std::u16string& text = application.command_line_;
        COPYDATASTRUCT data{0, static_cast<DWORD>(text.size() * sizeof(char16_t)), text.data()};
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        return FALSE;
    }
};

Application::Application(HINSTANCE__* instance, const std::u16string& name)
    : com_(new ComInitializer), instance_(instance), window_class_name_(u"SkinnerClass_" + name) {
    if (window_class_name_.size() > longest_class_name) {
        fatal_error(u"Application::Application", u"Application name is too long. Sorry.");
    }
    if (the_instance) fatal_error(u"Application::Application", u"instance != 0");
    the_instance = this;
    scheduler_ = new CActiveScheduler;
}

Application::~Application() {
    log_destruction_step("1");
    delete scheduler_;
    scheduler_ = nullptr;
    log_destruction_step("2");
    finish_startup();
    close_startup_mutex();
    log_destruction_step("3");
    delete com_;
    com_ = nullptr;
    log_destruction_step("4");
    the_instance = nullptr;
}

Application* Application::instance() { return the_instance; }

bool Application::find_previous_instance(const std::u16string& command_line) {
    // A start beside a screen that does not answer ends with the screen's words within its
    // limits, rather than waiting on an instance held by that screen and handing it a command
    // line that it could show nothing of.
    platform::end_unless_screen_answers();
    command_line_ = command_line;
    DWORD const began = GetTickCount();
    for (;;) {
        HANDLE const mutex = CreateMutexW(nullptr, FALSE, window_class_name_.c_str());
        if (!mutex) return false;
        bool const another_instance = GetLastError() == ERROR_ALREADY_EXISTS;
        startup_mutex_ = mutex;
        WaitForSingleObject(mutex, INFINITE);
        startup_mutex_owned_ = true;
        previous_instance_found_ = false;
        EnumWindows(InstanceSearch::visit, reinterpret_cast<LPARAM>(this));
        if (previous_instance_found_ || !another_instance) break;
        // The name is held, yet no window answered. An instance that is ending holds the name
        // a moment after its form is gone, so the search looks again for a while; an instance
        // whose window cannot be reached (hung, stopped) runs all the same, and the command
        // line is lost then, as with a window that does not answer.
        if (GetTickCount() - began >= ending_allowance_ms) {
            previous_instance_found_ = true;
            break;
        }
        close_startup_mutex();
        Sleep(look_again_ms);
    }
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return previous_instance_found_;
}

void Application::on_main_form_closed() { close_startup_mutex(); }

void Application::close_startup_mutex() {
    if (startup_mutex_owned_) {
        ReleaseMutex(startup_mutex_);
        startup_mutex_owned_ = false;
    }
    if (startup_mutex_) {
        CloseHandle(startup_mutex_);
        startup_mutex_ = nullptr;
    }
}

void Application::finish_startup() {
    SetCursor(nullptr);
    if (startup_mutex_owned_) {
        ReleaseMutex(startup_mutex_);
        startup_mutex_owned_ = false;
    }
}

}  // namespace os
