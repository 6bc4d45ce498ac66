// The device folder of any process, found by the rule device_folder() follows for ours
// (inside the Linux back end, and for the tools that stop the device's processes).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace platform::detail {

// SONBRIX_DEVICE, else $XDG_DATA_HOME/sonbrix/device, else $HOME/.local/share/sonbrix/device
// of an environment: `variable` gives a variable of it (empty when unset); without HOME the
// home folder is the one the user database gives the process's user.
std::string device_folder_of(const std::function<std::string(const char*)>& variable, uid_t user);

}  // namespace platform::detail
