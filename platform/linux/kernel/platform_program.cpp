/*
 * Finds the platform's own programs by trying a fixed list of folders in order, first the running
 * executable's own folder and then any folders set when building, and taking the first that holds
 * an executable regular file of that name. When none does, it names every folder it tried on
 * standard error and returns an empty path.
 */
#include "platform/linux/kernel/platform_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/kernel/executable_file.h"

namespace platform::detail {
namespace {

// stat follows links, so a link to an executable file counts too.
bool is_executable_file(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> platform_program_folders() {
    std::vector<std::string> folders;
    // An empty result is left out, so "/" + file_name never becomes a path at the root.
    if (std::string const beside = executable_folder(); !beside.empty()) folders.push_back(beside);
#ifdef SONBRIX_PROGRAM_BUILD_DIR
    folders.push_back(SONBRIX_PROGRAM_BUILD_DIR);
#endif
#ifdef SONBRIX_PROGRAM_INSTALL_DIR
    folders.push_back(SONBRIX_PROGRAM_INSTALL_DIR);
#endif
    return folders;
}

std::string find_platform_program(const std::string& file_name) {
    std::vector<std::string> const folders = platform_program_folders();
    for (auto const& folder : folders) {
        std::string const path = folder + "/" + file_name;
        if (is_executable_file(path)) return path;
    }
    std::string searched;
    // With folders "/a" and "/b", the message names "/a, /b".
    for (auto const& folder : folders) searched += (searched.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "sonbrix: the program %s is not in %s\n", file_name.c_str(),
                 searched.empty() ? "any folder" : searched.c_str());
    return {};
}

}  // namespace platform::detail
