// The wake-up agent (inside the Linux back end only): one background process per device
// that starts the registered programs at their times and ends when nothing is registered.
// It is a program of its own, `sonbrix-wake-up-agent` (agent/main.cpp), which a process that
// registers a start runs when no agent holds the agent lock, so a registration survives the
// program that made it.
#pragma once

#include <string>

namespace platform::detail {

// Starts the agent of the device unless one holds the agent lock. The caller holds the
// state lock of the wake-up folder.
void ensure_wake_up_agent(const std::string& device_folder, const std::string& wake_up_folder);

// The agent itself, for the agent's program: serves the device that SONBRIX_DEVICE names and
// ends the process (exit code 0) once nothing is registered, the device's wake-up folder is
// gone or another agent holds the lock.
[[noreturn]] void run_agent();

}  // namespace platform::detail
