// The paint fence: a process tells the screen on its own link that a window waits to be
// painted, so a wait for idle on the control link first has every such link answer a fence.
// A link here is driven by hand, so that the test decides when it answers.
#include <future>

#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_protocol.h"
#include "tests/platform/screen/screen_fixture.h"

namespace screen_tests {
namespace {

using namespace platform::screen;

bool send_request(int socket, const Request& request) { return send_message(socket, encode_request(request)); }

// Until the answer to a sync: the server has read everything sent before it.
bool synced(int socket) {
    if (!send_request(socket, Sync{})) return false;
    for (;;) {
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        if (read_message(socket, header, payload, passed, max_reply_payload, false) != ReadResult::message) return false;
        if (header.type == static_cast<std::uint32_t>(MessageType::result)) return true;
    }
}

// The number of the next fence the server sends on the link; 0 when none comes.
std::uint64_t next_fence(int socket) {
    for (;;) {
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        if (read_message(socket, header, payload, passed, max_reply_payload, false) != ReadResult::message) return 0;
        if (header.type != static_cast<std::uint32_t>(MessageType::fence)) continue;
        auto const fence = platform::wire::decode<Fence>(payload);
        return fence ? fence->fence : 0;
    }
}

TEST_F(ScreenTest, AWaitForIdleEndsOnlyOnceEveryLinkThatAnswersFencesHasPassedIt) {
    ASSERT_TRUE(screen.connected());
    UniqueFd link = open_running_screen_socket();
    ASSERT_TRUE(link);
    set_receive_timeout(link.get(), 60000);
    ASSERT_TRUE(send_request(link.get(), Hello{}));
    ASSERT_TRUE(send_request(link.get(), PassFence{}));  // it answers fences
    ASSERT_TRUE(synced(link.get()));

    // Nothing else is busy, but the link has not passed the fence.
    EXPECT_FALSE(screen.control().wait_idle(300));
    std::uint64_t const unanswered = next_fence(link.get());
    EXPECT_NE(unanswered, 0u);

    auto waiting = std::async(std::launch::async, [&] { return screen.control().wait_idle(60000); });
    std::uint64_t const fence = next_fence(link.get());
    EXPECT_GT(fence, unanswered);
    ASSERT_TRUE(send_request(link.get(), PassFence{fence}));
    EXPECT_TRUE(waiting.get());
}

TEST_F(ScreenTest, ALinkThatNeverSaidItAnswersFencesIsNotWaitedFor) {
    ASSERT_TRUE(screen.connected());
    UniqueFd link = open_running_screen_socket();
    ASSERT_TRUE(link);
    set_receive_timeout(link.get(), 60000);
    ASSERT_TRUE(send_request(link.get(), Hello{}));
    ASSERT_TRUE(synced(link.get()));
    EXPECT_TRUE(screen.wait_idle());
}

}  // namespace
}  // namespace screen_tests
