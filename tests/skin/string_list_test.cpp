// The string list: rows added, inserted and removed keep the row count and the selected row
// in step; a tap selects the row under it; the indent comes from the skin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "skin/controls/string_list.h"
#include "tests/skin/grid_fixture.h"

namespace grid_test {
namespace {

using form_test::control_xml;
using form_test::form_xml;
using skinner::Point;

// The list lies at (10, 20), 100 x 100, rows 10 high.
constexpr Point origin{10, 20};

class StringListTest : public form_test::FormTest {
protected:
    // Drops any list and form from an earlier call, list first because it was built on the form.
    // It then builds form "Lists" with the list at origin, 100 x 100, rows 10 high, plus any extra
    // records, so one test can call it twice with different skins. The log is cleared last, so
    // tests see only the events they cause.
    skinner::ControlListString& make(const std::string& extra_records = "") {
        list.reset();
        form.reset();
        use_skin(form_xml("Lists", 240, 320,
                          control_xml("list", origin.x, origin.y, 100, 100, grid_records(10) + extra_records)) +
                 scroll_kinds());
        form = std::make_unique<GridForm>(properties.get(), u"Lists", log);
        list = std::make_unique<skinner::ControlListString>(form.get(), u"list");
        log.clear();
        return *list;
    }

    // Takes a point in list coordinates and presses and releases at the matching form point, so
    // {20, 15} lands at (30, 35).
    void tap(Point local) {
        Point const at{origin.x + local.x, origin.y + local.y};
        form->on_button_down(0, at, 0);
        form->on_button_up(0, at, 0);
    }

    void TearDown() override {
        list.reset();
        form.reset();
    }

    // Declared before form and list, so it is destroyed after both.
    os::Application application{nullptr, u"StringListTest"};
    std::unique_ptr<GridForm> form;
    std::unique_ptr<skinner::ControlListString> list;
};

using Rows = std::vector<std::u16string>;

TEST_F(StringListTest, RowsAddedInsertedAndRemovedKeepCountAndSelection) {
    auto& strings = make();
    EXPECT_EQ(strings.get_row_count(), 0);
    EXPECT_EQ(strings.get_column_count(), 1);

    strings.add_row(u"b");
    strings.add_row(u"d");
    // Inserting at 0 goes before "b" and at 2 lands between "b" and "d". Index 99 is past the end
    // and appends.
    strings.insert_row(0, u"a");
    strings.insert_row(2, u"c");
    strings.insert_row(99, u"e");
    EXPECT_EQ(strings.get_rows(), (Rows{u"a", u"b", u"c", u"d", u"e"}));
    EXPECT_EQ(strings.get_row_count(), 5);

    // Row 3 is "d". The insert and the removal at 0 move the selection to 4 and back to 3, still
    // on "d".
    strings.select_row(3);
    strings.insert_row(0, u"first");
    EXPECT_EQ(strings.get_current_row(), 4) << "a row inserted above moves the selection down";
    EXPECT_TRUE(strings.remove_row(0));
    EXPECT_EQ(strings.get_current_row(), 3) << "a row removed above moves it up";
    EXPECT_EQ(strings.get_rows()[3], u"d");

    // With five rows only 0 to 4 exist, so 5 and -1 both fail.
    EXPECT_FALSE(strings.remove_row(5));
    EXPECT_FALSE(strings.remove_row(-1));
    EXPECT_EQ(strings.get_row_count(), 5) << "a missing row removes nothing";

    strings.clear_rows();
    EXPECT_EQ(strings.get_row_count(), 0);
    // -1 is the value for no current row, as after a clear.
    EXPECT_EQ(strings.get_current_row(), -1);
}

TEST_F(StringListTest, TapSelectsTheRowUnderIt) {
    auto& strings = make();
    strings.set_rows({u"one", u"two", u"three"});
    // Local y 15 with 10-high rows is row 1, "two". The log gets a selection entry, then an item
    // click naming 0,1.
    tap({20, 15});
    EXPECT_EQ(strings.get_current_row(), 1);
    EXPECT_EQ(log, (form_test::Log{"selection", "item-click 0,1"}));
    log.clear();
    // Local y 55 is row 5, past the three rows, so row 1 stays current.
    tap({20, 55});
    EXPECT_EQ(strings.get_current_row(), 1) << "below the last row nothing is selected";
}

TEST_F(StringListTest, IndentFromTheSkin) {
    // Each make rebuilds the form, so the second list reads a skin whose Indent is 10.
    EXPECT_EQ(make().get_indent(), 0);
    EXPECT_EQ(make("<integer name=\"Indent\" value=\"10\"/>").get_indent(), 10);
}

// The columns of the list's first row where two shots differ.
std::vector<int> differing_columns(const platform::screen::ScreenPicture& a, const platform::screen::ScreenPicture& b) {
    // Scans the 100 columns of the list and the 10 pixel rows of its first row. The break after
    // the first difference lists each column once, in ascending order.
    std::vector<int> columns;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 10; ++y)
            if (a.at(origin.x + x, origin.y + y) != b.at(origin.x + x, origin.y + y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(StringListTest, RowTextStartsAfterTheIndent) {
    auto& strings = make("<integer name=\"Indent\" value=\"10\"/>"
                         "<font name=\"ItemNormal\" description=\"14 1 0 0 Tahoma\"/>"
                         "<color name=\"ItemNormal\" value=\"#FFFFFF\"/>");
    // A row with no text gives the baseline shot, so any pixel that changes after "WWW" comes from
    // the text.
    strings.set_rows({u""});
    platform::screen::ScreenPicture const empty = painted();
    strings.set_rows({u"WWW"});
    strings.repaint();
    platform::screen::ScreenPicture const with_text = painted();
    std::vector<int> const columns = differing_columns(empty, with_text);
    ASSERT_FALSE(columns.empty()) << "the text is drawn";
    // The first changed column must lie at or past 10, the Indent from the skin.
    EXPECT_GE(columns.front(), 10);
}

}  // namespace
}  // namespace grid_test
