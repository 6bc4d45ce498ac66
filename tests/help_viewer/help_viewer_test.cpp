// The help viewer as the device runs it: the project's package installed with install-package
// puts the viewer on the device and makes it the program for .htm files, so that opening a
// page through the shell shows it on the headless screen, scrolled by the stylus and keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/messages.h"
#include "platform/shell_execute.h"
#include "platform/windows.h"
#include "tests/support/eventually.h"
#include "tests/support/expected_image.h"
#include "tests/support/test_device.h"
#include "tests/support/test_screen.h"

namespace {

using platform::screen::ScreenPicture;
using platform::screen::ScreenWindow;
using testing_support::eventually;
using testing_support::write_host_file;

constexpr char fixture_page[] =
    "<!DOCTYPE html><html><head><title>Fixture help</title></head><body>\n"
    "<h1>Recording</h1>\n"
    "<p>Press the red button to record; press it again to pause.</p>\n"
    "<h2>Lists</h2>\n"
    "<ul><li>First item</li><li>Second item with <b>bold</b> words that wrap onto the next line</li></ul>\n"
    "<ol><li>One</li><li>Two</li></ol>\n"
    "<p>Caf&eacute; &amp; more.</p>\n"
    "</body></html>\n";

class HelpViewerTest : public testing_support::DeviceTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.connected());
        platform::host_path(u"\\");  // makes the device's folders
        std::string const command = std::string(SONBRIX_INSTALL_PACKAGE) + " install " SONBRIX_PACKAGE_MANIFEST " " +
                                    SONBRIX_BUILD_DIR + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void TearDown() override {
        if (HWND const viewer = FindWindowW(u"HelpViewer", nullptr)) PostMessageW(viewer, WM_CLOSE, 0, 0);
        for (HANDLE const process : processes_) {
            EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
            CloseHandle(process);
        }
    }

    // Opens the page as the program's Help does: through the shell, by its type.
    HANDLE open_page(const char16_t* device_path) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = device_path;
        EXPECT_TRUE(ShellExecuteEx(&info)) << GetLastError();
        if (info.hProcess) processes_.push_back(info.hProcess);
        return info.hProcess;
    }

    std::vector<ScreenWindow> viewers() {
        std::vector<ScreenWindow> found;
        for (auto const& window : screen.windows()) {
            if (window.class_name == "HelpViewer" && window.visible) found.push_back(window);
        }
        return found;
    }

    // A page of sixty paragraphs, "Long", far taller than the screen, open in the viewer.
    ScreenWindow open_long_page() {
        std::string page = "<title>Long</title><h1>Long page</h1>";
        for (int i = 1; i <= 60; ++i) page += "<p>Paragraph " + std::to_string(i) + " of the long page.</p>";
        write_host_file(device.host_path("My Documents/long.htm"), page);
        open_page(u"\\My Documents\\long.htm");
        return viewer_titled("Long");
    }

    // The viewer's window once it is shown with that title, drawn.
    ScreenWindow viewer_titled(const std::string& title) {
        ScreenWindow shown;
        bool const found = eventually([&] {
            auto const windows = viewers();
            if (windows.size() != 1 || windows.front().title != title) return false;
            shown = windows.front();
            return true;
        });
        EXPECT_TRUE(found) << "no viewer titled " << title;
        // Shown before it has painted: black until then; the page's corner is white.
        EXPECT_TRUE(eventually([&] {
            ScreenPicture const picture = picture_of(shown);
            return !picture.pixels.empty() && (picture.at(0, 0) & 0xFFFFFF) == 0xFFFFFF;
        })) << "the viewer did not paint";
        return shown;
    }

    ScreenPicture picture_of(const ScreenWindow& window) {
        EXPECT_TRUE(screen.wait_idle());
        ScreenPicture const whole = screen.screenshot();
        ScreenPicture part;
        // A window not yet moved into a screen that has become smaller shows nothing whole.
        if (window.rect.left < 0 || window.rect.top < 0 || window.rect.right > whole.width ||
            window.rect.bottom > whole.height) {
            return part;
        }
        part.width = window.rect.right - window.rect.left;
        part.height = window.rect.bottom - window.rect.top;
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) part.pixels.push_back(whole.at(window.rect.left + x, window.rect.top + y));
        }
        return part;
    }

    testing_support::TestScreen screen{GetParam(), true};
    std::vector<HANDLE> processes_;
};

TEST_P(HelpViewerTest, AnOpenedPageShowsItsHeadingsParagraphsAndLists) {
    write_host_file(device.host_path("My Documents/fixture.htm"), fixture_page);
    open_page(u"\\My Documents\\fixture.htm");
    ScreenWindow const viewer = viewer_titled("Fixture help");
    EXPECT_EQ(testing_support::compare_with_expected(picture_of(viewer), SONBRIX_HELP_VIEWER_EXPECTED,
                                                     std::string("fixture_") + GetParam()),
              "");
}

