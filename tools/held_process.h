// One process of the device held by a descriptor of the process itself (a pidfd), not by its
// id: the id of a process that has ended and been collected goes to the next process started,
// another user's as well, and a process held this way is never taken for that one. It is
// watched and signalled through the descriptor alone.
#pragma once

#include <sys/types.h>

#include <optional>

namespace device_programs {

class HeldProcess {
public:
    // The process that has this id now; nullopt when none has (it has been collected) or it
    // cannot be held.
    static std::optional<HeldProcess> hold(pid_t pid);

    ~HeldProcess();
    HeldProcess(HeldProcess&& other) noexcept;
    HeldProcess& operator=(HeldProcess&& other) noexcept;
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    // Its id when it was held (another process's once it has been collected).
    pid_t id() const { return id_; }
    // Whether it has ended (collected or not yet).
    bool has_ended() const;
    // Ends it (SIGKILL); nothing when it has ended.
    void kill() const;

private:
    HeldProcess(pid_t id, int descriptor) : id_(id), descriptor_(descriptor) {}

    pid_t id_ = -1;
    int descriptor_ = -1;
};

}  // namespace device_programs
