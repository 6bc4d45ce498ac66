/*
 * Form is a top-level skinned window. It enters a process-wide form list when constructed, loads
 * its form properties, lays its window out on the work area, and can run its own modal message
 * loop. The form list, the current modal form and the full-screen flag are shared by all forms.
 * The list drives skin refreshes, the disabling of other forms while an owned modal form runs, and
 * full-screen notices. Because forms may disappear while another holds a pointer, walks copy the
 * list and check in_form_list before touching a form.
 */
#include "skin/forms/form.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/windows.h"
#include "skin/controls/button.h"
#include "skin/forms/form_impl.h"
#include "skin/controls/grid.h"
#include "skin/menus/menu_manager.h"
#include "skin/menus/menu_manager_impl.h"
#include "skin/lookup/properties.h"
#include "skin/forms/platform_kind.h"
#include "skin/forms/shell_calls.h"

namespace skinner {

namespace {

// The function-local static is built on first use, so a form constructed during static
// initialisation still finds the list.
std::vector<Form*>& form_list() {
    static std::vector<Form*> forms;
    return forms;
}

Form* current_modal = nullptr;
bool screen_full = false;
// Timer ids start at 1 and only grow; kill_timer treats 0 as no timer.
UINT_PTR next_timer_id = 1;

constexpr int keep_place = 6;
constexpr int fill_work_area = 3;

int stretch_room(const Container& container);

// How much shorter than its design a control may become: a list keeps one row, a panel what
// its own stretching controls allow.
int control_stretch_room(Control& control) {
    int const height = control.get_design_size().height;
    if (auto* const grid = dynamic_cast<ControlGrid*>(&control)) {
        // The frame is the grid's outer height minus its painter's. With a design of 200, a frame
        // of 4, a header of 20 and rows of 18, the grid may lose 158 pixels and still show one
        // row.
        int const frame = grid->get_rect_size().height - grid->get_painter().get_rect_size().height;
        return std::max(0, height - frame - grid->get_header_height() - grid->get_item_height());
    }
    // A panel can lose no more than its own height, nor more than its contents allow.
    if (Container* const inner = control.get_panel_container()) return std::min(height, stretch_room(*inner));
    return height;
}

// How much shorter than its design a container may become: as much as the least of its
// shown controls that stretch with its height gives (nothing when none stretches).
int stretch_room(const Container& container) {
    // -1 means no stretching control has been seen yet; the final max turns that into 0.
    int room = -1;
    for (Control* const control : container.get_controls()) {
        // Only shown controls anchored to both top and bottom change height with their container.
        if (!control->is_visible() || control->get_anchor_y() != BOTH_SIDE) continue;
        int const own = control_stretch_room(*control);
        room = room < 0 ? own : std::min(room, own);
    }
    return std::max(room, 0);
}

bool in_form_list(Form* form) {
    auto const& forms = form_list();
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// A new skin or language reloads every form made on those properties, unless a refresher
// of the program's own is installed.
void refresh_forms_of(Properties& properties) {
    // The copy keeps the walk valid if refreshing adds or removes forms. in_form_list skips any
    // form removed since the copy was taken.
    std::vector<Form*> const forms = form_list();
    for (Form* form : forms) {
        if (in_form_list(form) && &form->get_properties() == &properties) form->refresh_skin();
    }
}

void install_form_refresher() {
    // The current refresher is taken out and put back, so a program's own refresher stays.
    // refresh_forms_of is installed only when none was set. Because every form construction runs
    // this, repeated calls change nothing.
    Properties::FormRefresher current = Properties::set_form_refresher(nullptr);
    Properties::set_form_refresher(current ? std::move(current) : Properties::FormRefresher(refresh_forms_of));
}

void log_modal_step(int step) { os::get_log() << os::seconds_since_start() << " Form::do_modal: " << step << "\n"; }

}  // namespace

FormImplHolder::~FormImplHolder() { delete impl_; }

Form::Form(Form* owner, Properties* properties, const std::u16string& form_name, Listener* owner_listener)
    : FormImplHolder(new FormImpl(owner, false, true)),
      Container(this, properties, form_name, LOOKUP_BY_NAME, owner_listener),
      owner_(owner) {
    construct(form_name);
}

Form::Form(Form* owner, FormImpl* impl, Properties* properties, const std::u16string& form_name,
           Listener* owner_listener)
    : FormImplHolder(impl), Container(this, properties, form_name, LOOKUP_BY_NAME, owner_listener), owner_(owner) {
    construct(form_name);
}

void Form::construct(const std::u16string&) {
    install_form_refresher();
    // The form is linked to its impl and listed before its properties load, because loading lays
    // out and moves the window.
    impl_->set_form(this);
    form_list().push_back(this);
    load_form_properties();
    create_auto_controls();
}

Form::~Form() {
    // The automatic controls stop their timers through this form: they go while it is whole.
    delete_auto_controls();
    auto& forms = form_list();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (current_modal == this) current_modal = nullptr;
    background_.release();
    font_.release();
    impl_->set_form(nullptr);
}

const std::vector<Form*>& Form::get_forms() { return form_list(); }
Form* Form::get_current_modal() { return current_modal; }

HWND Form::get_window() const { return impl_->get_window(); }

void Form::set_focus(Control* control) { Container::set_focus(control); }

void Form::refresh_skin() {
    Container::refresh_skin();
    load_form_properties();
    update_rect();
}

void Form::load_form_properties() {
    background_ = get_form_picture(u"Background", PictureRef());
    start_position_ = get_form_integer(u"StartPosition", start_position_);
    // StartPosition was just loaded above and serves as the default of both axes, so it sets both
    // unless an axis has its own property.
    start_position_x_ = get_form_integer(u"StartPositionX", start_position_);
    start_position_y_ = get_form_integer(u"StartPositionY", start_position_);
    font_.set_description(u"14 1 0 0 Tahoma");
    // Layout and the paint reset run on every load, so a skin refresh re-places the window too.
    layout();
    reset_paint();
}

void Form::place_axis(int mode, int pref, int area_origin, int area_extent, int owner_origin, int owner_extent,
                      int design, bool size_held, bool position_held, int& extent, int& origin) const {
    bool const holds_count = mode == 0 || !first_layout_;
    switch (mode) {
    // Mode 0 takes the preferred extent and the design position, except where the impl holds the
    // size or the position.
    case 0:
        if (!(size_held && holds_count)) extent = pref;
        if (!(position_held && holds_count)) origin = design;
        break;
    case 1:
        extent = pref;
        // Mode 1 centres in the work area: a 200-pixel form in a 320-pixel area starting at 0 gets
        // origin 60.
        origin = area_origin + (area_extent - extent) / 2;
        break;
    case 2:
        extent = pref;
        // Mode 2 centres on the owner, or on the work area when the form has no owner.
        origin = owner_origin + (owner_extent - extent) / 2;
        break;
    case 3:
        // Mode 3 fills the work area but never goes below the preferred extent.
        extent = std::max(pref, area_extent);
        origin = area_origin;
        break;
    case 4:
        extent = pref;
        origin = area_origin;
        break;
    case 5:
        extent = pref;
        // Mode 5 aligns to the area's far edge: a 200-pixel form in a 320-pixel area starting at 0
        // gets origin 120.
        origin = area_origin + area_extent - extent;
        break;
    default: break;
    }
}

void Form::layout() {
    Size const pref = get_min_size();
    Point const window_position = get_window_position();
    Point const design = get_form_point(u"Position", {});
    Size const current = get_current_size();
    // The window starts at its current size grown to the minimum, and at its current position.
    // Modes that do not set an axis leave these values.
    int width = std::max(current.width, pref.width);
    int height = std::max(current.height, pref.height);
    int x = window_position.x;
    int y = window_position.y;
    // keep_place on either axis leaves the window where and as large as it is.
    if (start_position_x_ == keep_place || start_position_y_ == keep_place) return;
    // A window that has no size yet is not placed.
    if (current.width == 0 && current.height == 0) return;
    Point area_origin;
    Size area_size;
    get_work_area(true, area_origin, area_size);
    Point owner_origin = area_origin;
    Size owner_size = area_size;
    if (owner_) {
        owner_origin = owner_->get_window_position();
        owner_size = owner_->get_size();
    }
    place_axis(start_position_x_, pref.width, area_origin.x, area_size.width, owner_origin.x, owner_size.width,
               design.x, impl_->is_size_held(), impl_->is_position_held(), width, x);
    // Only when filling the work area vertically may the form shrink below its design height,
    // through get_least_height.
    int const pref_height = start_position_y_ == fill_work_area ? get_least_height() : pref.height;
    place_axis(start_position_y_, pref_height, area_origin.y, area_size.height, owner_origin.y, owner_size.height,
               design.y, impl_->is_size_held(), impl_->is_position_held(), height, y);
    move_window({x, y}, {width, height});
    first_layout_ = false;
}

int Form::get_least_height() {
    int const design = get_min_size().height;
    Point origin;
    Size with_panel;
    Size without_panel;
    get_work_area(true, origin, with_panel);
    get_work_area(false, origin, without_panel);
    // The form shrinks only when the work area with the panel is shorter than without it; it then
    // drops by what its stretching controls allow.
    if (with_panel.height >= without_panel.height) return design;
    return design - stretch_room(*this);
}

void Form::move_window(Point position, Size size) {
    HWND const window = get_window();
    LONG const style = GetWindowLongW(window, GWL_STYLE);
    // The maximize and minimize bits are rebuilt from the impl. The style is written, and the
    // frame re-posted, only when the bits actually differ.
    LONG wanted = style & ~static_cast<LONG>(WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
    if (impl_->has_maximize_box()) wanted |= static_cast<LONG>(WS_MAXIMIZEBOX);
    if (impl_->has_minimize_box()) wanted |= static_cast<LONG>(WS_MINIMIZEBOX);
    if (wanted != style) {
        SetWindowLongW(window, GWL_STYLE, wanted);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    // Full screen is reapplied only for the form whose modal loop is running.
    if (screen_full && current_modal == this) shell::full_screen(window, shell::SHFS_HIDETASKBAR | shell::SHFS_HIDESIPBUTTON);
    MoveWindow(window, position.x, position.y, size.width, size.height, TRUE);
}

Point Form::get_window_position() const {
    RECT rect{};
    GetWindowRect(get_window(), &rect);
    return {rect.left, rect.top};
}

bool Form::is_window_visible() const { return IsWindowVisible(get_window()) != FALSE; }

void Form::invalidate_rect(Point position, Size size) {
    impl_->invalidate(position, size);
    // The window is invalidated with the impl's dirty position and size read after this call, not
    // with the arguments.
    Point const p = impl_->get_dirty_position();
    Size const s = impl_->get_dirty_size();
    RECT const rect{p.x, p.y, p.x + s.width, p.y + s.height};
    InvalidateRect(get_window(), &rect, FALSE);
}

void Form::reset_paint() { impl_->reset_paint(); }

UINT_PTR Form::set_timer(double seconds) {
    UINT_PTR const id = next_timer_id++;
    // Seconds become milliseconds, truncated: 0.0255 becomes 25.
    SetTimer(get_window(), id, static_cast<UINT>(seconds * 1000), nullptr);
    return id;
}

void Form::kill_timer(UINT_PTR id) {
    if (id != 0) KillTimer(get_window(), id);
}

void Form::do_modal() {
    // The previous modal form is remembered, so nested loops restore it when they end.
    Form* const remembered = current_modal;
    current_modal = this;
    modal_ = true;
    log_modal_step(1);
    log_modal_step(2);
    set_full_screen(full_screen_);
    set_has_focus(true);
    log_modal_step(3);
    {
        std::unique_ptr<FormsDisabler> disabler;
        // Only an owned form disables the others. The disabler's scope closes before focus and
        // modal state are reset, so other forms are re-enabled and the owner raised first.
        if (owner_) disabler = std::make_unique<FormsDisabler>(this);
        // The keys go to the window in front: a modal form that opens behind its disabled
        // owner would get none until the user tapped it. A drop-down leaves its owner in front.
        if (!impl_->is_popup() && is_window_visible()) impl_->bring_to_front();
        if (MenuManagerImpl* const menus = impl_->get_menu_manager(); menus && menu_main_) menus->update();
        MSG message{};
        for (;;) {
            // GetMessageW returns 0 on WM_QUIT and a negative value on error. Both end this loop,
            // as does dispatch_message returning false.
            BOOL const got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) {
                // A loop inside another one hands the quit on, so that every loop ends.
                if (remembered) PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (got < 0 || !dispatch_message(message)) break;
        }
    }
    set_has_focus(false);
    modal_ = false;
    current_modal = remembered;
    // With no outer modal form, or one that no longer exists, full screen is turned off. Otherwise
    // the outer form reactivates, repainting its menu and reapplying its own full-screen wish.
    if (!remembered || !in_form_list(remembered)) {
        set_full_screen(false);
        return;
    }
    remembered->reactivate();
}

void Form::reactivate() {
    if (menu_main_) {
        if (MenuManagerImpl* const menus = impl_->get_menu_manager()) menus->invalidate();
        menu_main_->repaint();
    }
    set_full_screen(full_screen_);
}

void Form::close() {
    // A popup form is not sent WM_CLOSE; only the mouse capture is released.
    if (impl_->is_popup()) {
        ReleaseCapture();
        return;
    }
    os::get_log() << "Form WM_CLOSE sent\n";
    SendMessageW(get_window(), WM_CLOSE, 0, 0);
}

void Form::bring_to_front(const std::u16string&) { impl_->bring_to_front(); }

void Form::on_picture_failed_to_load(const PictureRef& picture) {
    // Only the form with no owner shows the box. Each owned form closes its modal loop and passes
    // the failure to its owner, so one chain of forms shows one box.
    if (!owner_) {
        std::u16string const caption = get_properties().translate(u"on_picture_failed_to_load", u"Out of memory");
        std::u16string text;
        if (const Picture* const shown = picture.get_picture()) {
            // The scale's digits are ASCII, so widening each char gives the same text in UTF-16.
            std::string const scale = std::to_string(shown->get_scale());
            text = u"name=" + shown->get_name() + u"\nscale=" + std::u16string(scale.begin(), scale.end()) +
                   u"\nbase_path=" + shown->get_source();
        }
        message_box(this, caption, text);
    }
    if (modal_) close();
    if (owner_) owner_->on_picture_failed_to_load(picture);
}

void Form::register_menu_main(Control* menu) {
    // A form holds at most one main menu; a second registration is fatal, as is unregistering a
    // different menu.
    if (menu_main_) os::fatal_error(u"Form::register_menu_main", u"Menu main is already exists");
    menu_main_ = menu;
    MenuManager::invalidate(this);
}

void Form::unregister_menu_main(Control* menu) {
    if (menu != menu_main_) os::fatal_error(u"Form::unregister_menu_main", u"Menus do not match");
    menu_main_ = nullptr;
    MenuManager::invalidate(this);
}

bool Form::set_visible(bool visible) {
    bool const was = is_window_visible();
    // Returns the previous visibility; when nothing changes, it shows, invalidates and touches the
    // menu not at all.
    if (was == visible) return was;
    ShowWindow(get_window(), visible ? SW_SHOW : SW_HIDE);
    invalidate_rect({0, 0}, get_size());
    // The menu bar is shown only while the form is visible and not in full screen.
    if (MenuManagerImpl* const menus = impl_->get_menu_manager()) menus->set_visible(visible && !is_full_screen());
    return was;
}

// A Smartphone has no input panel to raise.
void Form::set_input_panel(bool up) {
    if (!is_smartphone()) shell::sip_preference(get_window(), up ? 0 : 1);
}

bool Form::on_keydown(int key) {
    if (Container::on_keydown(key)) return true;
    // Keys the controls did not take press a soft key: Return the first, Escape the second.
    ControlButtonBase* const button = key == KEY_RETURN ? soft_keys_[0] : key == KEY_ESCAPE ? soft_keys_[1] : nullptr;
    if (button) {
        button->set_pressed(true);
        return true;
    }
    // Without an Escape soft key, Escape closes the form only when closes_on_escape_ is set.
    if (key != KEY_ESCAPE || !closes_on_escape_) return false;
    close();
    return true;
}

bool Form::on_keyup(int key) {
    if (Container::on_keyup(key)) return true;
    // Key-up releases the same soft key that key-down pressed.
    ControlButtonBase* const button = key == KEY_RETURN ? soft_keys_[0] : key == KEY_ESCAPE ? soft_keys_[1] : nullptr;
    if (!button) return false;
    button->set_pressed(false);
    return true;
}

FormsDisabler::FormsDisabler(Form* form) : form_(form) {
    for (Form* other : form_list()) {
        // The form itself, popups and windows that are already disabled are skipped, so the
        // destructor re-enables only the windows this object disabled.
        if (other == form || other->get_impl()->is_popup() || !IsWindowEnabled(other->get_window())) continue;
        disabled_.push_back(other);
        EnableWindow(other->get_window(), FALSE);
    }
}

FormsDisabler::~FormsDisabler() {
    for (Form* other : disabled_) {
        // Forms destroyed while the modal loop ran are skipped.
        if (in_form_list(other)) EnableWindow(other->get_window(), TRUE);
    }
    Form* const owner = form_->get_owner();
    // The owner is raised after the others are re-enabled, so it takes the keys again.
    if (owner && in_form_list(owner) && owner->is_window_visible()) owner->get_impl()->bring_to_front();
}

void set_full_screen(bool on) {
    // Nothing happens when the flag does not change, so forms get the settings message only on an
    // actual change.
    if (on == screen_full) return;
    screen_full = on;
    // The copy keeps the walk valid if a form's message handler adds or removes forms.
    std::vector<Form*> const forms = form_list();
    for (Form* form : forms) SendMessageW(form->get_window(), WM_SETTINGCHANGE, 224, 0);
}

bool is_full_screen() { return screen_full; }

void message_box(Form* form, const std::u16string& caption, const std::u16string& text) {
    // A null form gives the message box no owner window.
    MessageBoxW(form ? form->get_window() : nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace skinner
