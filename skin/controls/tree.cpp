/*
 * Maps a tree of nodes onto the rows of a one-column grid. Each node keeps the count of rows shown
 * beneath it. Every change to its children or its expanded flag pushes the difference up through
 * the ancestors, stopping at a collapsed one, so the root's count is the grid's row count. A row
 * is found by walking down these counts, and a node's row by adding up the spans of the siblings
 * before it on each level.
 */
#include "skin/controls/tree.h"

#include <algorithm>

namespace skinner {

ControlTree::Node::~Node() = default;

// A collapsed node's shown rows are in no ancestor's count, so the walk stops after updating it.
void ControlTree::Node::add_visible_rows(Node* node, int delta) {
    while (node) {
        node->visible_count_ += delta;
        if (!node->is_shown_expanded()) break;
        node = node->parent_;
    }
}

void ControlTree::Node::set_expanded(bool expanded) {
    if (expanded == expanded_) return;
    // Both are read before the flag changes. Example: a node on row 3 with 2 shown rows, opened,
    // reports rows 4 and 5 inserted.
    int const row = row_of();
    int const count = visible_count_;
    if (parent_) add_visible_rows(parent_, expanded ? count : -count);
    // The flag changes before the selection hears of it, so that what it asks of the tree
    // is already true.
    expanded_ = expanded;
    // A node under a collapsed ancestor (row -1) changes no shown row, and nor does one with
    // nothing to show.
    if (row >= 0 && count > 0) {
        if (expanded) {
            tree_->rows_inserted_at(row + 1, count);
        } else {
            tree_->rows_removed_at(row + 1, count);
        }
    }
    tree_->refresh();
}

ControlTree::Node& ControlTree::Node::insert_child(std::size_t index, std::unique_ptr<Node> child) {
    // The reference is taken before the pointer is moved into the vector.
    Node& inserted = *child;
    child->parent_ = this;
    int const span = child->get_row_span();
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())),
                     std::move(child));
    // The span is the child's own row plus its shown rows if it is expanded; all of them now count
    // under this node.
    add_visible_rows(this, span);
    return inserted;
}

std::unique_ptr<ControlTree::Node> ControlTree::Node::detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto const at = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
    std::unique_ptr<Node> self = std::move(*at);
    siblings.erase(at);
    // The node keeps its own count for wherever it is inserted next.
    add_visible_rows(parent_, -get_row_span());
    parent_ = nullptr;
    return self;
}

void ControlTree::Node::delete_children() {
    int span = 0;
    // The spans are added up before clearing, because the children's counts go with them.
    for (auto const& child : children_) span += child->get_row_span();
    children_.clear();
    add_visible_rows(this, -span);
}

ControlTree::Node* ControlTree::Node::next_sibling() const {
    if (!parent_) return nullptr;
    auto const& siblings = parent_->children_;
    for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings[i].get() == this) return siblings[i + 1].get();
    }
    return nullptr;
}

int ControlTree::Node::get_depth() const {
    // Starting at -1 gives the root's children depth 0.
    int depth = -1;
    for (const Node* node = parent_; node; node = node->parent_) ++depth;
    return depth;
}

int ControlTree::Node::row_of() const {
    if (!parent_) return -1;
    int row = 0;
    // Example: the root has A (closed) and B (open, holding B1 and B2). For B2, B1 gives 1, B's
    // own row makes 2 and A's span makes 3, matching the rows A, B, B1, B2.
    for (const Node* node = this; node->parent_; node = node->parent_) {
        Node const& parent = *node->parent_;
        for (auto const& sibling : parent.children_) {
            if (sibling.get() == node) break;
            row += sibling->get_row_span();
        }
        if (parent.parent_) {
            // A collapsed parent hides the node, so it has no row; the root is no row and adds
            // nothing.
            if (!parent.expanded_) return -1;
            ++row;  // the parent's own row
        }
    }
    return row;
}

ControlTree::ControlTree(Container* container, const std::u16string& name, int lookup_mode)
    : ControlGrid(container, name, lookup_mode) {
    read_keys();
}

