// Any bytes that another program of the user writes to a process's window link: the
// request parser takes exactly the well-formed requests, each of which encodes again to the
// bytes it came from, and allocates no more than its caps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/linux/user/window_link_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    auto const request = platform::detail::decode_link_request(bytes);
    if (request && platform::detail::encode_link_request(*request) != bytes) __builtin_trap();
    return 0;
}
