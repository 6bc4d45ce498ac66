// A stand-in for the device's screen server that takes links and never finishes an answer: a
// process of its own (the test helper) listening at the device's run/screen/socket. It reads
// each link's hello and then says nothing, or sends the header of a long message (a picture
// of 60 MiB) and nothing more, or that message's body a byte every 20 s or every 10 ms, or a
// result that answers nothing every 50 ms. It may listen as another user (uid 65534), which
// needs the superuser.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class StallingScreen {
public:
    enum class Answer { nothing, long_header, trickle, chatter, results };

    StallingScreen(const std::string& device_folder, Answer answer, bool as_other_user = false);
    ~StallingScreen();  // ends its process
    StallingScreen(const StallingScreen&) = delete;
    StallingScreen& operator=(const StallingScreen&) = delete;

    bool listening() const { return listening_; }
    pid_t process() const { return process_; }
    // Whether its process has ended (it was killed).
    bool ended();

private:
    pid_t process_ = -1;
    bool listening_ = false;
    bool reaped_ = false;
};

}  // namespace testing_support
