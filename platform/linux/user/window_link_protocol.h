// What the device's processes say to each other about windows (inside the Linux back end
// only). A request and its answer are messages framed and encoded as the screen link's
// (platform/linux/kernel/wire.h), each declared once below with its typed fields. Everything
// read from a link is checked against the caps below before anything is allocated: the
// other end may be any program of the same user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/linux/kernel/wire.h"
#include "platform/messages.h"

namespace platform::detail {

// activate: the window gains (wparam WA_ACTIVE) or loses (WA_INACTIVE) activation to or from
// the window in lparam (a handle, never an address).
enum class LinkOperation : std::uint32_t { list = 1, query = 2, post = 3, send = 4, activate = 5 };

enum class LinkMessageType : std::uint32_t { request = 1, reply = 2 };

constexpr std::uint32_t max_link_device_size = 4096;
constexpr std::uint32_t max_link_payload_size = 4u << 20;
// WM_GETTEXT across processes: the longest text carried back, in characters.
constexpr std::uint32_t max_link_text_length = 32768;

// A request: the asker's device folder, the operation, and the message with its parameters
// (handles, never addresses); a sent message's by-value argument travels as the payload.
struct LinkRequest {
    static constexpr auto type = LinkMessageType::request;
    LinkOperation operation = LinkOperation::list;
    std::uint32_t message = 0;
    std::uint64_t window = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
    std::string device;
    std::string payload;
    static constexpr auto fields() {
        using wire::field;
        return std::tuple{field(&LinkRequest::operation), field(&LinkRequest::message),
                          field(&LinkRequest::window),    field(&LinkRequest::wparam),
                          field(&LinkRequest::lparam),    field(&LinkRequest::device, max_link_device_size),
                          field(&LinkRequest::payload, max_link_payload_size)};
    }
    // False for a request of an unknown operation, or a message whose parameters are
    // addresses in the sender's memory.
    bool valid() const;
};

struct LinkReply {
    static constexpr auto type = LinkMessageType::reply;
    bool ok = false;
    std::int64_t result = 0;
    std::string payload;
    static constexpr auto fields() {
        using wire::field;
        return std::tuple{field(&LinkReply::ok), field(&LinkReply::result), field(&LinkReply::payload, max_link_payload_size)};
    }
};

// A whole message from bytes (header and payload); nullopt when they are not exactly one
// well-formed message of its kind.
std::optional<LinkRequest> decode_link_request(std::string_view bytes);
std::string encode_link_request(const LinkRequest& request);


// Messages whose parameters point into the sender's memory. WM_COPYDATA, WM_SETTEXT and
// WM_GETTEXT are carried by value; the others cannot cross and are refused.
bool carries_addresses(UINT message);
bool carries_addresses(UINT message, std::int64_t lparam);
bool carried_by_value(UINT message);

class LinkWriter {
public:
    template <class T>
    void put(const T& value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put_text(std::u16string_view text);
    std::string bytes;
};

class LinkReader {
public:
    explicit LinkReader(std::string_view bytes) : bytes_(bytes) {}
    template <class T>
    bool get(T& value) {
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool get_text(std::u16string& text);
    std::string_view rest() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace platform::detail
