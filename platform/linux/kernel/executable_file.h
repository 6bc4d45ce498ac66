// The running program's own file (inside the Linux back end only): what the back-end
// modules, the platform's programs and the resources are looked for beside.
#pragma once

#include <string>

namespace platform::detail {

// The host path of the running executable; empty when the system does not tell it.
std::string executable_path();

// The folder that holds the running executable; empty when the system does not tell it.
std::string executable_folder();

}  // namespace platform::detail
