/*
 * Exercises BeamConnector against a local OBEX receiver and scripted infrared peers. Packet layout
 * is checked byte by byte against the peer's announced maximum, misbehaving receivers must make
 * the transfer fail, and discovery, index checks and cancelling are tested separately. Each test
 * owns a QuickBeamConnector whose pause() returns at once, so discovery's retries cost no time.
 * The usual order is discover_devices, connect by index, then send_file. BeamSilentDevice adds a
 * device that never answers and runs connects on a worker thread that is joined before the test
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/beam_connector.h"
#include "platform/infrared_peer.h"
#include "tests/support/eventually.h"
#include "tests/support/queued_links.h"
#include "tests/support/test_device.h"
#include "tools/obex_receiver.h"

namespace {

using testing_support::read_host_file;
using testing_support::write_host_file;
using tools::ObexReceiver;
using tools::ObexReceiverOptions;

constexpr int wait_ms = 10000;
// The exact bytes the receiver must record first for a connect.
const std::string connect_bytes("\x80\x00\x07\x10\x00\x08\x00", 7);

// Waits no time between looks for devices, and remembers how it was asked to wait.
class QuickBeamConnector : public BeamConnector {
public:
    struct Pause {
        std::uint32_t milliseconds;
        double progress;
    };
    std::vector<Pause> pauses;

protected:
    // Records each requested wait together with the progress at that moment and returns
    // immediately, so the tests can count and check the retries.
    void pause(std::uint32_t milliseconds) override { pauses.push_back({milliseconds, get_progress()}); }
};

// Big-endian 16-bit value at index, as used for the packets' length fields; index + 1 must lie
// inside bytes.
unsigned u16_at(const std::string& bytes, std::size_t index) {
    return static_cast<unsigned char>(bytes[index]) << 8 | static_cast<unsigned char>(bytes[index + 1]);
}

std::uint32_t u32_at(const std::string& bytes, std::size_t index) { return u16_at(bytes, index) << 16 | u16_at(bytes, index + 2); }

// Two bytes per character, high byte first, with no terminator; callers add the two zero bytes
// themselves.
std::string utf16_big_endian(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

// Position-dependent filler. The i / 251 term shifts the pattern, so bytes 256 apart always differ
// and a misplaced chunk shows up in a comparison.
std::string pattern_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class BeamTest : public testing_support::DeviceTest {
protected:
    std::unique_ptr<ObexReceiver> receiver;
    QuickBeamConnector connector;

    std::string received_folder() const { return device.folder() + "/received"; }

    void start_receiver(ObexReceiverOptions options) {
        write_host_file(received_folder() + "/.keep", "");
        options.folder = received_folder();
        receiver = std::make_unique<ObexReceiver>(options);
        ASSERT_TRUE(receiver->start()) << receiver->error();
    }

    // The file in the device's root; its device path.
    std::u16string make_file(const std::string& name, const std::string& bytes) {
        write_host_file(device.host_path(name), bytes);
        // The device path is the name under the root with a leading backslash; it is widened char
        // by char, so names must be ASCII.
        return u"\\" + std::u16string(name.begin(), name.end());
    }

    void discover_and_connect() {
        ASSERT_TRUE(connector.discover_devices());
        ASSERT_EQ(connector.get_devices().size(), 1u);
        ASSERT_TRUE(connector.connect(0));
    }

    std::vector<std::string> puts() const {
        auto requests = receiver->requests();
        // The first recorded request is the connect, so what remains are the PUT packets in the
        // order received.
        if (!requests.empty()) requests.erase(requests.begin());
        return requests;
    }
};

// ---- Packet sizes: the device's maximum packet length against the file's size ----------

enum class FileSize { empty, one_byte, one_packet, several_packets };

class BeamPacketSizing : public BeamTest, public testing::WithParamInterface<std::tuple<int, FileSize>> {};

TEST_P(BeamPacketSizing, PacketsFitAndTheFileArrivesWhole) {
    auto const [peer_max, size_kind] = GetParam();
    std::u16string const name = u"clip.wav";
    std::size_t const limit = std::min(peer_max, 2048);
    // Fixed bytes per packet, traced from the checks below: 3 for the leading byte and packet
    // length, 3 plus the UTF-16 name and its two-byte terminator, 5 for the file length, and 3
    // before the data. For clip.wav that is 3 + 21 + 5 + 3 = 32, so a 255-byte peer leaves room =
    // 223.
    std::size_t const overhead = 3 + (3 + 2 * (name.size() + 1)) + 5 + 3;
    std::size_t const room = limit - overhead;
    // several_packets is three and a half packets' worth: at peer 255 that is 3 * 223 + 111 = 780
    // bytes, sent in 4 packets.
    std::size_t const size = size_kind == FileSize::empty        ? 0
                             : size_kind == FileSize::one_byte   ? 1
                             : size_kind == FileSize::one_packet ? room
                                                                 : 3 * room + room / 2;
    std::string const source = pattern_bytes(size);
    ObexReceiverOptions options;
    options.max_packet = static_cast<std::uint16_t>(peer_max);
    start_receiver(options);
    std::u16string const path = make_file("clip.wav", source);

    discover_and_connect();
    ASSERT_TRUE(connector.send_file(path));
    EXPECT_TRUE(connector.succeeded());
    EXPECT_EQ(connector.get_progress(), 1.0);

    ASSERT_FALSE(receiver->requests().empty());
    EXPECT_EQ(receiver->requests()[0], connect_bytes);
    auto const packets = puts();
    // An empty file still goes out as one packet; otherwise the count is the ceiling of size over
    // room.
    std::size_t const expected_packets = size == 0 ? 1 : (size + room - 1) / room;
    ASSERT_EQ(packets.size(), expected_packets);
    std::string const name_bytes = utf16_big_endian(name) + std::string(2, '\0');
    std::string body;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        std::string const& packet = packets[i];
        bool const last = i + 1 == packets.size();
        EXPECT_LE(packet.size(), limit);
        // Only the last packet carries 0x82 in its first byte and 0x49 before its data; the others
        // carry 0x02 and 0x48.
        EXPECT_EQ(static_cast<unsigned char>(packet[0]), last ? 0x82 : 0x02);
        // The length field covers the whole packet, and the name and the file's total length are
        // repeated in every packet, not only the first.
        EXPECT_EQ(u16_at(packet, 1), packet.size());
        EXPECT_EQ(packet[3], '\x01');
        EXPECT_EQ(u16_at(packet, 4), 3 + name_bytes.size());
        EXPECT_EQ(packet.substr(6, name_bytes.size()), name_bytes);
        std::size_t const length_at = 6 + name_bytes.size();
        EXPECT_EQ(static_cast<unsigned char>(packet[length_at]), 0xC3);
        EXPECT_EQ(u32_at(packet, length_at + 1), size);
        std::size_t const body_at = length_at + 5;
        EXPECT_EQ(static_cast<unsigned char>(packet[body_at]), last ? 0x49 : 0x48);
        // The data's length field counts its own 3 header bytes, which is why the data starts at
        // body_at + 3.
        EXPECT_EQ(u16_at(packet, body_at + 1), packet.size() - body_at);
        body += packet.substr(body_at + 3);
    }
    EXPECT_EQ(body, source);
    ASSERT_EQ(receiver->files().size(), 1u);
    EXPECT_EQ(receiver->files()[0].name, name);
    EXPECT_EQ(read_host_file(received_folder() + "/clip.wav"), source);
}

std::string sizing_case_name(const testing::TestParamInfo<BeamPacketSizing::ParamType>& info) {
    static const char* const sizes[] = {"Empty", "OneByte", "OnePacket", "SeveralPackets"};
    return "Peer" + std::to_string(std::get<0>(info.param)) + sizes[static_cast<int>(std::get<1>(info.param))];
}

// With 4096 the test still holds packets to 2048, so a larger announced maximum must not be used
// in full.
INSTANTIATE_TEST_SUITE_P(PeerMaximumTimesFileSize, BeamPacketSizing,
                         testing::Combine(testing::Values(255, 1024, 2048, 4096),
                                          testing::Values(FileSize::empty, FileSize::one_byte, FileSize::one_packet,
                                                          FileSize::several_packets)),
                         sizing_case_name);

// ---- Devices that do not play along ----------------------------------------------------

struct Misbehaviour {
    const char* what;
    ObexReceiverOptions options;
    bool connects;
    std::size_t requests_seen;  // by the device, CONNECT included
};

// Default options changed by one captureless lambda, which converts to this function pointer, so
// each case states only what differs.
ObexReceiverOptions with(void (*change)(ObexReceiverOptions&)) {
    ObexReceiverOptions options;
    change(options);
    return options;
}

// Lets gtest print a case by its short description instead of its bytes.
void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) { *out << misbehaviour.what; }

class BeamMisbehavingDevice : public BeamTest, public testing::WithParamInterface<Misbehaviour> {};

TEST_P(BeamMisbehavingDevice, TheTransferFails) {
    Misbehaviour const& c = GetParam();
    start_receiver(c.options);
    std::u16string const path = make_file("note.txt", pattern_bytes(5000));
    ASSERT_TRUE(connector.discover_devices());
    ASSERT_EQ(connector.get_devices().size(), 1u);
    EXPECT_EQ(connector.connect(0), c.connects);
    // send_file must fail whether or not connect succeeded.
    EXPECT_FALSE(connector.send_file(path));
    EXPECT_FALSE(connector.succeeded());
    // Let the device take in whatever was sent before looking.
    receiver->wait_for_requests(c.requests_seen, 200);
    EXPECT_EQ(receiver->requests().size(), c.requests_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeamMisbehavingDevice,
    testing::Values(Misbehaviour{"RefusesPut", with([](auto& o) { o.refuse_put = true; }), true, 2},
                    Misbehaviour{"RefusesConnect", with([](auto& o) { o.refuse_connect = true; }), false, 1},
                    Misbehaviour{"AnnouncesZero", with([](auto& o) { o.max_packet = 0; }), false, 1},
                    Misbehaviour{"AnnouncesBelowTheObexMinimum", with([](auto& o) { o.max_packet = 254; }), false, 1},
                    Misbehaviour{"HangsUpOnConnect", with([](auto& o) { o.hang_up_after = 0; }), false, 1},
                    Misbehaviour{"HangsUpOnTheSecondPut", with([](auto& o) { o.hang_up_after = 2; }), true, 3}),
    [](const testing::TestParamInfo<Misbehaviour>& info) { return info.param.what; });

TEST_F(BeamTest, ExtraHeadersInTheConnectResponseAreReadWithIt) {
    ObexReceiverOptions options;
    // The connect answer then carries an extra header; the transfer must still complete with every
    // PUT within 1024 bytes.
    options.send_connection_id = true;
    options.max_packet = 1024;
    start_receiver(options);
    std::string const source = pattern_bytes(3000);
    std::u16string const path = make_file("long.bin", source);
    discover_and_connect();
    ASSERT_TRUE(connector.send_file(path));
    EXPECT_EQ(read_host_file(received_folder() + "/long.bin"), source);
    for (auto const& packet : puts()) EXPECT_LE(packet.size(), 1024u);
}

TEST_F(BeamTest, TheNameMustLeaveRoomForOneDataByte) {
    ObexReceiverOptions options;
    options.max_packet = 255;
    struct Case {
        std::size_t name_length;
        bool sent;
    } const cases[] = {{119, true}, {120, false}};
    start_receiver(options);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name_length);
        // Each case discovers and connects with a connector of its own against the same receiver.
        QuickBeamConnector fresh;
        std::string const name = std::string(c.name_length - 4, 'n') + ".txt";
        std::u16string const path = make_file(name, "ab");
        ASSERT_TRUE(fresh.discover_devices());
        ASSERT_TRUE(fresh.connect(0));
        EXPECT_EQ(fresh.send_file(path), c.sent);
        EXPECT_EQ(fresh.succeeded(), c.sent);
    }
    // The name of 119 characters went out one data byte per packet.
    auto const packets = puts();
    ASSERT_GE(packets.size(), 2u);
    // puts() drops only the first request, so packets[0] and packets[1] are the two one-byte PUTs
    // of the 119-character case, each filling all 255 bytes.
    EXPECT_EQ(packets[1].size(), 255u);
    EXPECT_EQ(read_host_file(received_folder() + "/" + std::string(115, 'n') + ".txt"), "ab");
}

TEST_F(BeamTest, AFileThatCannotBeOpenedIsNotSent) {
    start_receiver({});
    discover_and_connect();
    EXPECT_FALSE(connector.send_file(u"\\missing.wav"));
    EXPECT_FALSE(connector.succeeded());
    EXPECT_EQ(receiver->requests().size(), 1u);
}

// ---- Discovery --------------------------------------------------------------------------

TEST_F(BeamTest, NoDeviceInRangeIsLookedForTenTimesThenTheListIsEmpty) {
    EXPECT_TRUE(connector.discover_devices());
    EXPECT_TRUE(connector.succeeded());
    EXPECT_TRUE(connector.get_devices().empty());
    EXPECT_EQ(connector.get_progress(), 1.0);
    // Ten looks with a pause between each pair gives nine 200 ms pauses, taken at progress 0.0,
    // 0.1, up to 0.8.
    ASSERT_EQ(connector.pauses.size(), 9u);
    for (std::size_t i = 0; i < connector.pauses.size(); ++i) {
        EXPECT_EQ(connector.pauses[i].milliseconds, 200u);
        EXPECT_DOUBLE_EQ(connector.pauses[i].progress, i * 0.1);
    }
}

TEST_F(BeamTest, DevicesAreListedWithTheirNamesAndObexServices) {
    std::string error;
    // Exactly 22 bytes: no terminator in the device's record.
    auto const full_name = platform::InfraredPeer::start({1, 0, 0, 1}, "Twenty-two bytes name!", {{"OBEX", 4}}, error);
    auto const long_name = platform::InfraredPeer::start({1, 0, 0, 2}, "A name that is longer than the record", {{"OBEX", 9}}, error);
    auto const printer = platform::InfraredPeer::start({1, 0, 0, 3}, "Printer", {{"IrLPT", 2}}, error);
    ASSERT_TRUE(full_name && long_name && printer) << error;

    ASSERT_TRUE(connector.discover_devices());
    EXPECT_TRUE(connector.pauses.empty());
    auto const& devices = connector.get_devices();
    // The printer offers only IrLPT and is left out of the list.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, u"Twenty-two bytes name!");
    // The service name is LSAP-SEL followed by the OBEX service's number, 4 here and 9 below; the
    // device id's last byte lands in irdaDeviceID[3].
    EXPECT_EQ(std::string(devices[0].address.irdaServiceName), "LSAP-SEL4");
    EXPECT_EQ(devices[0].address.irdaAddressFamily, 22);
    EXPECT_EQ(devices[0].address.irdaDeviceID[3], 1);
    // Longer names are cut to the record's 22 bytes, here ending in a space.
    EXPECT_EQ(devices[1].name, u"A name that is longer ");
    EXPECT_EQ(std::string(devices[1].address.irdaServiceName), "LSAP-SEL9");
}

TEST_F(BeamTest, ConnectRefusesAnIndexOutsideTheList) {
    start_receiver({});
    // With the receiver as the only device, only index 0 is valid; -1, 1 and 1000 all lie outside.
    for (int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        QuickBeamConnector fresh;
        ASSERT_TRUE(fresh.discover_devices());
        EXPECT_FALSE(fresh.connect(index));
        EXPECT_FALSE(fresh.succeeded());
        EXPECT_EQ(fresh.get_progress(), 0.0);
    }
    // A refused index sends nothing, so the receiver records no request at all.
    EXPECT_TRUE(receiver->requests().empty());
}

TEST_F(BeamTest, ConnectBeforeAnyDiscoveryFails) {
    EXPECT_FALSE(connector.connect(0));
    EXPECT_FALSE(connector.send_file(make_file("a.txt", "a")));
}

// ---- Cancelling -------------------------------------------------------------------------

TEST_F(BeamTest, CancelReleasesAReceiveThatWaitsForAnAnswer) {
    ObexReceiverOptions options;
    options.stall_after = 1;  // answers CONNECT, then stays silent
    start_receiver(options);
    std::u16string const path = make_file("big.bin", pattern_bytes(10000));
    discover_and_connect();

    bool sent = true;
    // send_file blocks waiting for the stalled answer, so it runs on a worker that cancel() from
    // this thread must release.
    std::thread worker([&] { sent = connector.send_file(path); });
    // Once the first PUT is at the device, the sender waits for its answer.
    EXPECT_TRUE(receiver->wait_for_requests(2, wait_ms));
    connector.cancel();
    worker.join();
    EXPECT_FALSE(sent);
    EXPECT_FALSE(connector.succeeded());

    connector.cancel();  // a second cancel does nothing
    // The cancel lasts: discovery, connect and sending are all refused afterwards.
    EXPECT_FALSE(connector.discover_devices());
    EXPECT_FALSE(connector.connect(0));
    EXPECT_FALSE(connector.send_file(path));
}

TEST_F(BeamTest, CancelStopsTheNextPacket) {
    start_receiver({});
    std::u16string const path = make_file("a.bin", pattern_bytes(10000));
    discover_and_connect();
    // Cancelled between connect and send, so no PUT leaves and only the connect is recorded.
    connector.cancel();
    EXPECT_FALSE(connector.send_file(path));
    EXPECT_EQ(receiver->requests().size(), 1u);
}

// ---- A device that does not answer (its receiver stopped or hung) -----------------------

// In range with an OBEX service, but nobody takes its links or reads from them. Links made
// earlier (beams that were not answered, or plain connects) may fill its queue.
class BeamSilentDevice : public BeamTest {
protected:
    std::unique_ptr<platform::InfraredPeer> peer;
    std::optional<testing_support::QueuedLinks> queued;

    void SetUp() override {
        BeamTest::SetUp();
        bring_into_range();
    }
    void TearDown() override {
        // Queued links are released first, while the peer member they were made to still exists.
        queued.reset();
        BeamTest::TearDown();
    }

    // A new device with an empty queue.
    void bring_into_range() {
        // The previous device is stopped before a new one with the same id and service starts, so
        // the queue begins empty.
        peer.reset();
        std::string error;
        peer = platform::InfraredPeer::start({0x0b, 0x0b, 0x0b, 0x0b}, "Stopped", {{"OBEX", 3}}, error);
        ASSERT_TRUE(peer) << error;
    }

    void fill_queue() {
        queued.emplace(platform::InfraredPeer::DeviceId{0x0b, 0x0b, 0x0b, 0x0b});
        ASSERT_TRUE(queued->fill()) << queued->failure();
    }

    // Nine beams that the user cancelled while they waited for the answer to their CONNECT:
    // each leaves its link in the queue, which then holds no more.
    void fill_queue_with_cancelled_beams() {
        for (int beam = 0; beam < 9; ++beam) {
            QuickBeamConnector earlier;
            ASSERT_TRUE(earlier.discover_devices());
            bool connected = true;
            // Each connect is cancelled 100 ms in, while it waits for its connect answer, and
            // connect_returns requires it to come back by itself.
            ASSERT_TRUE(connect_returns(earlier, connected, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                earlier.cancel();
            }));
            ASSERT_FALSE(connected);
        }
        testing_support::QueuedLinks one_more({0x0b, 0x0b, 0x0b, 0x0b});
        ASSERT_FALSE(one_more.fill()) << "the cancelled beams left room in the queue";
        // This is a starts-with check: the very first extra link must fail, so the nine cancelled
        // beams left no room.
        ASSERT_EQ(one_more.failure().rfind("link 1 ", 0), 0u) << one_more.failure();
    }

    // Connects on a thread of its own while during() runs; whether connect returned by
    // itself within the hang guard (else the device goes out of range to end it).
    bool connect_returns(BeamConnector& sender, bool& connected, const std::function<void()>& during = [] {}) {
        std::atomic<bool> returned{false};
        // The worker writes connected and returned by reference, so it is joined on every path
        // before those go out of scope.
        std::thread worker([&] {
            connected = sender.connect(0);
            returned = true;
        });
        during();
        bool const by_itself = testing_support::eventually([&] { return returned.load(); });
        // If connect has not returned within the guard, it is cancelled and the device taken out
        // of range so that the join can finish.
        if (!by_itself) {
            sender.cancel();
            peer.reset();
        }
        worker.join();
        return by_itself;
    }
};

TEST_F(BeamSilentDevice, TheConnectFailsWithinItsLimitsWhateverWaitsInTheQueue) {
    enum class Queue { room, filled_by_links, filled_by_cancelled_beams };
    struct Case {
        const char* what;
        Queue queue;
    } const cases[] = {{"room in the queue: the CONNECT goes unanswered", Queue::room},
                       {"a full queue: the link is not taken", Queue::filled_by_links},
                       {"a queue filled by nine cancelled beams", Queue::filled_by_cancelled_beams}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        bring_into_range();
        if (c.queue == Queue::filled_by_links) fill_queue();
        if (c.queue == Queue::filled_by_cancelled_beams) fill_queue_with_cancelled_beams();
        QuickBeamConnector sender;
        ASSERT_TRUE(sender.discover_devices());
        ASSERT_EQ(sender.get_devices().size(), 1u);
        bool connected = true;
        EXPECT_TRUE(connect_returns(sender, connected));
        EXPECT_FALSE(connected);
        EXPECT_FALSE(sender.succeeded());
        EXPECT_EQ(sender.get_progress(), 0.0);
        EXPECT_FALSE(sender.send_file(make_file("a.txt", "a")));
    }
}

// A device that answers the CONNECT a byte at a time, each just before a receive would give
// up waiting for it, is held to the limit of the whole answer (10 s), not to one wait per byte.
TEST_F(BeamSilentDevice, AnAnswerThatTricklesInIsHeldToTheLimitOfTheWholeAnswer) {
    constexpr auto step = std::chrono::milliseconds(9500);
    // The answer's limit and less than a step: a second byte's wait would end beyond it.
    constexpr auto within_the_limit = std::chrono::milliseconds(10000) + step / 2;
    std::string const answer("\xA0\x00\x07\x10\x00\x08\x00", 7);
    QuickBeamConnector sender;
    ASSERT_TRUE(sender.discover_devices());
    std::atomic<bool> returned{false};
    bool connected = true;
    std::thread worker([&] {
        connected = sender.connect(0);
        returned = true;
    });
    // The test plays the device: it takes the link, reads until the full connect request has
    // arrived, then answers one byte per 9.5 s step.
    auto const connection = peer->accept(wait_ms);
    std::string request;
    while (connection && request.size() < connect_bytes.size()) {
        char bytes[16];
        std::size_t received = 0;
        if (connection->receive(bytes, sizeof bytes, wait_ms, received) != platform::InfraredConnection::Status::data) break;
        request.append(bytes, received);
    }
    auto const asked = std::chrono::steady_clock::now();
    // A byte is sent only while connect has not returned. The first arrives at about 9.5 s and a
    // second would come near 19 s, past the 10 s limit, so the connector must give up between
    // them.
    for (std::size_t sent = 0; connection && sent < answer.size() && !returned; ++sent) {
        auto const next = std::chrono::steady_clock::now() + step;
        while (!returned && std::chrono::steady_clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) connection->send_all(answer.data() + sent, 1);
    }
    bool const by_itself = testing_support::eventually([&] { return returned.load(); });
    auto const told = std::chrono::steady_clock::now();
    if (!by_itself) {
        sender.cancel();
        peer.reset();
    }
    // Joined before any ASSERT, because a fatal failure returns from the test and a joinable
    // std::thread's destructor calls std::terminate.
    worker.join();
    ASSERT_TRUE(connection);
    EXPECT_EQ(request, connect_bytes);
    EXPECT_TRUE(by_itself);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(sender.succeeded());
    // told - asked must stay under 14.75 s, the 10 s limit plus half a step; waiting again for
    // each byte would run past it.
    EXPECT_LT(told - asked, within_the_limit);
}

TEST_F(BeamSilentDevice, CancelReachesAConnectThatWaitsForAFullQueue) {
    // With the queue full, connect waits for the device to take its link, and the cancel 100 ms
    // later must reach that wait.
    fill_queue();
    ASSERT_TRUE(connector.discover_devices());
    bool connected = true;
    EXPECT_TRUE(connect_returns(connector, connected, [&] {
        // Give the connect a moment to wait for the device; it is cancelled either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        connector.cancel();
    }));
    EXPECT_FALSE(connected);
    EXPECT_FALSE(connector.send_file(make_file("a.txt", "a")));
}

}  // namespace
