/*
 * Holds a process through a pidfd, so checks and signals reach that process even after its id is
 * reused. Moving passes the descriptor on and sets the source's to -1, so only one object closes
 * it.
 */
#include "tools/held_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace device_programs {

std::optional<HeldProcess> HeldProcess::hold(pid_t pid) {
    // The descriptor is closed on exec whatever the flags.
    auto const descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) return std::nullopt;
    return HeldProcess(pid, descriptor);
}

HeldProcess::~HeldProcess() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

HeldProcess::HeldProcess(HeldProcess&& other) noexcept
    : id_(other.id_), descriptor_(std::exchange(other.descriptor_, -1)) {}

HeldProcess& HeldProcess::operator=(HeldProcess&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        id_ = other.id_;
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// The descriptor becomes readable once the process has ended.
bool HeldProcess::has_ended() const {
    pollfd state{descriptor_, POLLIN, 0};
    int ready = 0;
    // The zero timeout makes poll return at once, without waiting; a call interrupted by a signal
    // is simply made again.
    while ((ready = ::poll(&state, 1, 0)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

void HeldProcess::kill() const {
    if (!has_ended()) ::syscall(SYS_pidfd_send_signal, descriptor_, SIGKILL, nullptr, 0);
}

}  // namespace device_programs
