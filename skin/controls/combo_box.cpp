/*
 * A combo box is a panel that holds a field and a drop button found by the kind named in
 * ButtonKind. The drop-down opens on a click of the button, on Return, or on a tap that starts and
 * ends on the plain part of the field; a second click closes it. Opening places a form below or
 * above the combo and runs a nested message loop until that form ends it. The alive_ flag, shared
 * with the loop through a weak pointer, lets the loop see that the combo itself was destroyed.
 */
#include "skin/controls/combo_box.h"

#include <algorithm>
#include <optional>

#include "foundation/log.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "skin/controls/button.h"
#include "skin/forms/form_impl.h"

namespace skinner {

namespace {

std::unique_ptr<ControlButton> make_drop_button(ControlComboBox& combo) {
    std::u16string const kind =
        combo.get_lookup_mode() == LOOKUP_NONE ? std::u16string() : combo.get_string_property(u"ButtonKind", u"");
    return std::make_unique<ControlButton>(combo.get_panel_container(), kind, LOOKUP_BY_KIND);
}

void log_open_step(int step) { os::get_log() << "ControlComboBox::open_dropdown_window " << step << "\n"; }

// A message with no window was posted to the thread, so it goes back to this thread's queue.
void post_again(const MSG& message) {
    if (message.hwnd) {
        PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
    } else {
        PostThreadMessageW(GetCurrentThreadId(), message.message, message.wParam, message.lParam);
    }
}

}  // namespace

ControlComboBox::CBForm::CBForm(ControlComboBox* combo, Point position, Size size)
    : FormCombo(combo->get_form(), &combo->get_properties(), combo->get_dropdown_form_name(), position, size, combo) {}

bool ControlComboBox::CBForm::on_keydown(int key) {
    if (Form::on_keydown(key)) return true;
    // Besides whatever the form handles, Escape and Return close the drop-down.
    if (key != KEY_ESCAPE && key != KEY_RETURN) return false;
    os::get_log() << "ControlComboBox::CBForm::on_keydown 1\n";
    close();
    return true;
}

ControlComboBox::ControlComboBox(Container* container, const std::u16string& name, int lookup_mode)
    : ControlPanel(container, name, lookup_mode), button_(make_drop_button(*this)) {
    read_keys();
}

ControlComboBox::~ControlComboBox() {
    // Expiring alive_ first lets a running drop-down loop see that the combo is gone and return
    // without touching its members.
    alive_.reset();
    dropdown_.reset();
    button_.reset();
}

void ControlComboBox::read_keys() {
    if (get_lookup_mode() == LOOKUP_NONE) return;
    dropdown_size_ = get_point_property(u"DropdownSize", dropdown_size_);
    button_width_ = get_scaled_integer_property(u"ButtonWidth", button_width_);
    dropdown_form_name_ = get_string_property(u"DropdownForm", dropdown_form_name_);
    disabled_background_ = get_picture_property(u"BackgroundDisabled", PictureRef());
}

void ControlComboBox::load_properties() {
    ControlPanel::load_properties();
    read_keys();
    update_rect();
}

void ControlComboBox::on_click(Control* sender) {
    if (sender != button_.get()) return;
    if (dropdown_) {
        close_dropdown_window();
    } else {
        open_dropdown_window();
    }
}

void ControlComboBox::on_focus_gained() { repaint(); }

bool ControlComboBox::on_keydown(int key) {
    if (ControlPanel::on_keydown(key)) return true;
    if (key != KEY_RETURN) return false;
    button_->activate();
    return true;
}

bool ControlComboBox::on_plain_field(Point point) {
    Control* const field = get_field();
    // A tap that the field takes itself is not on its plain part; otherwise the rectangle is
    // half-open: with the field at (0,0) and 80x20, (79,19) is inside and (80,5) is not.
    if (!field || field->hit_test(point)) return false;
    Point const at = field->get_position();
    Size const size = field->get_rect_size();
    return point.x >= at.x && point.y >= at.y && point.x < at.x + size.width && point.y < at.y + size.height;
}

void ControlComboBox::on_stylus_down(Point point, unsigned flags) {
    // Remembered so that the release is judged by where the press began.
    field_pressed_ = on_plain_field(point);
    if (!field_pressed_) ControlPanel::on_stylus_down(point, flags);
}

// A tap that starts and ends on the text opens the drop-down as the drop button does.
void ControlComboBox::on_stylus_up(Point point, unsigned flags) {
    if (!field_pressed_) {
        ControlPanel::on_stylus_up(point, flags);
        return;
    }
    field_pressed_ = false;
    if (on_plain_field(point)) button_->activate();
}

void ControlComboBox::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    if (is_enabled() || disabled_background_.is_empty()) {
        ControlPanel::paint(canvas, clip_position, clip_size);
        return;
    }
    Point const p = get_position();
    Size const s = get_rect_size();
    // The second point carries the size.
    disabled_background_.draw(canvas, POINT{p.x, p.y}, POINT{s.width, s.height});
    get_panel_container()->paint_controls(canvas, clip_position, clip_size);
}

