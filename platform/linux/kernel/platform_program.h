// The platform's own programs (inside the Linux back end only): the screen server and the
// wake-up agent are executables of their own, which a process starts when it needs one.
#pragma once

#include <string>
#include <vector>

namespace platform::detail {

// Where the platform's programs are looked for, in order: beside the running executable,
// this build's program folder and the installed one. No environment variable changes it: a
// test that points the back-end modules elsewhere still reaches the screen.
std::vector<std::string> platform_program_folders();

// The path of the program file_name (e.g. "sonbrix-screen-server") in the first of those
// folders that holds it as an executable file; empty, with one line on standard error that
// names the folders searched, when none does.
std::string find_platform_program(const std::string& file_name);

}  // namespace platform::detail
