#include "platform/linux/wake_up/wake_up_agent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/linux/kernel/detached_start.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/linux/kernel/platform_program.h"
#include "platform/linux/wake_up/wake_up_store.h"
#include "platform/unicode.h"

namespace platform::detail {
namespace {

constexpr long poll_ms = 100;

void start_program(const std::string& device_folder, const WakeUpRegistration& registration) {
    // A program whose folder another user may write now could have been swapped since it was
    // registered: it is not started.
    std::string const& program = registration.host_program;
    std::string const inside = device_folder + "/";
    if (program.starts_with(inside) && program.rfind('/') > inside.size() &&
        device_subfolder_refusal(device_folder, program.substr(inside.size(), program.rfind('/') - inside.size())))
        return;
    Environment environment({"SONBRIX_DEVICE", "SONBRIX_MODULE"},
                            {"SONBRIX_DEVICE=" + device_folder,
                             "SONBRIX_MODULE=" + utf16_to_utf8(registration.application)});
    start_detached(registration.host_program, {registration.host_program, "AppRunAtTime"}, environment,
                   ErrorOutput::dropped);
}

bool folder_exists(const std::string& folder) {
    struct stat status;
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Starts what is due and drops its registration. The milliseconds until the next one,
// or nothing when none is left.
std::optional<std::int64_t> start_due_programs(const std::string& device_folder, const std::string& folder) {
    std::int64_t const now = time_key(local_time_now());
    std::optional<std::int64_t> next;
    for (auto const& registration : read_registrations(folder)) {
        std::int64_t const due = time_key(registration.time);
        if (due <= now) {
            ::unlink(registration.file.c_str());
            start_program(device_folder, registration);
        } else {
            next = std::min(next.value_or(due), due);
        }
    }
    if (!next) return std::nullopt;
    // The key never grows slower than the clock, so its difference never makes us late.
    return *next - now;
}

}  // namespace

void run_agent() {
    char const* device = std::getenv("SONBRIX_DEVICE");
    std::string const device_folder = device ? device : "";
    std::string const folder = device_folder + "/wakeup";
    if (device_folder.empty() || !folder_exists(folder)) ::_exit(0);
    // Waits while another agent runs: it may be about to end, and then this one takes over.
    auto agent_lock = std::make_unique<WakeUpLock>(agent_lock_path(folder), true);
    if (!agent_lock->held()) ::_exit(0);
    for (;;) {
        if (!folder_exists(folder)) ::_exit(0);
        std::optional<std::int64_t> wait;
        {
            WakeUpLock const state(state_lock_path(folder), true);
            if (!state.held()) ::_exit(0);
            wait = start_due_programs(device_folder, folder);
            // Released under the state lock, so a caller that registers later sees no agent
            // and starts a new one.
            if (!wait) agent_lock.reset();
        }
        if (!agent_lock) ::_exit(0);
        std::int64_t const sleep_ms = std::clamp<std::int64_t>(*wait, 1, poll_ms);
        ::usleep(static_cast<useconds_t>(sleep_ms * 1000));
    }
}

void ensure_wake_up_agent(const std::string& device_folder, const std::string& wake_up_folder) {
    {
        WakeUpLock const probe(agent_lock_path(wake_up_folder), false);
        if (!probe.held()) return;
    }
    std::string const agent = find_platform_program(SONBRIX_WAKE_UP_AGENT_PROGRAM);
    if (agent.empty()) return;
    Environment environment({"SONBRIX_DEVICE"}, {"SONBRIX_DEVICE=" + device_folder});
    start_detached(agent, {agent}, environment, ErrorOutput::dropped);
}

}  // namespace platform::detail
