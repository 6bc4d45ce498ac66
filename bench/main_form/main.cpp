// bench-main-form: the program's real main form painted in this process, on a headless screen
// of its own with the shell, the program's skin and language, and a new device.
//
//   bench-main-form [--size WxH] [--paints N]
//
// It builds the form as the program does at start (the Document, the skin, the form shown and
// the views refreshed) and prints the CPU time of this thread (user + system) for:
// - the first paint of the whole form;
// - a full repaint (the whole form invalidated and painted again), median of N (default 50);
// - a changed clock (its time a second on) and a changed lamp (switched on in its lit phase):
//   the rectangle each repaint covers next to the control's own, and the paint's CPU time.
// Instruction counts of the same paints: run it under
//   valgrind --tool=callgrind --toggle-collect='skinner::FormImpl::on_paint()' bench-main-form
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/change.h"
#include "app/document.h"
#include "foundation/application.h"
#include "native/native_controls.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "screens/control_clock.h"
#include "screens/control_flash.h"
#include "screens/main_form.h"
#include "screens/settings_skin.h"
#include "screens/system_colours.h"
#include "skin/forms/form_impl.h"
#include "skin/forms/skin_hooks.h"
#include "skin/lookup/properties.h"

namespace {

namespace fs = std::filesystem;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The device folder of this run, with the program's staged files; removed at the end.
class Device {
public:
    explicit Device(const std::string& size) {
        std::string pattern = (fs::temp_directory_path() / "sonbrix-bench-main-form-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        setenv("SONBRIX_DEVICE", folder_.c_str(), 1);
        setenv("SONBRIX_DISPLAY", "headless", 1);
        setenv("SONBRIX_DISPLAY_SIZE", size.c_str(), 1);
        setenv("SONBRIX_SHELL", "on", 1);
        setenv("SONBRIX_AUDIO", "virtual", 1);
        setenv("SONBRIX_MODULE", "\\Program Files\\Sonbrix\\Sonbrix.exe", 1);
        fs::create_directories(fs::path(folder_) / "fs");
        fs::copy(SONBRIX_BENCH_STAGE, fs::path(folder_) / "fs", fs::copy_options::recursive);
    }
    ~Device() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    bool ready() const { return !folder_.empty(); }

private:
    std::string folder_;
};

// The CPU time of painting what is due on the window now.
double paint_ms(HWND window) {
    double const start = thread_cpu_ms();
    UpdateWindow(window);
    return thread_cpu_ms() - start;
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) skinner::dispatch_message(message);
}

// The part of the window that waits to be painted now.
RECT due_rect(HWND window) {
    RECT due{};
    GetUpdateRect(window, &due, FALSE);
    return due;
}

// A change's repaint: the rectangle it covered next to the control's own, and its CPU time.
void print_change(const char* what, const RECT& due, const skinner::Control& control, double ms) {
    skinner::Point const p = control.get_position();
    skinner::Size const s = control.get_rect_size();
    std::printf("%s: repainted %ldx%ld at (%ld,%ld), the control %dx%d at (%d,%d); %.3f ms CPU\n", what,
                static_cast<long>(due.right - due.left), static_cast<long>(due.bottom - due.top),
                static_cast<long>(due.left), static_cast<long>(due.top), s.width, s.height, p.x, p.y, ms);
}

int run(const std::string& size, int paints) {
    Device device(size);
    if (!device.ready()) return 1;
    native::start_native_controls();
    auto application = std::make_unique<os::Application>(nullptr, u"Sonbrix");
    int status = 0;
    {
        Document document;
        skinner::Size const screen = skinner::get_screen_size();
        skinner::set_skin_hooks(skinner::program_skin_hooks());
        screens::match_system_colours_to_skins();
        skinner::Properties skin(document.get_settings().skin, screen);
        std::u16string const language = document.get_settings().get_language_path();
        skin.set_language(language);
        set_settings_skin_language(language);
        auto form = std::make_unique<MainForm>(&skin, u"Main");
        HWND const window = form->get_window();
        form->show(true);
        document.refresh_views(Change(true, true, true, true));
        double const first = paint_ms(window);
        pump();
        paint_ms(window);

        std::vector<double> full;
        for (int paint = 0; paint < paints; ++paint) {
            form->invalidate_rect({0, 0}, form->get_size());
            full.push_back(paint_ms(window));
        }
        std::printf("main form at %s (%dx%d): first paint %.2f ms CPU; full repaint median %.3f ms CPU "
                    "(min %.3f, %d paints)\n",
                    size.c_str(), form->get_size().width, form->get_size().height, first, median(full),
                    *std::min_element(full.begin(), full.end()), paints);

        auto* const clock = dynamic_cast<screens::ControlClock*>(form->find_control(u"Clock"));
        auto* const lamp = dynamic_cast<screens::ControlFlash*>(form->find_control(u"checkPlay"));
        if (!clock || !lamp) {
            std::fprintf(stderr, "bench-main-form: the main form has no Clock or checkPlay\n");
            status = 1;
        } else {
            clock->set_time(61.0, 59.0);
            paint_ms(window);
            clock->set_time(62.0, 58.0);
            RECT due = due_rect(window);
            print_change("a changed clock", due, *clock, paint_ms(window));
            // Switched on, the lamp shows its "On" picture in the odd half seconds.
            lamp->set_flashing(true);
            while (!lamp->is_lit()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lamp->on_timer(lamp->get_timer_id(), 0);
            due = due_rect(window);
            print_change("a changed lamp", due, *lamp, paint_ms(window));
            lamp->set_flashing(false);
        }
        form.reset();
    }
    application.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string size = "480x640";
    int paints = 50;
    for (int index = 1; index < argc; ++index) {
        std::string const argument = argv[index];
        if (argument == "--size" && index + 1 < argc) size = argv[++index];
        else if (argument == "--paints" && index + 1 < argc) paints = std::max(1, std::atoi(argv[++index]));
        else {
            std::fputs("usage: bench-main-form [--size WxH] [--paints N]\n", stderr);
            return 2;
        }
    }
    return run(size, paints);
}
