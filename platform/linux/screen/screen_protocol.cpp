/*
 * Checks the ranges of decoded screen-link messages and routes typed requests and replies through
 * the wire message sets, which give each type's payload cap, decode a payload into the matching
 * variant alternative, and encode a request. control_only marks the request types that only
 * control links may send.
 */
#include "platform/linux/screen/screen_protocol.h"

#include <algorithm>

namespace platform::screen {

bool valid_rect(const ScreenRect& rect) {
    // Edges may reach ±max_coordinate inclusive, while valid_point excludes those bounds; an empty
    // or inverted rectangle (left == right) fails.
    return rect.left >= -max_coordinate && rect.top >= -max_coordinate && rect.right <= max_coordinate &&
           rect.bottom <= max_coordinate && rect.left < rect.right && rect.top < rect.bottom;
}

bool surface_rect(const ScreenRect& rect) {
    // The sides are subtracted only after valid_rect has held every edge within ±2^20, so each
    // difference (at most 2^21) fits in 32 bits.
    return valid_rect(rect) && rect.right - rect.left <= max_surface_side && rect.bottom - rect.top <= max_surface_side;
}

bool valid_point(std::int32_t x, std::int32_t y) {
    return x > -max_coordinate && x < max_coordinate && y > -max_coordinate && y < max_coordinate;
}

// An empty list passes, since a Present without rectangles shows the whole surface.
bool Present::valid() const { return std::all_of(rects.begin(), rects.end(), valid_rect); }

bool Picture::valid() const {
    // The sizes are multiplied as size_t: 4096 x 4096 x 4 gives 67108864 bytes, exactly
    // max_picture_bytes.
    return width > 0 && height > 0 && width <= max_surface_side && height <= max_surface_side &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

std::uint32_t max_request_payload(std::uint32_t type) { return wire::MessageSet<Request>::max_payload(type); }

std::uint32_t max_reply_payload(std::uint32_t type) { return wire::MessageSet<Reply>::max_payload(type); }

std::optional<Request> decode_request(std::uint32_t type, std::string_view payload) {
    return wire::MessageSet<Request>::decode_any<Request>(type, payload);
}

std::optional<Reply> decode_reply(std::uint32_t type, std::string_view payload) {
    return wire::MessageSet<Reply>::decode_any<Reply>(type, payload);
}

std::string encode_request(const Request& request) {
    return std::visit([](const auto& message) { return wire::encode(message); }, request);
}

MessageType type_of(const Request& request) {
    // The type comes from which alternative the variant holds, through that struct's static type,
    // not from any field.
    return std::visit([](const auto& message) { return std::decay_t<decltype(message)>::type; }, request);
}

bool control_only(MessageType type) {
    switch (type) {
    case MessageType::inject_stylus:
    case MessageType::inject_key:
    case MessageType::inject_wheel:
    case MessageType::screenshot:
    case MessageType::list_windows:
    case MessageType::wait_idle:
    case MessageType::set_size:
    case MessageType::last_damage:
        // Any other type, including one outside the enum, gives false.
        return true;
    default:
        return false;
    }
}

}  // namespace platform::screen
