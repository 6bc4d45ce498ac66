// Forms on the headless screen: a form of 50 skinned buttons from its construction to its
// first painted frame, and a full repaint of a 480 x 640 form. Each benchmark also does the
// same work without the skin (a plain window whose paint fills the same rectangles) and
// reports `ratio_to_bare`: the form's time over the bare time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_device.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/forms/form.h"
#include "skin/lookup/properties.h"
#include "tests/skin/png_fixture.h"
#include "tools/skin_compiler/skin_compiler.h"

namespace {

// One count drives the skin's controls, the buttons BenchForm makes and the rectangles the bare
// window fills, so the form and the bare paint cover the same 50 rectangles.
constexpr int control_count = 50;
using Clock = std::chrono::steady_clock;

// Lays the buttons out 5 to a row with a pitch of 94 x 62 (88 x 56 plus a 6-pixel gap) after an
// 8-pixel margin. For example, index 12 is at column 2, row 2, giving {196, 132, 284, 188}, and
// index 49 ends at (472, 622), inside the 480 x 640 form.
RECT button_rect(int index) {
    int const x = 8 + (index % 5) * 94;
    int const y = 8 + (index / 5) * 62;
    return {x, y, x + 88, y + 56};
}

// The control names btn0 to btn49 must match the names BenchForm gives its buttons. Each control's
// position comes from button_rect, so the skinned form and the bare paint place the buttons alike.
std::string skin_source() {
    std::string form = "<form name=\"Bench\"><point name=\"Size\" x=\"480\" y=\"640\"/>"
                       "<picture name=\"Background\" image=\"back\" outer=\"0 0 32 32\" inner=\"8 8 24 24\" stretch=\"1\"/>";
    for (int index = 0; index < control_count; ++index) {
        RECT const r = button_rect(index);
        form += "<control name=\"btn" + std::to_string(index) + "\"><point name=\"Position\" x=\"" +
                std::to_string(r.left) + "\" y=\"" + std::to_string(r.top) + "\"/><point name=\"Size\" x=\"88\" y=\"56\"/>"
                "<picture name=\"Normal\" image=\"button\" outer=\"0 0 32 32\" inner=\"6 6 26 26\" stretch=\"1\"/>"
                "<font name=\"Normal\" description=\"14 1 0 0 Tahoma\"/><color name=\"Normal\" value=\"#FFFFFF\"/>"
                "<string name=\"Text\" value=\"Button " + std::to_string(index) + "\"/></control>";
    }
    // The form element opened in `form` is closed here. The pictures "back" and "button" name the
    // back.png and button.png files that BenchSkin writes into the skin folder.
    return "<skin compatibility=\"Sonbrix_500\"><screens><screen width=\"480\" height=\"640\"/></screens>"
           "<pictures><picture name=\"back\"/><picture name=\"button\"/></pictures>"
           "<fonts><font description=\"14 1 0 0 Tahoma\"/></fonts>" + form + "</form></skin>";
}

// The device, its skin folder and the compiled skin, made once for every benchmark here.
struct BenchSkin {
    // Members are built before the constructor body, so the device exists by the time the body
    // reads SONBRIX_DEVICE and writes under it.
    bench::BenchDevice device;
    std::unique_ptr<skinner::Properties> properties;

