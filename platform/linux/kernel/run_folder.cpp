/*
 * Names things under the device folder's run/ subfolder. Subfolders are made or looked up through
 * the owned-folder checks, file names are escaped from UTF-16 object names, and a key is derived
 * from the device folder's path.
 */
#include "platform/linux/kernel/run_folder.h"

#include <cctype>
#include <filesystem>
#include <functional>

#include "platform/device.h"
#include "platform/linux/kernel/owned_folders.h"
#include "platform/unicode.h"

namespace platform::detail {

std::string run_subfolder(const std::string& name) {
    return owned_device_subfolder("run/" + name);
}

std::optional<std::string> existing_run_subfolder(const std::string& name) {
    return existing_device_subfolder("run/" + name);
}

// Each UTF-8 byte outside letters, digits and "-_." becomes %XX, so "a b" gives "a%20b". A result
// over 200 characters keeps its first 180, then "~" and the hash of the whole escaped name.
std::string run_file_name(std::u16string_view object_name) {
    static char const digits[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : platform::utf16_to_utf8(object_name)) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 0xF];
        }
    }
    if (result.size() > 200) result = result.substr(0, 180) + "~" + std::to_string(std::hash<std::string>{}(result));
    return result;
}

std::string device_key() {
    std::error_code ignored;
    // This resolves links and "." or ".." in the part that exists. On an error it returns an empty
    // path.
    auto const folder = std::filesystem::weakly_canonical(platform::device_folder(), ignored);
    return folder.string();
}

}  // namespace platform::detail
