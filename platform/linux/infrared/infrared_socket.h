// The object behind an infrared SOCKET value (inside the Linux back end only): a host
// stream socket connected to a peer's service once connect succeeds. Errors are host errno
// values; the Winsock layer turns them into its codes.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/linux/infrared/infrared_run_area.h"

namespace platform::detail {

// How long a send or a receive waits for the device to take or to give a byte, as a link
// whose other end stops answering is dropped.
inline constexpr int infrared_exchange_limit_ms = 10000;

class InfraredSocket {
public:
    InfraredSocket() = default;
    ~InfraredSocket();
    InfraredSocket(const InfraredSocket&) = delete;
    InfraredSocket& operator=(const InfraredSocket&) = delete;

    // 0 or an errno value. Each attempt uses a fresh host socket, so a failed attempt
    // leaves this socket ready for the next one. A device that takes no link within the
    // connect limit gives ETIMEDOUT; a wait for it ends with EINTR once receiving is shut
    // down here (so a cancel from another thread reaches a connect in progress).
    int connect(const InfraredDeviceId& id, const std::string& service_name);
    // The bytes handed over (all of them), or -1 with error set (ETIMEDOUT when the device
    // takes them not within the exchange limit; EINTR once receiving is shut down here while
    // the call waits for the device, so that a cancel reaches it too).
    long send_all(const char* buffer, std::size_t size, int& error);
    // The bytes received (> 0), 0 when the peer closed, -1 with error set (ESHUTDOWN once
    // receiving was shut down here, even while the call was blocked; ETIMEDOUT when no byte
    // came within the exchange limit, or the shorter receive wait).
    long receive(char* buffer, std::size_t size, int& error);
    // How long a receive waits for a byte, in milliseconds, when shorter than the exchange
    // limit; 0: the exchange limit.
    void set_receive_wait(unsigned milliseconds);
    // how: 0 receiving, 1 sending, 2 both. 0 or an errno value (ENOTCONN before connect;
    // the shut direction is remembered for a later connection all the same).
    int shutdown(int how);

private:
    int connected_descriptor(bool& receive_shut, bool& send_shut);
    bool is_receive_shut();

    std::mutex mutex_;
    int descriptor_ = -1;
    bool receive_shut_ = false;
    unsigned receive_wait_ms_ = 0;
    bool send_shut_ = false;
};

}  // namespace platform::detail
