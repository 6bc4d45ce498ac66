// The package's programs that still run on the device, which an uninstall ends before it
// removes their files.
#pragma once

#include <string>

namespace installer {

// Asks each program of the device whose executable lies in the install folder to close
// (WM_CLOSE to the top-level windows of the program's form class, "SkinnerClass_" and the
// package name) and kills the ones that have not ended after a few seconds.
void close_running_programs(const std::u16string& package_name, const std::u16string& install_folder);

}  // namespace installer
