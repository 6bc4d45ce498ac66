#include "tools/package_installer/running_programs.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/messages.h"
#include "platform/windows.h"

namespace installer {
namespace {

constexpr auto close_wait = std::chrono::seconds(5);

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

bool runs_on_this_device(const std::string& process_folder, const std::string& device) {
    std::ifstream file(process_folder + "/environ", std::ios::binary);
    std::string const environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string const wanted = "SONBRIX_DEVICE=" + device;
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t const end = std::min(environment.find('\0', at), environment.size());
        if (environment.compare(at, end - at, wanted) == 0) return true;
        at = end + 1;
    }
    return false;
}

// The processes of this device whose executable lies in the folder.
std::vector<pid_t> programs_in(const std::string& host_folder) {
    std::vector<pid_t> found;
    std::string const device = platform::device_folder();
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto const pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid()) continue;
        std::error_code ignored;
        std::string const executable = std::filesystem::read_symlink(entry.path() / "exe", ignored).string();
        if (executable.rfind(host_folder + "/", 0) != 0) continue;
        if (runs_on_this_device(entry.path().string(), device)) found.push_back(pid);
    }
    return found;
}

bool has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t const after_name = text.rfind(')');
    return after_name == std::string::npos || text.compare(after_name, 3, ") Z") == 0;
}

struct CloseRequest {
    std::u16string window_class;
};

BOOL ask_to_close(HWND window, LPARAM parameter) {
    auto const& request = *reinterpret_cast<CloseRequest*>(parameter);
    WCHAR name[64] = {};
    int const length = GetClassNameW(window, name, 64);
    if (std::u16string_view(name, static_cast<std::size_t>(length > 0 ? length : 0)) == request.window_class &&
        !GetParent(window)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

}  // namespace

void close_running_programs(const std::u16string& package_name, const std::u16string& install_folder) {
    auto const host = platform::host_path(install_folder);
    if (!host) return;
    auto const folder = resolved(*host);
    if (!folder) return;
    std::vector<pid_t> const running = programs_in(*folder);
    if (running.empty()) return;
    CloseRequest request{u"SkinnerClass_" + package_name};
    EnumWindows(ask_to_close, reinterpret_cast<LPARAM>(&request));
    auto const deadline = std::chrono::steady_clock::now() + close_wait;
    for (pid_t const pid : running) {
        while (!has_ended(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!has_ended(pid)) kill(pid, SIGKILL);
    }
}

}  // namespace installer
