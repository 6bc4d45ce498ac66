/*
 * Implements the skinned push button. Its looks, text, alignment and action are read from skin
 * properties, and painting and hit testing use the look of the current state. Stylus, action key
 * and set_pressed each keep their own press flag, and releases from all of them end in click. A
 * stylus or key release clicks only when the other sources are idle, so overlapping presses give
 * one click. Platform behaviour goes to an optional impl, which ControlButton recreates whenever
 * its properties reload.
 */
#include "skin/controls/button.h"

#include <array>
#include <utility>

#include "skin/controls/container.h"
#include "skin/forms/form.h"

namespace skinner {

namespace {

// The position of the matching name is the value, so "CENTER" gives 1 and "BOTTOM" gives 2. An
// unknown or empty text returns false and leaves value untouched.
template <std::size_t N>
bool parse_name(const std::array<const char16_t*, N>& names, const std::u16string& text, int& value) {
    for (std::size_t index = 0; index < N; ++index) {
        if (text == names[index]) {
            value = static_cast<int>(index);
            return true;
        }
    }
    return false;
}

}  // namespace

bool parse_halignment(const std::u16string& text, int& value) {
    return parse_name(std::array<const char16_t*, 3>{u"LEFT", u"CENTER", u"RIGHT"}, text, value);
}

bool parse_valignment(const std::u16string& text, int& value) {
    return parse_name(std::array<const char16_t*, 3>{u"TOP", u"VCENTER", u"BOTTOM"}, text, value);
}

bool parse_button_action(const std::u16string& text, int& value) {
    static const std::array<const char16_t*, 18> names = {
        u"NOTHING", u"CAPTION", u"BORDER_LEFT", u"BORDER_RIGHT", u"BORDER_BOTTOM", u"BORDER_TOP",
        u"CORNER_BOTTOM_LEFT", u"CORNER_BOTTOM_RIGHT", u"CORNER_TOP_LEFT", u"CORNER_TOP_RIGHT", u"BUTTON_CLOSE",
        u"BUTTON_MINIMIZE", u"BUTTON_MAXIMIZE", u"BUTTON_SYSMENU", u"BUTTON_OK", u"BUTTON_CANCEL", u"BUTTON_YES",
        u"BUTTON_NO_MENU"};
    return parse_name(names, text, value);
}

// Each property falls back to the given look's value when the skin lacks it. Without a fallback,
// it falls back to an empty picture, a default font and colour 0.
StateLook build_state_look(Control& control, const std::u16string& key, const StateLook* fallback) {
    StateLook look;
    look.picture = control.get_picture_property(key, fallback ? fallback->picture : PictureRef());
    look.font = control.get_font_property(key, fallback ? fallback->font : FontRef());
    look.colour = control.get_color_property(key, fallback ? fallback->colour : 0);
    return look;
}

StateLooks build_state_looks(Control& control, const std::u16string& prefix) {
    StateLooks result;
    auto& looks = result.looks;
    // Normal is built first because the other three states default to it, so a skin with only
    // "Normal" keys shows the same look in every state.
    looks[StateLooks::NORMAL] = build_state_look(control, prefix + u"Normal", nullptr);
    looks[StateLooks::PRESSED] = build_state_look(control, prefix + u"Pressed", &looks[StateLooks::NORMAL]);
    looks[StateLooks::HIGHLIGHTED] = build_state_look(control, prefix + u"Highlighted", &looks[StateLooks::NORMAL]);
    looks[StateLooks::DISABLED] = build_state_look(control, prefix + u"Disabled", &looks[StateLooks::NORMAL]);
    return result;
}

ControlButtonBase::ControlButtonBase(Container* container, const std::u16string& name, int lookup_mode)
    : Control(container, name, lookup_mode) {
    load_button_properties();
}

ControlButtonBase::~ControlButtonBase() = default;

void ControlButtonBase::load_button_properties() {
    // A control made without lookup reads nothing and keeps its current values.
    if (get_lookup_mode() == LOOKUP_NONE) return;
    border_min_ = get_point_property(u"BorderMin", {});
    // BorderMax defaults to BorderMin, so a single value gives equal margins on all sides.
    border_max_ = get_point_property(u"BorderMax", border_min_);
    looks_ = build_state_looks(*this, u"");
    // The current text is the default, so text set in code survives a reload when the skin gives
    // none.
    text_ = get_string_property(u"Text", text_);
    // Both alignments reset to 1, the centre entry of each table, before parsing. A missing or
    // unknown name therefore centres the text instead of keeping the old value.
    halignment_ = 1;
    valignment_ = 1;
    parse_halignment(get_string_property(u"HAlignment", u""), halignment_);
    parse_valignment(get_string_property(u"VAlignment", u""), valignment_);
    // An unknown action leaves action_ unchanged.
    parse_button_action(get_string_property(u"Action", u""), action_);
}

void ControlButtonBase::load_properties() {
    load_control_properties();
    load_button_properties();
}

const StateLook& ControlButtonBase::get_current_look() const {
    auto const& looks = get_looks().looks;
    // Disabled outranks pressed, and pressed outranks hovered.
    if (!is_enabled()) return looks[StateLooks::DISABLED];
    if (is_pressed()) return looks[StateLooks::PRESSED];
    if (is_hovered()) return looks[StateLooks::HIGHLIGHTED];
    return looks[StateLooks::NORMAL];
}

void ControlButtonBase::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    if (!is_painted()) return;
    StateLook const& look = get_current_look();
    Point const p = get_position();
    Size const s = get_rect_size();
    look.picture.draw(canvas, POINT{p.x, p.y}, POINT{s.width, s.height});
    Control::paint(canvas, clip_position, clip_size);
    POINT const text_position{p.x + border_min_.x, p.y + border_min_.y};
    // The text is inset by BorderMin at the top-left and BorderMax at the bottom-right. For
    // example, a 100x40 button with (4,2) and (6,2) draws its text in 90x36 at an offset of (4,2).
    POINT const text_size{s.width - border_min_.x - border_max_.x, s.height - border_min_.y - border_max_.y};
    // The top byte of the colour is masked off before drawing.
    COLORREF const colour = look.colour & 0xFFFFFF;
    look.font.draw_text(canvas, colour, text_, text_position, text_size, halignment_, valignment_);
}

