// Tags that tools put into sound files, made byte by byte.
#pragma once

#include <string>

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

}  // namespace tag_fixture
