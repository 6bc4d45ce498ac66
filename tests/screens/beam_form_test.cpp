// Beaming a file to the test OBEX receiver through the form: devices listed, the file
// received byte for byte, a search with nobody in range and another one asked for, a
// refused transfer reported once, closing the form while it searches, a receiver that is
// stopped with a full queue of links, and closing while the worker still waits.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/irda.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "platform/winsock.h"
#include "screens/beam_form.h"
#include "screens/message_forms.h"
#include "skin/controls/progress.h"
#include "skin/controls/string_list.h"
#include "tests/screens/dialog_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

namespace dialog_test {
namespace {

using screens::BeamForm;

class BeamFormTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::string bytes;
        for (int i = 0; i < 50000; ++i) bytes += static_cast<char>(i * 7 % 251);
        sent_bytes = bytes;
        testing_support::write_host_file(device.host_path("My Documents/take.wav"), bytes);
        received = device.folder() + "/received";
        std::filesystem::create_directories(received);
    }

    // The receiver in range, in a process of its own, until the test ends.
    void start_receiver(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{"--name", "Desktop", "--into", received, "--id", "0b0b0b0b"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        receiver = std::make_unique<testing_support::ChildProcess>(SONBRIX_OBEX_RECEIVE, arguments);
        ASSERT_NE(receiver->read_line().find("in range"), std::string::npos);
    }

    static std::vector<std::u16string> rows_of(BeamForm& form) {
        return dynamic_cast<skinner::ControlListString&>(*form.find_control(u"lstDevices")).get_rows();
    }
    static skinner::Control& control(BeamForm& form, const char16_t* name) { return *form.find_control(name); }

    std::string sent_bytes;
    std::string received;
    std::unique_ptr<testing_support::ChildProcess> receiver;
};

TEST_F(BeamFormTest, TheFileGoesToTheDeviceChosenFromTheList) {
    start_receiver();
    BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
    when([&] { return form.get_state() == BeamForm::State::choosing; },
         [&] {
             EXPECT_EQ(rows_of(form), std::vector<std::u16string>{u"Desktop"});
             EXPECT_TRUE(control(form, u"btnBeam").is_enabled());
             expect_looks_like("beam_devices");
             tap(control(form, u"btnBeam"));
         });
    form.execute();
    EXPECT_TRUE(form.was_sent());
    EXPECT_EQ(testing_support::read_host_file(received + "/take.wav"), sent_bytes);
}

TEST_F(BeamFormTest, WithNobodyInRangeTheListSaysSoAndASecondSearchCanBeAskedFor) {
    BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
    std::u16string const nobody = dialogs->translate(u"BEAM_NO_DEVICES");
    std::u16string const searching = dialogs->translate(u"BEAM_SEARCHING");
    auto const shows_nobody = [&] { return rows_of(form) == std::vector<std::u16string>{nobody}; };
    when(shows_nobody, [&] {
        EXPECT_EQ(form.get_state(), BeamForm::State::devices_found);
        EXPECT_FALSE(control(form, u"btnBeam").is_enabled());
        EXPECT_TRUE(control(form, u"btnRefresh").is_enabled());
        expect_looks_like("beam_nobody");
        tap(control(form, u"btnRefresh"));
        when([&] { return rows_of(form) == std::vector<std::u16string>{searching}; },
             [&] {
                 EXPECT_FALSE(control(form, u"btnBeam").is_enabled());
                 EXPECT_FALSE(control(form, u"btnRefresh").is_enabled());
                 when(shows_nobody, [&] { tap(control(form, u"btnOk")); });
             });
    });
    form.execute();
    EXPECT_FALSE(form.was_sent());
}

TEST_F(BeamFormTest, ClosingTheFormWhileItSearchesEndsTheSearch) {
    BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
    post_action([&] {
        EXPECT_EQ(form.get_state(), BeamForm::State::searching);
        PostMessageW(form.get_window(), WM_CLOSE, 0, 0);
    });
    form.execute();
    EXPECT_FALSE(form.was_sent());
}

TEST_F(BeamFormTest, TheBarFollowsTheTransferAndClosingTheFormCancelsIt) {
    // The receiver takes the connection and four packets of the file, then falls silent.
    start_receiver({"--max-packet", "1024", "--stall-after", "5"});
    BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
    auto const& bar = dynamic_cast<skinner::ControlProgress&>(*form.find_control(u"pbProgress"));
    when([&] { return form.get_state() == BeamForm::State::choosing; }, [&] { tap(control(form, u"btnBeam")); });
    // The bar stood full at the end of the search; now it shows the part sent.
    when([&] {
             return form.get_state() == BeamForm::State::sending && bar.get_progress() > 0.0 &&
                    bar.get_progress() < 1.0;
         },
         [&] { PostMessageW(form.get_window(), WM_CLOSE, 0, 0); });
    form.execute();
    EXPECT_FALSE(form.was_sent());
    EXPECT_FALSE(std::filesystem::exists(received + "/take.wav"));
}

TEST_F(BeamFormTest, ARefusedTransferIsReportedOnceAndClosesTheForm) {
    start_receiver({"--refuse"});
    BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
    int reports = 0;
    std::function<bool()> const error_shown = [&] {
        return dynamic_cast<screens::ErrorForm*>(skinner::Form::get_current_modal()) != nullptr;
    };
    std::function<void()> answer = [&] {
        ++reports;
        skinner::Form* const error = skinner::Form::get_current_modal();
        tap(*error->find_control(u"btnOk"));
        // Watch for another one once this one has gone.
        when([error] { return skinner::Form::get_current_modal() != error; }, [&] { when(error_shown, answer); });
    };
    when([&] { return form.get_state() == BeamForm::State::choosing; }, [&] { tap(control(form, u"btnBeam")); });
    when(error_shown, answer);
    form.execute();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(form.was_sent());
    EXPECT_FALSE(std::filesystem::exists(received + "/take.wav"));
}

// ---- A receiver that does not answer, and closing while the worker waits -----------------

// Links to the receiver's service that nobody takes while it is stopped: the queue of links
// it holds, as unanswered beams or plain connects leave them.
class QueuedLinks {
public:
    QueuedLinks() { WSAStartup(MAKEWORD(1, 1), &data_); }
    ~QueuedLinks() {
        close();
        WSACleanup();
    }
    void fill() {
        SOCKADDR_IRDA address{};
        address.irdaAddressFamily = AF_IRDA;
        std::memset(address.irdaDeviceID, 0x0b, sizeof address.irdaDeviceID);
        std::strcpy(address.irdaServiceName, "LSAP-SEL3");
        for (int i = 0; i < 9; ++i) {
            links_.push_back(socket(AF_IRDA, SOCK_STREAM, 0));
            ASSERT_EQ(connect(links_.back(), reinterpret_cast<const SOCKADDR*>(&address), sizeof address), 0)
                << WSAGetLastError();
        }
    }
    void close() {
        for (SOCKET link : links_) closesocket(link);
        links_.clear();
    }

private:
    WSADATA data_;
    std::vector<SOCKET> links_;
};

TEST_F(BeamFormTest, ABeamToAStoppedReceiverWithAFullQueueIsReportedAndTheNextOneGoesThrough) {
    start_receiver();
    QueuedLinks queued;
    int reports = 0;
    {
        BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
        when([&] { return form.get_state() == BeamForm::State::choosing; },
             [&] {
                 ASSERT_TRUE(receiver->stop());
                 queued.fill();
                 tap(control(form, u"btnBeam"));
             });
        when([&] { return dynamic_cast<screens::ErrorForm*>(skinner::Form::get_current_modal()) != nullptr; },
             [&] {
                 ++reports;
                 tap(*skinner::Form::get_current_modal()->find_control(u"btnOk"));
             });
        form.execute();
        EXPECT_FALSE(form.was_sent());
    }
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(std::filesystem::exists(received + "/take.wav"));

    // The receiver goes on and the program with it: the next beam reaches it.
    queued.close();
    ASSERT_TRUE(receiver->resume());
    BeamForm again(nullptr, dialogs.get(), u"\\My Documents\\take.wav");
    when([&] { return again.get_state() == BeamForm::State::choosing; }, [&] { tap(control(again, u"btnBeam")); });
    again.execute();
    EXPECT_TRUE(again.was_sent());
    EXPECT_EQ(testing_support::read_host_file(received + "/take.wav"), sent_bytes);
}

// Holds the worker in the wait between two looks for devices until the test lets it go, and
// tells when the connector is gone (with the worker that owned it).
class HeldWorker {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        inside_ = true;
        let_go_by_test_ = changed_.wait_for(lock, testing_support::hang_guard, [&] { return let_go_; });
        inside_ = false;
    }
    void let_go() {
        std::lock_guard lock(mutex_);
        let_go_ = true;
        changed_.notify_all();
    }
    void connector_gone() {
        std::lock_guard lock(mutex_);
        gone_ = true;
    }
    bool is_inside() {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    bool is_gone() {
        std::lock_guard lock(mutex_);
        return gone_;
    }
    bool was_let_go_by_test() {
        std::lock_guard lock(mutex_);
        return let_go_by_test_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool let_go_ = false;
    bool let_go_by_test_ = false;
    bool gone_ = false;
};

class HeldConnector : public BeamConnector {
public:
    explicit HeldConnector(std::shared_ptr<HeldWorker> held) : held_(std::move(held)) {}
    ~HeldConnector() override { held_->connector_gone(); }

protected:
    void pause(std::uint32_t) override { held_->wait(); }

private:
    std::shared_ptr<HeldWorker> held_;
};

TEST_F(BeamFormTest, ClosingReturnsAtOnceWhateverTheWorkerWaitsForAndTheWorkerEndsOnItsOwn) {
    struct Case {
        const char* how;
        std::function<void(BeamForm&)> close;
    } const cases[] = {
        {"the platform's close", [](BeamForm& form) { PostMessageW(form.get_window(), WM_CLOSE, 0, 0); }},
        {"btnOk", [&](BeamForm& form) { tap(control(form, u"btnOk")); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.how);
        auto const held = std::make_shared<HeldWorker>();
        {
            // Nobody in range: the worker waits between its looks for devices.
            BeamForm form(nullptr, dialogs.get(), u"\\My Documents\\take.wav", std::make_unique<HeldConnector>(held));
            when([&] { return held->is_inside(); }, [&] { c.close(form); });
            form.execute();
            EXPECT_FALSE(form.was_sent());
            // The form closed while its worker still waited; it goes with the form.
            EXPECT_TRUE(held->is_inside());
        }
        held->let_go();
        EXPECT_TRUE(testing_support::eventually([&] { return held->is_gone(); }));
        EXPECT_TRUE(held->was_let_go_by_test());
    }
}

}  // namespace
}  // namespace dialog_test
