// The device's programs as processes of the host: those of the current device (SONBRIX_DEVICE)
// whose program file lies in a folder of the device, found in the host's process table, and
// their end. For the tools that end them: the installer before it removes a program, the
// start screen when the device stops.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tools/held_process.h"

namespace device_programs {

// The processes of the current device whose executable lies in the host folder or below it,
// this process aside, each held from the moment it was found. The device of a process is the
// folder that it names (its SONBRIX_DEVICE, relative to its working folder, or the default
// folder below its data or home folder), however it spells it: the same folder as this
// process's device, or a link to it.
std::vector<HeldProcess> running_from(const std::string& host_folder);

// Asks the processes to end (ask, at once and again every second: a program in a dialog
// closes the dialog first), waits until each has ended, and kills (SIGKILL) those left after
// `patience`: a stopped or hung program must not keep the device running. Between its looks
// it pauses for the time given (sleeps, unless `pause` does something else meanwhile: a
// caller with windows serves what the closing programs send them).
using Pause = std::function<void(std::chrono::milliseconds)>;
void end(const std::vector<HeldProcess>& processes, std::chrono::milliseconds patience,
         const std::function<void()>& ask, const Pause& pause = {});

}  // namespace device_programs