void ControlComboBox::set_rect(Point position, Size size) {
    ControlPanel::set_rect(position, size);
    // The base constructors lay the combo out before its children exist.
    if (!button_) return;
    Control* const field = get_field();
    if (!field) return;
    // For size 100x20 with a button width of 16, the field is 84 wide and the button stands at
    // x+84, 16 wide.
    field->set_rect(position, {size.width - button_width_, size.height});
    button_->set_rect({position.x + size.width - button_width_, position.y}, {button_width_, size.height});
}

ControlComboBox::CBForm* ControlComboBox::create_dropdown_form(Point position, Size size) {
    // The caller owns the form; open_dropdown_window keeps it in dropdown_.
    return new CBForm(this, position, size);
}

// Below the combo, or above it when only there it has room, inside the form and the work
// area; where the form has room on neither side, inside the work area; where that has room on
// neither side either, on the roomier side, cut to its room.
void ControlComboBox::place_dropdown(Point& position, Size& size) {
    Point const at = get_position();
    int const below = at.y + get_rect_size().height;
    Point area_origin;
    Size area_size;
    get_work_area(true, area_origin, area_size);
    POINT client{0, 0};
    ClientToScreen(get_form()->get_window(), &client);
    // The work area is moved into the form's client coordinates by subtracting the screen position
    // of the client origin.
    int const area_top = area_origin.y - client.y;
    int const area_bottom = area_top + area_size.height;
    int const form_bottom = std::min(get_form()->get_size().height, area_bottom);
    int const form_top = std::max(0, area_top);
    position = {at.x, below};
    // With the combo at y 200 and 20 high, a list 100 high, and form and work area reaching from 0
    // to 294: 220+100 exceeds 294, but 200-100 is above 0, so the list goes above at y 100.
    if (below + size.height <= form_bottom) return;
    if (at.y - size.height > form_top) {
        position.y = at.y - size.height;
        return;
    }
    if (below + size.height <= area_bottom) return;
    if (at.y - size.height >= area_top) {
        position.y = at.y - size.height;
        return;
    }
    // Last resort: with the area from 0 to 300, the combo at 120 and its bottom at 140, there is
    // 160 below and 120 above, so the list stays below, cut to 160 high.
    if (area_bottom - below >= at.y - area_top) {
        size.height = area_bottom - below;
        return;
    }
    size.height = at.y - area_top;
    position.y = area_top;
}

void ControlComboBox::open_dropdown_window() {
    if (dropdown_) return;
    // A DropdownSize width of 0 takes the combo's width.
    Size size{dropdown_size_.x == 0 ? get_rect_size().width : dropdown_size_.x, get_dropdown_height()};
    Point position;
    place_dropdown(position, size);
    std::weak_ptr<bool> const alive = alive_;
    log_open_step(1);
    dropdown_.reset();
    dropdown_.reset(create_dropdown_form(position, size));
    log_open_step(2);
    HWND const window = dropdown_->get_window();
    // An end message of another window (its owner closing, say) belongs to a loop outside
    // this one: the drop-down closes, and the message is queued again for that loop.
    std::optional<MSG> outer_end;
    MSG message{};
    while (!alive.expired()) {
        BOOL const got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is posted again with its exit code, so the outer loop ends too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        if (ends_modal_loop(message) && message.hwnd != window) {
            outer_end = message;
            close_dropdown_window();
            break;
        }
        if (!dispatch_message(message)) break;
    }
    if (outer_end) post_again(*outer_end);
    // The combo may have been destroyed during the loop or by the handler of on_combo_changed;
    // each check returns before any member is touched.
    if (alive.expired()) return;
    log_open_step(3);
    on_combo_changed(this);
    if (alive.expired()) return;
    log_open_step(4);
    // The form is destroyed only here; close_dropdown_window just asks it to close.
    dropdown_.reset();
    log_open_step(5);
}

void ControlComboBox::close_dropdown_window() {
    if (!dropdown_) return;
    os::get_log() << "ControlComboBox::close_dropdown_window 1\n";
    dropdown_->close();
}

}  // namespace skinner
