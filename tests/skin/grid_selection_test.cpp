// Selection strategies on their own, over a stand-in grid that counts the notifications:
// keys, inserted and removed rows, presses and drags.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "skin/controls/control.h"
#include "skin/controls/grid_selection.h"

namespace {

using skinner::Cell;

template <class Strategy>
class StandIn : public Strategy {
public:
    // Each override answers the strategy from a field or records the call, so the tests can read
    // back what the strategy asked for.
    int get_row_count() override { return rows; }
    int get_column_count() override { return columns; }
    void on_selection_changed() override { ++selection_changes; }
    void on_highlight_changed() override { ++highlight_changes; }
    void ensure_column_visible(int column) override { shown_column = column; }
    void ensure_row_visible(int row) override { shown_row = row; }

    int rows = 5;
    int columns = 3;
    int selection_changes = 0;
    int highlight_changes = 0;
    // Starts at -2, outside both the real rows and -1, so a left-over value is never mistaken for
    // a call.
    int shown_column = -2;
    int shown_row = -2;
};

using SingleRow = StandIn<skinner::GridSelectionStrategySingleRow>;
using SingleColumn = StandIn<skinner::GridSelectionStrategySingleColumn>;
using MultiRow = StandIn<skinner::GridSelectionStrategyMultiRowCE>;

constexpr int not_handled = -100;

TEST(GridSelectionTest, SingleRowKeys) {
    struct Case {
        int current;
        int key;
        int rows;
        int expected;  // the current row after, or not_handled
    };
    // From no current row (-1), Up and Down both go to row 0 and End to the last row, 4. Moving
    // past either end, Left, and any key with no rows are refused.
    const Case cases[] = {
        {-1, skinner::KEY_DOWN, 5, 0},         {-1, skinner::KEY_UP, 5, 0},
        {-1, skinner::KEY_END, 5, 4},          {-1, skinner::KEY_HOME, 5, 0},
        {4, skinner::KEY_DOWN, 5, not_handled}, {4, skinner::KEY_NEXT, 5, not_handled},
        {0, skinner::KEY_UP, 5, not_handled},   {0, skinner::KEY_PRIOR, 5, not_handled},
        {2, skinner::KEY_NEXT, 5, 3},          {2, skinner::KEY_PRIOR, 5, 1},
        {2, skinner::KEY_LEFT, 5, not_handled}, {-1, skinner::KEY_DOWN, 0, not_handled},
    };
    for (auto const& c : cases) {
        SingleRow s;
        s.rows = c.rows;
        s.set_current_row(c.current);
        // A highlight is set before each key so the check below shows whether moving clears it.
        s.set_highlight(1, 2);
        bool const handled = s.on_key(c.key);
        std::string const name = "from " + std::to_string(c.current) + " key " + std::to_string(c.key);
        EXPECT_EQ(handled, c.expected != not_handled) << name;
        if (!handled) {
            // A refused key leaves the current row as it was.
            EXPECT_EQ(s.get_current_row(), c.current) << name;
            continue;
        }
        EXPECT_EQ(s.get_current_row(), c.expected) << name;
        EXPECT_EQ(s.shown_row, c.expected) << name;
        EXPECT_EQ(s.get_highlight_row(), -1) << name << ": the highlight goes";
        // A single-row selection reports its cell with column -1.
        EXPECT_EQ(s.get_selected_cell(), (Cell{-1, c.expected})) << name;
    }
}

TEST(GridSelectionTest, SingleRowNotifiesOnlyRealChanges) {
    SingleRow s;
    // on_press takes the column first and the row second; pressing row 2 selects it and asks for
    // it to be shown.
    s.on_press(0, 2);
    EXPECT_EQ(s.selection_changes, 1);
    EXPECT_EQ(s.shown_row, 2);
    // Another column on the same row is not a change.
    s.on_press(1, 2);
    EXPECT_EQ(s.selection_changes, 1) << "the current row again";
    // Row 7 is past the five rows and -1 is no row, so both leave row 2 current.
    s.on_press(0, 7);
    s.on_context_press(0, -1);
    EXPECT_EQ(s.get_current_row(), 2) << "rows that are not there";
    EXPECT_EQ(s.selection_changes, 1);
    // A context press on a real row moves the current row to it.
    s.on_context_press(0, 4);
    EXPECT_EQ(s.get_current_row(), 4);
    EXPECT_TRUE(s.is_selected(2, 4)) << "the column does not matter";
    s.set_highlight(1, 3);
    // Setting the same highlight twice counts only once.
    s.set_highlight(1, 3);
    EXPECT_EQ(s.highlight_changes, 1);
    // The highlight matches by row whatever the column: it was set on column 1 and is found on
    // column 0.
    EXPECT_TRUE(s.is_highlighted(0, 3));
}

// The strategy's own reading of `at`: the row before the change.
TEST(GridSelectionTest, SingleRowInsertedAndRemovedRowsAfterTheRowAt) {
    struct Case {
        bool insert;
        int at;
        int count;
        int expected;
    };
    // The current row is 3 of 10. Inserting after row 3 leaves it, while inserting 2 after row 2
    // moves it to 5. Removing 2 after row 1 (rows 2 and 3) removes it, and removing 2 after row 0
    // (rows 1 and 2) moves it up to 1.
    const Case cases[] = {
        {true, 3, 2, 3}, {true, 2, 2, 5}, {false, 3, 2, 3}, {false, 1, 2, -1}, {false, 0, 2, 1},
    };
    for (auto const& c : cases) {
        SingleRow s;
        s.rows = 10;
        s.set_current_row(3);
        if (c.insert) {
            s.on_rows_inserted(c.at, c.count);
        } else {
            s.on_rows_removed(c.at, c.count);
        }
        EXPECT_EQ(s.get_current_row(), c.expected) << (c.insert ? "insert at " : "remove at ") << c.at;
    }
}

// Callers give the first row changed; each strategy gets the `at` it reads.
TEST(GridSelectionTest, CallersGiveTheFirstChangedRowToEveryStrategy) {
    struct Case {
        bool insert;
        int first;
        int count;
        int expected;  // where row 3 goes; -1 when it was removed
    };
    // first is the first row inserted or removed. Two rows inserted from row 3 push row 3 to 5,
    // while rows 1 and 2 removed bring it to 1. Removing rows 3 and 4 removes it, and removing
    // only row 4 leaves it.
    const Case cases[] = {
        {true, 3, 2, 5}, {true, 4, 2, 3}, {true, 0, 1, 4}, {false, 3, 2, -1},
        {false, 1, 2, 1}, {false, 4, 1, 3}, {false, 2, 1, 2},
    };
    for (auto const& c : cases) {
        std::string const name = (c.insert ? "insert from " : "remove from ") + std::to_string(c.first);
        SingleRow single;
        MultiRow multi;
        single.rows = multi.rows = 10;
        single.set_current_row(3);
        multi.select_only_row(3);
        // Both calls go through the base class, so the same arguments must land right for each
        // strategy.
        for (skinner::GridSelectionStrategy* s : {static_cast<skinner::GridSelectionStrategy*>(&single),
                                                  static_cast<skinner::GridSelectionStrategy*>(&multi)}) {
            if (c.insert) {
                s->rows_inserted_at(c.first, c.count);
            } else {
                s->rows_removed_at(c.first, c.count);
            }
        }
        EXPECT_EQ(single.get_current_row(), c.expected) << "single row, " << name;
        // A removed row leaves the multi-row selection empty rather than holding -1.
        std::set<int> const expected = c.expected < 0 ? std::set<int>{} : std::set<int>{c.expected};
        EXPECT_EQ(multi.get_selected_rows(), expected) << "multi row, " << name;
    }
}

// Rows that come or go behind every selected row leave the selection as it was and raise no
// change: a list filled with 10,000 rows one by one must not react to each of them.
TEST(GridSelectionTest, RowsChangedBehindTheSelectionRaiseNoChange) {
    struct Case {
        bool insert;
        std::set<int> selected;
        int first;
        int count;
        std::set<int> expected;
        int changes;
    };
    // Four rows inserted from row 3 lie behind {1, 2}, so nothing changes. One row inserted from
    // row 2 moves 2 to 3. Removing row 3 from {1, 3} drops it, and removing row 2 from {1, 4}
    // moves 4 to 3; each of these counts once.
    const Case cases[] = {
        {true, {}, 0, 1, {}, 0},          {true, {}, 5, 3, {}, 0},          {true, {1, 2}, 3, 4, {1, 2}, 0},
        {true, {1, 2}, 2, 1, {1, 3}, 1},  {false, {}, 0, 5, {}, 0},         {false, {1}, 2, 2, {1}, 0},
        {false, {1, 3}, 3, 1, {1}, 1},    {false, {1, 4}, 2, 1, {1, 3}, 1},
    };
    for (auto const& c : cases) {
        MultiRow s;
        s.rows = 10;
        for (int row : c.selected) s.set_row_selected(row, true);
        // Selecting the starting rows raised changes, so the count restarts to measure only the
        // insertion or removal.
        s.selection_changes = 0;
        if (c.insert) {
            s.rows_inserted_at(c.first, c.count);
        } else {
            s.rows_removed_at(c.first, c.count);
        }
        std::string const name = (c.insert ? "insert from " : "remove from ") + std::to_string(c.first) + ", " +
                                 std::to_string(c.selected.size()) + " selected";
        EXPECT_EQ(s.get_selected_rows(), c.expected) << name;
        EXPECT_EQ(s.selection_changes, c.changes) << name;
    }
}

TEST(GridSelectionTest, SingleColumnKeys) {
    struct Case {
        int current;
        int key;
        int expected;
    };
    // There are three columns. Right from 2 and Left from 0 stay put but are still handled,
    // raising no change; Down is not a column key.
    const Case cases[] = {
        {-1, skinner::KEY_LEFT, 0}, {-1, skinner::KEY_RIGHT, 0}, {0, skinner::KEY_LEFT, 0},
        {2, skinner::KEY_RIGHT, 2}, {1, skinner::KEY_RIGHT, 2}, {2, skinner::KEY_HOME, 0},
        {0, skinner::KEY_END, 2},   {1, skinner::KEY_DOWN, not_handled},
    };
    for (auto const& c : cases) {
        SingleColumn s;
        s.set_current_column(c.current);
        s.selection_changes = 0;
        bool const handled = s.on_key(c.key);
        std::string const name = "from " + std::to_string(c.current) + " key " + std::to_string(c.key);
        EXPECT_EQ(handled, c.expected != not_handled) << name;
        if (!handled) continue;
        EXPECT_EQ(s.get_current_column(), c.expected) << name;
        // A move onto the same column raises no change.
        EXPECT_EQ(s.selection_changes, c.current == c.expected ? 0 : 1) << name;
        EXPECT_EQ(s.shown_column, c.expected) << name;
        // A single-column selection reports its cell with row -1.
        EXPECT_EQ(s.get_selected_cell(), (Cell{c.expected, -1})) << name;
    }
    SingleColumn none;
    // With no columns, keys are refused and a press leaves no current column.
    none.columns = 0;
    EXPECT_FALSE(none.on_key(skinner::KEY_LEFT));
    none.on_press(0, 0);
    EXPECT_EQ(none.get_current_column(), -1);
}

TEST(GridSelectionTest, MultiRowPressDragAndContextPress) {
    MultiRow s;
    s.rows = 10;
    s.on_press(0, 2);
    // Pressing 2 and dragging to 5 selects the span between them; dragging back to 1 then gives 1
    // and 2, with the press row still at one end.
    s.on_drag(0, 5);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{2, 3, 4, 5}));
    s.on_drag(0, 1);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{1, 2}));
    s.on_drag(0, 5);
    int const changes = s.selection_changes;
    // Row 3 lies inside 2 to 5, so the context press leaves the selection alone.
    s.on_context_press(0, 3);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{2, 3, 4, 5})) << "a selected row keeps the selection";
    EXPECT_EQ(s.selection_changes, changes);
    s.on_context_press(0, 8);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{8}));
    // The drag still runs from row 2, not from the context-pressed 8, and row 40 is limited to row
    // 9, the last of ten.
    s.on_drag(0, 40);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9})) << "limited to the rows there are";
    // Row 2 is both the pressed row and the lowest selected row.
    EXPECT_EQ(s.get_selected_cell(), (Cell{-1, 2}));
    // Row 12 is past the ten rows, so the press only clears the selection.
    s.on_press(0, 12);
    EXPECT_TRUE(s.get_selected_rows().empty()) << "a press past the last row";
    EXPECT_EQ(s.get_selected_cell(), (Cell{-1, -1}));
}

