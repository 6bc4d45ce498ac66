// The screen client's link when its server goes away: here the server is played by the
// test, so that it decides when the link breaks and what the screen answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "platform/gdi.h"
#include "platform/linux/screen/screen_client.h"
#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_protocol.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace {

using namespace platform::screen;
namespace wire = platform::wire;

UniqueFd listen_at(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return UniqueFd();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 4) != 0)
        return UniqueFd();
    return socket;
}

// The next message's type on the link; 0 when none comes.
std::uint32_t next_type(int link, std::string& payload) {
    MessageHeader header;
    UniqueFd passed;
    if (read_message(link, header, payload, passed, max_request_payload, false) != ReadResult::message) return 0;
    return header.type;
}

bool welcome(int link, Metrics metrics = {240, 320, 96, 0}) {
    std::string payload;
    return next_type(link, payload) == wire::type_code<Hello>() && send_message(link, encode(Welcome{metrics})) &&
           next_type(link, payload) == wire::type_code<PassFence>();
}

// Answers each query on the link with the next of the values, in order.
bool answer_queries(int link, std::initializer_list<std::uint64_t> values) {
    for (std::uint64_t const value : values) {
        std::string payload;
        std::uint32_t type = 0;
        while ((type = next_type(link, payload)) != 0 && type != wire::type_code<QueryState>()) {
        }
        if (type == 0 || !send_message(link, encode(Result{value}))) return false;
    }
    return true;
}

// A link the server can no longer read, while the client's reader still waits on it: the
// client finds out only when it sends. The question it was sending goes to a new server,
// and its answer, not a missing or an earlier one, is what the client returns.
TEST(ScreenClientLink, AQuestionThatFindsItsServerGoneIsAnsweredByTheNewOne) {
    testing_support::TestDevice device;
    UniqueFd const listener = listen_at(screen_socket_path());
    ASSERT_TRUE(listener);
    std::promise<void> first_link_unreadable;
    auto server = std::async(std::launch::async, [&] {
        UniqueFd const first(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!first || !welcome(first.get())) return false;
        ::shutdown(first.get(), SHUT_RD);
        first_link_unreadable.set_value();
        UniqueFd const second(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        return second && welcome(second.get()) && answer_queries(second.get(), {41, 42});
    });

    ScreenClient client;
    ASSERT_TRUE(client.connect());
    first_link_unreadable.get_future().wait();
    std::uint32_t value = 0;
    EXPECT_TRUE(client.query(query_cursor, value));
    EXPECT_EQ(value, 41u);
    EXPECT_TRUE(client.query(query_cursor, value));
    EXPECT_EQ(value, 42u);
    EXPECT_TRUE(server.get());
}

// The screen of the last test ended (at 480x640) while the link's reader was busy with an
// event; a process of the next test's screen (240x320) must not take the ended one's size.
TEST(ScreenClientLink, ALinkWhoseServerEndedIsNotTakenForTheScreenBeforeItsReaderHearsOfIt) {
    testing_support::TestDevice device;
    UniqueFd const listener = listen_at(screen_socket_path());
    ASSERT_TRUE(listener);
    std::promise<void> close_first, first_closed, finish;
    auto server = std::async(std::launch::async, [&] {
        {
            UniqueFd const first(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!first || !welcome(first.get(), {480, 640, 192, 0}) || !send_message(first.get(), encode(Event{})))
                return false;
            close_first.get_future().wait();
        }
        first_closed.set_value();
        UniqueFd const second(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        bool const welcomed = second && welcome(second.get(), {240, 320, 96, 0});
        finish.get_future().wait();
        return welcomed;
    });

    std::promise<void> in_handler, release_handler;
    std::shared_future<void> const released = release_handler.get_future().share();
    bool entered = false;
    ScreenClient client;
    // Declared after the client: the reader and the server are let go, whatever failed,
    // before the client waits for its reader.
    struct LetGo {
        std::array<std::promise<void>*, 3> promises;
        ~LetGo() {
            for (auto* promise : promises) {
                try {
                    promise->set_value();
                } catch (const std::future_error&) {  // set already
                }
            }
        }
    } const let_go{{&release_handler, &close_first, &finish}};
    client.set_event_handler([&](const ScreenEvent&) {
        if (!std::exchange(entered, true)) in_handler.set_value();
        released.wait();
    });
    ASSERT_TRUE(client.connect());
    in_handler.get_future().wait();
    close_first.set_value();
    first_closed.get_future().wait();

    ScreenMetrics metrics;
    EXPECT_FALSE(client.linked_metrics(metrics)) << "taken for the screen: " << metrics.width << "x" << metrics.height;
    metrics = client.metrics();
    EXPECT_EQ(metrics.width, 240);
    EXPECT_EQ(metrics.dpi, 96);
}

// A process that goes on with another device (each test of a group has its own) while the
// screen of the device before is still ending takes the new device's screen, and drawing
// follows its size.
TEST(ScreenClientLink, ALinkToTheScreenOfTheDeviceBeforeIsNotTakenForTheScreen) {
    auto const serve = [](const UniqueFd& listener, Metrics metrics, std::future<void> finish) {
        UniqueFd const link(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        bool const welcomed = link && welcome(link.get(), metrics);
        finish.wait();
        return welcomed;
    };
    std::promise<void> finish_first, finish_second;
    struct LetGo {
        std::promise<void>& finish;
        ~LetGo() { finish.set_value(); }
    };
    auto const drawing_sees = [] {
        HDC const dc = CreateCompatibleDC(nullptr);
        std::pair<int, int> const seen{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, LOGPIXELSY)};
        DeleteDC(dc);
        return seen;
    };
    ScreenClient client;
    testing_support::TestDevice first_device;
    UniqueFd const first_listener = listen_at(screen_socket_path());
    ASSERT_TRUE(first_listener);
    auto first = std::async(std::launch::async, serve, std::cref(first_listener), Metrics{480, 640, 192, 0},
                            finish_first.get_future());
    LetGo const let_first_go{finish_first};
    ASSERT_TRUE(client.connect());
    EXPECT_EQ(drawing_sees(), std::make_pair(480, 192));

    testing_support::TestDevice second_device;
    UniqueFd const second_listener = listen_at(screen_socket_path());
    ASSERT_TRUE(second_listener);
    auto second = std::async(std::launch::async, serve, std::cref(second_listener), Metrics{240, 320, 96, 0},
                             finish_second.get_future());
    LetGo const let_second_go{finish_second};
    ScreenMetrics metrics;
    EXPECT_FALSE(client.linked_metrics(metrics)) << "taken for the screen: " << metrics.width << "x" << metrics.height;
    metrics = client.metrics();
    EXPECT_EQ(metrics.width, 240);
    EXPECT_EQ(metrics.dpi, 96);
    EXPECT_EQ(drawing_sees(), std::make_pair(240, 96));
}

// A server that is ending holds the server lock, so a client that finds no screen then
// cannot start one; once the lock is free, the client's next try starts the screen.
TEST(ScreenClientLink, AScreenThatCouldNotStartWhileAnotherEndedStartsOnTheNextTry) {
    testing_support::TestDevice device;
    testing_support::ScopedEnvironment display("SONBRIX_DISPLAY", "headless");
    UniqueFd const ending_server(::open(screen_lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(ending_server);
    ASSERT_EQ(::flock(ending_server.get(), LOCK_EX), 0);
    auto ended = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return ::flock(ending_server.get(), LOCK_UN) == 0;
    });
    ScreenClient client;
    EXPECT_TRUE(client.connect());
    EXPECT_TRUE(ended.get());
}

}  // namespace
