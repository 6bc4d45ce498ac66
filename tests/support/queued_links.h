// Links to a device's infrared service that nobody takes: while its receiver is stopped or
// hung they wait in its queue, as unanswered beams and plain connects leave them. Filled,
// the queue takes no further link.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/irda.h"
#include "platform/winsock.h"

namespace testing_support {

class QueuedLinks {
public:
    explicit QueuedLinks(const std::array<std::uint8_t, 4>& device, std::string service = "LSAP-SEL3");
    ~QueuedLinks();
    QueuedLinks(const QueuedLinks&) = delete;
    QueuedLinks& operator=(const QueuedLinks&) = delete;

    // Links until the queue holds no more; false (with the reason in failure()) when one of
    // them is not taken into it.
    bool fill();
    // Drops the links, which leave the queue as the receiver takes them.
    void close();
    const std::string& failure() const { return failure_; }

private:
    WSADATA data_{};
    SOCKADDR_IRDA address_{};
    std::vector<SOCKET> links_;
    std::string failure_;
};

}  // namespace testing_support
