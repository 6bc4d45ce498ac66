// Another process may send or post any message number to the program's form windows (a form
// and a form it owns), with arguments that would be addresses here: nothing is read or
// written through them (the sanitizer would stop the test at the first).
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/foreign_messages.h"

namespace form_test {
namespace {

class FormForeignMessagesTest : public FormTest {
protected:
    void SetUp() override {
        use_skin(form_xml("Main", 200, 200, control_xml("a", 10, 10, 50, 50)) + form_xml("Owned", 100, 100, ""));
    }
};

TEST_F(FormForeignMessagesTest, EveryMessageNumberFromAnotherProcessIsHandledWithoutHarm) {
    TestForm main(nullptr, properties.get(), u"Main", log);
    ProbeControl a(&main, "a", log);
    TestForm owned(&main, properties.get(), u"Owned", log);
    std::vector<HWND> const windows{main.get_window(), owned.get_window()};
    for (HWND window : windows) ASSERT_NE(window, nullptr);
    testing_support::send_and_post_every_message_from_other_process(windows);
    for (HWND window : windows) EXPECT_TRUE(IsWindow(window));
}

}  // namespace
}  // namespace form_test
