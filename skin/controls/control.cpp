/*
 * Implements the base control's link to its container and its form. Listener events go up to the
 * container unchanged; every skin property is read from the container's Properties, keyed by the
 * form and control names that the lookup mode selects; visibility, enabled state and focus are
 * checked against the container's own shown, active and focus state; timers and invalidation go
 * through the form. The constructor reads the common skin keys first and only then registers with
 * the container.
 */
#include "skin/controls/control.h"

#include <array>
#include <utility>

#include "platform/cursors.h"
#include "skin/controls/container.h"
#include "skin/forms/form.h"
#include "skin/forms/form_impl.h"
#include "skin/lookup/properties.h"

namespace skinner {

namespace {

// The system cursors a skin may name, by their platform ids.
HCURSOR cursor_from_name(const std::u16string& name) {
    // The names are matched exactly and case-sensitively; each id is turned into a resource
    // pointer, the form LoadCursorW expects for a system cursor.
    static const std::array<std::pair<const char16_t*, unsigned>, 12> names = {{
        {u"ARROW", 32512}, {u"IBEAM", 32513}, {u"WAIT", 32514}, {u"SIZENWSE", 32642}, {u"SIZENESW", 32643},
        {u"SIZEWE", 32644}, {u"SIZENS", 32645}, {u"SIZEALL", 32646}, {u"NO", 32648}, {u"HAND", 32649},
        {u"APPSTARTING", 32650}, {u"HELP", 32651},
    }};
    for (auto const& [text, id] : names) {
        if (name == text) return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id)));
    }
    // An unknown name gives null, which get_cursor treats as the arrow.
    return nullptr;
}

// Shared and static so that lookup_form can return a reference that outlives the call.
const std::u16string no_name;

}  // namespace

// The matching name's position is cast to Anchor, so the array must stay in the enum's order;
// "RATIO" gives index 3. Unknown or empty text gives MIN_SIDE.
Anchor parse_anchor(const std::u16string& text) {
    static const std::array<const char16_t*, 5> names = {u"MIN_SIDE", u"BOTH_SIDE", u"MAX_SIDE", u"RATIO", u"CENTER"};
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (text == names[index]) return static_cast<Anchor>(index);
    }
    return MIN_SIDE;
}

// The base reads only its own keys here; a subclass's load_properties override is not called yet,
// so each subclass reads its own keys in its own constructor.
Control::Control(Container* container, const std::u16string& name, int lookup_mode)
    : lookup_mode_(lookup_mode), container_(container) {
    if (lookup_mode_ == LOOKUP_BY_KIND) {
        kind_name_ = name;
    } else {
        name_ = name;
    }
    load_control_properties();
    container_->register_control(this);
}

// Unregistering keeps the container from holding a pointer to a deleted control.
Control::~Control() { container_->unregister_control(this); }

void Control::on_click(Control* sender) { container_->on_click(sender); }
void Control::on_item_click(Control* sender, Cell cell) { container_->on_item_click(sender, cell); }
void Control::on_item_context(Control* sender, Cell item) { container_->on_item_context(sender, item); }
void Control::on_inplace_edit_done(Control* grid, const EditRecord& record) {
    container_->on_inplace_edit_done(grid, record);
}
void Control::on_notify_11(WPARAM first, LPARAM second) { container_->on_notify_11(first, second); }
void Control::on_scroll(Control* scroll_bar, int position) { container_->on_scroll(scroll_bar, position); }
bool Control::on_command(const std::u16string& command) { return container_->on_command(command); }
void Control::on_value_changed(Control* sender, double value) { container_->on_value_changed(sender, value); }
void Control::on_progress_changed(Control* sender) { container_->on_progress_changed(sender); }
void Control::on_text_changed(Control* sender) { container_->on_text_changed(sender); }
void Control::on_header_click(Control* grid, const HeaderEvent& event) { container_->on_header_click(grid, event); }
void Control::on_header_context(Control* grid, const HeaderEvent& event) {
    container_->on_header_context(grid, event);
}
void Control::on_selection_changed(Control* sender) { container_->on_selection_changed(sender); }
void Control::on_highlight_changed(Control* sender) { container_->on_highlight_changed(sender); }
void Control::on_menu_create(MenuItemInfo& menu) { container_->on_menu_create(menu); }
void Control::on_combo_changed(Control* combo) { container_->on_combo_changed(combo); }

