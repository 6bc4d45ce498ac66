// Activation between windows of two processes of one device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/windows.h"
#include "tests/support/child_process.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::ChildProcess;

// Every WM_ACTIVATE the local window receives, as its state and the other window, in arrival
// order. The test clears it before each step it checks.
std::vector<std::pair<WPARAM, LPARAM>> activations;

LRESULT local_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ACTIVATE) activations.emplace_back(wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

// The helper's first line is ready followed by its window handle in hex. rfind at 0 checks the
// prefix, and parsing starts after those 6 characters.
HWND handle_from(const std::string& ready_line) {
    EXPECT_EQ(ready_line.rfind("ready ", 0), 0u) << ready_line;
    return reinterpret_cast<HWND>(std::strtoull(ready_line.c_str() + 6, nullptr, 16));
}

// Builds the line the helper is expected to print for a WM_ACTIVATE it receives, with the state in
// decimal and the other window as %p prints it.
std::string activate_line(WPARAM state, HWND other) {
    char text[64];
    std::snprintf(text, sizeof text, "activate %lu %p", static_cast<unsigned long>(state), static_cast<void*>(other));
    return text;
}

using CrossProcessActivationTest = testing_support::DeviceTest;

TEST_F(CrossProcessActivationTest, TheForegroundMovesBetweenProcessesWithWmActivateOnBothSides) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = local_proc;
    window_class.lpszClassName = u"ActivationLocal";
    RegisterClassW(&window_class);
    HWND const local = CreateWindowExW(0, u"ActivationLocal", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ChildProcess helper({"window", "ActivationRemote"});
    HWND const remote = handle_from(helper.read_line());

    // Makes the local window the foreground first, so the next call moves the foreground from this
    // process to the helper.
    ASSERT_TRUE(SetForegroundWindow(local));
    activations.clear();

    ASSERT_TRUE(SetForegroundWindow(remote));
    // Exactly one activation arrives here: the loss, naming the remote window as the one gaining.
    EXPECT_EQ(activations, (std::vector<std::pair<WPARAM, LPARAM>>{{WA_INACTIVE, reinterpret_cast<LPARAM>(remote)}}));
    EXPECT_EQ(helper.read_line(), activate_line(WA_ACTIVE, local));  // sent: there before the call returned
    EXPECT_EQ(GetForegroundWindow(), remote);
    // No window of this thread is active while the foreground belongs to another process.
    EXPECT_EQ(GetActiveWindow(), nullptr);

    activations.clear();
    ASSERT_TRUE(SetForegroundWindow(local));
    EXPECT_EQ(helper.read_line(), activate_line(WA_INACTIVE, local));
    EXPECT_EQ(activations, (std::vector<std::pair<WPARAM, LPARAM>>{{WA_ACTIVE, reinterpret_cast<LPARAM>(remote)}}));
    EXPECT_EQ(GetForegroundWindow(), local);
    EXPECT_EQ(GetActiveWindow(), local);

    PostMessageW(remote, WM_USER + 2, 0, 0);  // the helper ends
    EXPECT_EQ(helper.wait_for_exit(), 0);
    DestroyWindow(local);
}

TEST_F(CrossProcessActivationTest, AForegroundWindowOfAProcessThatEndedIsNone) {
    ChildProcess helper({"window", "ActivationGone"});
    HWND const remote = handle_from(helper.read_line());
    ASSERT_TRUE(SetForegroundWindow(remote));
    // No window was foreground before, so the helper is told of a null other window.
    EXPECT_EQ(helper.read_line(), activate_line(WA_ACTIVE, nullptr));
    EXPECT_EQ(GetForegroundWindow(), remote);
    helper.kill_hard();
    helper.wait_for_exit();
    // Killing the helper leaves no foreground window rather than its now dangling handle.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

// An activation request as a peer writes it: header fields in order, then the device.
std::string activation_request(std::uint64_t state, std::uint32_t payload_size, const std::string& payload = "") {
    std::string const device = "/tmp/device";
    std::string bytes;
    auto const put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(std::uint32_t{0x4B4E4C57});  // the links' magic number
    put(std::uint32_t{5});           // activate
    put(std::uint32_t{0});
    put(static_cast<std::uint32_t>(device.size()));
    put(std::uint64_t{0x1234500000001});
    put(state);
    put(std::int64_t{0x1234600000002});
    put(payload_size);
    put(std::uint32_t{0});
    // The header is four 32-bit fields, three 64-bit ones and two 32-bit ones, 48 bytes in all.
    // The device path follows it, and then the payload.
    return bytes + device + payload;
}

TEST(CrossProcessActivationRequest, OnlyAWellFormedActivationIsAccepted) {
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // Only the two activation states are accepted and any payload is refused. The 30-byte cut ends
    // inside the 48-byte header.
    Case const cases[] = {
        {"gaining", activation_request(WA_ACTIVE, 0), true},
        {"losing", activation_request(WA_INACTIVE, 0), true},
        {"an unknown state", activation_request(7, 0), false},
        {"with a payload", activation_request(WA_ACTIVE, 4, "abcd"), false},
        {"cut short", activation_request(WA_ACTIVE, 0).substr(0, 30), false},
    };
    for (auto const& one : cases) {
        EXPECT_EQ(platform::parse_window_link_request(one.bytes.data(), one.bytes.size()), one.accepted) << one.what;
    }
}

}  // namespace