// A change of the screen's size lays the page out anew, as if it had been opened at that size.
TEST_P(HelpViewerTest, APageShownFollowsTheScreensSize) {
    std::string const other = std::string(GetParam()) == "240x320" ? "480x640" : "240x320";
    write_host_file(device.host_path("My Documents/fixture.htm"), fixture_page);
    open_page(u"\\My Documents\\fixture.htm");
    viewer_titled("Fixture help");
    ASSERT_TRUE(screen.control().set_size(other == "240x320" ? 240 : 480, other == "240x320" ? 320 : 640));
    std::string difference = "not laid out anew";
    eventually([&] {
        auto const windows = viewers();
        if (windows.size() != 1) return false;
        difference = testing_support::compare_with_expected(picture_of(windows.front()), SONBRIX_HELP_VIEWER_EXPECTED,
                                                            "fixture_" + other);
        return difference.empty();
    });
    EXPECT_EQ(difference, "");
}

// The page follows the pen; Home, End and the arrow keys move it, never past its ends.
TEST_P(HelpViewerTest, ThePageScrollsWithTheStylusAndKeys) {
    ScreenWindow const viewer = open_long_page();
    ScreenPicture const top = picture_of(viewer);

    int const moved = 100;
    int const x = (viewer.rect.left + viewer.rect.right) / 2;
    int const y = viewer.rect.bottom - 20;
    ASSERT_TRUE(screen.control().drag(x, y, x, y - moved));
    ScreenPicture const dragged = picture_of(viewer);
    int const text_width = top.width * 9 / 10;  // left of the scroll thumb
    for (int row = 0; row + moved < top.height; ++row) {
        for (int column = 0; column < text_width; ++column) {
            ASSERT_EQ(dragged.at(column, row), top.at(column, row + moved)) << "at " << column << ", " << row;
        }
    }

    ASSERT_TRUE(screen.control().press(VK_HOME));
    EXPECT_EQ(testing_support::picture_difference(top, picture_of(viewer)), "");
    ASSERT_TRUE(screen.control().press(VK_UP));
    EXPECT_EQ(testing_support::picture_difference(top, picture_of(viewer)), "") << "not above the top";
    ASSERT_TRUE(screen.control().press(VK_END));
    ScreenPicture const end = picture_of(viewer);
    EXPECT_NE(testing_support::picture_difference(top, end), "");
    ASSERT_TRUE(screen.control().press(VK_NEXT));
    EXPECT_EQ(testing_support::picture_difference(end, picture_of(viewer)), "") << "not below the end";
    ASSERT_TRUE(screen.control().press(VK_PRIOR));
    EXPECT_NE(testing_support::picture_difference(end, picture_of(viewer)), "");
}

// As a list: a notch of the wheel moves the page three lines, parts of a notch add up, and
// the page never goes past its top. Two notches are the six lines of three Down keys.
TEST_P(HelpViewerTest, TheWheelScrollsThePageAsItScrollsAList) {
    ScreenWindow const viewer = open_long_page();
    ScreenPicture const top = picture_of(viewer);
    int const x = (viewer.rect.left + viewer.rect.right) / 2;
    int const y = (viewer.rect.top + viewer.rect.bottom) / 2;

    for (int const turn : {-WHEEL_DELTA / 2, -WHEEL_DELTA / 2, -WHEEL_DELTA}) ASSERT_TRUE(screen.control().wheel(x, y, turn));
    ScreenPicture const wheeled = picture_of(viewer);
    EXPECT_NE(testing_support::picture_difference(top, wheeled), "") << "the wheel did not move the page";
    ASSERT_TRUE(screen.control().press(VK_HOME));
    for (int press = 0; press < 3; ++press) ASSERT_TRUE(screen.control().press(VK_DOWN));
    EXPECT_EQ(testing_support::picture_difference(picture_of(viewer), wheeled), "");

    ASSERT_TRUE(screen.control().wheel(x, y, 3 * WHEEL_DELTA));
    EXPECT_EQ(testing_support::picture_difference(top, picture_of(viewer)), "") << "back at the top, not past it";
}

// Help opened again while the viewer runs shows the new page in it; Escape closes it.
TEST_P(HelpViewerTest, ASecondPageOpensInTheRunningViewerAndEscapeClosesIt) {
    write_host_file(device.host_path("My Documents/fixture.htm"), fixture_page);
    HANDLE const first = open_page(u"\\My Documents\\fixture.htm");
    viewer_titled("Fixture help");

    HANDLE const second = open_page(u"\\Program Files\\Sonbrix\\Help.htm");
    ASSERT_EQ(WaitForSingleObject(second, 60000), WAIT_OBJECT_0) << "the second viewer hands the page on and ends";
    viewer_titled("Sonbrix help");

    ASSERT_TRUE(screen.control().press(VK_ESCAPE));
    EXPECT_EQ(WaitForSingleObject(first, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(viewers().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpViewerTest, ::testing::Values("240x320", "480x640"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "240x320" ? "Small" : "Large";
                         });

}  // namespace
