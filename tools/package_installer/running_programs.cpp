#include "tools/package_installer/running_programs.h"

#include <chrono>
#include <string_view>

#include "platform/device.h"
#include "platform/message_timeout.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "tools/device_programs.h"

namespace installer {
namespace {

constexpr auto close_wait = std::chrono::seconds(5);
// A stopped or hung program of the device is not waited for at every look at the windows: the
// others get their WM_CLOSE in time to close as on Exit.
constexpr DWORD window_search_ms = 500;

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
    CloseRequest request{u"SkinnerClass_" + package_name};
    device_programs::end(device_programs::running_from(*host), close_wait,
                         [&] {
                             platform::ShortWindowSearch const short_search(window_search_ms);
                             EnumWindows(ask_to_close, reinterpret_cast<LPARAM>(&request));
                         });
}

}  // namespace installer
