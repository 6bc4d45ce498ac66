// The table of system colours: set in one call, read with or without the index flag.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/system_colours.h"

namespace {

TEST(SystemColours, ColoursAreSetTogetherOrNotAtAll) {
    COLORREF const window = GetSysColor(COLOR_WINDOW);
    COLORREF const text = GetSysColor(COLOR_WINDOWTEXT);
    int const indices[] = {COLOR_WINDOW, COLOR_WINDOWTEXT & ~SYS_COLOR_INDEX_FLAG};
    COLORREF const colours[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    ASSERT_TRUE(SetSysColors(2, indices, colours));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW & ~SYS_COLOR_INDEX_FLAG), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(4, 5, 6));

    // One index out of the table: nothing changes.
    int const wrong[] = {COLOR_WINDOW, C_SYS_COLOR_TYPES};
    COLORREF const others[] = {RGB(9, 9, 9), RGB(9, 9, 9)};
    SetLastError(0);
    EXPECT_FALSE(SetSysColors(2, wrong, others));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    EXPECT_FALSE(SetSysColors(1, nullptr, others));
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(C_SYS_COLOR_TYPES | SYS_COLOR_INDEX_FLAG), 0u);

    COLORREF const kept[] = {window, text};
    SetSysColors(2, indices, kept);
}

}  // namespace
