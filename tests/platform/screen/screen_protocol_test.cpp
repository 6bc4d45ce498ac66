// The screen link's messages at their limits: the largest a well-behaved process sends is
// read whole, and a text or list one over its cap is refused (by the size in its header when
// that is over its type's cap, before the reader takes its payload).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/screen/screen_protocol.h"

namespace screen_tests {
namespace {

using namespace platform::screen;

CreateSurface surface_with_texts(std::size_t length) {
    CreateSurface request;
    request.window = 5;
    request.rect = {0, 0, 10, 10};
    request.class_name = std::string(length, 'c');
    request.title = std::string(length, 't');
    return request;
}

Present present_of(std::size_t count) {
    return Present{5, std::vector<ScreenRect>(count, ScreenRect{0, 0, 1, 1})};
}

SetProperties properties_with_title(std::size_t length) {
    return SetProperties{5, true, "class", std::string(length, 't')};
}

TEST(ScreenProtocol, TheLargestRequestsAreReadAndOneOverItsCapIsRefused) {
    struct Case {
        const char* what;
        std::string largest;
        std::string over;
    };
    std::vector<Case> const cases{
        {"texts of a new surface", encode(surface_with_texts(max_text_bytes)), encode(surface_with_texts(max_text_bytes + 1))},
        {"rectangles of a present", encode(present_of(max_present_rects)), encode(present_of(max_present_rects + 1))},
        {"title of a window", encode(properties_with_title(max_text_bytes)), encode(properties_with_title(max_text_bytes + 1))},
    };
    for (auto const& c : cases) {
        auto const largest = platform::wire::read_header(reinterpret_cast<const unsigned char*>(c.largest.data()));
        EXPECT_LE(largest.size, max_request_payload(largest.type)) << c.what;
        EXPECT_TRUE(decode_request(largest.type, std::string_view(c.largest).substr(header_bytes))) << c.what;
        auto const over = platform::wire::read_header(reinterpret_cast<const unsigned char*>(c.over.data()));
        EXPECT_FALSE(over.size <= max_request_payload(over.type) &&
                     decode_request(over.type, std::string_view(c.over).substr(header_bytes)))
            << c.what;
    }
}

}  // namespace
}  // namespace screen_tests