ControlTree::~ControlTree() {
    cross_.release();
    branch_.release();
    line_.release();
    space_.release();
    opened_.release();
    closed_.release();
}

void ControlTree::read_keys() {
    // Each read falls back to the value already held.
    if (get_lookup_mode() == LOOKUP_NONE) return;
    cross_ = get_picture_property(u"Cross", cross_);
    branch_ = get_picture_property(u"Branch", branch_);
    line_ = get_picture_property(u"Line", line_);
    space_ = get_picture_property(u"Space", space_);
    opened_ = get_picture_property(u"Opened", opened_);
    closed_ = get_picture_property(u"Closed", closed_);
    branch_width_ = get_scaled_integer_property(u"BranchWidth", branch_width_);
}

void ControlTree::load_properties() {
    ControlGrid::load_properties();
    read_keys();
}

int ControlTree::get_row_count() {
    Node* const root = get_root();
    return root ? root->get_visible_count() : 0;
}

ControlTree::Node* ControlTree::get_node_at_row(int row) {
    Node* const root = get_root();
    if (!root || row < 0) return root;
    Node* node = root;
    for (;;) {
        // Each child takes one row, then its shown rows if it is expanded. Example from above: row
        // 3 skips A, enters B with 1 left, skips B1 and returns B2.
        Node* inside = nullptr;
        for (auto const& child : node->get_children()) {
            if (row == 0) return child.get();
            --row;
            if (child->is_expanded() && row < child->get_visible_count()) {
                inside = child.get();
                break;
            }
            if (child->is_expanded()) row -= child->get_visible_count();
        }
        // A row past the last one ends up here.
        if (!inside) return root;
        node = inside;
    }
}

int ControlTree::get_indent_width(int row) {
    Node* const node = get_node_at_row(row);
    if (!node || node == get_root()) return 0;
    // One column per level: depth 0 indents one branch width.
    return (node->get_depth() + 1) * branch_width_;
}

void ControlTree::paint_item(int, int row, Canvas& canvas, Point position, Size size, bool selected,
                             bool highlighted) {
    Node* const node = get_node_at_row(row);
    if (!node || node == get_root()) return;
    int const indent = (node->get_depth() + 1) * branch_width_;
    node->paint(canvas, {position.x + indent, position.y}, {size.width - indent, size.height}, selected, highlighted);
    if (branch_width_ > 0) paint_connectors(*node, canvas, position, size.height);
}

void ControlTree::paint_connectors(Node& node, Canvas& canvas, Point position, int height) {
    POINT const cell{branch_width_, height};
    int column = node.get_depth();
    auto const at = [&](int c) { return POINT{position.x + c * branch_width_, position.y}; };
    (node.next_sibling() ? cross_ : branch_).draw(canvas, at(column), cell);
    if (node.has_children()) (node.is_shown_expanded() ? opened_ : closed_).draw(canvas, at(column), cell);
    Node* const root = get_root();
    // Each ancestor takes the next column to the left: a line when it still has a sibling below,
    // space when it has none.
    for (Node* ancestor = node.get_parent(); ancestor && ancestor != root; ancestor = ancestor->get_parent()) {
        (ancestor->next_sibling() ? line_ : space_).draw(canvas, at(--column), cell);
    }
}

void ControlTree::on_indent_click(Cell cell, Point point) {
    Point position;
    Size size;
    get_cell_rect(cell.column, cell.row, position, size);
    press_connector(cell.row, point.x - position.x);
}

void ControlTree::press_connector(int row, int x) {
    // Without a connector column there is nothing to press.
    if (branch_width_ <= 0 || x < 0) return;
    Node* const node = get_node_at_row(row);
    if (!node || node == get_root() || !node->has_children()) return;
    // Only the node's own column, the last in the indent, toggles. Example: with a branch width of
    // 16 and depth 1, x from 16 to 31 toggles.
    if (x / branch_width_ == node->get_depth()) node->set_expanded(!node->is_expanded());
}

}  // namespace skinner
