/*
 * Writes and reads the byte fields of wire messages. Writer appends little-endian fields after an
 * 8-byte header and fills in the header's size when finish() is called. Reader consumes fields
 * from the front of a payload view; a read that lacks bytes fails without consuming them.
 */
#include "platform/linux/kernel/wire.h"

namespace platform::wire {
namespace {

std::uint32_t little_endian(const unsigned char* bytes) {
    // Bytes are promoted to int, and shifting the top byte by 24 could exceed int's range, so only
    // that byte is widened first.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

// The caller must provide at least header_bytes (8) readable bytes: the type comes first, then the
// size.
Header read_header(const unsigned char* bytes) { return {little_endian(bytes), little_endian(bytes + 4)}; }

Writer::Writer(std::uint32_t type) {
    bytes_.reserve(64);
    // Type, then a size of 0 that finish() overwrites.
    u32(type).u32(0);
}

Writer& Writer::u8(std::uint8_t value) {
    bytes_.push_back(static_cast<char>(value));
    return *this;
}

Writer& Writer::u32(std::uint32_t value) {
    char const raw[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    bytes_.append(raw, 4);
    return *this;
}

Writer& Writer::u64(std::uint64_t value) {
    return u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
}

Writer& Writer::bytes(const void* data, std::size_t size) {
    bytes_.append(static_cast<const char*>(data), size);
    return *this;
}

std::string Writer::finish() {
    // Counts the payload only: after the constructor and one u64, bytes_ holds 16 bytes and size
    // becomes 8.
    auto const size = static_cast<std::uint32_t>(bytes_.size() - header_bytes);
    for (int i = 0; i < 4; ++i) bytes_[static_cast<std::size_t>(4 + i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    // Moves the buffer out, so finish() yields the message once.
    return std::move(bytes_);
}

bool Reader::take(std::string_view& bytes, std::size_t size) {
    // On failure rest_ is left as it was.
    if (rest_.size() < size) return false;
    bytes = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return true;
}

bool Reader::u8(std::uint8_t& value) {
    if (rest_.empty()) return false;
    value = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return true;
}

bool Reader::u32(std::uint32_t& value) {
    std::string_view raw;
    if (!take(raw, 4)) return false;
    value = little_endian(reinterpret_cast<const unsigned char*>(raw.data()));
    return true;
}

bool Reader::u64(std::uint64_t& value) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // Low word first. If the high word is short, the low four bytes stay consumed.
    if (!u32(low) || !u32(high)) return false;
    value = low | (static_cast<std::uint64_t>(high) << 32);
    return true;
}

}  // namespace platform::wire
