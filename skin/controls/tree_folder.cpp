/*
 * Fills a tree with the device's folders, reading a folder's sub-folders only when its node opens
 * and dropping them when it closes. A hidden root with an empty path holds one top node for the
 * folder given. The finder appends a node for each folder found, and the children are then sorted
 * by their lower-cased paths. A path is found by recursing up to the top node and opening each
 * folder on the way back down. The single-row variant adds a current folder and the Left and Right
 * keys.
 */
#include "skin/controls/tree_folder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/paths.h"

namespace skinner {

namespace {

// The hidden root's empty path is never the device root.
bool is_device_root(const std::u16string& path) { return !path.empty() && os::paths_equal(path, u"\\"); }

std::u16string display_name_of(const std::u16string& path) {
    std::u16string const name = os::get_file_name(os::remove_trailing_separator(path));
    // A name that comes out empty, as the device root's does, shows as My Device.
    return name.empty() ? u"My Device" : name;
}

}  // namespace

ControlTreeFolderNode::ControlTreeFolderNode(ControlTreeFolder* tree, const std::u16string& path)
    : ControlTree::Node(tree),
      folder_tree_(tree),
      path_(path),
      display_name_(display_name_of(path)),
      storage_card_(!path.empty() && os::is_storage_card(path)) {}

bool ControlTreeFolderNode::has_children() const {
    // Closing deletes the child nodes, so a closed folder answers true until it is read. This
    // gives it the closed picture that can be pressed.
    if (get_parent() && !is_expanded()) return true;
    return !get_children().empty();
}

void ControlTreeFolderNode::set_expanded(bool expanded) {
    if (expanded == is_expanded()) return;
    // The hidden root reads nothing; set_root_folder gives it its child.
    if (!get_parent()) {
        ControlTree::Node::set_expanded(expanded);
        return;
    }
    // The sub-folders are read while the node is closed, so that opening tells the
    // selection of every row it shows; closing hides the rows before it forgets them.
    if (expanded) {
        // Reading while the node is closed fills only this node's count. The base then passes that
        // count up and reports the rows inserted. Example: three sub-folders under row 2 become
        // rows 3 to 5.
        read_folder();
        ControlTree::Node::set_expanded(true);
    } else {
        // The base needs the count, which deleting first would reset to 0, to report the rows
        // removed. The deletion then clears only this node's own count, since the node is now
        // closed.
        ControlTree::Node::set_expanded(false);
        delete_children();
        folder_tree_->refresh();
    }
}

void ControlTreeFolderNode::read_folder() {
    // Dropping the former children keeps a repeated read from doubling them.
    delete_children();
    FinderForTree finder(folder_tree_, this);
    os::find_files(finder, path_, u"*", u"*", false);
    std::vector<std::pair<std::u16string, std::unique_ptr<ControlTree::Node>>> keyed;
    for (auto& child : children()) {
        keyed.emplace_back(os::to_lower(static_cast<ControlTreeFolderNode&>(*child).get_path()), std::move(child));
    }
    // The stable sort keeps folders with equal keys in the order the finder found them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Putting the nodes back into the same slots changes no count.
    for (std::size_t i = 0; i < keyed.size(); ++i) children()[i] = std::move(keyed[i].second);
}

void ControlTreeFolderNode::paint(Canvas& canvas, Point position, Size size, bool selected, bool highlighted) {
    // The state's picture fills the row, the icon is centred in a column of the icon width, and
    // the text takes the rest.
    StateLook const& look = folder_tree_->get_item_look(selected, highlighted);
    look.picture.draw(canvas, POINT{position.x, position.y}, POINT{size.width, size.height});
    int const icon_width = folder_tree_->get_icon_width();
    PictureRef const& icon = folder_tree_->get_icon(*this);
    POINT const icon_size = icon.get_size();
    icon.draw(canvas, POINT{position.x + (icon_width - icon_size.x) / 2, position.y}, icon_size);
    look.font.draw_text(canvas, look.colour & 0xFFFFFF, display_name_, POINT{position.x + icon_width, position.y},
                        POINT{size.width - icon_width, size.height}, 0, 1);
}

bool FinderForTree::on_file(const std::u16string&) { return true; }

bool FinderForTree::on_folder(const std::u16string& path) {
    node_->append_child(std::make_unique<ControlTreeFolderNode>(tree_, path));
    return true;
}

ControlTreeFolder::ControlTreeFolder(Container* container, const std::u16string& name, int lookup_mode)
    : ControlTreeGeneric(container, name, lookup_mode) {
    read_keys();
    set_root_folder(u"\\");
    update_rect();
}

ControlTreeFolder::~ControlTreeFolder() {
    icon_folder_.release();
    icon_root_.release();
    icon_card_.release();
}

void ControlTreeFolder::read_keys() {
    if (get_lookup_mode() == LOOKUP_NONE) return;
    icon_folder_ = get_picture_property(u"IconFolder", icon_folder_);
    icon_root_ = get_picture_property(u"IconRoot", icon_root_);
    icon_card_ = get_picture_property(u"IconCard", icon_card_);
    icon_width_ = get_scaled_integer_property(u"IconFolderWidth", icon_width_);
}

void ControlTreeFolder::load_properties() {
    ControlTreeGeneric::load_properties();
    read_keys();
}

const PictureRef& ControlTreeFolder::get_icon(const ControlTreeFolderNode& node) const {
    if (is_device_root(node.get_path())) return icon_root_;
    // A card without its own icon picture uses the folder icon.
    if (node.is_storage_card() && !icon_card_.is_empty()) return icon_card_;
    return icon_folder_;
}

void ControlTreeFolder::set_root_folder(const std::u16string& path) {
    // Counted before the former root and its rows are deleted.
    int const shown = get_row_count();
    auto root = std::make_unique<ControlTreeFolderNode>(this, u"");
    Node& top = root->append_child(std::make_unique<ControlTreeFolderNode>(this, path));
    set_root(std::move(root));
    // The rows shown so far are gone, and with them any current row.
    if (shown > 0) rows_removed_at(0, shown);
    // The top node is row 0, so its sub-folders become rows 1 onward.
    top.set_expanded(true);
    refresh();
}

ControlTreeFolderNode* ControlTreeFolder::top_node() {
    ControlTreeFolderNode* const root = get_root();
    if (!root || root->get_children().empty()) return nullptr;
    return static_cast<ControlTreeFolderNode*>(root->get_children().front().get());
}

ControlTreeFolderNode* ControlTreeFolder::find_node_by_path(const std::u16string& path) {
    return find_expanded_path(os::expanded_path(path));
}

ControlTreeFolderNode* ControlTreeFolder::find_expanded_path(const std::u16string& path) {
    ControlTreeFolderNode* const top = top_node();
    if (!top) return nullptr;
    if (os::paths_equal(top->get_path(), path)) return top;
    // Example: for a folder two levels below the top, the recursion reaches the top node. On the
    // way back it opens the top, finds and opens the folder in between, then finds and opens the
    // folder itself.
    std::u16string const parent = os::get_parent_folder(path);
    // A path without a parent, or one whose parent is no shorter ("\\\\"), lies outside.
    if (parent.empty() || parent.size() >= path.size()) return nullptr;
    ControlTreeFolderNode* const holder = find_expanded_path(parent);
    if (!holder) return nullptr;
    // An open holder returns at once and is not read again.
    holder->set_expanded(true);  // the top node may have been closed
    for (auto const& child : holder->get_children()) {
        auto* const folder = static_cast<ControlTreeFolderNode*>(child.get());
        if (os::paths_equal(folder->get_path(), path)) {
            folder->set_expanded(true);
            return folder;
        }
    }
    return nullptr;
}

ControlTreeFolderNode* ControlTreeFolder::get_folder_at_row(int row) {
    Node* const node = get_node_at_row(row);
    // get_node_at_row gives the root for a row that does not exist.
    return node == get_root() ? nullptr : static_cast<ControlTreeFolderNode*>(node);
}

ControlTreeFolderSelectionStrategySingleRow::~ControlTreeFolderSelectionStrategySingleRow() = default;

bool ControlTreeFolderSelectionStrategySingleRow::on_keydown(int key) {
    if (key == KEY_LEFT) {
        // Left and Right are taken even when they change nothing.
        on_left();
        return true;
    }
    if (key == KEY_RIGHT) {
        on_right();
        return true;
    }
    return ControlTreeFolder::on_keydown(key);
}

void ControlTreeFolderSelectionStrategySingleRow::on_left() {
    // No current row counts as row 0.
    int const row = std::max(get_current_row(), 0);
    ControlTreeFolderNode* const node = get_folder_at_row(row);
    if (!node) return;
    if (node->is_expanded()) {
        node->set_expanded(false);
    } else if (row > 0 && node->get_parent()) {
        int const parent_row = node->get_parent()->row_of();
        if (parent_row >= 0) set_current_row(parent_row);
    }
}

void ControlTreeFolderSelectionStrategySingleRow::on_right() {
    int const row = std::max(get_current_row(), 0);
    ControlTreeFolderNode* const node = get_folder_at_row(row);
    if (!node) return;
    if (!node->is_expanded()) {
        node->set_expanded(true);
    } else if (!node->get_children().empty()) {
        // An open folder's first sub-folder is on the next row.
        set_current_row(row + 1);
    }
}

void ControlTreeFolderSelectionStrategySingleRow::on_indent_click(Cell cell, Point point) {
    // The row becomes current even when the press misses the connector column.
    select_row(cell.row);
    ControlTreeFolder::on_indent_click(cell, point);
}

ControlTreeFolderNode* ControlTreeFolderSelectionStrategySingleRow::get_current_folder() {
    int const row = get_current_row();
    return row < 0 ? nullptr : get_folder_at_row(row);
}

bool ControlTreeFolderSelectionStrategySingleRow::select_folder(const std::u16string& path) {
    ControlTreeFolderNode* const node = find_node_by_path(path);
    // A folder under a closed folder has row -1.
    int const row = node ? node->row_of() : -1;
    set_current_row(row);
    if (row < 0) return false;
    // Opening folders may have pushed the row out of view.
    ensure_row_visible(row);
    return true;
}

}  // namespace skinner
