#include "platform/linux/kernel/background_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/linux/kernel/owned_folders.h"

namespace platform::detail {
namespace {

// A log that grew past this is begun again when a process opens it: it holds a few lines a
// start, and nobody is to lose a disk to a screen server that says the same thing daily.
constexpr off_t background_log_limit = 1 << 20;

// The device's log, opened for appending (never through a link); -1 when it cannot be.
int open_background_log() {
    std::string const path = owned_device_subfolder("run") + "/background.log";
    int const log = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (log < 0) return -1;
    struct stat status;
    if (::fstat(log, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(log);
        return -1;
    }
    if (status.st_size > background_log_limit) (void)::ftruncate(log, 0);
    return log;
}

}  // namespace

bool caller_waits_on(int descriptor) {
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

BackgroundOutput::BackgroundOutput() {
    bool const output_waited_on = caller_waits_on(STDOUT_FILENO);
    bool const error_waited_on = caller_waits_on(STDERR_FILENO);
    if (!output_waited_on && !error_waited_on) return;
    log_ = open_background_log();
    if (log_ < 0) log_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (output_waited_on) output_ = log_;
    if (error_waited_on) error_ = log_;
}

BackgroundOutput::~BackgroundOutput() {
    if (log_ >= 0) ::close(log_);
}

int BackgroundOutput::replacement(int standard) const {
    if (standard == STDOUT_FILENO) return output_;
    if (standard == STDERR_FILENO) return error_;
    return -1;
}

}  // namespace platform::detail
