// Byte transport of the window links (inside the Linux back end only).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.h"

namespace platform::detail {

// A process's link is a socket named by its process id in the current device's run/windows/
// folder, which only the device's user may enter: no other user can take or answer at its
// name. The socket is also the process's announcement; one left by a process that died has
// no listener. Its path leads through the device folder held open (owned_folders.h), so it
// is short whatever the device folder's length.
std::string link_folder();
std::string link_path(pid_t pid);
// The same folder when it is there, nothing made: nullopt when the device has none, where no
// process of it has a link (a look at the windows or a message to a process makes nothing).
std::optional<std::string> existing_link_folder();
// The socket address of the path; false (errno ENAMETOOLONG) when it does not fit.
bool link_address(const std::string& path, sockaddr_un& address);
// Whether the process at the other end of the link runs as this user (a check kept in case
// the device's folders are ever shared).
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
