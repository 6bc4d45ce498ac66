/*
 * Builds a folder-picking combo from a path frame and a folder tree shown in the drop-down. The
 * frame is made once, in the constructor. Each drop-down gets a new tree, rooted at the folder
 * given to set_path and opened at the frame's current path. While it is open, the tree's selection
 * rewrites the frame's text, and a tap on an item closes it. After the close has been reported,
 * the tree is deleted, unless the listener destroyed the combo meanwhile.
 */
#include "skin/controls/combo_box_folder_tree.h"

namespace skinner {

namespace {

// An empty kind when the combo looks nothing up; otherwise the kind named by the key, or empty
// when the skin lacks it.
std::u16string kind_of(ControlComboBox& combo, const std::u16string& key) {
    return combo.get_lookup_mode() == LOOKUP_NONE ? std::u16string() : combo.get_string_property(key, u"");
}

}  // namespace

ControlComboBoxFolderTree::ControlComboBoxFolderTree(Container* container, const std::u16string& name,
                                                     int lookup_mode)
    : ControlComboBox(container, name, lookup_mode),
      frame_(std::make_unique<ControlPathFrame>(get_panel_container(), kind_of(*this, u"EditKind"), LOOKUP_BY_KIND)) {
    // Runs only after frame_ is set, so get_field returns the frame by then.
    update_rect();
}

ControlComboBoxFolderTree::~ControlComboBoxFolderTree() {
    // The tree lives in the drop-down form, which the base deletes after it.
    tree_.reset();
}

void ControlComboBoxFolderTree::set_path(const std::u16string& path) {
    root_folder_ = path;
    frame_->set_text(path);
}

ControlComboBox::CBForm* ControlComboBoxFolderTree::create_dropdown_form(Point position, Size size) {
    CBForm* const form = ControlComboBox::create_dropdown_form(position, size);
    // The tree of an earlier drop-down goes before the new one is built in the new form.
    tree_.reset();
    tree_ = std::make_unique<ControlTreeFolderSelectionStrategySingleRow>(form, kind_of(*this, u"TreeKind"),
                                                                          LOOKUP_BY_KIND);
    form->set_content(tree_.get());
    form->set_focus(tree_.get());
    tree_->set_root_folder(root_folder_);
    // The frame's text picks the tree's current folder, so a reopened drop-down shows the last
    // choice rather than the root.
    tree_->select_folder(frame_->get_text());
    return form;
}

void ControlComboBoxFolderTree::on_selection_changed(Control* sender) {
    // Only the tree's own selection touches the frame; a null current folder empties it. Every
    // event still goes on to the base.
    if (tree_ && sender == tree_.get()) {
        ControlTreeFolderNode* const folder = tree_->get_current_folder();
        frame_->set_text(folder ? folder->get_path() : std::u16string());
    }
    ControlComboBox::on_selection_changed(sender);
}

void ControlComboBoxFolderTree::on_item_click(Control* sender, Cell cell) {
    if (tree_ && sender == tree_.get()) close_dropdown_window();
    ControlComboBox::on_item_click(sender, cell);
}

void ControlComboBoxFolderTree::on_combo_changed(Control* sender) {
    // The base reports to the listener, which may destroy the combo. The expired weak pointer then
    // keeps tree_ from being touched.
    std::weak_ptr<bool> const alive = watch();
    ControlComboBox::on_combo_changed(sender);
    if (alive.expired()) return;
    tree_.reset();
}

}  // namespace skinner