TEST(GridSelectionTest, MultiRowRangeAndOnlyRowNotifyOnce) {
    MultiRow s;
    s.rows = 10;
    // -3 is limited to row 0, so rows 0 to 2 are selected with one notification.
    s.select_row_range(-3, 2);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(s.selection_changes, 1);
    s.select_row_range(0, 2);
    s.select_only_row(4);
    s.select_only_row(4);
    // The same range again adds nothing, and select_only_row(4) counts once while its repeat does
    // not, so the count is 2.
    EXPECT_EQ(s.selection_changes, 2);
    s.set_row_selected(4, true);
    s.set_row_selected(11, true);
    // Row 4 is already selected and row 11 is past the ten rows, so neither counts.
    EXPECT_EQ(s.selection_changes, 2);
    s.clear_selection();
    s.clear_selection();
    // Clearing an empty selection is not a change.
    EXPECT_EQ(s.selection_changes, 3);
}

TEST(GridSelectionTest, MultiRowRemovedRowsCloseTheGap) {
    MultiRow s;
    s.rows = 10;
    s.set_row_selected(2, true);
    s.set_row_selected(5, true);
    // For this strategy at is the first removed row: removing rows 3 and 4 keeps 2 and moves 5 up
    // to 3. Inserting four rows at 3 then pushes 3 to 7.
    s.on_rows_removed(3, 2);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{2, 3}));
    s.on_rows_inserted(3, 4);
    EXPECT_EQ(s.get_selected_rows(), (std::set<int>{2, 7}));
}