    BenchSkin() {
        std::filesystem::path const folder = std::filesystem::path(std::getenv("SONBRIX_DEVICE")) / "fs/skins/Bench";
        std::filesystem::create_directories(folder);
        png_fixture::Image image;
        image.width = image.height = 32;
        // Both pictures are the same 32 x 32 image, matching the outer rectangle "0 0 32 32" that
        // the skin gives each of them.
        for (const char* name : {"back.png", "button.png"}) {
            png_fixture::Bytes const bytes = png_fixture::write_with_libpng(image);
            std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
        }
        skin_compiler::SkinSource source;
        skin_compiler::Diagnostics diagnostics;
        // Compile errors are only printed. Properties are still built from whatever bytes came
        // back, so a broken skin shows up as stderr lines rather than a stop.
        auto image_bytes = skin_compiler::compile_skin(skin_source(), folder, source, diagnostics);
        for (auto const& error : diagnostics.errors) std::fprintf(stderr, "bench skin, line %d: %s\n", error.line, error.message.c_str());
        properties = std::make_unique<skinner::Properties>(std::make_unique<skinner::PropertiesImpl>(
            std::move(image_bytes), u"\\skins\\Bench\\Bench.skin", skinner::Size{480, 640}));
    }
};

// Because it is a function-local static, the skin is built on the first call only, and every
// benchmark after that shares it.
BenchSkin& bench_skin() {
    static BenchSkin skin;
    return skin;
}

// The form with its 50 buttons, as a screen builds it.
struct BenchForm {
    // The form is declared before the buttons, so it exists when each button is given &form, and
    // it is destroyed after them.
    skinner::Form form{nullptr, bench_skin().properties.get(), u"Bench", nullptr};
    std::vector<std::unique_ptr<skinner::ControlButton>> buttons;
    BenchForm() {
        for (int index = 0; index < control_count; ++index) {
            std::string const name = "btn" + std::to_string(index);
            // Widens each char of the ASCII name into a char16_t.
            buttons.push_back(std::make_unique<skinner::ControlButton>(&form, std::u16string(name.begin(), name.end())));
        }
    }
};


// The same rectangles filled by a plain window: the background, then every button.
LRESULT bare_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Only painting is handled; every other message goes to the default procedure.
    if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC const dc = BeginPaint(window, &paint);
    RECT const whole{0, 0, 480, 640};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    for (int index = 0; index < control_count; ++index) {
        RECT const r = button_rect(index);
        // Alternates white and black buttons so that both brushes are used, as the skinned buttons
        // are all painted.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(index % 2 ? WHITE_BRUSH : BLACK_BRUSH)));
    }
    EndPaint(window, &paint);
    return 0;
}

HWND make_bare_window() {
    // The lambda runs once, on the first call, so the class is registered once and later calls
    // only create windows.
    static bool const registered = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = bare_procedure;
        window_class.lpszClassName = u"BenchBareForm";
        return RegisterClassW(&window_class) != 0;
    }();
    (void)registered;
    // WS_VISIBLE and the 480 x 640 size make UpdateWindow paint the same area as the form.
    return CreateWindowExW(0, u"BenchBareForm", u"", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
}

// Dispatches what the windows queued, so messages left by one iteration do not pile up into the
// next.
void drain_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void report_ratio(benchmark::State& state, double form_seconds, double bare_seconds) {
    // Gives 0 when no bare time was measured. For example, 3 ms of form time over 1 ms of bare
    // time gives 3.
    state.counters["ratio_to_bare"] = bare_seconds > 0 ? form_seconds / bare_seconds : 0;
}

void BM_FormColdStartToFirstFrame(benchmark::State& state) {
    // Builds the shared skin before the loop, so compiling it falls outside every timed iteration.
    bench_skin();
    double form_seconds = 0, bare_seconds = 0;
    for (auto _ : state) {
        auto const start = Clock::now();
        {
            BenchForm bench_form;
            UpdateWindow(bench_form.form.get_window());
            form_seconds += seconds_since(start);
            state.PauseTiming();
        }
        // The bare window is timed by its own clock while the benchmark's timer is paused, so only
        // the form's time goes into the reported figure.
        auto const bare_start = Clock::now();
        HWND const bare = make_bare_window();
        UpdateWindow(bare);
        bare_seconds += seconds_since(bare_start);
        DestroyWindow(bare);
        drain_messages();
        state.ResumeTiming();
    }
    report_ratio(state, form_seconds, bare_seconds);
}
BENCHMARK(BM_FormColdStartToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FormFullRepaint(benchmark::State& state) {
    bench_skin();
    BenchForm bench_form;
    HWND const form_window = bench_form.form.get_window();
    HWND const bare = make_bare_window();
    // Both windows get their first paint before the loop, so each iteration measures only a
    // repaint.
    UpdateWindow(form_window);
    UpdateWindow(bare);
    double form_seconds = 0, bare_seconds = 0;
    for (auto _ : state) {
        auto const start = Clock::now();
        // Invalidates the whole form; UpdateWindow then paints it before the clock is read.
        bench_form.form.invalidate_rect({0, 0}, bench_form.form.get_size());
        UpdateWindow(form_window);
        form_seconds += seconds_since(start);
        state.PauseTiming();
        auto const bare_start = Clock::now();
        InvalidateRect(bare, nullptr, FALSE);
        UpdateWindow(bare);
        bare_seconds += seconds_since(bare_start);
        drain_messages();
        state.ResumeTiming();
    }
    report_ratio(state, form_seconds, bare_seconds);
    DestroyWindow(bare);
}
BENCHMARK(BM_FormFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
