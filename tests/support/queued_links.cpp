/*
 * Opens IrDA stream sockets to one device's service and leaves them connected but unaccepted, so
 * that the service's listen queue can be filled on demand. The constructor starts Winsock and
 * builds the address, fill() connects the links one after another, and close() (also run by the
 * destructor) closes them all before Winsock is cleaned up.
 */
#include "tests/support/queued_links.h"

#include <algorithm>
#include <cstring>


namespace testing_support {
namespace {

// What a listening service's queue holds, with the one link the kernel lets in beyond it.
constexpr int queue_room = 9;

}  // namespace

QueuedLinks::QueuedLinks(const std::array<std::uint8_t, 4>& device, std::string service) {
    WSAStartup(MAKEWORD(1, 1), &data_);
    address_.irdaAddressFamily = AF_IRDA;
    std::copy(device.begin(), device.end(), address_.irdaDeviceID);
    // Shortens the name so that it and its terminating null fit in irdaServiceName; the memcpy
    // copies that null too.
    service.resize(std::min(service.size(), sizeof address_.irdaServiceName - 1));
    std::memcpy(address_.irdaServiceName, service.c_str(), service.size() + 1);
}

QueuedLinks::~QueuedLinks() {
    close();
    WSACleanup();
}

bool QueuedLinks::fill() {
    for (int i = 0; i < queue_room; ++i) {
        links_.push_back(::socket(AF_IRDA, SOCK_STREAM, 0));
        // The socket is already in links_ when its connect fails, so close() closes it as well.
        if (::connect(links_.back(), reinterpret_cast<const SOCKADDR*>(&address_), sizeof address_) != 0) {
            failure_ = "link " + std::to_string(i + 1) + " was not queued: error " + std::to_string(WSAGetLastError());
            return false;
        }
    }
    return true;
}

void QueuedLinks::close() {
    for (SOCKET link : links_) closesocket(link);
    links_.clear();
}

}  // namespace testing_support
