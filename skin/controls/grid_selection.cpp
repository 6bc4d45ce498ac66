/*
 * Implements the selection strategies a grid mixes in: a highlighted cell, one current row, one
 * current column, and a set of selected rows with a variant driven by press, drag and keys. Each
 * strategy changes its own state and then calls on_selection_changed or on_highlight_changed,
 * which the grid implements to raise events and repaint. ensure_row_visible and
 * ensure_column_visible also come from the grid. Row insertions and removals must be reported so
 * that stored row indices keep pointing at the same rows.
 */
#include "skin/controls/grid_selection.h"

#include <algorithm>

#include "skin/controls/control.h"

namespace skinner {

void GridSelectionStrategyWithHighlight::set_highlight(int column, int row) {
    Cell const cell{column, row};
    // Notifies only on a real change, so repeated moves over one cell raise nothing.
    if (cell == highlight_) return;
    highlight_ = cell;
    on_highlight_changed();
}

void GridSelectionStrategySingleRow::set_current_row(int row) {
    if (row == current_row_) return;
    // Any change is notified, even to an out-of-range row (-1 clears it), but only a row in range
    // is scrolled into view.
    current_row_ = row;
    on_selection_changed();
    if (row >= 0 && row < get_row_count()) ensure_row_visible(row);
}

void GridSelectionStrategySingleRow::select_row(int row) {
    if (row >= 0 && row < get_row_count()) set_current_row(row);
}

void GridSelectionStrategySingleRow::on_rows_inserted(int at, int count) {
    if (current_row_ > at) set_current_row(current_row_ + count);
}

void GridSelectionStrategySingleRow::on_rows_removed(int at, int count) {
    if (current_row_ <= at) return;
    // For example, with at 2 and count 3, a current row of 4 or 5 becomes -1, row 6 becomes 3, and
    // rows 0..2 stay.
    set_current_row(current_row_ <= at + count ? -1 : current_row_ - count);
}

bool GridSelectionStrategySingleRow::on_key(int key) {
    int const count = get_row_count();
    if (count <= 0) return false;
    int const current = current_row_;
    int row = current;
    // Up and Down from no current row both pick row 0, and the page keys move one row like the
    // arrows. A move past either end returns false so the key is not consumed. Highlighting cell
    // (0, -1) takes the highlight off every row.
    switch (key) {
    case KEY_UP:
    case KEY_PRIOR:
        if (current == 0) return false;
        row = current < 0 ? 0 : current - 1;
        break;
    case KEY_DOWN:
    case KEY_NEXT:
        if (current >= count - 1) return false;
        row = current + 1;
        break;
    case KEY_HOME: row = 0; break;
    case KEY_END: row = count - 1; break;
    default: return false;
    }
    set_current_row(row);
    set_highlight(0, -1);
    ensure_row_visible(current_row_);
    return true;
}

void GridSelectionStrategySingleColumn::set_current_column(int column) {
    if (column == current_column_) return;
    current_column_ = column;
    on_selection_changed();
}

void GridSelectionStrategySingleColumn::select_column(int column) {
    if (column >= 0 && column < get_column_count()) set_current_column(column);
}

bool GridSelectionStrategySingleColumn::on_key(int key) {
    int const count = get_column_count();
    if (count <= 0) return false;
    int const current = current_column_;
    int column = current;
    switch (key) {
    // Left and Right stay within 0..count-1 and start at 0 when no column is current.
    case KEY_LEFT: column = current < 0 ? 0 : std::max(current - 1, 0); break;
    case KEY_RIGHT: column = current < 0 ? 0 : std::min(current + 1, count - 1); break;
    case KEY_HOME: column = 0; break;
    case KEY_END: column = count - 1; break;
    default: return false;
    }
    set_current_column(column);
    set_highlight(0, -1);
    ensure_column_visible(current_column_);
    return true;
}

void GridSelectionStrategyMultiRowBase::set_row_selected(int row, bool selected) {
    if (row < 0 || row >= get_row_count()) return;
    bool const changed = selected ? rows_.insert(row).second : rows_.erase(row) != 0;
    if (changed) on_selection_changed();
}

void GridSelectionStrategyMultiRowBase::select_only_row(int row) {
    if (rows_.size() == 1 && *rows_.begin() == row) return;
    bool changed = !rows_.empty();
    rows_.clear();
    // An out-of-range row leaves the selection empty.
    if (row >= 0 && row < get_row_count()) {
        rows_.insert(row);
        changed = true;
    }
    if (changed) on_selection_changed();
}

void GridSelectionStrategyMultiRowBase::select_row_range(int from, int to) {
    int const count = get_row_count();
    if (count <= 0) return;
    int const start = std::max(from, 0);
    int const end = to < 0 ? 0 : std::min(to, count - 1);
    bool changed = false;
    // A selection reaching outside start..end is dropped first; otherwise rows are only added. For
    // example, {3} with range 1..4 becomes {1,2,3,4}, and so does {0,3}, with one notification
    // each. A to below 0 clamps end to 0.
    if (!rows_.empty() && (*rows_.begin() < start || *rows_.rbegin() > end)) {
        rows_.clear();
        changed = true;
    }
    for (int row = start; row <= end; ++row) changed = rows_.insert(row).second || changed;
    if (changed) on_selection_changed();
}

void GridSelectionStrategyMultiRowBase::clear_selection() {
    if (rows_.empty()) return;
    rows_.clear();
    on_selection_changed();
}

Cell GridSelectionStrategyMultiRowBase::get_selected_cell() {
    // A multi-row selection has no column and reports its lowest row.
    return {-1, rows_.empty() ? -1 : *rows_.begin()};
}

// Rows that come and go behind every selected row leave the selection as it was: a list
// filled row by row raises no selection change for each row.
void GridSelectionStrategyMultiRowBase::on_rows_inserted(int at, int count) {
    if (count <= 0 || rows_.empty() || *rows_.rbegin() < at) return;
    std::set<int> moved;
    for (int row : rows_) moved.insert(row >= at ? row + count : row);
    rows_ = std::move(moved);
    on_selection_changed();
}

void GridSelectionStrategyMultiRowBase::on_rows_removed(int at, int count) {
    // For example, {1,4,7} with at 3 and count 2 drops 4 and moves 7 to 5, giving {1,5}.
    if (count <= 0 || rows_.empty() || *rows_.rbegin() < at) return;
    std::set<int> kept;
    for (int row : rows_) {
        if (row < at) {
            kept.insert(row);
        } else if (row >= at + count) {
            kept.insert(row - count);
        }
    }
    rows_ = std::move(kept);
    on_selection_changed();
}

void GridSelectionStrategyMultiRowCE::on_press(int, int row) {
    // The pressed row becomes the anchor; dragging then selects every row between it and the
    // stylus.
    anchor_ = row;
    select_only_row(row);
}

void GridSelectionStrategyMultiRowCE::on_drag(int, int row) {
    select_row_range(std::min(anchor_, row), std::max(anchor_, row));
}

void GridSelectionStrategyMultiRowCE::on_context_press(int, int row) {
    // A right press on an already selected row keeps a multi-row selection for the context event.
    if (row >= 0 && row < get_row_count() && !is_row_selected(row)) select_only_row(row);
}

bool GridSelectionStrategyMultiRowCE::on_key(int key) {
    int const count = get_row_count();
    if (count <= 0) return false;
    auto const& rows = get_selected_rows();
    int target = 0;
    // Down selects the row below the highest selected row, or the last row when nothing or the
    // last row is selected. Up selects the row above the lowest, clamped to 0, or row 0 when
    // nothing is selected. The bounds are read from the set before clear_selection empties it, and
    // each key leaves one row selected.
    switch (key) {
    case KEY_DOWN:
    case KEY_NEXT:
        target = count - 1;
        if (!rows.empty()) {
            int const high = *rows.rbegin();
            if (high < count - 1) target = high + 1;
            clear_selection();
        }
        break;
    case KEY_UP:
    case KEY_PRIOR:
        if (!rows.empty()) {
            target = std::max(*rows.begin() - 1, 0);
            clear_selection();
        }
        break;
    default: return false;
    }
    set_row_selected(target, true);
    set_highlight(0, -1);
    ensure_row_visible(target);
    return true;
}

}  // namespace skinner
