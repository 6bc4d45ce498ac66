#include "platform/linux/kernel/owned_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/device.h"

namespace platform::detail {
namespace {

struct CheckedFolders {
    std::mutex lock;
    std::set<std::string> owned;
};

CheckedFolders& checked_folders() {
    static auto* const instance = new CheckedFolders;  // lives to the process end
    return *instance;
}

[[noreturn]] void refuse(const std::string& folder, const std::string& why) {
    std::fprintf(stderr, "sonbrix: the device folder %s %s: refused (see \"The device folder\" in README.md)\n",
                 folder.c_str(), why.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

// Makes the folder (0700) when missing and checks it, once per process.
void make_and_check(const std::string& folder) {
    auto& checked = checked_folders();
    std::lock_guard guard(checked.lock);
    if (checked.owned.count(folder)) return;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) refuse(folder, std::string("cannot be made: ") + std::strerror(errno));
    if (auto const why = folder_refusal(folder)) refuse(folder, *why);
    checked.owned.insert(folder);
}

}  // namespace

std::optional<std::string> folder_refusal(const std::string& folder) {
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return std::string("is not a folder");
    if (status.st_uid != ::geteuid())
        return "belongs to user " + std::to_string(status.st_uid) + ", not to user " + std::to_string(::geteuid());
    if (status.st_mode & S_IWOTH) return std::string("may be written by every user");
    return std::nullopt;
}

std::string owned_device_subfolder(const std::string& device, const std::string& name) {
    std::error_code ignored;
    auto const parent = std::filesystem::path(device).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    std::string folder = device;
    make_and_check(folder);
    for (auto const& part : std::filesystem::path(name)) {
        if (part.empty() || part == ".") continue;
        folder += "/" + part.string();
        make_and_check(folder);
    }
    return folder;
}

std::string owned_device_subfolder(const std::string& name) { return owned_device_subfolder(device_folder(), name); }

int create_new_file(const std::string& path, int mode) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int open_lock_file(const std::string& path, int mode) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace platform::detail
