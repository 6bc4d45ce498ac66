// A window handle as the log writes it: lower-case hexadecimal without a prefix.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows.h"

namespace skinner {

inline std::u16string handle_text(const void* handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    std::u16string text;
    do {
        text.insert(text.begin(), u"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value);
    return text;
}

}  // namespace skinner
