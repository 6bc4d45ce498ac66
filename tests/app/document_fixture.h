// A Document on the virtual sound device in a private device folder, with the program's
// folder in place and helpers to run its timer step until something happens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/document.h"
#include "foundation/paths.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/system_time.h"
#include "tests/support/virtual_wave.h"

namespace testing_support {

class RecordingView : public Document::View {
public:
    void on_document_changed(const Change& change) override { changes.push_back(change); }
    std::vector<Change> changes;
};

// The data chunk of a WAV file written by the program.
inline std::string wav_data(const std::string& file) {
    auto const at = file.find("data");
    if (at == std::string::npos) return {};
    return file.substr(at + 8);
}

class DocumentFixture : public VirtualWaveTest {
protected:
    DocumentFixture() { std::filesystem::create_directories(device.host_path("Program Files/Sonbrix")); }

    static void store_settings(const Settings& settings) {
        ASSERT_TRUE(settings.save(os::join_path(u"%app_path%", u"Sonbrix.xml")));
    }
    static os::DateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
        return os::DateTime(make_time(year, month, day, hour, minute));
    }
    static bool wait_until(const std::function<bool()>& condition) { return eventually(condition); }

    // Runs the program's 0.2 s timer on this thread as the main form runs it: every tick is
    // one timer step of the Document, every other message is dispatched. Returns when the
    // Document plays no more.
    static void run_timer_until_stopped(Document& document) {
        UINT_PTR const timer = SetTimer(nullptr, 0, 200, nullptr);
        ASSERT_NE(timer, 0u);
        // A guard against a hang, not a timing check.
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        MSG message;
        while (document.is_playing() && std::chrono::steady_clock::now() < give_up) {
            if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
            if (message.message == WM_TIMER && message.wParam == timer) document.on_timer();
            else DispatchMessageW(&message);
        }
        KillTimer(nullptr, timer);
        EXPECT_FALSE(document.is_playing()) << "still playing after a minute";
    }

    ScopedEnvironment module{"SONBRIX_MODULE", "\\Program Files\\Sonbrix\\Sonbrix.exe"};
};

}  // namespace testing_support
