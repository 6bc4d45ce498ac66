/*
 * Implements a scrolling grid control and the inner painter control that draws its item area and
 * takes input there. The grid turns column widths into a list of cumulative x positions, sizes the
 * painter's content and sets both scroll bars from it. The painter reads those positions and the
 * vertical bar's position to map points to header or item cells and to paint the visible rows.
 * Stylus and button events on the painter become selection calls (on_press, on_drag,
 * on_context_press) and click or context events on the grid. Keys go to the selection strategy's
 * on_key, and a held Enter or the context-menu key raises a context event at the selected cell.
 * One in-place edit control may sit over a cell; it is repositioned on every layout and scroll,
 * and it is ended on focus loss, deactivation or a press elsewhere.
 */
#include "skin/controls/grid.h"

#include <algorithm>

#include "skin/controls/container.h"
#include "skin/lookup/skin_report.h"

namespace skinner {

// The painter sits in the grid's panel container with an empty name and LOOKUP_NONE, so it reads
// no skin keys of its own; all sizes and looks come from the grid.
ControlGrid::Painter::Painter(ControlGrid* grid)
    : Control(grid->get_panel_container(), u"", LOOKUP_NONE), grid_(grid) {}

// Maps a painter-relative point to an area, a column and a row. Points above or below the painter
// are AREA_OUTSIDE. x is shifted by the horizontal scroll offset and searched in positions_, and
// column stays -1 past the last column. The row is counted from the top row: with header 20, item
// height 40 and top row 5, y 100 gives 5 + 80 / 40 = 7. It is clamped to the row count, so a point
// below the last row yields rows itself.
ControlGrid::Painter::Hit ControlGrid::Painter::hit(Point point) const {
    Hit result;
    int const height = get_rect_size().height;
    int const header = grid_->get_header_height();
    if (point.y < 0 || point.y >= height) return result;
    result.area = point.y < header ? AREA_HEADER : AREA_ITEMS;
    auto const& positions = grid_->positions_;
    int const x = point.x + grid_->get_horizontal_offset();
    for (std::size_t column = 0; column + 1 < positions.size(); ++column) {
        if (x >= positions[column] && x < positions[column + 1]) result.column = static_cast<int>(column);
    }
    int const rows = grid_->get_row_count();
    int const item_height = grid_->get_item_height();
    int const first = grid_->get_top_row();
    if (item_height <= 0) {
        result.row = rows;  // no item rows
    } else if (point.y < header) {
        result.row = first;
    } else {
        result.row = std::min(first + (point.y - header) / item_height, rows);
    }
    return result;
}

// Paints every header cell, then each column of each row from the top row down until the rows or
// the painter's height run out, all clipped to the painter. Cell x positions subtract the
// horizontal offset, so columns scrolled off to the left fall outside the clip. Control::paint
// runs after the cells.
void ControlGrid::Painter::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    int const rows = grid_->get_row_count();
    int const columns = grid_->get_column_count();
    int const header = grid_->get_header_height();
    int const item_height = grid_->get_item_height();
    auto const& positions = grid_->positions_;
    // positions_ must hold one more entry than there are columns. It is rebuilt only by layout, so
    // a column count changed without refresh is reported here.
    if (positions.size() != static_cast<std::size_t>(columns) + 1) {
        raise_report(u"ControlGrid::Painter::paint",
                     u"Number of items in grid " + grid_->get_name() + u" had changed, but no refresh was called");
    }
    Point const origin = get_position();
    Size const size = get_rect_size();
    canvas.push_clip(POINT{origin.x, origin.y}, POINT{size.width, size.height});
    int const offset = grid_->get_horizontal_offset();
    for (int column = 0; column < columns; ++column) {
        grid_->paint_header(column, canvas, {origin.x + positions[column] - offset, origin.y},
                            {positions[column + 1] - positions[column], header});
    }
    if (item_height > 0) {
        for (int row = grid_->get_top_row(), y = header; row < rows && y < size.height; ++row, y += item_height) {
            for (int column = 0; column < columns; ++column) {
                grid_->paint_item(column, row, canvas, {origin.x + positions[column] - offset, origin.y + y},
                                  {positions[column + 1] - positions[column], item_height},
                                  grid_->is_selected(column, row), grid_->is_highlighted(column, row));
            }
        }
    }
    canvas.pop_clip();
    Control::paint(canvas, clip_position, clip_size);
}

