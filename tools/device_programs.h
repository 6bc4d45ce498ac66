// The device's programs as processes of the host: those of the current device (SONBRIX_DEVICE)
// whose program file lies in a folder of the device, found in the host's process table, and
// their end. For the tools that end them: the installer before it removes a program, the
// start screen when the device stops.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace device_programs {

// The processes of the current device whose executable lies in the host folder or below it,
// this process aside.
std::vector<pid_t> running_from(const std::string& host_folder);

// Whether the process has ended (gone, or ended and not yet collected).
bool has_ended(pid_t pid);

// Asks the processes to end (ask, at once and again every second: a program in a dialog
// closes the dialog first), waits until each has ended, and kills (SIGKILL) those left after
// `patience`: a stopped or hung program must not keep the device running. Between its looks
// it pauses for the time given (sleeps, unless `pause` does something else meanwhile: a
// caller with windows serves what the closing programs send them).
using Pause = std::function<void(std::chrono::milliseconds)>;
void end(const std::vector<pid_t>& processes, std::chrono::milliseconds patience, const std::function<void()>& ask,
         const Pause& pause = {});

}  // namespace device_programs
