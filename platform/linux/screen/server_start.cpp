// Starting the device's screen server: its own program, run detached with our environment
// (the device folder, the display choice), so that it outlives the process that started it.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/device.h"

#include "platform/linux/kernel/detached_start.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/linux/kernel/platform_program.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_server.h"

namespace platform::screen {

std::string lock_refusal(const std::string& device_folder, int error) {
    return "the screen's lock " + device_folder + "/run/screen/server.lock cannot be opened (" + std::strerror(error) + ")";
}

bool ensure_screen_server() {
    int const lock = platform::detail::open_lock_file(screen_lock_path(), 0600);
    if (lock < 0) {
        std::fprintf(stderr, "sonbrix: %s: no screen can start\n", lock_refusal(platform::device_folder(), errno).c_str());
        return false;
    }
    bool const free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    if (!free) return true;
    std::string const server = platform::detail::find_platform_program(SONBRIX_SCREEN_SERVER_PROGRAM);
    if (server.empty()) return true;
    platform::detail::Environment environment({}, {});
    // Standard error stays ours, for the server's one line when its display falls back, but
    // for a pipe or socket, which would hold a caller that reads it to its end: the server
    // writes to the device's log then (background_output.h).
    platform::detail::start_detached(server, {server}, environment, platform::detail::ErrorOutput::kept);
    return true;
}

}  // namespace platform::screen