// Re-sorting at once keeps the container's paint and hit order in step with the new value.
void Control::set_z_order(int z_order) {
    z_order_ = z_order;
    container_->sort_controls();
}

void Control::set_want_focus(bool want) {
    want_focus_ = want;
    // When a focused control stops wanting the focus, the focus moves forward to the next control
    // in tab order.
    if (!can_focus() && container_->get_focused() == this) container_->move_focus(true);
}

void Control::paint(Canvas& canvas, Point, Size) {
    if (container_->is_focused(this)) {
        // Drawn over the control's whole rectangle, which is why subclasses call this last.
        focus_picture_.draw(canvas, POINT{position_.x, position_.y}, POINT{size_.width, size_.height});
    }
}

// The rectangle is half-open: at position (10,20) with size 30x40, x from 10 to 39 and y from 20
// to 59 hit.
bool Control::hit_test(Point point) {
    return point.x >= position_.x && point.y >= position_.y && point.x < position_.x + size_.width &&
           point.y < position_.y + size_.height;
}

void Control::on_timer_message(UINT_PTR id, WPARAM word) {
    // Zero means no timer is running, so a zero id never matches, even while timer_id_ is zero.
    if (id != 0 && id == timer_id_) on_timer(id, word);
}

void Control::set_rect(Point position, Size size) {
    // Returning early on an unchanged rectangle avoids needless invalidation.
    if (position == position_ && size == size_) return;
    // Repainting before and after the move invalidates both the old and the new area, so a control
    // moved from (0,0) to (50,0) leaves no stale pixels behind.
    repaint();
    position_ = position;
    size_ = size;
    repaint();
}

Form* Control::get_form() const { return container_->get_form(); }
Properties& Control::get_properties() const { return container_->get_properties(); }

const std::u16string& Control::lookup_form() const {
    // By kind, no form name is used, only the kind name.
    return lookup_mode_ == LOOKUP_BY_KIND ? no_name : container_->get_form_name();
}

const std::u16string& Control::lookup_control() const {
    return lookup_mode_ == LOOKUP_BY_KIND ? kind_name_ : name_;
}

std::uint32_t Control::get_color_property(const std::u16string& name, std::uint32_t default_value) {
    return get_properties().get_color(lookup_form(), lookup_control(), name, default_value);
}

std::u16string Control::get_string_property(const std::u16string& name, const std::u16string& default_value) {
    return get_properties().get_string(lookup_form(), lookup_control(), name, default_value);
}

std::int32_t Control::get_scaled_integer_property(const std::u16string& name, std::int32_t default_value) {
    return get_properties().get_scaled_integer(lookup_form(), lookup_control(), name, default_value);
}

std::int32_t Control::get_integer_property(const std::u16string& name, std::int32_t default_value) {
    return get_properties().get_integer(lookup_form(), lookup_control(), name, default_value);
}

Point Control::get_point_property(const std::u16string& name, Point default_value) {
    return get_properties().get_point(lookup_form(), lookup_control(), name, default_value);
}

HCURSOR Control::get_cursor_property(const std::u16string& name, HCURSOR default_value) {
    // Asked with an empty default, so an empty result means the skin gives no cursor and the
    // caller's default applies.
    std::u16string const text = get_properties().get_cursor_name(lookup_form(), lookup_control(), name, u"");
    if (text.empty()) return default_value;
    return cursor_from_name(text);
}

PictureRef Control::get_picture_property(const std::u16string& name, const PictureRef& default_value) {
    return get_properties().get_picture(lookup_form(), lookup_control(), name, default_value);
}

FontRef Control::get_font_property(const std::u16string& name, const FontRef& default_value) {
    return get_properties().get_font(lookup_form(), lookup_control(), name, default_value);
}

