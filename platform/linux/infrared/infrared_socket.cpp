#include "platform/linux/infrared/infrared_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform::detail {
namespace {

// How long one wait lasts between looks at whether the wait is to stop.
constexpr int stop_look_ms = 100;

// Waits until the descriptor is ready for events (or has an error or an end to tell, which
// the call then reads); false with ETIMEDOUT when the limit passed first, with EINTR when
// stopped says so while it waits.
bool wait_until(int descriptor, short events, std::chrono::steady_clock::time_point limit,
                const WaitStopped& stopped, int& error) {
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = ETIMEDOUT;
            return false;
        }
        pollfd entry{descriptor, events, 0};
        long long const wait_ms = stopped ? std::min<long long>(left.count() + 1, stop_look_ms) : left.count() + 1;
        int const ready = ::poll(&entry, 1, static_cast<int>(wait_ms));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) {
            error = errno;
            return false;
        }
        if (stopped && stopped()) {
            error = EINTR;
            return false;
        }
    }
}

}  // namespace

InfraredSocket::~InfraredSocket() {
    if (descriptor_ >= 0) close(descriptor_);
}

int InfraredSocket::connected_descriptor(bool& receive_shut, bool& send_shut) {
    std::lock_guard<std::mutex> guard(mutex_);
    receive_shut = receive_shut_;
    send_shut = send_shut_;
    return descriptor_;
}

bool InfraredSocket::is_receive_shut() {
    std::lock_guard<std::mutex> guard(mutex_);
    return receive_shut_;
}

int InfraredSocket::connect(const InfraredDeviceId& id, const std::string& service_name) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (descriptor_ >= 0) return EISCONN;
    }
    int const descriptor = connect_infrared_service(id, service_name, [this] { return is_receive_shut(); });
    if (descriptor < 0) return errno;
    std::lock_guard<std::mutex> guard(mutex_);
    if (descriptor_ >= 0) {
        close(descriptor);
        return EISCONN;
    }
    descriptor_ = descriptor;
    if (receive_shut_) ::shutdown(descriptor_, SHUT_RD);
    if (send_shut_) ::shutdown(descriptor_, SHUT_WR);
    return 0;
}

long InfraredSocket::send_all(const char* buffer, std::size_t size, int& error) {
    bool receive_shut, send_shut;
    int const descriptor = connected_descriptor(receive_shut, send_shut);
    if (descriptor < 0) {
        error = ENOTCONN;
        return -1;
    }
    if (send_shut) {
        error = ESHUTDOWN;
        return -1;
    }
    auto const limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(infrared_exchange_limit_ms);
    std::size_t done = 0;
    while (done < size) {
        // A peer that takes nothing is given up when receiving is shut down here, as a
        // cancel from another thread does.
        if (!wait_until(descriptor, POLLOUT, limit, [this] { return is_receive_shut(); }, error)) return -1;
        ssize_t const count = ::send(descriptor, buffer + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count < 0) {
            error = errno;
            return -1;
        }
        done += static_cast<std::size_t>(count);
    }
    return static_cast<long>(done);
}

long InfraredSocket::receive(char* buffer, std::size_t size, int& error) {
    bool receive_shut, send_shut;
    int const descriptor = connected_descriptor(receive_shut, send_shut);
    if (descriptor < 0) {
        error = ENOTCONN;
        return -1;
    }
    if (receive_shut) {
        error = ESHUTDOWN;
        return -1;
    }
    unsigned wait_ms = infrared_exchange_limit_ms;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (receive_wait_ms_ > 0) wait_ms = std::min(wait_ms, receive_wait_ms_);
    }
    auto const limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    ssize_t count;
    do {
        // A shutdown from another thread wakes the wait as an end of data.
        if (!wait_until(descriptor, POLLIN, limit, {}, error)) return -1;
        count = ::recv(descriptor, buffer, size, MSG_DONTWAIT);
    } while (count < 0 && (errno == EINTR || errno == EAGAIN));
    if (count < 0) {
        error = errno;
        return -1;
    }
    if (count == 0) {
        // A shutdown from another thread wakes the call with an end of data.
        connected_descriptor(receive_shut, send_shut);
        if (receive_shut) {
            error = ESHUTDOWN;
            return -1;
        }
    }
    return static_cast<long>(count);
}

void InfraredSocket::set_receive_wait(unsigned milliseconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    receive_wait_ms_ = milliseconds;
}

int InfraredSocket::shutdown(int how) {
    std::lock_guard<std::mutex> guard(mutex_);
    bool const receiving = how == 0 || how == 2;
    bool const sending = how == 1 || how == 2;
    if (!receiving && !sending) return EINVAL;
    receive_shut_ = receive_shut_ || receiving;
    send_shut_ = send_shut_ || sending;
    if (descriptor_ < 0) return ENOTCONN;
    ::shutdown(descriptor_, receiving && sending ? SHUT_RDWR : receiving ? SHUT_RD : SHUT_WR);
    return 0;
}

}  // namespace platform::detail
