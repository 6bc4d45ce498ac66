/*
 * Recognises the running program as the notice program by comparing its module path with the
 * installed path, ignoring case. It also starts that program through its host file, passing the
 * caption and text as its two arguments.
 */
#include "platform/linux/user/notice_program.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/linux/files/entries.h"
#include "platform/linux/kernel/process_object.h"
#include "platform/module.h"
#include "platform/unicode.h"

namespace platform::detail {
namespace {

// Only ASCII capitals are lowered; every other character compares as it is.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool same_device_path(std::u16string_view a, std::u16string_view b) {
    // The four-iterator std::equal also requires equal lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace

bool is_notice_program() {
    WCHAR module[260] = {};
    DWORD const length = GetModuleFileNameW(nullptr, module, 260);
    // A length of 0 or of 260 (the buffer is full, so the path may be cut short) counts as not
    // being the notice program.
    return length > 0 && length < 260 && same_device_path(std::u16string_view(module, length), notice_program_path);
}

bool start_notice(const std::u16string& caption, const std::u16string& text) {
    auto const host = host_path_of_program_name(notice_program_path);
    struct stat status;
    // The device path must map to a host path that is a regular file before a start is tried.
    if (!host || ::stat(host->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::vector<std::string> const arguments{utf16_to_utf8(caption), utf16_to_utf8(text)};
    return start_device_program(*host, notice_program_path, arguments) != nullptr;
}

}  // namespace platform::detail