// The highlight follows the stylus over items and is cleared elsewhere. A drag reaches the
// selection only when the press began in the item area, so a press on the header that moves into
// the rows selects nothing.
void ControlGrid::Painter::on_stylus_move(Point point, unsigned) {
    Point const origin = get_position();
    Hit const at = hit({point.x - origin.x, point.y - origin.y});
    if (at.area == AREA_ITEMS) {
        grid_->set_highlight(at.column, at.row);
    } else {
        grid_->set_highlight(-1, -1);
    }
    if (press_area_ == AREA_ITEMS) grid_->on_drag(at.column, at.row);
}

void ControlGrid::Painter::on_stylus_down(Point point, unsigned flags) {
    // The second tap of a double tap whose first tap put other rows in place (opened a folder)
    // meets a row the user never aimed at: it does nothing.
    if ((flags & double_tap_flag) != 0 && grid_->first_tap_row_ == rows_replaced) {
        // Clearing the press area means the matching stylus-up raises no item click.
        grid_->first_tap_row_ = -1;
        press_area_ = AREA_OUTSIDE;
        return;
    }
    Point const origin = get_position();
    Point const local{point.x - origin.x, point.y - origin.y};
    Hit const at = hit(local);
    // A tap in column 0 inside the row's indent (measured from column 0's scrolled left edge) goes
    // to on_indent_click instead of the selection; press_area_ is not set on this path.
    if (at.area == AREA_ITEMS && at.column == 0 && at.row < grid_->get_row_count()) {
        int const cell_left = grid_->positions_[0] - grid_->get_horizontal_offset();
        if (local.x >= cell_left && local.x < cell_left + grid_->get_indent_width(at.row)) {
            grid_->on_indent_click({at.column, at.row}, point);
            return;
        }
    }
    // press_area_ records where the press began; move and up consult it to decide whether drags
    // and clicks apply.
    press_area_ = at.area;
    if (at.area == AREA_ITEMS) grid_->on_press(at.column, at.row);
}

// Releases are matched against the press. A header click needs both the press and the release on
// the header. A press that began on items always ends the gesture through on_release, wherever the
// stylus is lifted, but it raises an item click only when lifted over items.
void ControlGrid::Painter::on_stylus_up(Point point, unsigned flags) {
    Point const origin = get_position();
    Hit const at = hit({point.x - origin.x, point.y - origin.y});
    int const pressed = press_area_;
    press_area_ = AREA_OUTSIDE;
    Point cell;
    Size cell_size;
    grid_->get_cell_rect(at.column, at.row, cell, cell_size);
    // offset is the point within the item cell, taken before the header branch reuses cell.
    Point const offset{point.x - cell.x, point.y - cell.y};
    if (pressed == AREA_HEADER && at.area == AREA_HEADER) {
        grid_->get_cell_rect(at.column, -1, cell, cell_size);
        // The header offset's y is measured from the painter's top, because get_cell_rect with row
        // -1 gives the item area below the header.
        grid_->notify_header_click(at.column, {point.x - cell.x, point.y - origin.y}, point);
    } else if (pressed == AREA_ITEMS) {
        grid_->on_release(at.column, at.row);
        bool const double_tap = (flags & double_tap_flag) != 0;
        // A single tap records its row (-1 off the items) in first_tap_row_. A double tap is
        // activating only on that same recorded row, and it clears the record. For example, tap
        // row 3 and then double-tap row 3 to get an activating click. If refresh ran in between,
        // the record is rows_replaced and on_stylus_down has already swallowed the second tap.
        int const row = at.area == AREA_ITEMS ? at.row : -1;
        grid_->activating_click_ = double_tap && row >= 0 && row == grid_->first_tap_row_;
        grid_->first_tap_row_ = double_tap ? -1 : row;
        if (at.area == AREA_ITEMS) grid_->notify_item_click(at.column, at.row, offset, point);
        // activating_click_ is true only while notify_item_click runs, which is when
        // is_activating_click() is meant to be read.
        grid_->activating_click_ = false;
    }
}

