#include "platform/module.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/linux/kernel/executable_file.h"
#include "platform/unicode.h"

namespace {

std::u16string program_device_path() {
    if (char const* module = std::getenv("SONBRIX_MODULE"); module && *module) {
        return platform::utf8_to_utf16(module);
    }
    std::string const executable = platform::detail::executable_path();
    if (!executable.empty()) {
        if (auto inside = platform::device_path(executable)) return *inside;
    }
    std::string const name = executable.empty() ? std::string("Sonbrix") : std::filesystem::path(executable).filename().string();
    return u"\\Program Files\\Sonbrix\\" + platform::utf8_to_utf16(name);
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string const path = program_device_path();
    // When the path fits with its terminator, the length without the terminator is returned.
    // Otherwise the path is cut to size - 1 characters and size is returned: a 10-character path
    // with size 5 copies 4 characters and returns 5.
    if (path.size() < size) {
        path.copy(buffer, path.size());
        buffer[path.size()] = u'\0';
        return static_cast<DWORD>(path.size());
    }
    if (size > 0) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = u'\0';
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
