#include "tools/device_programs.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/device.h"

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

bool runs_on_device(const std::string& process_folder, const std::string& device) {
    std::string const environment = file_text(process_folder + "/environ");
    std::string const wanted = "SONBRIX_DEVICE=" + device;
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t const end = std::min(environment.find('\0', at), environment.size());
        if (environment.compare(at, end - at, wanted) == 0) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

std::vector<pid_t> running_from(const std::string& host_folder) {
    std::vector<pid_t> found;
    auto const folder = resolved(host_folder);
    if (!folder) return found;
    std::string const device = platform::device_folder();
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto const pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid()) continue;
        std::error_code ignored;
        std::string const executable = std::filesystem::read_symlink(entry.path() / "exe", ignored).string();
        if (executable.rfind(*folder + "/", 0) != 0) continue;
        if (runs_on_device(entry.path().string(), device)) found.push_back(pid);
    }
    return found;
}

bool has_ended(pid_t pid) {
    std::string const text = file_text("/proc/" + std::to_string(pid) + "/stat");
    std::size_t const after_name = text.rfind(')');
    return after_name == std::string::npos || text.compare(after_name, 3, ") Z") == 0;
}

void end(const std::vector<pid_t>& processes, std::chrono::milliseconds patience, const std::function<void()>& ask,
         const Pause& pause) {
    if (processes.empty()) return;
    auto const all_ended = [&] { return std::all_of(processes.begin(), processes.end(), has_ended); };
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
    for (pid_t const pid : processes) {
        if (!has_ended(pid)) kill(pid, SIGKILL);
    }
}

}  // namespace device_programs
