// Byte transport of the window links (inside the Linux back end only).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace platform::detail {

// Abstract socket names vanish with their process, so a dead process leaves no listener.
sockaddr_un link_address(pid_t pid, socklen_t& length);
// Whether the process at the other end of the link runs as this user. Abstract names are
// open to every user: another user may have bound the name of a process of ours.
bool peer_is_same_user(int fd);
// Reads and writes fail after timeout_ms without progress (INFINITE: never).
void limit_link_wait(int fd, DWORD timeout_ms);
void limit_link_sends(int fd, DWORD timeout_ms);
bool write_link_bytes(int fd, const void* data, std::size_t size);
bool read_link_bytes(int fd, void* data, std::size_t size);
// One message of that type into payload: its header as the link's wait allows, the rest
// within rest_timeout_ms. False (errno EPROTO) for another type or a size over cap, before
// anything is allocated.
bool read_link_message(int fd, std::uint32_t type, std::uint32_t cap, std::string& payload, DWORD rest_timeout_ms);

}  // namespace platform::detail
