// Free space of the volume: GetDiskFreeSpaceExW.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/linux/files/entries.h"
#include "platform/linux/files/write_budget.h"

BOOL GetDiskFreeSpaceExW(LPCWSTR directory_name, PULARGE_INTEGER free_bytes_available_to_caller,
                         PULARGE_INTEGER total_number_of_bytes, PULARGE_INTEGER total_number_of_free_bytes) {
    // A null directory name asks about the device root.
    auto const path = platform::detail::host_path_of_name(directory_name ? directory_name : u"\\");
    if (!path) return FALSE;
    struct statvfs volume;
    if (statvfs(path->c_str(), &volume) != 0) {
        return platform::detail::fail_with(platform::detail::entry_error(errno, *path));
    }
    // f_frsize is the unit in which statvfs counts blocks. For example, 4096-byte units with
    // f_bavail of 1000 give 4,096,000 bytes.
    auto const block = static_cast<ULONGLONG>(volume.f_frsize);
    // f_bavail leaves out blocks reserved for the superuser, while f_bfree below counts them. That
    // is why the caller's free space can be smaller than the total free space.
    ULONGLONG free_to_caller = volume.f_bavail * block;
    ULONGLONG total = volume.f_blocks * block;
    ULONGLONG free = volume.f_bfree * block;
    // A folder under the device's write budget is as full as a card of that size.
    if (auto const room = platform::detail::budget_room_for(*path)) {
        // Both free figures are capped by what the budget has left, and the total becomes the
        // budget. For example, with a 64 MiB budget, 10 MiB left and 50 GiB free on the host, the
        // caller sees 10 MiB free out of 64 MiB.
        free_to_caller = std::min<ULONGLONG>(free_to_caller, room->left);
        free = std::min<ULONGLONG>(free, room->left);
        total = room->budget;
    }
    // Any output pointer may be null, and that figure is then simply not stored.
    if (free_bytes_available_to_caller) free_bytes_available_to_caller->QuadPart = free_to_caller;
    if (total_number_of_bytes) total_number_of_bytes->QuadPart = total;
    if (total_number_of_free_bytes) total_number_of_free_bytes->QuadPart = free;
    return TRUE;
}
