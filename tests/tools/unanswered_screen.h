// Screens that the tools meet on a device and cannot use: a real server that is stopped with
// its queue of links full, and a stand-in for a server of another version in the device's
// run/screen/socket.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tools_test {

// The device's screen server (started by a test screen), stopped with SIGSTOP, and more links
// waiting in its queue than it can hold: the next connect() would wait until it is accepted.
// Let go on (SIGCONT) at the end, unless it was ended meanwhile.
class StoppedScreenWithFullQueue {
public:
    explicit StoppedScreenWithFullQueue(const std::string& device_folder);
    ~StoppedScreenWithFullQueue();
    StoppedScreenWithFullQueue(const StoppedScreenWithFullQueue&) = delete;
    StoppedScreenWithFullQueue& operator=(const StoppedScreenWithFullQueue&) = delete;

    pid_t server() const { return server_; }
    // The server was stopped, and its queue took links until it was full.
    bool ready() const { return server_ > 0 && queued_.size() > 0 && full_; }
    std::size_t queued() const { return queued_.size(); }

private:
    pid_t server_ = -1;
    std::vector<int> queued_;
    bool full_ = false;
};

// A listener at the device's run/screen/socket that takes each link, reads its hello and
// closes it: without a word, as servers of version 3 and before do with a hello of another
// version, or after a result naming its own version (answered_version), as later ones do.
class OtherVersionScreen {
public:
    OtherVersionScreen(const std::string& device_folder, std::optional<std::uint32_t> answered_version);
    ~OtherVersionScreen();
    OtherVersionScreen(const OtherVersionScreen&) = delete;
    OtherVersionScreen& operator=(const OtherVersionScreen&) = delete;

    bool listening() const { return listener_ >= 0; }
    // How many hellos it has read.
    int hellos() const { return hellos_; }

private:
    void serve(std::optional<std::uint32_t> answered_version);

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> hellos_{0};
    std::thread server_;
};

}  // namespace tools_test
