// A caller that reads a tool's output through a pipe (`out=$(screen-control tap 1 1 2>&1)`,
// `... | cat`) gets its end once the tool has ended: the screen server the tool started runs
// on without holding the pipe, and writes its lines to the device's log instead.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/linux/screen/screen_control.h"
#include "platform/linux/screen/screen_link.h"
#include "tests/support/eventually.h"
#include "tests/support/test_device.h"
#include "tests/tools/tool_run.h"

namespace {

using testing_support::eventually;
using tools_test::PipedTool;

class PipedOutputTest : public testing_support::DeviceTest {};

TEST_F(PipedOutputTest, TheScreenAToolStartedHoldsNoneOfItsCallersPipe) {
    // The tool's stylus hold keeps it, and so the screen it started, up while the test takes
    // a link of its own, which keeps the screen up after the tool.
    PipedTool tool(SONBRIX_SCREEN_CONTROL, {"hold", "1", "1", "60000"},
                   {{"SONBRIX_DEVICE", device.folder()}, {"SONBRIX_DISPLAY", "headless"}});
    ASSERT_TRUE(eventually([] { return platform::screen::screen_server_running(); }));
    platform::screen::ScreenControl link;
    ASSERT_TRUE(link.connect_if_running());
    kill(tool.pid(), SIGTERM);
    EXPECT_TRUE(tool.read_to_end()) << "the screen holds the pipe of the tool that started it";
    EXPECT_EQ(tool.wait(), 128 + SIGTERM);
    EXPECT_TRUE(platform::screen::screen_server_running());
}

}  // namespace
