// The screen's bookkeeping without processes: z-order placement and what idle means when a
// client's queue drops events.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/screen/screen_state.h"

namespace screen_tests {
namespace {

using namespace platform::screen;


// Builds a visible 10x10 surface at the origin; by default it goes on top of the z-order.
CreateSurface create(std::uint64_t window, std::uint64_t insert_after = place_top) {
    CreateSurface request;
    request.window = window;
    request.rect = {0, 0, 10, 10};
    request.visible = true;
    request.insert_after = insert_after;
    return request;
}

// The windows top first, as the list reports them.
std::vector<std::uint64_t> z_order(const ScreenState& state) {
    auto const message = state.windows_message();
    // The message begins with a header of header_bytes; only what follows is the Windows payload.
    auto const list = platform::wire::decode<Windows>(std::string_view(message).substr(header_bytes));
    std::vector<std::uint64_t> windows;
    for (auto const& window : list.value().windows) windows.push_back(window.window);
    return windows;
}

struct PlacementCase {
    const char* name;
    // The name also becomes the test's suffix through the generator in the instantiation.
    std::uint64_t insert_after;  // where window 40 goes among 30 (top), 20, 10 (bottom)
    std::vector<std::uint64_t> expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, PutsTheWindowWhereAsked) {
    // The send callback reports every message as delivered, and link 1 belongs to process 1.
    ScreenState state({240, 320, 96}, [](LinkId, std::string) { return true; });
    state.add_link(1, 1, Role::client);
    // Each window goes on top, so after this loop the order is 30, 20, 10.
    for (std::uint64_t window : {10, 20, 30})
        ASSERT_TRUE(state.handle(1, create(window), std::make_unique<MemoryPixels>(10, 10)));
    // insert_after names the window the new one goes below: 30 gives 30, 40, 20, 10, and 10 puts
    // it at the bottom like place_bottom. An unknown window such as 99 puts it on top.
    ASSERT_TRUE(state.handle(1, create(40, GetParam().insert_after), std::make_unique<MemoryPixels>(10, 10)));
    EXPECT_EQ(z_order(state), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placement,
                         ::testing::Values(PlacementCase{"top", place_top, {40, 30, 20, 10}},
                                           PlacementCase{"bottom", place_bottom, {30, 20, 10, 40}},
                                           PlacementCase{"below_the_top", 30, {30, 40, 20, 10}},
                                           PlacementCase{"below_the_bottom", 10, {30, 20, 10, 40}},
                                           PlacementCase{"below_an_unknown_window", 99, {40, 30, 20, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Program 1 has windows 10 and 11, program 2 windows 20 and 21; the foreground comes above
// the other program's windows, and its own program's windows keep their order.
TEST(ScreenState, TheForegroundWindowComesAboveOtherProgramsWindows) {
    struct Case {
        const char* what;
        LinkId link;
        std::uint64_t window;
        std::vector<std::uint64_t> expected;
    };
    // Windows are created 20, 21, 10, 11, each on top, which gives 11, 10, 21, 20. A foreground
    // window rises just above the other program's windows. Window 10 is already above them, so
    // asking for it changes nothing. Link 1 may also bring forward window 21 of program 2.
    Case const cases[] = {
        {"the other program's lower window", 2, 20, {20, 11, 10, 21}},
        {"another program's window", 1, 21, {21, 11, 10, 20}},
        {"a window already in front", 1, 11, {11, 10, 21, 20}},
        {"below its own program's window", 1, 10, {11, 10, 21, 20}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh state, so no case depends on the one before.
        ScreenState state({240, 320, 96}, [](LinkId, std::string) { return true; });
        state.add_link(1, 1, Role::client);
        state.add_link(2, 2, Role::client);
        ASSERT_TRUE(state.handle(2, create(20), std::make_unique<MemoryPixels>(10, 10)));
        ASSERT_TRUE(state.handle(2, create(21), std::make_unique<MemoryPixels>(10, 10)));
        ASSERT_TRUE(state.handle(1, create(10), std::make_unique<MemoryPixels>(10, 10)));
        ASSERT_TRUE(state.handle(1, create(11), std::make_unique<MemoryPixels>(10, 10)));
        ASSERT_EQ(z_order(state), (std::vector<std::uint64_t>{11, 10, 21, 20}));
        ASSERT_TRUE(state.handle(c.link, SetForeground{c.window}, nullptr));
        EXPECT_EQ(z_order(state), c.expected) << c.what;
    }
}

TEST(ScreenState, AnEventTheClientsQueueDroppedIsNotWaitedFor) {
    bool full = false;
    // While full is set, the callback reports each message as not delivered, which is how a
    // client's full queue is modelled.
    ScreenState state({240, 320, 96}, [&](LinkId, std::string) { return !full; });
    state.add_link(1, 1, Role::client);
    ASSERT_TRUE(state.handle(1, create(10), std::make_unique<MemoryPixels>(10, 10)));
    state.compose();
    full = true;
    // The stylus goes down while the queue is full, so that event is dropped, and the state stays
    // idle because nothing was delivered.
    state.route({platform::display::InputKind::stylus_down, 5, 5, 0, 0});
    EXPECT_TRUE(state.idle());
    full = false;
    state.route({platform::display::InputKind::stylus_up, 5, 5, 0, 0});
    // This event was delivered, so the state waits for the client. It becomes idle again only once
    // link 1 sends a ReportIdle request.
    EXPECT_FALSE(state.idle());
    ASSERT_TRUE(state.handle(1, ReportIdle{1, false}, nullptr));
    EXPECT_TRUE(state.idle());
}

TEST(ScreenState, AGoneWindowHoldsNeitherForegroundNorCaptureNorTheStylus) {
    std::vector<std::string> sent;
    ScreenState state({240, 320, 96}, [&](LinkId, std::string message) {
        sent.push_back(std::move(message));
        return true;
    });
    state.add_link(1, 1, Role::client);
    state.add_link(2, 2, Role::client);
    ASSERT_TRUE(state.handle(1, create(10), std::make_unique<MemoryPixels>(10, 10)));
    // Window 20 sits below window 10 at the same rect, so once 10 is gone a tap at (5,5) lands on
    // 20.
    ASSERT_TRUE(state.handle(2, create(20, place_bottom), std::make_unique<MemoryPixels>(10, 10)));
    ASSERT_TRUE(state.handle(1, SetForeground{10}, nullptr));
    ASSERT_TRUE(state.handle(1, SetCapture{10}, nullptr));
    // The stylus goes down on window 10 while it holds both foreground and capture, so a drag is
    // under way when its link is removed.
    state.route({platform::display::InputKind::stylus_down, 5, 5, 0, 0});
    state.remove_link(1);
    // Only messages sent after the removal are counted.
    sent.clear();
    // The stylus goes up over window 20 and a key is pressed: neither reaches it as a
    // left-over of window 10's capture, drag or foreground.
    state.route({platform::display::InputKind::stylus_up, 5, 5, 0, 0});
    state.route({platform::display::InputKind::key_down, 0, 0, 'A', u'a'});
    EXPECT_TRUE(sent.empty());
    state.route({platform::display::InputKind::stylus_down, 5, 5, 0, 0});
    // A new tap at (5,5) reaches window 20 as exactly one message.
    EXPECT_EQ(sent.size(), 1u);
}

TEST(ScreenState, TheSizeKeyResizesTheScreenAndTellsEveryLink) {
    std::vector<LinkId> told;
    ScreenState state({240, 320, 96}, [&](LinkId link, std::string message) {
        // The type code is compared against the header's first byte. Links are recorded in the
        // order they are told.
        if (message.size() >= header_bytes && message[0] == static_cast<char>(MessageType::size_changed)) told.push_back(link);
        return true;
    });
    state.add_link(1, 1, Role::client);
    state.add_link(2, 2, Role::control);
    state.compose();
    // The size key takes the screen from 240 wide at 96 dpi to 480 wide at 192 dpi. Both links are
    // told, the control link as well as the client.
    state.route({platform::display::InputKind::next_size, 0, 0, 0, 0});
    EXPECT_EQ(state.mode().width, 480);
    EXPECT_EQ(state.mode().dpi, 192);
    EXPECT_EQ(told, (std::vector<LinkId>{1, 2}));
    // The frame takes the new width at once and is marked for a full compose.
    EXPECT_TRUE(state.needs_compose());
    EXPECT_EQ(state.frame().width, 480);
}

TEST(ScreenState, TheRingOfAHeldTapGoesWithTheProgramThatShowedIt) {
    ScreenState state({240, 320, 96}, [](LinkId, std::string) { return true; }, true);
    state.add_link(1, 100, Role::client);
    // Link 1 of process 100 shows the ring of a held tap, and the compose then draws it into the
    // frame.
    ASSERT_TRUE(state.handle(1, HoldCue{120, 160, 8}, nullptr));
    state.compose();
    // Reads the pixel at column 120, row 146 through the frame's stride, masking off the top byte
    // so only the colour is compared.
    auto const top_dot = [&] { auto const frame = state.frame(); return frame.pixels[146 * frame.stride + 120] & 0xFFFFFF; };
    EXPECT_NE(top_dot(), 0u) << "the ring's top dot";
    state.remove_link(1);  // the program ended while the stylus was held
    state.compose();
    // After the program's link is gone, the next compose leaves that pixel black.
    EXPECT_EQ(top_dot(), 0u);
}

TEST(ScreenState, WhileTheDisplayIsOffOnlyTheStartOfATapOrKeyCountsAndItOnlyWakes) {
    using platform::display::InputKind;
    int events = 0;
    // What every process is told of the display's power, in order.
    std::vector<bool> powers;
    ScreenState state({240, 320, 96}, [&](LinkId, std::string message) {
        auto const header = platform::wire::read_header(reinterpret_cast<const unsigned char*>(message.data()));
        auto const reply = decode_reply(header.type, std::string_view(message).substr(header_bytes));
        // Display power events are recorded separately. Every other event counts as one delivered
        // to the program.
        if (!reply || !std::holds_alternative<Event>(*reply)) return true;
        auto const& event = std::get<Event>(*reply);
        if (event.kind == ScreenEventKind::display_power) powers.push_back(event.display_on);
        else ++events;
        return true;
    });
    state.add_link(1, 1, Role::client);
    ASSERT_TRUE(state.handle(1, create(10), std::make_unique<MemoryPixels>(10, 10)));
    ASSERT_TRUE(state.handle(1, SetForeground{10}, nullptr));
    SetDisplayPower power{false};

    // A drag begun before the display went off ends without waking it.
    state.route({InputKind::stylus_down, 5, 5, 0, 0});
    ASSERT_TRUE(state.handle(1, power, nullptr));
    // The counter is reset so that only events after the display went off are counted.
    events = 0;
    state.route({InputKind::stylus_move, 6, 6, 0, 0});
    state.route({InputKind::stylus_up, 6, 6, 0, 0});
    state.route({InputKind::key_up, 0, 0, 'A', 0});
    // Moving, lifting and a key release all go nowhere and leave the display off.
    EXPECT_FALSE(state.display_on());
    // The waking key, its repeats and its release go nowhere; the next key does.
    state.route({InputKind::key_down, 0, 0, 'A', u'a'});
    // A key press while the display is off turns it back on, but the key itself is not delivered.
    EXPECT_TRUE(state.display_on());
    EXPECT_TRUE(state.needs_compose()) << "the whole screen comes back";
    state.route({InputKind::key_down, 0, 0, 'A', u'a'});
    state.route({InputKind::key_up, 0, 0, 'A', 0});
    // The held key's repeat and its release are swallowed too, so still nothing has reached the
    // program.
    EXPECT_EQ(events, 0);
    state.route({InputKind::key_down, 0, 0, 'B', u'b'});
    EXPECT_EQ(events, 1);
    // Switched on by the program, the next tap is an ordinary tap.
    ASSERT_TRUE(state.handle(1, power, nullptr));
    power.on = true;
    // The program switches the display off and then on, which adds two more power events. The tap
    // that follows is delivered as usual, bringing the count to 2.
    ASSERT_TRUE(state.handle(1, power, nullptr));
    state.route({InputKind::stylus_down, 5, 5, 0, 0});
    EXPECT_EQ(events, 2);
    EXPECT_EQ(powers, (std::vector<bool>{false, true, false, true})) << "off, woken by the key, off, on";
}

}  // namespace
}  // namespace screen_tests

namespace screen_tests {
namespace {

// A registered hot key comes to its window as the hot key's id and modifiers, on its press
// and (asked with MOD_KEYUP) its release; no key event goes to the window in front.
TEST(ScreenState, AHotKeyComesWithItsIdAndModifiers) {
    using platform::display::InputKind;
    std::vector<Event> events;
    ScreenState state({240, 320, 96}, [&](LinkId, std::string message) {
        auto const header = platform::wire::read_header(reinterpret_cast<const unsigned char*>(message.data()));
        auto const reply = decode_reply(header.type, std::string_view(message).substr(header_bytes));
        if (reply && std::holds_alternative<Event>(*reply)) events.push_back(std::get<Event>(*reply));
        return true;
    });
    state.add_link(1, 1, Role::client);
    ASSERT_TRUE(state.handle(1, create(10), std::make_unique<MemoryPixels>(10, 10)));
    ASSERT_TRUE(state.handle(1, SetForeground{10}, nullptr));
    // Window 10 registers hot key 7 on key 0xC1 with mod_win, asking with mod_keyup for its
    // release as well.
    ASSERT_TRUE(state.handle(1, RegisterHotkey{10, 7, mod_win | mod_keyup, 0xC1}, nullptr));
    events.clear();
    state.route({InputKind::key_down, 0, 0, 0xC1, 0});
    state.route({InputKind::key_up, 0, 0, 0xC1, 0});
    // Exactly two events arrive, the hot key's press and its release; no ordinary key event
    // reaches window 10 although it is in front.
    ASSERT_EQ(events.size(), 2u);
    // The press carries mod_win alone, and the release adds mod_keyup.
    for (auto const& [event, modifiers] : {std::pair{events[0], mod_win}, std::pair{events[1], mod_win | mod_keyup}}) {
        EXPECT_EQ(event.kind, ScreenEventKind::hotkey);
        EXPECT_EQ(event.window, 10u);
        EXPECT_EQ(event.hotkey_id, 7u);
        EXPECT_EQ(event.modifiers, modifiers);
        EXPECT_EQ(event.vk, 0xC1u);
    }
}

// A process that hoards windows, over one link or several, fills its own share and leaves
// room for the next program's window.
TEST(ScreenState, AProcessThatHoardsSurfacesLeavesRoomForOthers) {
    ScreenState state({240, 320, 96}, [](LinkId, std::string) { return true; });
    // Links 1 and 2 belong to process 100 and link 3 to process 200, so the share is counted per
    // process, not per link.
    state.add_link(1, 100, Role::client);
    state.add_link(2, 100, Role::client);
    state.add_link(3, 200, Role::client);
    std::size_t taken = 0;
    for (std::uint64_t window = 10; window < 10 + 2000; ++window) {
        // Odd windows go over link 1 and even ones over link 2, so 2000 requests are split between
        // the two links of one process.
        LinkId const link = window % 2 ? 1 : 2;
        if (state.handle(link, create(window), std::make_unique<MemoryPixels>(10, 10))) ++taken;
    }
    // Fewer than 1024 of the 2000 requests succeed, even though they are spread across two links.
    EXPECT_LT(taken, 1024u);
    // The hoarding leaves room for process 200's first window.
    EXPECT_TRUE(state.handle(3, create(5000), std::make_unique<MemoryPixels>(10, 10)));
    state.remove_link(1);
    state.remove_link(2);
    // Removing both of process 100's links removes all of its surfaces, leaving only window 5000.
    EXPECT_EQ(state.surface_count(), 1u);
}

}  // namespace
}  // namespace screen_tests