std::u16string Control::translate(const std::u16string& key) const { return get_properties().translate(key); }

std::u16string Control::translate(const std::u16string& key, const std::u16string& default_text) const {
    return get_properties().translate(key, default_text);
}

void Control::set_focus() {
    container_->set_focus(this);
    container_->on_focus_changed();
}

bool Control::has_focus() const { return container_->is_focused(this); }
bool Control::is_hovered() const { return container_->get_hovered() == this; }
// A control is visible only when it and its container are both shown; likewise for enabled just
// below.
bool Control::is_visible() const { return visible_ && container_->is_shown(); }
bool Control::is_enabled() const { return enabled_ && container_->is_active(); }

void Control::set_visible(bool visible) {
    // The effective visibility is compared before and after, so a hidden container turns the
    // change into a flag update with no notification or invalidation.
    bool const was_shown = is_visible();
    visible_ = visible;
    bool const now_shown = is_visible();
    if (was_shown != now_shown) {
        on_shown_changed(now_shown);
        // Invalidated directly, because repaint would skip a control that has just become hidden.
        get_form()->invalidate_rect(position_, size_);
    }
    if (!visible && container_->get_focused() == this) container_->move_focus(true);
    // A focusable control that becomes visible takes the focus when nothing in the container has
    // it.
    if (visible_ && enabled_ && can_focus() && container_->get_focused() == nullptr) container_->set_focus(this);
}

void Control::set_enabled(bool enabled) {
    bool const was_enabled = is_enabled();
    enabled_ = enabled;
    bool const now_enabled = is_enabled();
    if (was_enabled != now_enabled) {
        on_active_changed(now_enabled);
        repaint();
    }
    if (!enabled && container_->get_focused() == this) container_->move_focus(true);
}

void Control::notify_shown() {
    // A control hidden by its own flag stays hidden whatever the container does, so it is not
    // told.
    if (visible_) on_shown_changed(container_->is_shown());
}

void Control::notify_active() {
    // A disabled control stays disabled whatever the container does, so it is not told.
    if (!enabled_) return;
    on_active_changed(container_->is_active());
    repaint();
}

void Control::repaint() {
    if (is_visible()) get_form()->invalidate_rect(position_, size_);
}

void Control::start_timer(double seconds) {
    // Each control owns at most one timer; starting again kills the old one first.
    if (timer_id_ != 0) get_form()->kill_timer(timer_id_);
    timer_id_ = get_form()->set_timer(seconds);
}

void Control::stop_timer() {
    if (timer_id_ == 0) return;
    get_form()->kill_timer(timer_id_);
    timer_id_ = 0;
}

bool Control::is_key_down(int key) const { return skinner::is_key_down(key); }

void Control::load_control_properties() {
    // In LOOKUP_NONE the default field values stand.
    if (lookup_mode_ == LOOKUP_NONE) return;
    cursor_ = get_cursor_property(u"Cursor", nullptr);
    anchor_x_ = parse_anchor(get_string_property(u"AnchorX", u""));
    anchor_y_ = parse_anchor(get_string_property(u"AnchorY", u""));
    focus_picture_ = get_picture_property(u"Focus", PictureRef());
    tab_order_ = get_integer_property(u"TabOrder", 0);
    // Read as the design values; the container's layout turns them into the real rectangle.
    Point const position = get_point_property(u"Position", {});
    design_position_ = position;
    // The Size key is read as a point: x becomes the width and y the height.
    Point const size = get_point_property(u"Size", {});
    design_size_ = {size.x, size.y};
    // The current field values are the defaults, so a missing key keeps the current state; the
    // setters are used so that focus and repaint follow.
    set_visible(get_integer_property(u"Visible", visible_) != 0);
    set_enabled(get_integer_property(u"Enabled", enabled_) != 0);
    gestures_ = get_integer_property(u"Gestures", gestures_) != 0;
    // Assigned directly, so no sort_controls call is made from here.
    z_order_ = get_integer_property(u"ZOrder", z_order_);
    set_want_focus(get_integer_property(u"WantFocus", want_focus_) != 0);
}

}  // namespace skinner
