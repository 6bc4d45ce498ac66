// Any bytes that another program of the user writes to the device's screen socket: a run of
// messages from two links. The parser takes only well-formed requests within their types'
// caps, each of which encodes again to the bytes it came from, and the screen carries them out (surfaces with memory of their size, input, composition)
// without reading or writing outside any surface or the frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/linux/screen/screen_protocol.h"
#include "platform/linux/screen/screen_state.h"

namespace {

using namespace platform::screen;

// Memory of exactly the surface's size, as a mapped memfd would be.

// Small surfaces only, so that an input cannot make the fuzzer allocate gigabytes.
constexpr long max_fuzz_area = 128 * 128;

std::unique_ptr<SurfacePixels> memory_for(const Request& request) {
    ScreenRect rect;
    if (auto const* create = std::get_if<CreateSurface>(&request)) rect = create->rect;
    else if (auto const* moved = std::get_if<SetRect>(&request)) rect = moved->rect;
    else return nullptr;
    long const width = rect.right - rect.left;
    long const height = rect.bottom - rect.top;
    if (width * height > max_fuzz_area) return nullptr;
    return std::make_unique<MemoryPixels>(static_cast<int>(width), static_cast<int>(height), 0x123456);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small screen keeps each run short; size requests still bring the device's sizes. The
    // shell's bars and input panel are drawn and tapped too.
    ScreenState state({64, 48, 96}, [](LinkId, std::string) { return true; }, true);
    state.add_link(1, 100, Role::client);
    state.add_link(2, 200, Role::control);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // Each message: one byte naming the link (its low bit), then header and payload.
    while (rest.size() >= 1 + header_bytes) {
        LinkId const link = 1 + (static_cast<unsigned char>(rest[0]) & 1);
        auto const header = platform::wire::read_header(reinterpret_cast<const unsigned char*>(rest.data() + 1));
        rest.remove_prefix(1 + header_bytes);
        // The reader's cap of the type, as the server's link reads it.
        if (header.size > max_request_payload(header.type) || header.size > rest.size()) break;
        auto const request = decode_request(header.type, rest.substr(0, header.size));
        rest.remove_prefix(header.size);
        if (!request) continue;
        // What is encoded again decodes to the same bytes: encoding and decoding agree.
        if (encode_request(*request).substr(header_bytes) != std::string_view(rest.data() - header.size, header.size)) __builtin_trap();
        if (std::holds_alternative<Hello>(*request)) continue;
        state.handle(link, *request, memory_for(*request));
        if (state.needs_compose()) state.compose();
    }
    for (auto const& reply : {state.picture_message(), state.windows_message()}) {
        auto const header = platform::wire::read_header(reinterpret_cast<const unsigned char*>(reply.data()));
        if (header.size > max_reply_payload(header.type) || !decode_reply(header.type, reply.substr(header_bytes)))
            __builtin_trap();
    }
    state.remove_link(1);
    state.compose();
    return 0;
}
