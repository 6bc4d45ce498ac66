/*
 * Tests the Winsock calls over infrared against peers started in this process: startup and
 * cleanup, which sockets may exist, device enumeration and IAS queries through getsockopt,
 * connecting, and bytes flowing through connections the peer accepts. `Started` brackets each test
 * with WSAStartup and WSACleanup, and `Socket` closes its socket on destruction, so fixtures that
 * declare them in that order close sockets before cleanup. Peers keep files under run/irda/<id> in
 * the test device's folder. The silent-peer tests fill a peer's queue with `QueuedLinks` to check
 * timeouts and how a shutdown from another thread ends calls that wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/infrared_peer.h"
#include "platform/irda.h"
#include "platform/winsock.h"
#include "tests/support/eventually.h"
#include "tests/support/queued_links.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_device.h"

namespace {

using platform::InfraredConnection;
using platform::InfraredPeer;
using testing_support::DeviceTest;

// `first_id` sorts before `second_id` byte by byte, which the listing-order test relies on; its
// bytes also match the 01020304 folder the file-writing tests use.
constexpr InfraredPeer::DeviceId first_id{0x01, 0x02, 0x03, 0x04};
constexpr InfraredPeer::DeviceId second_id{0x0A, 0x00, 0x00, 0x01};

// Keeps the sockets started for one test.
class Started {
public:
    // Version 1.1 is requested because lower versions are refused.
    Started() { EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0); }
    ~Started() { WSACleanup(); }
    WSADATA data;
};

// Closes only a valid value, so a socket that failed to be created is harmless to destroy.
class Socket {
public:
    Socket() : value(socket(AF_IRDA, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (value != INVALID_SOCKET) closesocket(value);
    }
    SOCKET value;
};

// The default service is "OBEX" at selector 3, which the "LSAP-SEL3" connects reach. A peer that
// cannot start fails the test with its error text and comes back null.
std::unique_ptr<InfraredPeer> start_peer(const InfraredPeer::DeviceId& id, const std::string& name,
                                         std::vector<platform::InfraredService> services = {{"OBEX", 3}}) {
    std::string error;
    auto peer = InfraredPeer::start(id, name, services, error);
    EXPECT_TRUE(peer) << error;
    return peer;
}

// Copying at most size − 1 bytes into the zeroed address leaves its last byte zero, so the service
// name is always terminated.
SOCKADDR_IRDA address_of(const InfraredPeer::DeviceId& id, const char* service) {
    SOCKADDR_IRDA address{};
    address.irdaAddressFamily = AF_IRDA;
    std::memcpy(address.irdaDeviceID, id.data(), 4);
    std::strncpy(address.irdaServiceName, service, sizeof address.irdaServiceName - 1);
    return address;
}

int connect_to(SOCKET socket, const SOCKADDR_IRDA& address) {
    return connect(socket, reinterpret_cast<const SOCKADDR*>(&address), sizeof address);
}

// What getsockopt returned, the length it wrote back, the device count from the first 4 bytes, and
// the entries that follow.
struct Listing {
    int result;
    int length;
    ULONG count;
    std::vector<IRDA_DEVICE_INFO> devices;
};

Listing enumerate(SOCKET socket, int buffer_size) {
    // The buffer is at least 4 bytes, so the count can be read even when a smaller `buffer_size`
    // is asked for. It is filled with non-zero bytes so that nothing unwritten reads as zero.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(buffer_size, 4)), '\x55');
    Listing listing{};
    listing.length = buffer_size;
    listing.result = getsockopt(socket, SOL_IRLMP, IRLMP_ENUMDEVICES, buffer.data(), &listing.length);
    if (listing.result != 0) return listing;
    // The answer is a ULONG count followed by that many IRDA_DEVICE_INFO entries; the tests take
    // each entry as 28 bytes.
    std::memcpy(&listing.count, buffer.data(), sizeof listing.count);
    listing.devices.resize(listing.count);
    if (listing.count > 0) std::memcpy(listing.devices.data(), buffer.data() + 4, listing.count * sizeof(IRDA_DEVICE_INFO));
    return listing;
}

// `result` receives getsockopt's return, and the kind of answer is in the returned query's
// `irdaAttribType`.
IAS_QUERY ask(SOCKET socket, const InfraredPeer::DeviceId& id, const char* class_name, const char* attribute, int& result) {
    IAS_QUERY query{};
    std::memcpy(query.irdaDeviceID, id.data(), 4);
    std::strcpy(query.irdaClassName, class_name);
    std::strcpy(query.irdaAttribName, attribute);
    int length = sizeof query;
    result = getsockopt(socket, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &length);
    return query;
}

// Device names fill up to 22 bytes with no terminator, so reading stops at 22 bytes or the first
// zero, whichever comes first.
std::string name_of(const IRDA_DEVICE_INFO& info) { return std::string(info.irdaDeviceName, strnlen(info.irdaDeviceName, 22)); }

// Without a startup, socket fails with WSANOTINITIALISED. After one startup and its cleanup, a
// second cleanup fails and sockets are refused again.
TEST(WinsockStartup, SocketsNeedAStartupThatWasNotCleanedUp) {
    SetLastError(0);
    EXPECT_EQ(socket(AF_IRDA, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    SOCKET const value = socket(AF_IRDA, SOCK_STREAM, 0);
    EXPECT_NE(value, INVALID_SOCKET);
    EXPECT_EQ(closesocket(value), 0);
    EXPECT_EQ(WSACleanup(), 0);

    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_IRDA, SOCK_STREAM, 0), INVALID_SOCKET);
}

TEST(WinsockStartup, RefusesVersionsBelowOneOneAndMissingData) {
    WSADATA data;
    // Version 1.0 is refused with WSAVERNOTSUPPORTED, and a null data pointer with WSAEFAULT.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
}

// Each of family, type and protocol is rejected with its own error when it differs from AF_IRDA,
// SOCK_STREAM and 0.
TEST(Socket, OnlyInfraredStreamSocketsExist) {
    Started started;
    struct Case {
        int family, type, protocol, error;
    } const cases[] = {
        {2, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
        {AF_IRDA, 2, 0, WSAESOCKTNOSUPPORT},
        {AF_IRDA, SOCK_STREAM, 6, WSAEPROTONOSUPPORT},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        SetLastError(0);
        EXPECT_EQ(socket(c.family, c.type, c.protocol), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

// Once closed, a value is rejected by close and recv with WSAENOTSOCK; INVALID_SOCKET is rejected
// too.
TEST(Socket, AClosedValueNamesNoSocketAnyMore) {
    Started started;
    SOCKET const value = socket(AF_IRDA, SOCK_STREAM, 0);
    ASSERT_NE(value, INVALID_SOCKET);
    EXPECT_EQ(closesocket(value), 0);
    EXPECT_EQ(closesocket(value), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    char byte = 0;
    EXPECT_EQ(recv(value, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    // A new socket never reuses the value.
    Socket next;
    EXPECT_NE(next.value, value);
}

// `started` is constructed before `socket` and destroyed after it, so the socket closes while the
// sockets are still started.
class InfraredDiscovery : public DeviceTest {
protected:
    Started started;
    Socket socket;
};

TEST_F(InfraredDiscovery, NoPeerListsNothing) {
    Listing const listing = enumerate(socket.value, 256);
    ASSERT_EQ(listing.result, 0);
    EXPECT_EQ(listing.count, 0u);
    // With no devices, only the 4-byte count is written back.
    EXPECT_EQ(listing.length, 4);
}

TEST_F(InfraredDiscovery, ListsRunningPeersInIdOrderWithTheirNames) {
    // Peers are started second-first, yet the listing gives them in id order.
    auto const second = start_peer(second_id, "Second");
    auto const first = start_peer(first_id, "First phone");
    Listing const listing = enumerate(socket.value, 256);
    ASSERT_EQ(listing.result, 0);
    ASSERT_EQ(listing.count, 2u);
    // 4 bytes of count plus 28 bytes for each of the 2 devices.
    EXPECT_EQ(listing.length, 4 + 2 * 28);
    EXPECT_EQ(std::memcmp(listing.devices[0].irdaDeviceID, first_id.data(), 4), 0);
    EXPECT_EQ(name_of(listing.devices[0]), "First phone");
    EXPECT_EQ(std::memcmp(listing.devices[1].irdaDeviceID, second_id.data(), 4), 0);
    EXPECT_EQ(name_of(listing.devices[1]), "Second");
}

TEST_F(InfraredDiscovery, ANameFillsAtMostTwentyTwoBytesWithoutTerminator) {
    auto const peer = start_peer(first_id, "A name longer than twenty-two bytes");
    Listing const listing = enumerate(socket.value, 256);
    ASSERT_EQ(listing.count, 1u);
    // The long name is cut to its first 22 bytes, with no terminator.
    EXPECT_EQ(std::string(listing.devices[0].irdaDeviceName, 22), "A name longer than twe");
}

TEST_F(InfraredDiscovery, ListsOnlyAsManyAsTheBufferHolds) {
    auto const a = start_peer(first_id, "a");
    auto const b = start_peer(second_id, "b");
    // 4 + 28 + 27 bytes hold one entry and fall 1 byte short of a second, so one device is listed
    // and the length written back is 32.
    Listing const one = enumerate(socket.value, 4 + 28 + 27);
    ASSERT_EQ(one.result, 0);
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.length, 4 + 28);

    // 3 bytes cannot hold even the count, so the call fails with WSAEFAULT.
    Listing const too_small = enumerate(socket.value, 3);
    EXPECT_EQ(too_small.result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(InfraredDiscovery, APeerThatEndedWithoutLeavingIsNotInRange) {
    // What a crashed peer leaves behind: its folder, but nobody holds the name file.
    testing_support::write_host_file(device.folder() + "/run/irda/01020304/name", "Gone");
    testing_support::write_host_file(device.folder() + "/run/irda/01020304/ias", "OBEX\tIrDA:TinyTP:LsapSel\t3\n");
    // Files alone do not put a device in range: it is neither listed nor reachable by an IAS
    // query.
    EXPECT_EQ(enumerate(socket.value, 256).count, 0u);
    int result = 0;
    ask(socket.value, first_id, "OBEX", "IrDA:TinyTP:LsapSel", result);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEHOSTUNREACH);

    // A new peer with the same id takes the place over.
    auto const peer = start_peer(first_id, "Back");
    Listing const listing = enumerate(socket.value, 256);
    ASSERT_EQ(listing.count, 1u);
    EXPECT_EQ(name_of(listing.devices[0]), "Back");
}

TEST_F(InfraredDiscovery, AnIdIsTakenByOneRunningPeerOnly) {
    auto const peer = start_peer(first_id, "One");
    std::string error;
    // A second peer with an id already in use is refused, with error text.
    EXPECT_FALSE(InfraredPeer::start(first_id, "Two", {}, error));
    EXPECT_FALSE(error.empty());
}

// What a user reads names the peer's file in the device's folder, not the way this process
// reaches it.
TEST_F(InfraredDiscovery, APeerThatCannotStartNamesItsFileInTheDevice) {
    std::string const folder = device.folder() + "/run/irda/01020304";
    std::filesystem::create_directories(folder + "/name");  // a folder where the name file goes
    std::string error;
    EXPECT_FALSE(InfraredPeer::start(first_id, "Blocked", {}, error));
    // rfind(..., 0) == 0 means the error text begins with this prefix, which names the path inside
    // the device folder.
    EXPECT_EQ(error.rfind("cannot open " + folder + "/name: ", 0), 0u) << error;
}

TEST_F(InfraredDiscovery, ThePeerLeavesRangeWhenItEnds) {
    // The returned pointer is discarded, so the peer ends within this statement and has left
    // before the enumeration.
    start_peer(first_id, "Brief");
    EXPECT_EQ(enumerate(socket.value, 256).count, 0u);
}

// A known class and attribute answer an integer selector; a known class with an unknown attribute
// answers NO_ATTRIB; an unknown class answers NO_CLASS. Every one of these queries itself returns
// 0.
TEST_F(InfraredDiscovery, IasQueryAnswersTheSelectorOrWhatIsMissing) {
    auto const peer = start_peer(first_id, "Phone", {{"OBEX", 5}, {"IrLPT", 7}});
    struct Case {
        const char* class_name;
        const char* attribute;
        WORD type;
        LONG value;
    } const cases[] = {
        {"OBEX", "IrDA:TinyTP:LsapSel", IAS_ATTRIB_INT, 5},
        {"IrLPT", "IrDA:TinyTP:LsapSel", IAS_ATTRIB_INT, 7},
        {"OBEX", "Parameters", IAS_ATTRIB_NO_ATTRIB, 0},
        {"Fax", "IrDA:TinyTP:LsapSel", IAS_ATTRIB_NO_CLASS, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.class_name) + " " + c.attribute);
        int result = -2;
        IAS_QUERY const answer = ask(socket.value, first_id, c.class_name, c.attribute, result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(answer.irdaAttribType, c.type);
        if (c.type == IAS_ATTRIB_INT) {
            EXPECT_EQ(answer.irdaAttribute.irdaAttribInt, c.value);
        }
    }
}

// An unknown option level or an unknown option name each give WSAENOPROTOOPT.
TEST_F(InfraredDiscovery, OtherOptionsAreUnknown) {
    char buffer[64];
    int length = sizeof buffer;
    EXPECT_EQ(getsockopt(socket.value, 0xFFFF, IRLMP_ENUMDEVICES, buffer, &length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    EXPECT_EQ(getsockopt(socket.value, SOL_IRLMP, 0x11, buffer, &length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

class InfraredLink : public DeviceTest {
protected:
    Started started;
    Socket socket;
    // Every link test starts with a peer offering "OBEX" at selector 3; the peer is constructed
    // after the socket.
    std::unique_ptr<InfraredPeer> peer = start_peer(first_id, "Peer", {{"OBEX", 3}});

    // Connects, then has the peer accept, waiting up to 10000 for the link; either failure fails
    // the test.
    std::unique_ptr<InfraredConnection> connect_and_accept(const char* service) {
        EXPECT_EQ(connect_to(socket.value, address_of(first_id, service)), 0) << WSAGetLastError();
        auto connection = peer->accept(10000);
        EXPECT_TRUE(connection);
        return connection;
    }
};

// A selector the peer lacks and an id with no peer are both refused, and the socket stays usable.
// Once connected, a further connect gives WSAEISCONN.
TEST_F(InfraredLink, AFailedConnectMayBeRepeatedOnTheSameSocket) {
    EXPECT_EQ(connect_to(socket.value, address_of(first_id, "LSAP-SEL9")), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(connect_to(socket.value, address_of(second_id, "LSAP-SEL3")), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    auto const connection = connect_and_accept("LSAP-SEL3");
    EXPECT_EQ(connect_to(socket.value, address_of(first_id, "LSAP-SEL3")), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
}

TEST_F(InfraredLink, ServiceNamesNeverReachOutsideThePeersFolder) {
    // Names with path parts, the peer's "name" file, and a non-numeric selector are all refused.
    for (const char* service : {"../01020304/LSAP-SEL3", "LSAP-SEL3/..", "name", "LSAP-SELx"}) {
        SCOPED_TRACE(service);
        EXPECT_EQ(connect_to(socket.value, address_of(first_id, service)), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    }
}

TEST_F(InfraredLink, AServiceIsReachedByItsClassNameToo) {
    // "OBEX" is a class name rather than LSAP-SEL form, yet it reaches the peer's service.
    auto const connection = connect_and_accept("OBEX");
    EXPECT_TRUE(connection);
}

TEST_F(InfraredLink, RefusesOtherFamiliesAndShortAddresses) {
    SOCKADDR_IRDA address = address_of(first_id, "LSAP-SEL3");
    // An address one byte short is refused with WSAEFAULT, before the family is looked at.
    EXPECT_EQ(connect(socket.value, reinterpret_cast<const SOCKADDR*>(&address), sizeof address - 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    address.irdaAddressFamily = 2;
    EXPECT_EQ(connect_to(socket.value, address), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(InfraredLink, BytesTravelBothWaysUntilThePeerHangsUp) {
    auto const connection = connect_and_accept("LSAP-SEL3");
    ASSERT_TRUE(connection);
    EXPECT_EQ(send(socket.value, "hello", 5, 0), 5);
    std::string received;
    // The loop gathers data that may arrive in pieces until all 5 bytes are in.
    while (received.size() < 5) {
        char buffer[8];
        std::size_t count = 0;
        ASSERT_EQ(connection->receive(buffer, sizeof buffer, 10000, count), InfraredConnection::Status::data);
        received.append(buffer, count);
    }
    EXPECT_EQ(received, "hello");

    ASSERT_TRUE(connection->send_all("abc", 3));
    connection->close();
    std::string answer;
    char buffer[8];
    int count;
    while ((count = recv(socket.value, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(answer, "abc");
    EXPECT_EQ(send(socket.value, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// On a socket that was never connected, send, recv and shutdown each fail with WSAENOTCONN.
TEST_F(InfraredLink, CallsNeedAConnection) {
    char byte = 0;
    EXPECT_EQ(send(socket.value, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(recv(socket.value, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(shutdown(socket.value, SD_RECEIVE), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
}

TEST_F(InfraredLink, ShuttingReceivingDownReleasesABlockedReceive) {
    auto const connection = connect_and_accept("LSAP-SEL3");
    ASSERT_TRUE(connection);
    int result = 0;
    int error = 0;
    std::thread receiver([&] {
        char byte;
        result = recv(socket.value, &byte, 1, 0);
        error = WSAGetLastError();
    });
    // Give the receive a moment to block; it is released either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(shutdown(socket.value, SD_RECEIVE), 0);
    receiver.join();
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAESHUTDOWN);
    // Sending still works after receiving was shut down.
    EXPECT_EQ(send(socket.value, "z", 1, 0), 1);
}

// The environment variable points 120 characters below the device folder. A peer started there is
// still listed, and the socket made before the change still connects to it.
TEST_F(InfraredLink, WorksInADeviceFolderWithAVeryLongPath) {
    std::string const long_folder = device.folder() + "/" + std::string(120, 'd');
    testing_support::ScopedEnvironment environment("SONBRIX_DEVICE", long_folder.c_str());
    auto const far_peer = start_peer(second_id, "Far");
    Listing const listing = enumerate(socket.value, 256);
    ASSERT_EQ(listing.count, 1u);
    EXPECT_EQ(connect_to(socket.value, address_of(second_id, "LSAP-SEL3")), 0) << WSAGetLastError();
    EXPECT_TRUE(far_peer->accept(10000));
}

// ---- A peer that takes no link and answers nothing (its process stopped or hung) --------

// The call on a thread of its own. When it has not returned within the hang guard, release
// is to end it (for the test to fail rather than hang); the answer is whether it returned
// by itself.
bool returns_by_itself(const std::function<void()>& call, const std::function<void()>& release) {
    // `returned` is atomic because this thread polls it while the caller thread sets it.
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        call();
        returned = true;
    });
    bool const by_itself = testing_support::eventually([&] { return returned.load(); });
    // `release` ends a call that hangs, so the join below returns.
    if (!by_itself) release();
    caller.join();
    return by_itself;
}

// `queued` is built after the base's `peer`, so the peer already exists when its queue is filled.
class InfraredSilentPeer : public InfraredLink {
protected:
    // Links that wait in the peer's queue, as many as it holds.
    testing_support::QueuedLinks queued{first_id};

    void fill_queue() { ASSERT_TRUE(queued.fill()) << queued.failure(); }
    // Ends a connect that still waits for the peer: without it, it is refused.
    void release() { peer.reset(); }
};

// A connect to a full queue times out with WSAETIMEDOUT on its own, twice on the same socket, and
// the socket can still connect once the queue is drained.
TEST_F(InfraredSilentPeer, AConnectToAFullQueueFailsWithinItsLimitAndMayBeRepeated) {
    fill_queue();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        int result = 0;
        int error = 0;
        ASSERT_TRUE(returns_by_itself(
            [&] {
                result = connect_to(socket.value, address_of(first_id, "LSAP-SEL3"));
                error = WSAGetLastError();
            },
            [&] { release(); }));
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(error, WSAETIMEDOUT);
    }
    // Once the peer takes its links again, the same socket connects.
    while (peer->accept(0)) {
    }
    EXPECT_EQ(connect_to(socket.value, address_of(first_id, "LSAP-SEL3")), 0) << WSAGetLastError();
}

// A cancel from another thread shuts receiving down: a connect that waits for a full queue
// and a send that waits for a peer that takes nothing stop waiting.
TEST_F(InfraredSilentPeer, ShuttingReceivingDownEndsAConnectOrASendThatWaits) {
    // 4 << 20 bytes, enough that a send to a peer taking nothing has to wait.
    std::string const much(4 << 20, 'x');
    struct Case {
        const char* call;
        bool connected_first;
    } const cases[] = {{"connect to a full queue", false}, {"send to a peer that takes nothing", true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.call);
        Socket caller_socket;
        if (c.connected_first) {
            ASSERT_EQ(connect_to(caller_socket.value, address_of(first_id, "LSAP-SEL3")), 0) << WSAGetLastError();
        } else {
            fill_queue();
        }
        int result = 0;
        int error = 0;
        std::atomic<bool> returned{false};
        std::thread caller([&] {
            result = c.connected_first ? send(caller_socket.value, much.data(), static_cast<int>(much.size()), 0)
                                       : connect_to(caller_socket.value, address_of(first_id, "LSAP-SEL3"));
            error = WSAGetLastError();
            returned = true;
        });
        // A socket not connected yet says so, and its connect in progress stops waiting all the same.
        EXPECT_EQ(shutdown(caller_socket.value, SD_RECEIVE), c.connected_first ? 0 : SOCKET_ERROR);
        if (!c.connected_first) {
            EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
        }
        bool const ended = testing_support::eventually([&] { return returned.load(); });
        if (!ended) release();
        caller.join();
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, SOCKET_ERROR);
        // A call ended by the shutdown gives WSAEINTR rather than a timeout.
        EXPECT_EQ(error, WSAEINTR);
        // The peer takes what waits in its queue, for the next case.
        queued.close();
        while (peer->accept(0)) {
        }
    }
}

// The link is connected, but the peer never accepts it. recv and send must each time out by
// themselves with WSAETIMEDOUT; a shutdown of both directions only ends a call that hangs.
TEST_F(InfraredSilentPeer, ReceivingAndSendingFailWhenThePeerTakesAndGivesNothing) {
    ASSERT_EQ(connect_to(socket.value, address_of(first_id, "LSAP-SEL3")), 0) << WSAGetLastError();
    struct Case {
        const char* call;
        std::function<int()> run;
    };
    std::string const much(4 << 20, 'x');
    Case const cases[] = {
        {"recv", [&] {
             char byte;
             return recv(socket.value, &byte, 1, 0);
         }},
        {"send", [&] { return send(socket.value, much.data(), static_cast<int>(much.size()), 0); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.call);
        int result = 0;
        int error = 0;
        EXPECT_TRUE(returns_by_itself(
            [&] {
                result = c.run();
                error = WSAGetLastError();
            },
            [&] { shutdown(socket.value, SD_BOTH); }));
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(error, WSAETIMEDOUT);
    }
}

}  // namespace