// A right-button press on an item starts a context gesture. Presses on the header, outside the
// painter or inside a row's indent are ignored. second_pressed_ records that the matching release
// should raise the event.
void ControlGrid::Painter::on_button2_down(Point point, unsigned) {
    Point const origin = get_position();
    Point const local{point.x - origin.x, point.y - origin.y};
    Hit const at = hit(local);
    if (at.area != AREA_ITEMS) return;
    if (at.column == 0 && at.row < grid_->get_row_count()) {
        int const cell_left = grid_->positions_[0] - grid_->get_horizontal_offset();
        if (local.x >= cell_left && local.x < cell_left + grid_->get_indent_width(at.row)) return;
    }
    second_pressed_ = true;
    grid_->on_context_press(at.column, at.row);
}

// Only a release that follows an accepted press raises anything. The release point picks the cell,
// so a press on an item released over the header raises a header context event.
void ControlGrid::Painter::on_button2_up(Point point, unsigned) {
    if (!second_pressed_) return;
    second_pressed_ = false;
    Point const origin = get_position();
    Hit const at = hit({point.x - origin.x, point.y - origin.y});
    grid_->on_context_release(at.column, at.row);
    Point cell;
    Size cell_size;
    if (at.area == AREA_HEADER) {
        grid_->get_cell_rect(at.column, -1, cell, cell_size);
        grid_->notify_header_context(at.column, {point.x - cell.x, point.y - origin.y}, point);
    } else if (at.area == AREA_ITEMS) {
        grid_->get_cell_rect(at.column, at.row, cell, cell_size);
        grid_->notify_item_context(at.column, at.row, {point.x - cell.x, point.y - cell.y}, point);
    }
}

void ControlGrid::Painter::on_hover_leave(Control*) { grid_->set_highlight(-1, -1); }

// The painter reads no skin keys of its own; ControlPanel's answer would ask it, so the
// grid's flag is taken from Control's answer, not from the panel's.
bool ControlGrid::Painter::get_gestures(Point point) { return grid_->Control::get_gestures(point); }

// The wheel is always consumed here.
bool ControlGrid::Painter::on_wheel(Point, int steps) {
    on_scroll_steps(steps);
    return true;
}

void ControlGrid::Painter::on_scroll_steps(int steps) {
    // For example, one step (steps 1) with top row 10 asks for top row 7, and the vertical bar
    // takes the value. The highlight is dropped because the rows under the stylus have moved.
    grid_->set_top_row(grid_->get_top_row() - 3 * steps);
    grid_->set_highlight(-1, -1);
}

ControlGrid::ControlGrid(Container* container, const std::u16string& name, int lookup_mode)
    : ControlPanelAutoScroll(container, name, lookup_mode), hold_timer_(this) {
    // The painter is made before anything lays out; layout and on_wheel do nothing while it is
    // absent.
    painter_ = std::make_unique<Painter>(this);
    read_keys();
}

ControlGrid::~ControlGrid() {
    // The hold timer is stopped before the painter goes, since on_timer reaches raise_context,
    // which reads the painter.
    hold_timer_.stop();
    painter_.reset();
}

