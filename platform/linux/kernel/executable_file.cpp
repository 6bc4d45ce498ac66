/*
 * Reads the /proc/self/exe link to find the running program's file and its folder; when the link
 * cannot be read, both come back empty instead of failing.
 */
#include "platform/linux/kernel/executable_file.h"

#include <filesystem>
#include <system_error>

namespace platform::detail {

std::string executable_path() {
    std::error_code error;
    std::filesystem::path const executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.string();
}

std::string executable_folder() {
    std::string const executable = executable_path();
    return executable.empty() ? std::string() : std::filesystem::path(executable).parent_path().string();
}

}  // namespace platform::detail
