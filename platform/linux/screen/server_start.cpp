// Starting the device's screen server: its own program, run detached with our environment
// (the device folder, the display choice), so that it outlives the process that started it.
#include <sys/file.h>
#include <unistd.h>

#include "platform/linux/kernel/detached_start.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/linux/kernel/platform_program.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_server.h"

namespace platform::screen {

void ensure_screen_server() {
    int const lock = platform::detail::open_lock_file(screen_lock_path(), 0600);
    if (lock < 0) return;
    bool const free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    if (!free) return;
    std::string const server = platform::detail::find_platform_program(SONBRIX_SCREEN_SERVER_PROGRAM);
    if (server.empty()) return;
    platform::detail::Environment environment({}, {});
    // Standard error stays ours, for the server's one line when its display falls back.
    platform::detail::start_detached(server, {server}, environment, platform::detail::ErrorOutput::kept);
}

}  // namespace platform::screen
