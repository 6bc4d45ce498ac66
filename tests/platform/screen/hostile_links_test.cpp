// What others may send on the screen's socket: malformed, truncated, oversized or
// misplaced requests and wrong memory. The server refuses them and keeps serving.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/screen/screen_link.h"
#include "platform/linux/screen/screen_protocol.h"
#include "tests/platform/screen/screen_fixture.h"
#include "tests/support/eventually.h"

namespace screen_tests {
namespace {

using namespace platform::screen;

enum class Memory { none, sealed, unsealed, too_small, pipe, two };
enum class Outcome { closed, refused_kept };

struct HostileCase {
    const char* name;
    std::string bytes;  // after a client's hello, unless it starts with its own
    Memory memory;
    Outcome outcome;
    bool greet = true;
};

std::string hello(std::uint32_t version = protocol_version, Role role = Role::client) {
    return encode(Hello{version, role});
}

std::string create(std::uint64_t window, ScreenRect rect, std::string title = "t") {
    CreateSurface request;
    request.window = window;
    request.rect = rect;
    request.visible = true;
    request.title = std::move(title);
    return encode(request);
}

std::string raw_header(std::uint32_t type, std::uint32_t size) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    return bytes;
}

UniqueFd memory_of(Memory kind, int bytes) {
    if (kind == Memory::pipe) {
        int ends[2];
        if (::pipe(ends) != 0) return UniqueFd();
        ::close(ends[1]);
        return UniqueFd(ends[0]);
    }
    int const fd = ::memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    int const size = kind == Memory::too_small ? bytes / 2 : bytes;
    if (::ftruncate(fd, size) != 0) return UniqueFd();
    if (kind != Memory::unsealed) ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
    return UniqueFd(fd);
}

UniqueFd raw_link() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string const path = screen_socket_path();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
    set_receive_timeout(socket.get(), 8000);
    return socket;
}

