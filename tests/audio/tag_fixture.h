// Tags that tools put into sound files, made byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tag_fixture {

// An ID3v2.3 tag with a title frame (Latin-1) and some padding, as a tagging tool writes it.
inline std::string id3v2_tag(const std::string& title) {
    std::string const text = std::string(1, '\0') + title;
    std::string frame = "TIT2";
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(text.size() >> shift & 0xFF);
    frame += std::string(2, '\0') + text;
    std::string const body = frame + std::string(32, '\0');
    std::string tag = std::string("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>(body.size() >> shift & 0x7F);
    return tag + body;
}

// The 128-byte ID3v1 tag with a title (up to 30 bytes) and nothing else.
inline std::string id3v1_tag(const std::string& title) {
    std::string tag = "TAG" + title.substr(0, 30);
    tag.resize(127, '\0');
    return tag + std::string(1, '\xFF');
}

inline std::string little_endian(std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
    return bytes;
}

// An APE tag as tag editors and gain tools put it at a file's end: its items (key, value; a
// value is binary when `binary` says so, as a cover is), then the 32-byte footer, and before
// them a header like it unless the tag is of version 1 (1000), which has none.
struct ApeItem {
    std::string key;
    std::string value;
    bool binary = false;
};
inline std::string ape_tag(const std::vector<ApeItem>& items, std::uint32_t version = 2000) {
    constexpr std::uint32_t has_header = 1u << 31, is_header = 1u << 29;
    std::string body;
    for (ApeItem const& item : items) {
        body += little_endian(static_cast<std::uint32_t>(item.value.size())) + little_endian(item.binary ? 2u : 0u);
        body += item.key + std::string(1, '\0') + item.value;
    }
    bool const headed = version >= 2000;
    auto const block = [&](std::uint32_t flags) {
        return "APETAGEX" + little_endian(version) + little_endian(static_cast<std::uint32_t>(body.size() + 32)) +
               little_endian(static_cast<std::uint32_t>(items.size())) + little_endian(flags) + std::string(8, '\0');
    };
    std::uint32_t const flags = headed ? has_header : 0;
    return (headed ? block(flags | is_header) : std::string()) + body + block(flags);
}

// A Lyrics3v2 block as lyrics tools put it before an ID3v1 tag: "LYRICSBEGIN", its fields (a
// three-letter name and the value's size in five digits each), then the size of all that in
// six digits and "LYRICS200".
inline std::string lyrics3v2_tag(const std::string& lyrics) {
    auto const digits = [](std::size_t value, int count) {
        std::string text = std::to_string(value);
        return std::string(static_cast<std::size_t>(count) - text.size(), '0') + text;
    };
    auto const field = [&](const std::string& name, const std::string& value) {
        return name + digits(value.size(), 5) + value;
    };
    std::string const body = "LYRICSBEGIN" + field("IND", "10") + field("LYR", lyrics);
    return body + digits(body.size(), 6) + "LYRICS200";
}

}  // namespace tag_fixture
