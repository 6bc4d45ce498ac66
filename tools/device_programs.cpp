#include "tools/device_programs.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/device.h"
#include "platform/linux/kernel/device_folder.h"

namespace device_programs {
namespace {

constexpr auto ask_again_after = std::chrono::seconds(1);
constexpr auto look_again_after = std::chrono::milliseconds(20);

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// A process's files under /proc fail to read (ESRCH) once it has been collected, and the
// stream's buffer throws on a failed read: that process has nothing more to tell.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    try {
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The folder at the path (relative to `base`), its links followed.
std::optional<FolderIdentity> folder_identity(int base, const std::string& path) {
    struct stat status {};
    if (path.empty() || ::fstatat(base, path.c_str(), &status, 0) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return FolderIdentity{status.st_dev, status.st_ino};
}

// A variable of the environment a process started with, as getenv finds it: the first of
// that name.
std::string variable(const std::string& environment, std::string_view name) {
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t const end = std::min(environment.find('\0', at), environment.size());
        std::string_view const entry(environment.data() + at, end - at);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

// The real user of the process; -1 (no user) when its status cannot be read.
uid_t real_user(const std::string& process_folder) {
    std::string const status = file_text(process_folder + "/status");
    std::size_t const line = status.find("\nUid:");
    if (line == std::string::npos) return static_cast<uid_t>(-1);
    return static_cast<uid_t>(std::strtoul(status.c_str() + line + 5, nullptr, 10));
}

// The device folder of the process; a relative name is taken from its working folder.
std::optional<FolderIdentity> device_of(const std::string& process_folder) {
    std::string const environment = file_text(process_folder + "/environ");
    std::string const device = platform::detail::device_folder_of(
        [&](const char* name) { return variable(environment, name); }, real_user(process_folder));
    if (device.starts_with('/')) return folder_identity(AT_FDCWD, device);
    int const working = ::open((process_folder + "/cwd").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (working < 0) return std::nullopt;
    auto identity = folder_identity(working, device);
    ::close(working);
    return identity;
}

bool is_device_program(const std::filesystem::path& process_folder, const std::string& program_folder,
                       const FolderIdentity& device) {
    std::error_code ignored;
    std::string const executable = std::filesystem::read_symlink(process_folder / "exe", ignored).string();
    return executable.starts_with(program_folder + "/") && device_of(process_folder.string()) == device;
}

}  // namespace

std::vector<HeldProcess> running_from(const std::string& host_folder) {
    std::vector<HeldProcess> found;
    auto const folder = resolved(host_folder);
    auto const device = folder_identity(AT_FDCWD, platform::device_folder());
    if (!folder || !device) return found;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto const pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid() || !is_device_program(entry.path(), *folder, *device)) continue;
        auto held = HeldProcess::hold(pid);
        // Its id may have gone to another process between the look and the hold: the process
        // held is the one looked at again if it still runs after that second look.
        if (!held || !is_device_program(entry.path(), *folder, *device) || held->has_ended()) continue;
        found.push_back(std::move(*held));
    }
    return found;
}

void end(const std::vector<HeldProcess>& processes, std::chrono::milliseconds patience,
         const std::function<void()>& ask, const Pause& pause) {
    if (processes.empty()) return;
    auto const all_ended = [&] {
        return std::all_of(processes.begin(), processes.end(), [](auto const& process) { return process.has_ended(); });
    };
    auto const deadline = std::chrono::steady_clock::now() + patience;
    auto next_ask = std::chrono::steady_clock::now();
    while (!all_ended() && std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() >= next_ask) {
            ask();
            next_ask = std::chrono::steady_clock::now() + ask_again_after;
        }
        if (pause) {
            pause(look_again_after);
        } else {
            std::this_thread::sleep_for(look_again_after);
        }
    }
    for (auto const& process : processes) process.kill();
}

}  // namespace device_programs