void ControlGrid::read_keys() {
    if (get_lookup_mode() == LOOKUP_NONE) return;
    item_height_ = get_scaled_integer_property(u"ItemHeight", 40);
    border_min_ = get_point_property(u"BorderMin", {});
    border_max_ = get_point_property(u"BorderMax", border_min_);
    // The looks fall back in a chain: selection and highlight default to the normal item look,
    // selection-highlight to the selection look, and the header to the normal item look. The
    // Highlighted and Disabled backgrounds default to Normal.
    looks_[ITEM_NORMAL] = build_state_look(*this, u"ItemNormal", nullptr);
    looks_[ITEM_SELECTION] = build_state_look(*this, u"ItemSelection", &looks_[ITEM_NORMAL]);
    looks_[ITEM_HIGHLIGHT] = build_state_look(*this, u"ItemHighlight", &looks_[ITEM_NORMAL]);
    looks_[ITEM_SELECTION_HIGHLIGHT] = build_state_look(*this, u"ItemSelectionHighlight", &looks_[ITEM_SELECTION]);
    looks_[HEADER_NORMAL] = build_state_look(*this, u"HeaderNormal", &looks_[ITEM_NORMAL]);
    normal_ = get_picture_property(u"Normal", PictureRef());
    highlighted_ = get_picture_property(u"Highlighted", normal_);
    disabled_ = get_picture_property(u"Disabled", normal_);
}

// Base properties load first, then the grid's own keys, then a layout so that a changed item
// height takes effect.
void ControlGrid::load_properties() {
    ControlPanelAutoScroll::load_properties();
    read_keys();
    layout();
}

const StateLook& ControlGrid::get_item_look(bool selected, bool highlighted) {
    if (selected && highlighted) return looks_[ITEM_SELECTION_HIGHLIGHT];
    if (selected) return looks_[ITEM_SELECTION];
    if (highlighted) return looks_[ITEM_HIGHLIGHT];
    return looks_[ITEM_NORMAL];
}

void ControlGrid::notify_item_click(int column, int row, Point, Point) { on_item_click(this, {column, row}); }
void ControlGrid::notify_item_context(int column, int row, Point, Point point) {
    // context_point_ is stored before the event so handlers can read it through
    // get_context_point().
    context_point_ = point;
    on_item_context(this, {column, row});
}
void ControlGrid::notify_header_click(int column, Point offset, Point point) {
    on_header_click(this, HeaderEvent{column, offset, point});
}
void ControlGrid::notify_header_context(int column, Point offset, Point point) {
    on_header_context(this, HeaderEvent{column, offset, point});
}
void ControlGrid::notify_inplace_edit_done(int column, int row, bool accepted) {
    on_inplace_edit_done(this, EditRecord{column, row, accepted});
}

// Sends the wheel to the painter from anywhere on the grid; returns false only while no painter
// exists.
bool ControlGrid::on_wheel(Point point, int steps) { return painter_ && painter_->on_wheel(point, steps); }

// The vertical bar counts rows while the horizontal one counts pixels, as layout sets their
// ranges.
int ControlGrid::get_top_row() { return get_vertical_bar().get_scroll_position(); }
int ControlGrid::get_horizontal_offset() { return get_horizontal_bar().get_scroll_position(); }

int ControlGrid::get_page_rows() {
    int const item_height = get_item_height();
    if (item_height <= 0 || !painter_) return 0;
    // For example, painter height 220, header 20 and item height 40 give 5 whole rows; a partial
    // row is not counted.
    return std::max(0, (painter_->get_rect_size().height - get_header_height()) / item_height);
}

void ControlGrid::set_rect(Point position, Size size) {
    ControlPanelAutoScroll::set_rect(position, size);
    layout();
}