// Sends the bytes with the memory beside them, as sendmsg does with two descriptors too.
bool send_with(int socket, const std::string& bytes, Memory kind) {
    if (kind == Memory::none) return send_message(socket, bytes);
    UniqueFd first = memory_of(kind, 10 * 10 * 4);
    if (kind != Memory::two) return send_message(socket, bytes, first.get());
    UniqueFd second = memory_of(Memory::sealed, 400);
    int fds[2] = {first.get(), second.get()};
    iovec part{const_cast<char*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* slot = CMSG_FIRSTHDR(&message);
    slot->cmsg_level = SOL_SOCKET;
    slot->cmsg_type = SCM_RIGHTS;
    slot->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(slot), fds, sizeof fds);
    return ::sendmsg(socket, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// The version that a reply refusing a hello of another version names.
std::optional<std::uint32_t> refusal_of(const MessageHeader& header, const std::string& payload) {
    auto const reply = decode_reply(header.type, payload);
    auto const* result = reply ? std::get_if<Result>(&*reply) : nullptr;
    return result ? refusing_version(result->value) : std::nullopt;
}

// Reads what the server sends until it closes the link (true) or a sync answer comes (false).
bool closed_by_server(int socket) {
    send_message(socket, encode(Sync{}));
    for (;;) {
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        auto const result = read_message(socket, header, payload, passed, max_reply_payload, false);
        if (result != ReadResult::message) return true;
        if (header.type == static_cast<std::uint32_t>(MessageType::result) && !refusal_of(header, payload)) return false;
    }
}

class HostileLinks : public ScreenTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileLinks, AreRefusedAndTheScreenGoesOn) {
    auto const& c = GetParam();
    ASSERT_TRUE(screen.connected());
    UniqueFd link = raw_link();
    ASSERT_TRUE(link);
    if (c.greet) {
        ASSERT_TRUE(send_message(link.get(), hello()));
    }
    send_with(link.get(), c.bytes, c.memory);
    EXPECT_EQ(closed_by_server(link.get()), c.outcome == Outcome::closed);
    EXPECT_TRUE(screen.windows().empty());
    // The screen still answers everyone.
    ScreenProcess process;
    ASSERT_TRUE(process.run("surface 9 0 0 10 10 00FF00"));
    ASSERT_TRUE(screen.wait_idle());
    EXPECT_EQ(screen.screenshot().at(5, 5), 0xFF00FF00u);
}

std::string with_extra_byte(std::string message) {
    message.push_back('\x01');
    message[4] = static_cast<char>(message[4] + 1);
    return message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLinks,
    ::testing::Values(
        HostileCase{"garbage", std::string(64, '\xA5'), Memory::none, Outcome::closed, false},
        HostileCase{"size_over_the_cap", raw_header(1, 1u << 30), Memory::none, Outcome::closed, false},
        HostileCase{"unknown_type", raw_header(77, 0), Memory::none, Outcome::closed},
        HostileCase{"wrong_version", hello(99), Memory::none, Outcome::closed, false},
        HostileCase{"request_before_hello", create(5, {0, 0, 10, 10}), Memory::sealed, Outcome::closed, false},
        HostileCase{"second_hello", hello(), Memory::none, Outcome::closed},
        HostileCase{"control_request_from_a_client", raw_header(22, 0), Memory::none, Outcome::closed},
        HostileCase{"extra_bytes", with_extra_byte(create(5, {0, 0, 10, 10})), Memory::sealed, Outcome::closed},
        HostileCase{"short_payload", raw_header(2, 3) + "abc", Memory::none, Outcome::closed},
        HostileCase{"text_over_its_cap", create(5, {0, 0, 10, 10}, std::string(5000, 'x')), Memory::sealed, Outcome::closed},
        HostileCase{"empty_rectangle", create(5, {10, 10, 10, 20}), Memory::sealed, Outcome::closed},
        HostileCase{"huge_rectangle", create(5, {0, 0, 5000, 10}), Memory::sealed, Outcome::closed},
        HostileCase{"far_rectangle", create(5, {-2000000000, 0, -1999999990, 10}), Memory::sealed, Outcome::closed},
        HostileCase{"two_descriptors", create(5, {0, 0, 10, 10}), Memory::two, Outcome::closed},
        HostileCase{"no_memory", create(5, {0, 0, 10, 10}), Memory::none, Outcome::refused_kept},
        HostileCase{"unsealed_memory", create(5, {0, 0, 10, 10}), Memory::unsealed, Outcome::refused_kept},
        HostileCase{"memory_too_small", create(5, {0, 0, 10, 10}), Memory::too_small, Outcome::refused_kept},
        HostileCase{"a_pipe_for_memory", create(5, {0, 0, 10, 10}), Memory::pipe, Outcome::refused_kept},
        HostileCase{"reserved_window_handle", create(1, {0, 0, 10, 10}), Memory::sealed, Outcome::refused_kept}),
    [](const auto& info) { return std::string(info.param.name); });

// A hello of another version, older or newer, is answered with the screen's own version
// before the link closes, so that a client of any version can tell the user which screen
// runs; the screen goes on serving its own version.
TEST_F(ScreenTest, AHelloOfAnotherVersionIsAnsweredWithTheScreensVersion) {
    ASSERT_TRUE(screen.connected());
    for (std::uint32_t const version : {protocol_version - 1, protocol_version + 1, 0u}) {
        SCOPED_TRACE(version);
        UniqueFd link = raw_link();
        ASSERT_TRUE(link);
        ASSERT_TRUE(send_message(link.get(), hello(version, Role::control)));
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        ASSERT_EQ(read_message(link.get(), header, payload, passed, max_reply_payload, false), ReadResult::message);
        EXPECT_EQ(refusal_of(header, payload), protocol_version);
        EXPECT_EQ(read_message(link.get(), header, payload, passed, max_reply_payload, false), ReadResult::closed);
    }
    ScreenProcess process;
    ASSERT_TRUE(process.run("surface 9 0 0 10 10 00FF00"));
    ASSERT_TRUE(screen.wait_idle());
    EXPECT_EQ(screen.windows().size(), 1u);
}

TEST_F(ScreenTest, AStalledRequestNeitherBlocksOthersNorStaysForever) {
    UniqueFd link = raw_link();
    ASSERT_TRUE(link);
    ASSERT_TRUE(send_message(link.get(), hello()));
    std::string const request = create(5, {0, 0, 10, 10});
    ASSERT_TRUE(send_message(link.get(), request.substr(0, 12)));
    ScreenProcess process;
    ASSERT_TRUE(process.run("surface 9 0 0 10 10 00FF00"));
    ASSERT_TRUE(screen.wait_idle());
    EXPECT_EQ(screen.windows().size(), 1u);
    // The server gives up on the rest after its time-out and closes the link.
    char byte = 0;
    ssize_t n = 0;
    while ((n = ::recv(link.get(), &byte, 1, 0)) > 0) {
    }
    EXPECT_EQ(n, 0);
}

TEST_F(ScreenTest, NobodyMovesOrPresentsAnotherProcesssWindow) {
    ScreenProcess owner;
    ASSERT_TRUE(owner.run("surface 9 0 0 10 10 00FF00"));
    UniqueFd link = raw_link();
    ASSERT_TRUE(send_message(link.get(), hello()));
    for (auto const& request : {encode(SetRect{9, {50, 50, 60, 60}}), encode(SetVisible{9, false}),
                                encode(DestroySurface{9}), encode(SetZ{9, place_bottom})}) {
        ASSERT_TRUE(send_message(link.get(), request));
    }
    EXPECT_FALSE(closed_by_server(link.get()));
    auto const windows = screen.windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].rect.left, 0);
    EXPECT_TRUE(windows[0].visible);
}

