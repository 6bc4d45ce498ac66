/*
 * The list holds no items of its own: row and column counts and all painting come from the combo
 * passed in at construction, which has to stay alive as long as the list does. The list reads its
 * "Indent" when it is built and again each time properties are reloaded.
 */
#include "skin/controls/drop_down_list.h"

namespace skinner {

List::List(Container* container, const std::u16string& name, int lookup_mode, ControlComboBoxGenericInterface* combo)
    : ControlGrid(container, name, lookup_mode), combo_(combo) {
    read_indent();
    refresh();
}

List::~List() = default;

void List::read_indent() {
    // A list made with LOOKUP_NONE has no skin entry to read, so the indent keeps its current
    // value, which is 0 at construction.
    if (get_lookup_mode() == LOOKUP_NONE) return;
    indent_ = get_scaled_integer_property(u"Indent", indent_);
}

void List::load_properties() {
    ControlGrid::load_properties();
    read_indent();
}

void List::paint_item(int column, int row, Canvas& canvas, Point position, Size size, bool selected,
                      bool highlighted) {
    combo_->paint_item(column, row, canvas, position, size, selected, highlighted);
}

void List::on_selection_changed() {
    combo_->set_selected_index(get_current_row());
    ControlGrid::on_selection_changed();
}

}  // namespace skinner