// Sums the fixed column widths and the negative weights, then sizes the painter's content to the
// fixed width and to all rows plus the header. layout_columns then reads the painter's width after
// layout_content. Weighted columns add nothing to the content width, so they only share what the
// painter shows.
void ControlGrid::layout() {
    if (!painter_) return;
    int const rows = get_row_count();
    int const columns = get_column_count();
    int const item_height = get_item_height();
    int const header = get_header_height();
    int fixed_sum = 0;
    int weight_sum = 0;
    int last_weighted = -1;
    for (int column = 0; column < columns; ++column) {
        int const width = get_column_width(column);
        if (width >= 0) {
            fixed_sum += width;
        } else {
            weight_sum += width;
            last_weighted = column;
        }
    }
    layout_content(painter_.get(), {fixed_sum, item_height * rows + header});
    layout_columns(columns, fixed_sum, weight_sum, last_weighted);
    if (item_height > 0) {
        // Without a positive item height the vertical bar is left as it was.
        get_vertical_bar().set_range(0, rows);
        get_vertical_bar().set_page(get_page_rows());
    }
    get_horizontal_bar().set_range(0, positions_.back());
    get_horizontal_bar().set_page(painter_->get_rect_size().width);
    place_inplace_edit();
}

// Weighted columns share the width the fixed ones leave in proportion to their weights, and the
// last weighted column takes the remainder so that rounding loses no pixels. For example, with a
// painter 500 wide, one fixed column of 100 and weights -1 and -3, free is 400 and weight_sum is
// -4. The first weighted column gets -1 * 400 / -4 = 100 and the last gets 300. positions_ starts
// at 0 and gains each right edge, ending with columns + 1 entries.
void ControlGrid::layout_columns(int column_count, int fixed_sum, int weight_sum, int last_weighted) {
    positions_.assign(1, 0);
    int const free = std::max(0, painter_->get_rect_size().width - fixed_sum);
    int given = 0;
    for (int column = 0; column < column_count; ++column) {
        int width = get_column_width(column);
        if (width < 0) {
            width = column == last_weighted ? free - given
                                            : static_cast<int>(static_cast<long long>(width) * free / weight_sum);
            given += width;
        }
        positions_.push_back(positions_.back() + width);
    }
}

// Scrolls the edited cell into view, then gives the edit the cell's rectangle cut at the painter's
// right and bottom edges, never below zero.
void ControlGrid::place_inplace_edit() {
    if (!edit_) return;
    ensure_column_visible(edit_cell_.column);
    ensure_row_visible(edit_cell_.row);
    Point cell;
    Size size;
    get_cell_rect(edit_cell_.column, edit_cell_.row, cell, size);
    Point const origin = painter_->get_position();
    Size const room = painter_->get_rect_size();
    int const x = cell.x - origin.x;
    int const y = cell.y - origin.y;
    size.width = std::max(0, std::min(size.width, room.width - x));
    size.height = std::max(0, std::min(size.height, room.height - y));
    edit_->set_rect(cell, size);
    edit_->set_visible(true);
}

// Column -1, or any column outside positions_, spans the painter's width; row -1 spans the item
// area below the header. Rows above the top row land above the item area: with top row 5, row 3
// and item height 40, y is 80 above the header.
void ControlGrid::get_cell_rect(int column, int row, Point& position, Size& size) {
    Point const origin = painter_->get_position();
    Size const room = painter_->get_rect_size();
    int const header = get_header_height();
    int const item_height = get_item_height();
    bool const known_column = column >= 0 && static_cast<std::size_t>(column) + 1 < positions_.size();
    position.x = known_column ? origin.x + positions_[column] - get_horizontal_offset() : origin.x;
    size.width = known_column ? positions_[column + 1] - positions_[column] : room.width;
    position.y = row >= 0 ? origin.y + header + (row - get_top_row()) * item_height : origin.y + header;
    size.height = row >= 0 ? item_height : room.height - header;
}

void ControlGrid::paint_row_look(const StateLook& look, int column, Canvas& canvas, Point position, Size size) {
    bool const known_column = column >= 0 && static_cast<std::size_t>(column) + 1 < positions_.size();
    if (!known_column) {
        look.picture.draw(canvas, POINT{position.x, position.y}, POINT{size.width, size.height});
        return;
    }
    // row_left is where column 0's left edge lands. With positions {0, 100, 250}, column 1 at x
    // 300 draws the picture from x 200 at a width of 250, so the clip shows its 100..250 slice.
    int const row_left = position.x - (positions_[static_cast<std::size_t>(column)] - positions_.front());
    canvas.push_clip(POINT{position.x, position.y}, POINT{size.width, size.height});
    look.picture.draw(canvas, POINT{row_left, position.y}, POINT{positions_.back() - positions_.front(), size.height});
    canvas.pop_clip();
}