// Links that never say hello are closed after a while and meanwhile keep no program off
// the screen: only greeted links count against the screen's links.
TEST_F(ScreenTest, LinksThatNeverSayHelloAreClosedAndKeepNoProgramOff) {
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(raw_link());
        ASSERT_TRUE(idle.back());
    }
    ScreenProcess process;
    ASSERT_TRUE(process.run("surface 9 0 0 10 10 00FF00"));
    ASSERT_TRUE(screen.wait_idle());
    EXPECT_EQ(screen.windows().size(), 1u);
    for (auto& link : idle) {
        set_receive_timeout(link.get(), 120000);
        char byte = 0;
        EXPECT_EQ(::recv(link.get(), &byte, 1, 0), 0);
    }
}

// A hello that trickles in a byte at a time, each well within the wait for one read, is cut
// off at the deadline for the whole of it.
TEST_F(ScreenTest, AHelloTrickledByteByByteIsCutOffAtItsDeadline) {
    ASSERT_TRUE(screen.connected());
    UniqueFd link = raw_link();
    ASSERT_TRUE(link);
    std::string const greeting = hello();
    bool closed = false;
    for (std::size_t at = 0; at + 1 < greeting.size() && !closed; ++at) {
        if (::send(link.get(), greeting.data() + at, 1, MSG_NOSIGNAL) != 1) {
            closed = true;
            break;
        }
        pollfd waiting{link.get(), POLLIN, 0};
        char byte = 0;
        if (::poll(&waiting, 1, 1000) > 0) closed = ::recv(link.get(), &byte, 1, 0) <= 0;
    }
    EXPECT_TRUE(closed) << "the link was kept while its hello came a byte a second";
}

// A program with a window that the screen has no room for (one process may have only so
// many) says so and ends, instead of living on with windows nobody sees.
TEST_F(ScreenTest, AProgramWhoseWindowTheScreenRefusesEndsWithAMessage) {
    ASSERT_TRUE(screen.connected());
    testing_support::ChildProcess program({"painted", "0", "0", "10", "10", "00FF00", "300"});
    ASSERT_TRUE(testing_support::eventually([&] { return program.exit_code_if_ended().has_value(); }))
        << "the program lives on";
    EXPECT_EQ(program.wait_for_exit(), 1);
}

// A program that the screen turns away (it has all the links it takes) says so and ends,
// instead of living on without a window and taking later starts' command lines.
TEST_F(ScreenTest, AProgramTheScreenTurnsAwayEndsWithAMessage) {
    std::vector<UniqueFd> held;
    for (;;) {
        UniqueFd link = raw_link();
        ASSERT_TRUE(link);
        ASSERT_TRUE(send_message(link.get(), hello()));
        MessageHeader header;
        std::string payload;
        UniqueFd passed;
        if (read_message(link.get(), header, payload, passed, max_reply_payload, false) != ReadResult::message) break;
        // A full screen says so before it closes the link.
        auto const reply = decode_reply(header.type, payload);
        if (!reply || !std::holds_alternative<Welcome>(*reply)) break;
        held.push_back(std::move(link));
        ASSERT_LT(held.size(), 100u) << "the screen takes links without end";
    }
    testing_support::ChildProcess program({"painted", "0", "0", "10", "10", "00FF00"});
    EXPECT_EQ(program.wait_for_exit(), 1);
}

}  // namespace
}  // namespace screen_tests
