/*
 * Decides which window messages may cross between processes on a window link, and encodes and
 * decodes link requests. carries_addresses marks messages whose parameters point into the sender's
 * memory; carried_by_value picks out the three whose data travels in the request's payload
 * instead. LinkRequest::valid combines the two for each operation. decode_link_request checks the
 * wire header's type and size before decoding the body.
 */
#include "platform/linux/user/window_link_protocol.h"

#include "platform/common_controls.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace platform::detail {

// These messages' data is copied into the payload, so they may be sent even though their
// parameters are addresses.
bool carried_by_value(UINT message) {
    return message == WM_COPYDATA || message == WM_SETTEXT || message == WM_GETTEXT;
}

bool carries_addresses(UINT message) {
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_NOTIFY:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_SETTINGCHANGE:
    case WM_COPYDATA: return true;
    default: return false;
    }
}

// A setting change names its section by address; without one (lparam 0) it is a plain notice
// that any process may pass on, as the installer and the screen-size change do.
bool carries_addresses(UINT message, std::int64_t lparam) {
    if (message == WM_SETTINGCHANGE) return lparam != 0;
    // A timer message with a procedure (lParam) runs that procedure when dispatched.
    if (message == WM_TIMER) return lparam != 0;
    return carries_addresses(message);
}

bool LinkRequest::valid() const {
    switch (operation) {
    case LinkOperation::list:
    case LinkOperation::query: return payload.empty();
    // List and query carry no payload; activate's wparam may be no higher than WA_CLICKACTIVE. A
    // post may carry no addresses at all, since nothing copies its data.
    case LinkOperation::activate: return payload.empty() && wparam <= WA_CLICKACTIVE;
    case LinkOperation::post: return payload.empty() && !carries_addresses(message, lparam);
    case LinkOperation::send:
        // A send may carry addresses only for a by-value message, and then lparam must be 0.
        // WM_GETTEXT may ask for at most max_link_text_length units. WM_SETTEXT's payload must be
        // whole char16_t units: 6 bytes pass, 7 fail.
        if (carries_addresses(message, lparam) && !carried_by_value(message)) return false;
        if (carried_by_value(message) && lparam != 0) return false;  // an address
        if (message == WM_COPYDATA) return payload.size() >= sizeof(ULONG_PTR);
        if (message == WM_GETTEXT) return payload.empty() && wparam <= max_link_text_length;
        return message == WM_SETTEXT ? payload.size() % sizeof(char16_t) == 0 : payload.empty();
    }
    // Operation values outside the switch are rejected.
    return false;
}

std::optional<LinkRequest> decode_link_request(std::string_view bytes) {
    if (bytes.size() < wire::header_bytes) return std::nullopt;
    auto const header = wire::read_header(reinterpret_cast<const unsigned char*>(bytes.data()));
    bytes.remove_prefix(wire::header_bytes);
    // Trailing or missing bytes make the header's size differ from what is left, so the request is
    // refused.
    if (header.type != wire::type_code<LinkRequest>() || header.size != bytes.size()) return std::nullopt;
    return wire::decode<LinkRequest>(bytes);
}

std::string encode_link_request(const LinkRequest& request) { return wire::encode(request); }

void LinkWriter::put_text(std::u16string_view text) {
    // Text is framed as a 32-bit count of UTF-16 units followed by the units' raw bytes.
    put(static_cast<std::uint32_t>(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

bool LinkReader::get_text(std::u16string& text) {
    std::uint32_t size;
    // A count larger than the units left fails before the string is resized: 5 bytes left hold 2
    // units, so a count of 3 fails.
    if (!get(size) || (bytes_.size() - at_) / sizeof(char16_t) < size) return false;
    text.resize(size);
    std::memcpy(text.data(), bytes_.data() + at_, size * sizeof(char16_t));
    at_ += size * sizeof(char16_t);
    return true;
}

}  // namespace platform::detail

bool platform::parse_window_link_request(const void* data, std::size_t size) {
    // The decoded request is dropped; only whether the bytes decode as a whole request is
    // reported.
    return platform::detail::decode_link_request(std::string_view(static_cast<const char*>(data), size)).has_value();
}