bool ControlButtonBase::hit_test(Point point) {
    if (!is_painted() || !Control::hit_test(point)) return false;
    StateLook const& look = get_current_look();
    // Without a picture, the whole rectangle counts as hit; otherwise a transparent pixel lets the
    // point fall through.
    if (!look.picture.get_picture()) return true;
    Point const p = get_position();
    Size const s = get_rect_size();
    return !look.picture.is_transparent_at(POINT{point.x, point.y}, POINT{p.x, p.y}, POINT{s.width, s.height});
}

void ControlButtonBase::on_stylus_down(Point point, unsigned flags) {
    stylus_pressed_ = true;
    repaint();
    if (impl_) impl_->on_stylus_down(point, flags);
}

void ControlButtonBase::on_stylus_move(Point point, unsigned flags) {
    if (impl_) impl_->on_stylus_move(point, flags);
}

void ControlButtonBase::on_stylus_up(Point point, unsigned flags) {
    // was is read before the stylus flag clears. The click also needs the point still on the
    // button and the button enabled, so lifting the stylus elsewhere gives no click.
    bool const was = is_pressed();
    stylus_pressed_ = false;
    if (impl_) impl_->on_stylus_up(point, flags);
    repaint();
    if (was && !key_pressed_ && !soft_pressed_ && hit_test(point) && is_enabled()) click({flags, point});
}

bool ControlButtonBase::on_keydown(int key) {
    // Only the action key is handled; any other key returns false for others to handle.
    if (key != action_key_code) return false;
    key_pressed_ = true;
    repaint();
    return true;
}

bool ControlButtonBase::on_keyup(int key) {
    if (key != action_key_code) return false;
    bool const was = is_pressed();
    key_pressed_ = false;
    repaint();
    // A key release clicks through activate, at the button's centre.
    if (was && !stylus_pressed_ && !soft_pressed_) activate();
    return true;
}

void ControlButtonBase::set_pressed(bool pressed) {
    bool const was = is_pressed();
    soft_pressed_ = pressed;
    repaint();
    // set_pressed(false) clicks only when it ends the combined pressed state.
    if (was && !is_pressed()) activate();
}

void ControlButtonBase::on_focus_lost(Control*) {
    // Losing focus drops a key press without a click.
    key_pressed_ = false;
    repaint();
}

void ControlButtonBase::activate() {
    if (!is_enabled()) return;
    Point const p = get_position();
    Size const s = get_rect_size();
    // A click made without the stylus reports flags 0 and the centre point: a button at (10,20) of
    // size 80x30 clicks at (50,35).
    click({0, {p.x + s.width / 2, p.y + s.height / 2}});
}

void ControlButtonBase::click(const ButtonEvent& event) {
    // The impl hears the click before the control's own on_click handler runs.
    if (impl_) impl_->on_click(event);
    on_click(this);
}

bool ControlButtonBase::on_command(const std::u16string& command) {
    // A command equal to the button's name activates it; any other command returns false.
    if (command != get_name()) return false;
    activate();
    return true;
}

bool ControlButtonBase::can_focus() { return Control::can_focus() && impl_ && impl_->is_focusable(); }

void ControlButtonBase::on_shown_changed(bool shown) {
    if (impl_) impl_->on_shown_changed(shown);
}

void ControlButtonBase::on_active_changed(bool active) {
    if (impl_) impl_->on_active_changed(active);
}

void ControlButtonBase::set_text(const std::u16string& text) {
    if (text == text_) return;
    text_ = text;
    if (impl_) impl_->set_text(text);
    repaint();
}

ControlButton::ControlButton(Container* container, const std::u16string& name, int lookup_mode)
    : ControlButtonBase(container, name, lookup_mode) {
    make_impl();
}

void ControlButton::load_properties() {
    ControlButtonBase::load_properties();
    make_impl();
}

void ControlButton::make_impl() {
    // Setting null first releases the old impl before the new one is created. Setting want_focus
    // again passes the current value on to the new impl.
    set_impl(nullptr);
    set_impl(create_button_impl(this));
    set_want_focus(get_want_focus());
}

}  // namespace skinner