void ControlGrid::refresh() {
    // A tap still pending becomes rows_replaced, so the second tap of a double tap made after the
    // rows were replaced is swallowed in the painter's on_stylus_down.
    first_tap_row_ = first_tap_row_ >= 0 ? rows_replaced : -1;
    layout();
    repaint();
}

void ControlGrid::set_top_row(int row) { get_vertical_bar().set_position(row); }

// Scrolls as little as needed: a row above the top row becomes the top, and a row below the page
// becomes the last row shown. For example, with page 5 and top row 10, row 17 sets top row 13.
// Does nothing while no whole row fits.
void ControlGrid::ensure_row_visible(int row) {
    int const page = get_page_rows();
    if (page <= 0) return;
    int const first = get_top_row();
    if (row < first) {
        set_top_row(row);
    } else if (row >= first + page) {
        set_top_row(row - page + 1);
    }
}

void ControlGrid::ensure_column_visible(int column) {
    if (column < 0 || static_cast<std::size_t>(column) + 1 >= positions_.size()) return;
    ControlScrollBar& bar = get_horizontal_bar();
    int const width = painter_->get_rect_size().width;
    // The right edge is fitted first and the left edge second, so a column wider than the view
    // shows its left part.
    if (positions_[column + 1] > bar.get_scroll_position() + width) bar.set_position(positions_[column + 1] - width);
    if (positions_[column] < bar.get_scroll_position()) bar.set_position(positions_[column]);
}

void ControlGrid::on_selection_changed() {
    on_selection_changed(this);
    repaint();
}

void ControlGrid::on_highlight_changed() {
    on_highlight_changed(this);
    repaint();
}

// Scrolling either bar repaints and moves the in-place edit along with its cell.
void ControlGrid::on_scroll(Control* scroll_bar, int position) {
    if (scroll_bar == &get_vertical_bar() || scroll_bar == &get_horizontal_bar()) {
        repaint();
        place_inplace_edit();
    }
    ControlPanelAutoScroll::on_scroll(scroll_bar, position);
}

const PictureRef& ControlGrid::current_background() {
    // Disabled takes precedence over focus.
    if (!is_enabled()) return disabled_;
    if (has_focus()) return highlighted_;
    return normal_;
}

void ControlGrid::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    Point const p = get_position();
    Size const s = get_rect_size();
    current_background().draw(canvas, POINT{p.x, p.y}, POINT{s.width, s.height});
    ControlPanelAutoScroll::paint(canvas, clip_position, clip_size);
}

// The panel's child controls, such as the edit, count as hits first. Elsewhere inside the
// rectangle, a point hits unless the background is transparent there, and an empty background hits
// everywhere.
bool ControlGrid::hit_test(Point point) {
    if (get_panel_container()->contains_control_at(point)) return true;
    if (!Control::hit_test(point)) return false;
    PictureRef const& background = current_background();
    Point const p = get_position();
    Size const s = get_rect_size();
    return background.is_empty() ||
           !background.is_transparent_at(POINT{point.x, point.y}, POINT{p.x, p.y}, POINT{s.width, s.height});
}

void ControlGrid::start_inplace_edit(Control* edit, int column, int row) {
    // Any running edit is ended as accepted first. The new edit must already live in the grid's
    // panel container; a mismatch is reported, but the edit is still taken. A null edit only ends
    // the running one. layout places and shows the edit before focus moves to it.
    end_inplace_edit(true);
    if (edit && edit->get_container() != get_panel_container()) {
        raise_report(u"ControlGrid::start_inplace_edit", u"inplace_control->get_container() != get_panel_container()");
    }
    edit_ = edit;
    edit_cell_ = edit ? Cell{column, row} : Cell{};
    if (!edit) return;
    edit->set_z_order(1);
    layout();
    edit->set_focus();
}

