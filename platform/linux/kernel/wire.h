// Messages between the device's processes (inside the Linux back end only). A message is a
// header (its type and its payload's size, both 32-bit little-endian) and a payload of
// typed fields. Each message is a struct declared once with its fields:
//
//     struct SetVisible {
//         static constexpr auto type = MessageType::set_visible;
//         std::uint64_t window = 0;
//         bool visible = false;
//         static constexpr auto fields() { return std::tuple{field(&SetVisible::window),
//                                                            field(&SetVisible::visible)}; }
//     };
//
// and from that follow its encoding, its decoding and the largest payload it can have, which
// a reader checks before it allocates anything. Texts and lists carry their cap in their
// field; a message may add a `bool valid() const` that its decoding checks. The other end
// may be any program of the same user: decoding takes exactly one well-formed message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace platform::wire {

constexpr std::size_t header_bytes = 8;

struct Header {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
};

Header read_header(const unsigned char* bytes);

// Little-endian fields after a header whose size finish() fills in.
class Writer {
public:
    explicit Writer(std::uint32_t type);
    Writer& u8(std::uint8_t value);
    Writer& u32(std::uint32_t value);
    Writer& u64(std::uint64_t value);
    Writer& bytes(const void* data, std::size_t size);
    std::string finish();

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(std::string_view payload) : rest_(payload) {}
    bool u8(std::uint8_t& value);
    bool u32(std::uint32_t& value);
    bool u64(std::uint64_t& value);
    // Takes size bytes from the payload; false when fewer are left.
    bool take(std::string_view& bytes, std::size_t size);
    bool at_end() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

// One field of a message: its member and, for a text or a list, its cap (bytes or entries).
template <class Message, class T>
struct Field {
    T Message::*member;
    std::uint32_t cap = 0;
};

template <class Message, class T>
constexpr Field<Message, T> field(T Message::*member, std::uint32_t cap = 0) {
    return {member, cap};
}

// How a field's type travels: put, get (within cap) and its largest size.
template <class T, class = void>
struct Codec;

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) <= 4 && !std::is_same_v<T, bool>>> {
    static void put(Writer& out, T value) { out.u32(static_cast<std::uint32_t>(value)); }
    static bool get(Reader& in, T& value, std::uint32_t) {
        std::uint32_t raw = 0;
        if (!in.u32(raw)) return false;
        value = static_cast<T>(raw);
        // A narrower field takes no value that it cannot hold.
        return static_cast<std::uint32_t>(value) == raw;
    }
    static constexpr std::size_t max_bytes(std::uint32_t) { return 4; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 8>> {
    static void put(Writer& out, T value) { out.u64(static_cast<std::uint64_t>(value)); }
    static bool get(Reader& in, T& value, std::uint32_t) {
        std::uint64_t raw = 0;
        if (!in.u64(raw)) return false;
        value = static_cast<T>(raw);
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t) { return 8; }
};

template <>
struct Codec<bool> {
    static void put(Writer& out, bool value) { out.u8(value ? 1 : 0); }
    static bool get(Reader& in, bool& value, std::uint32_t) {
        std::uint8_t raw = 0;
        if (!in.u8(raw) || raw > 1) return false;
        value = raw == 1;
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t) { return 1; }
};

// An enumeration travels as its value; the message's valid() names the values it takes.
template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Raw = std::underlying_type_t<T>;
    static void put(Writer& out, T value) { Codec<Raw>::put(out, static_cast<Raw>(value)); }
    static bool get(Reader& in, T& value, std::uint32_t cap) {
        Raw raw{};
        if (!Codec<Raw>::get(in, raw, cap)) return false;
        value = static_cast<T>(raw);
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t cap) { return Codec<Raw>::max_bytes(cap); }
};

// Bytes (UTF-8 texts, raw data): their count, then themselves; at most cap of them.
template <>
struct Codec<std::string> {
    static void put(Writer& out, const std::string& value) {
        out.u32(static_cast<std::uint32_t>(value.size()));
        out.bytes(value.data(), value.size());
    }
    static bool get(Reader& in, std::string& value, std::uint32_t cap) {
        std::uint32_t size = 0;
        std::string_view bytes;
        if (!in.u32(size) || size > cap || !in.take(bytes, size)) return false;
        value.assign(bytes);
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t cap) { return 4 + std::size_t{cap}; }
};

// Characters: their count, then two bytes each; at most cap of them.
template <>
struct Codec<std::u16string> {
    static void put(Writer& out, const std::u16string& value) {
        out.u32(static_cast<std::uint32_t>(value.size()));
        for (char16_t c : value) out.u8(static_cast<std::uint8_t>(c & 0xFF)).u8(static_cast<std::uint8_t>(c >> 8));
    }
    static bool get(Reader& in, std::u16string& value, std::uint32_t cap) {
        std::uint32_t size = 0;
        std::string_view bytes;
        if (!in.u32(size) || size > cap || !in.take(bytes, std::size_t{size} * 2)) return false;
        value.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            value[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        }
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t cap) { return 4 + 2 * std::size_t{cap}; }
};

template <class T>
concept Record = requires { T::fields(); };

// A record (a struct with fields()) travels as its fields, in their order.
template <Record T>
struct Codec<T> {
    static void put(Writer& out, const T& value);
    static bool get(Reader& in, T& value, std::uint32_t);
    static constexpr std::size_t max_bytes(std::uint32_t);
};

// A list: its count (at most cap), then its entries.
template <class T>
struct Codec<std::vector<T>> {
    static void put(Writer& out, const std::vector<T>& value) {
        out.u32(static_cast<std::uint32_t>(value.size()));
        for (auto const& entry : value) Codec<T>::put(out, entry);
    }
    static bool get(Reader& in, std::vector<T>& value, std::uint32_t cap) {
        std::uint32_t count = 0;
        if (!in.u32(count) || count > cap) return false;
        // Each entry takes at least a byte: a forged count allocates no more than came.
        if (count > in.left()) return false;
        value.resize(count);
        for (auto& entry : value) {
            if (!Codec<T>::get(in, entry, 0)) return false;
        }
        return true;
    }
    static constexpr std::size_t max_bytes(std::uint32_t cap) { return 4 + std::size_t{cap} * Codec<T>::max_bytes(0); }
};

template <class Message>
void put_fields(Writer& out, const Message& message) {
    std::apply([&](auto... fields) { (Codec<std::remove_cvref_t<decltype(message.*fields.member)>>::put(out, message.*fields.member), ...); },
               Message::fields());
}

template <class Message>
bool get_fields(Reader& in, Message& message) {
    return std::apply(
        [&](auto... fields) {
            return (Codec<std::remove_cvref_t<decltype(message.*fields.member)>>::get(in, message.*fields.member, fields.cap) &&
                    ...);
        },
        Message::fields());
}

template <class Message>
constexpr std::size_t fields_max_bytes() {
    return std::apply(
        [](auto... fields) {
            return (std::size_t{0} + ... + Codec<std::remove_cvref_t<decltype(Message{}.*fields.member)>>::max_bytes(fields.cap));
        },
        Message::fields());
}

template <Record T>
void Codec<T>::put(Writer& out, const T& value) {
    put_fields(out, value);
}

template <Record T>
bool Codec<T>::get(Reader& in, T& value, std::uint32_t) {
    return get_fields(in, value);
}

template <Record T>
constexpr std::size_t Codec<T>::max_bytes(std::uint32_t) {
    return fields_max_bytes<T>();
}

template <class Message>
constexpr std::uint32_t type_code() {
    return static_cast<std::uint32_t>(Message::type);
}

// The largest payload of the message: a reader refuses a header that says more.
template <class Message>
constexpr std::uint32_t max_payload_bytes() {
    constexpr std::size_t bytes = fields_max_bytes<Message>();
    static_assert(bytes <= 0xFFFFFFFFu, "a payload's size travels in 32 bits");
    return static_cast<std::uint32_t>(bytes);
}

template <class Message>
std::string encode(const Message& message) {
    Writer out(type_code<Message>());
    put_fields(out, message);
    return out.finish();
}

template <class Message>
bool checks(const Message& message) {
    if constexpr (requires { message.valid(); }) return message.valid();
    return true;
}

// Exactly one well-formed payload of the message, or nothing.
template <class Message>
std::optional<Message> decode(std::string_view payload) {
    if (payload.size() > max_payload_bytes<Message>()) return std::nullopt;
    Message message;
    Reader in(payload);
    if (!get_fields(in, message) || !in.at_end() || !checks(message)) return std::nullopt;
    return message;
}

// Over a set of messages (a std::tuple or std::variant of them): the one of a type code.
template <class Set>
struct MessageSet;

template <template <class...> class List, class... Messages>
struct MessageSet<List<Messages...>> {
    // The largest payload of the message of that type; 0 for a type not in the set.
    static constexpr std::uint32_t max_payload(std::uint32_t type) {
        std::uint32_t cap = 0;
        (void)((type == type_code<Messages>() ? (cap = max_payload_bytes<Messages>(), true) : false) || ...);
        return cap;
    }

    // The message of that type decoded into a variant; nothing for a type not in the set or
    // a payload that is not one well-formed message of it.
    template <class Variant>
    static std::optional<Variant> decode_any(std::uint32_t type, std::string_view payload) {
        std::optional<Variant> result;
        (void)((type == type_code<Messages>() ? (result = decode_as<Variant, Messages>(payload), true) : false) || ...);
        return result;
    }

    template <class Variant, class Message>
    static std::optional<Variant> decode_as(std::string_view payload) {
        auto message = decode<Message>(payload);
        if (!message) return std::nullopt;
        return Variant(std::move(*message));
    }
};

}  // namespace platform::wire