TEST(GridSelectionTest, MultiRowKeys) {
    struct Case {
        std::set<int> selected;
        int key;
        std::set<int> expected;
    };
    // Down goes one past the last selected row and Up one before the first. With nothing selected,
    // Down lands on the last row (9) and Page Up on row 0. At either edge the move stays on the
    // edge row and is still handled.
    const std::vector<Case> cases = {
        {{2, 3, 4}, skinner::KEY_DOWN, {5}}, {{2, 3, 4}, skinner::KEY_UP, {1}},
        {{}, skinner::KEY_DOWN, {9}},        {{}, skinner::KEY_PRIOR, {0}},
        {{9}, skinner::KEY_NEXT, {9}},       {{0, 1}, skinner::KEY_UP, {0}},
    };
    for (auto const& c : cases) {
        MultiRow s;
        s.rows = 10;
        for (int row : c.selected) s.set_row_selected(row, true);
        EXPECT_TRUE(s.on_key(c.key));
        EXPECT_EQ(s.get_selected_rows(), c.expected) << "key " << c.key;
        // The row asked to be shown is the new single selected row.
        EXPECT_EQ(s.shown_row, *c.expected.begin());
    }
    MultiRow s;
    EXPECT_FALSE(s.on_key(skinner::KEY_HOME));
    EXPECT_FALSE(s.on_key(skinner::KEY_END));
    s.rows = 0;
    EXPECT_FALSE(s.on_key(skinner::KEY_DOWN));
}

}  // namespace