void ControlGrid::end_inplace_edit(bool accepted) {
    if (!edit_) return;
    Control* const edit = edit_;
    Cell const cell = edit_cell_;
    // The state is cleared before on_inplace_edit_done is raised, so a handler sees no running
    // edit and can start a new one. Focus is dropped from the panel only if the edit held it.
    edit->set_visible(false);
    if (get_panel_container()->get_focused() == edit) get_panel_container()->set_focus(nullptr);
    edit_ = nullptr;
    edit_cell_ = {};
    notify_inplace_edit_done(cell.column, cell.row, accepted);
    repaint();
}

void ControlGrid::on_focus_lost(Control* next) {
    ControlPanelAutoScroll::on_focus_lost(next);
    // Losing focus ends the edit as accepted, while deactivation below ends it as not accepted.
    end_inplace_edit(true);
}

void ControlGrid::on_active_changed(bool active) {
    ControlPanelAutoScroll::on_active_changed(active);
    if (!active) end_inplace_edit(false);
}

void ControlGrid::on_stylus_down(Point point, unsigned flags) {
    // A press outside the edit ends it before the panel handles the press, so the painter then
    // works with no edit in place.
    if (edit_ && !edit_->hit_test(point)) end_inplace_edit(true);
    ControlPanelAutoScroll::on_stylus_down(point, flags);
}

void ControlGrid::on_button2_down(Point point, unsigned flags) {
    if (edit_ && !edit_->hit_test(point)) end_inplace_edit(true);
    ControlPanelAutoScroll::on_button2_down(point, flags);
}

void ControlGrid::on_button3_down(Point point, unsigned flags) {
    if (edit_ && !edit_->hit_test(point)) end_inplace_edit(true);
    ControlPanelAutoScroll::on_button3_down(point, flags);
}

// While an edit runs, Return accepts it, Escape cancels it, and other keys go to the panel.
// Otherwise Return starts the hold timer and still returns false; the is_active check keeps
// repeated keydowns from restarting the hold. The context-menu key raises the context event at
// once. Other keys go to the selection strategy, and a handled key triggers a new layout and a
// repaint.
bool ControlGrid::on_keydown(int key) {
    if (edit_) {
        if (key == KEY_ESCAPE || key == KEY_RETURN) {
            end_inplace_edit(key == KEY_RETURN);
            return true;
        }
        return ControlPanelAutoScroll::on_keydown(key);
    }
    if (key == KEY_RETURN) {
        if (!hold_timer_.is_active()) hold_timer_.start(0.5);
        return false;
    }
    if (key == KEY_APPS) {
        raise_context();
        return true;
    }
    if (!on_key(key)) return false;
    layout();
    repaint();
    return true;
}

// Releasing Return stops the hold before it fires; other key-ups reach the panel only while an
// edit runs.
bool ControlGrid::on_keyup(int key) {
    if (key == KEY_RETURN) {
        hold_timer_.stop();
        return false;
    }
    return edit_ && ControlPanelAutoScroll::on_keyup(key);
}

void ControlGrid::on_timer(liba::Timer*) { raise_context(); }

// Aims the context event at the middle of the selected cell. A missing column or row puts that
// coordinate a fifth of the way into the painter instead: a multi-row selection reports column -1,
// so x becomes origin.x + width / 5 while y stays in the row's middle.
void ControlGrid::raise_context() {
    Cell const cell = get_selected_cell();
    Point position;
    Size size;
    get_cell_rect(cell.column, cell.row, position, size);
    Point const origin = painter_->get_position();
    Size const room = painter_->get_rect_size();
    Point point{position.x + size.width / 2, position.y + size.height / 2};
    if (cell.column == -1) point.x = origin.x + room.width / 5;
    if (cell.row == -1) point.y = origin.y + room.height / 5;
    notify_item_context(cell.column, cell.row, {point.x - position.x, point.y - position.y}, point);
}

}  // namespace skinner
