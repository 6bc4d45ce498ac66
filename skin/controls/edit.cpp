/*
 * A skinned single-line text field that keeps its own text, a selection given as an anchor and a
 * caret, and a horizontal scroll. It paints itself only when its native impl reports draws_itself.
 * Keys and characters are handled only in that case, while stylus input is always handled. Every
 * property load builds a new impl and pushes the rect, input mode, read-only flag, text and
 * visibility into it. Edits pass through replace_selection, and update_layout recomputes
 * per-character edges and the scroll before painting and hit-testing. A repeating timer drives the
 * caret blink and is parked while the field has no focus.
 */
#include "skin/controls/edit.h"

#include <algorithm>
#include <cstring>

#include "foundation/clipboard.h"
#include "foundation/log.h"
#include "skin/forms/form.h"
#include "skin/menus/native_menu.h"

namespace skinner {

namespace {

// Letter key codes are taken as consecutive from KEY_A, so 'C' is KEY_A + 2.
constexpr int key_c = KEY_A + ('C' - 'A');
constexpr int key_v = KEY_A + ('V' - 'A');
constexpr int key_x = KEY_A + ('X' - 'A');
// This bit in the stylus flags marks a double tap, which selects a word instead of placing the
// caret.
constexpr unsigned double_tap_flag = 1;
// Each tick advances the blink counter by one, and blink_period_ ticks make one on/off cycle.
constexpr double caret_tick_seconds = 0.05;

// Word movement stops at these characters: space, tab through carriage return, no-break space and
// ideographic space.
bool is_white(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x00A0 || c == 0x3000; }

// A single-line field keeps no control characters, whatever path the text came by.
std::u16string without_control_characters(const std::u16string& text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text) {
        // Tabs and line breaks are dropped, not turned into spaces: "a\tb" becomes "ab".
        if (c >= 0x20) kept.push_back(c);
    }
    return kept;
}

MenuItemInfo menu_item(const std::u16string& action, std::u16string text, bool enabled) {
    MenuItemInfo item;
    item.command = action;
    item.text = std::move(text);
    item.enabled = enabled;
    return item;
}

}  // namespace

ControlEdit::ControlEdit(Container* container, const std::u16string& name, int lookup_mode)
    : Control(container, name, lookup_mode) {
    // The text is read before load_edit_properties, because that call creates the impl and hands
    // it text_.
    if (lookup_mode != LOOKUP_NONE) text_ = get_string_property(u"Text", u"");
    // The timer starts at once; the first tick without focus stops it again.
    start_timer(caret_tick_seconds);
    load_edit_properties();
    update_rect();
}

ControlEdit::~ControlEdit() = default;

void ControlEdit::load_properties() {
    load_control_properties();
    load_edit_properties();
}

void ControlEdit::load_edit_properties() {
    // The impl is always rebuilt by make_impl, even with LOOKUP_NONE, and the other methods
    // dereference impl_ without a check.
    impl_.reset();
    if (get_lookup_mode() != LOOKUP_NONE) {
        border_min_ = get_point_property(u"BorderMin", border_min_);
        // BorderMax falls back to the BorderMin just read, so a skin that gives only BorderMin
        // gets equal borders on both sides.
        border_max_ = get_point_property(u"BorderMax", border_min_);
        input_mode_ = get_string_property(u"InputMode", input_mode_);
        caret_width_ = 1;
        normal_picture_ = get_picture_property(u"Normal", PictureRef());
        // Pictures fall back in a chain: Highlighted and Disabled use Normal, and Readonly uses
        // Disabled. A skin with only Normal therefore uses it in every state, and fonts and
        // colours follow the same chain.
        highlighted_picture_ = get_picture_property(u"Highlighted", normal_picture_);
        disabled_picture_ = get_picture_property(u"Disabled", normal_picture_);
        readonly_picture_ = get_picture_property(u"Readonly", disabled_picture_);
        selection_picture_ = get_picture_property(u"Selection", PictureRef());
        normal_font_ = get_font_property(u"Normal", FontRef());
        disabled_font_ = get_font_property(u"Disabled", normal_font_);
        readonly_font_ = get_font_property(u"Readonly", disabled_font_);
        normal_colour_ = get_color_property(u"Normal", 0);
        disabled_colour_ = get_color_property(u"Disabled", normal_colour_);
        readonly_colour_ = get_color_property(u"Readonly", disabled_colour_);
        selection_colour_ = get_color_property(u"Selection", normal_colour_);
        // The default is the current flag, so a reload without "Readonly" keeps a value set by
        // set_readonly.
        readonly_ = get_integer_property(u"Readonly", readonly_ ? 1 : 0) != 0;
        std::u16string const password =
            get_string_property(u"PasswordChar", password_char_ ? std::u16string(1, password_char_) : u"");
        // Only the first code unit of PasswordChar is used. An empty string turns masking off, and
        // the default keeps the current character.
        password_char_ = password.empty() ? 0 : password.front();
    }
    make_impl();
}

void ControlEdit::make_impl() {
    impl_ = make_edit_impl(*this);
    // The new impl receives the whole current state, so a reload loses neither the typed text nor
    // the visibility.
    impl_->set_rect(get_position(), get_rect_size());
    impl_->set_input_mode(input_mode_);
    impl_->set_readonly(readonly_);
    impl_->set_text(text_);
    impl_->set_shown(is_visible());
}

void ControlEdit::set_rect(Point position, Size size) {
    // The native window follows the control's rect whenever an impl exists.
    if (impl_) impl_->set_rect(position, size);
    Control::set_rect(position, size);
}

void ControlEdit::set_text(const std::u16string& text) {
    // An unchanged text fires no change notification and leaves the caret where it is.
    if (text == text_) return;
    // Selecting the whole old text lets replace_selection swap all of it. For old "abc" and new
    // "xy": anchor 0 and caret 3 give "xy" with the caret at 2.
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
    replace_selection(text);
    // replace_selection changes only text_, so the new text is pushed to the impl here.
    impl_->set_text(text_);
}

void ControlEdit::set_selection(int anchor, int caret) {
    int const length = static_cast<int>(text_.size());
    // Both ends are clamped into [0, length]. With length 4, set_selection(-2, 9) gives anchor 0
    // and caret 4.
    anchor_ = std::clamp(anchor, 0, length);
    caret_ = std::clamp(caret, 0, length);
    impl_->set_selection(anchor_, caret_);
    repaint();
}

void ControlEdit::set_readonly(bool readonly) {
    if (readonly == readonly_) return;
    readonly_ = readonly;
    impl_->set_readonly(readonly_);
    repaint();
}

// This is text reported by the native impl. It is stored without being sent back, and the
// selection is only cut down to the new length, not moved: a caret at 10 becomes 6 when the text
// shrinks to 6 units.
void ControlEdit::take_native_text(const std::u16string& text) {
    if (text == text_) return;
    text_ = text;
    int const length = static_cast<int>(text_.size());
    anchor_ = std::min(anchor_, length);
    caret_ = std::min(caret_, length);
    notify_text_changed();
}

void ControlEdit::replace_selection(const std::u16string& text) {
    auto const start = static_cast<std::size_t>(selection_start());
    auto const end = static_cast<std::size_t>(selection_end());
    // Example: "hello" with selection 1..3 and text "XY" gives "hXYlo", with the caret collapsed
    // at 3, just after the insert.
    std::u16string next = text_.substr(0, start) + text + text_.substr(end);
    anchor_ = caret_ = static_cast<int>(start + text.size());
    bool const changed = next != text_;
    text_ = std::move(next);
    if (changed) notify_text_changed();
    // The repaint happens even when nothing changed, because the selection has still collapsed.
    repaint();
}

bool ControlEdit::copy() {
    // Nothing is copied from a masked field or from an empty selection, and the false result keeps
    // cut from deleting.
    if (password_char_ != 0 || !has_selection()) return false;
    std::u16string const selected = text_.substr(static_cast<std::size_t>(selection_start()),
                                                 static_cast<std::size_t>(selection_end() - selection_start()));
    // The count includes the terminating zero that c_str supplies: three characters give 8 bytes.
    std::size_t const bytes = (selected.size() + 1) * sizeof(char16_t);
    os::ClipboardWriter writer(os::clipboard_kind_unicode_text, bytes, true);
    void* const buffer = writer.get_buffer();
    // When there is no buffer, nothing is written and the result is false.
    if (!buffer) return false;
    std::memcpy(buffer, selected.c_str(), bytes);
    return true;
}

void ControlEdit::cut() {
    if (readonly_) return;
    // A selection that did not reach the clipboard is not thrown away.
    if (copy()) delete_selection();
}

void ControlEdit::paste() {
    if (readonly_) return;
    std::u16string units;
    {
        // The reader lives in its own scope, so it is destroyed before replace_selection runs any
        // change notification.
        os::ClipboardReader reader(os::clipboard_kind_unicode_text);
        if (!reader.has_data()) return;
        std::size_t const bytes = reader.get_size();
        // Data shorter than one unit or with an odd byte count, such as 5 bytes, is ignored.
        if (bytes < sizeof(char16_t) || bytes % sizeof(char16_t) != 0 || !reader.get_data()) return;
        units.resize(bytes / sizeof(char16_t));
        std::memcpy(units.data(), reader.get_data(), bytes);
    }
    // Dropping the characters below U+0020 drops the terminator too.
    std::u16string const kept = without_control_characters(units);
    // A clipboard that holds only control characters changes nothing, and the selection is kept.
    if (!kept.empty()) replace_selection(kept);
}

void ControlEdit::select_all() {
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
    impl_->set_selection(anchor_, caret_);
    repaint();
}

std::u16string ControlEdit::shown_text() const {
    // Masking keeps one character per code unit, so edges and indices still line up with text_.
    return password_char_ ? std::u16string(text_.size(), password_char_) : text_;
}

// The caret shows during the first half of each blink cycle, and never while dragging or without
// focus.
bool ControlEdit::is_caret_shown() const { return blink_ < blink_period_ / 2 && !dragging_ && has_focus(); }

void ControlEdit::show_caret_now() {
    // Zero is the start of the visible half of the cycle.
    blink_ = 0;
    repaint();
}

ControlEdit::State ControlEdit::paint_state() const {
    // Read-only is checked first, so a read-only field keeps its read-only look even when it is
    // disabled or focused.
    if (readonly_) return State::readonly;
    if (!is_enabled()) return State::disabled;
    return has_focus() ? State::focused : State::normal;
}

const PictureRef& ControlEdit::state_picture() const {
    switch (paint_state()) {
    case State::readonly: return readonly_picture_;
    case State::disabled: return disabled_picture_;
    case State::focused: return highlighted_picture_;
    default: return normal_picture_;
    }
}

const FontRef& ControlEdit::state_font() const {
    // Fonts and colours have no focused variant, so a focused field uses the normal ones.
    switch (paint_state()) {
    case State::readonly: return readonly_font_;
    case State::disabled: return disabled_font_;
    default: return normal_font_;
    }
}

std::uint32_t ControlEdit::state_colour() const {
    switch (paint_state()) {
    case State::readonly: return readonly_colour_;
    case State::disabled: return disabled_colour_;
    default: return normal_colour_;
    }
}

int ControlEdit::width_to(int index) const {
    // edges_[i] is the width of the first i+1 characters. With edges {5,11,18}: width_to(0) is 0,
    // width_to(2) is 11, and width_to(7) is clamped to 18.
    if (index <= 0 || edges_.empty()) return 0;
    return edges_[static_cast<std::size_t>(std::min<int>(index, static_cast<int>(edges_.size())) - 1)];
}

// The edges and the scroll as the next paint will use them. Running it twice gives the
// same, so taps and menus may run it between paints.
void ControlEdit::update_layout() {
    std::u16string const shown = shown_text();
    const FontRef& font = state_font();
    edges_.resize(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Each edge measures the whole prefix rather than adding up single characters, so the work
        // grows with the square of the length.
        edges_[i] = static_cast<int>(font.measure_text(shown.substr(0, i + 1)).cx);
    }
    int const box_width = get_rect_size().width - border_min_.x - border_max_.x;
    // The room leaves space for the caret after the last character.
    int const room = box_width - caret_width_;
    int const full = width_to(static_cast<int>(shown.size()));
    int const to_caret = width_to(caret_);
    // The rules apply in order: no empty room on the right while text is hidden on the left, no
    // gap before the start, the caret at or right of the left edge, and the caret within the room.
    // With room 100, full 150, caret at the end and scroll 0, only the last rule acts and sets the
    // scroll to -50.
    if (scroll_ + full < room) scroll_ = room - full;
    if (scroll_ > 0) scroll_ = 0;
    if (scroll_ + to_caret < 0) scroll_ = -to_caret;
    if (scroll_ + to_caret > room) scroll_ -= scroll_ + to_caret - room;
}

int ControlEdit::index_at(Point point) {
    update_layout();
    // x is measured from the start of the unscrolled text.
    int const x = point.x - scroll_ - border_min_.x - get_position().x;
    if (x < 0) return 0;
    int const count = std::min(static_cast<int>(text_.size()), static_cast<int>(edges_.size()));
    int previous = 0;
    for (int i = 0; i < count; ++i) {
        int const edge = edges_[static_cast<std::size_t>(i)];
        // A tap left of the midpoint between a character's edges lands before that character. With
        // edges {10,20}: x=4 gives 0, x=7 gives 1, and x=25 gives 2.
        if (x < (edge + previous) / 2) return i;
        previous = edge;
    }
    return count;
}

void ControlEdit::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    // When the impl does not draw itself, only the base painting runs.
    if (impl_->draws_itself()) {
        Point const p = get_position();
        Size const s = get_rect_size();
        canvas.push_clip(POINT{p.x, p.y}, POINT{s.width, s.height});
        state_picture().draw(canvas, POINT{p.x, p.y}, POINT{s.width, s.height});
        update_layout();
        Point const box{p.x + border_min_.x, p.y + border_min_.y};
        Size const box_size{s.width - border_min_.x - border_max_.x, s.height - border_min_.y - border_max_.y};
        paint_text(canvas, box, box_size);
        canvas.pop_clip();
    }
    Control::paint(canvas, clip_position, clip_size);
}

void ControlEdit::paint_text(Canvas& canvas, Point box, Size box_size) {
    // These are the selection's screen bounds, before the caret is added.
    int left = box.x + scroll_ + width_to(selection_start());
    int right = box.x + scroll_ + width_to(selection_end());
    if (is_caret_shown()) {
        // The caret is drawn by widening the highlight by caret_width_ on the caret's side. With
        // no selection, left equals right, so this alone draws the caret as a strip of the
        // selection picture.
        if (caret_ == selection_end()) {
            right += caret_width_;
        } else {
            left += caret_width_;
        }
    }
    // The highlight is clipped to the text box.
    left = std::max(left, box.x);
    right = std::min(right, box.x + box_size.width);
    if (right > left) selection_picture_.draw(canvas, POINT{left, box.y}, POINT{right - left, box_size.height});

    canvas.push_clip(POINT{box.x, box.y}, POINT{box_size.width, box_size.height});
    std::u16string const shown = shown_text();
    auto const part = [&](int from, int to) {
        return shown.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    auto const x_of = [&](int index) { return box.x + scroll_ + width_to(index); };
    int const length = static_cast<int>(shown.size());
    std::uint32_t const colour = state_colour();
    // Text left of a position is drawn right-aligned so that it ends there, and text right of it
    // is drawn from there. Each piece is anchored at the caret or the anchor, so the pieces meet
    // at the same x that the highlight uses.
    if (anchor_ < caret_) {
        draw_before(canvas, part(anchor_, caret_), x_of(caret_), box, box_size, selection_colour_);
        draw_before(canvas, part(0, anchor_), x_of(anchor_), box, box_size, colour);
        draw_after(canvas, part(caret_, length), x_of(caret_), box, box_size, colour);
    } else if (anchor_ > caret_) {
        draw_before(canvas, part(0, caret_), x_of(caret_), box, box_size, colour);
        draw_after(canvas, part(caret_, anchor_), x_of(caret_), box, box_size, selection_colour_);
        draw_after(canvas, part(anchor_, length), x_of(anchor_), box, box_size, colour);
    } else {
        draw_before(canvas, part(0, caret_), x_of(caret_), box, box_size, colour);
        draw_after(canvas, part(caret_, length), x_of(caret_), box, box_size, colour);
    }
    canvas.pop_clip();
}

// Right-aligned so that the text ends at end_x.
void ControlEdit::draw_before(Canvas& canvas, const std::u16string& text, int end_x, Point box, Size box_size,
                              std::uint32_t colour) const {
    // The area starts at the scrolled origin of the text, so the text placed in it ends at end_x;
    // a piece that would end at or before that origin is skipped.
    int const start_x = box.x + scroll_;
    if (text.empty() || end_x <= start_x) return;
    state_font().draw_text(canvas, colour, text, POINT{start_x, box.y}, POINT{end_x - start_x, box_size.height}, 2, 1);
}

void ControlEdit::draw_after(Canvas& canvas, const std::u16string& text, int start_x, Point box, Size box_size,
                             std::uint32_t colour) const {
    int const end_x = box.x + box_size.width;
    // A piece that starts at or past the right edge of the box is not drawn.
    if (text.empty() || start_x >= end_x) return;
    state_font().draw_text(canvas, colour, text, POINT{start_x, box.y}, POINT{end_x - start_x, box_size.height}, 0, 1);
}

bool ControlEdit::hit_test(Point point) {
    // A field whose impl draws natively takes no skin hits. Otherwise, transparent pixels of the
    // current state's picture let the tap pass through.
    if (!impl_->draws_itself()) return false;
    Point const p = get_position();
    Size const s = get_rect_size();
    return !state_picture().is_transparent_at(POINT{point.x, point.y}, POINT{p.x, p.y}, POINT{s.width, s.height});
}

void ControlEdit::on_focus_gained() {
    // This restarts the timer that on_timer stopped while the field had no focus.
    if (blink_resting_) {
        blink_resting_ = false;
        start_timer(caret_tick_seconds);
    }
    // The input panel is asked for only when the field is enabled and editable.
    if (is_enabled() && !readonly_) {
        if (Form* const form = get_form()) form->set_input_panel(true);
    }
    repaint();
    impl_->on_focus_gained();
}

void ControlEdit::on_focus_lost(Control* /*next*/) {
    // Resetting the counter here means the caret starts in its visible half when focus returns.
    if (blink_ != 0) show_caret_now();
    if (Form* const form = get_form()) form->set_input_panel(false);
    repaint();
    impl_->on_focus_lost();
}

void ControlEdit::on_shown_changed(bool shown) { impl_->set_shown(shown); }

void ControlEdit::on_stylus_down(Point point, unsigned flags) {
    // Setting dragging_ hides the caret and blocks typing and keys until the stylus goes up.
    dragging_ = true;
    int const index = index_at(point);
    if (flags & double_tap_flag) {
        select_word_at(index);
    } else {
        anchor_ = caret_ = index;
    }
    down_point_ = point;
    repaint();
}

void ControlEdit::on_stylus_move(Point point, unsigned /*flags*/) {
    if (!dragging_) return;
    caret_ = index_at(point);
    repaint();
}

void ControlEdit::on_stylus_up(Point point, unsigned /*flags*/) {
    if (!dragging_) return;
    dragging_ = false;
    // An up at the same point as the down keeps the selection the down made, so the word picked by
    // a double tap survives.
    if (!(point == down_point_)) caret_ = index_at(point);
    notify_click();
    show_caret_now();
}

void ControlEdit::on_button2_up(Point point, unsigned /*flags*/) { show_context_menu(point); }

namespace {

char16_t char_at(const std::u16string& text, int index) {
    // An index out of range gives 0, which is not white.
    return index >= 0 && index < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(index)] : u'\0';
}

}  // namespace

// The following spaces belong to the word, as a double tap selects it.
int ControlEdit::word_right(int from) const {
    // Example: in "ab  cd", starting from 0 the scan skips "ab" and then both spaces, and ends at
    // 4.
    int const length = static_cast<int>(text_.size());
    int at = from;
    while (at < length && !is_white(char_at(text_, at))) ++at;
    while (at < length && is_white(char_at(text_, at))) ++at;
    return at;
}

int ControlEdit::word_left(int from) const {
    // Example: in "ab cd", starting from 4 the scan steps back over "dc", stops on the space at 2,
    // and the check below moves it to 3.
    int at = from;
    while (at > 0 && is_white(char_at(text_, at))) --at;
    while (at > 0 && !is_white(char_at(text_, at))) --at;
    if (is_white(char_at(text_, at))) ++at;
    return std::min(at, static_cast<int>(text_.size()));
}

void ControlEdit::select_word_at(int index) {
    // The anchor goes to the word's start and the caret past its following spaces, so the caret
    // ends up after the word.
    caret_ = word_right(index);
    anchor_ = word_left(index);
}

bool ControlEdit::on_char(const std::u16string& text, unsigned /*flags*/) {
    os::get_log() << "on_text" << text << "\n";
    if (!impl_->draws_itself() || readonly_) return false;
    // Characters that arrive during a drag are swallowed without editing.
    if (dragging_) return true;
    // Nothing typed: an empty text never clears the field.
    std::u16string const typed = without_control_characters(text);
    // A false result leaves characters the field did not take for the caller to handle.
    if (typed.empty()) return false;
    replace_selection(typed);
    // replace_selection has already repainted, so only the counter is reset to keep the caret
    // visible.
    blink_ = 0;
    return true;
}

void ControlEdit::move_caret(int target, bool extend) {
    caret_ = target;
    if (!extend) anchor_ = target;
    show_caret_now();
}

bool ControlEdit::on_keydown(int key) {
    if (!impl_->draws_itself() || dragging_) return false;
    bool const shift = is_key_down(KEY_SHIFT);
    bool const ctrl = is_key_down(KEY_CONTROL);
    int const length = static_cast<int>(text_.size());
    switch (key) {
    case key_c:
        // Without Ctrl, the key is not consumed, so the letter can still arrive as a character.
        if (!ctrl) return false;
        copy();
        return true;
    case KEY_INSERT:
        if (ctrl) {
            copy();
        } else if (shift) {
            paste();
        } else {
            return false;
        }
        return true;
    case key_v:
        if (!ctrl) return false;
        paste();
        return true;
    case key_x:
        if (!ctrl) return false;
        // Ctrl+X is consumed even in a masked field, where it does nothing.
        if (password_char_ == 0) cut();
        return true;
    case KEY_DELETE:
        if (shift) {
            if (password_char_ == 0) cut();
        } else if (!readonly_) {
            // With no selection, Delete selects the one following unit so that the same deletion
            // path removes it. For "abc" with the caret at 1, the "b" goes, and at the end of the
            // text nothing is removed.
            if (!has_selection() && caret_ < length) anchor_ = caret_ + 1;
            if (has_selection()) delete_selection();
            repaint();
        }
        return true;
    case KEY_BACK:
        if (!readonly_) {
            // Backspace does the same with the preceding unit, and does nothing with the caret at
            // 0.
            if (!has_selection() && caret_ > 0) anchor_ = caret_ - 1;
            if (has_selection()) delete_selection();
            repaint();
        }
        return true;
    case KEY_LEFT: {
        // Ctrl looks for the word start from one unit to the left. Shift+Left at position 0 keeps
        // the selection and only shows the caret again.
        int target = caret_ > 0 ? caret_ - 1 : 0;
        if (ctrl) target = word_left(target);
        if (!shift) {
            move_caret(target, false);
        } else if (caret_ != 0) {
            move_caret(target, true);
        } else {
            show_caret_now();
        }
        return true;
    }
    case KEY_RIGHT: {
        int target = caret_ < length ? caret_ + 1 : length;
        // Ctrl+Right jumps past the rest of the word and the spaces after it.
        if (ctrl) target = word_right(target);
        move_caret(target, shift);
        return true;
    }
    case KEY_HOME: move_caret(0, shift); return true;
    case KEY_END: move_caret(length, shift); return true;
    // The menu opens at the caret, because a key has no stylus point.
    case KEY_APPS: show_context_menu(caret_menu_point()); return true;
    default: return false;
    }
}

void ControlEdit::on_timer(UINT_PTR /*id*/, WPARAM /*word*/) {
    // The timer is stopped once and marked resting, so on_focus_gained knows to start it again.
    if (!impl_->draws_itself() || !has_focus()) {
        // A field without the focus does not wake the program twenty times a second.
        if (get_timer_id() != 0) {
            stop_timer();
            blink_resting_ = true;
        }
        return;
    }
    int const half = blink_period_ / 2;
    int const before = blink_;
    // The counter wraps at the period, and a repaint happens only when it crosses the half. With a
    // period of 10, the step 4→5 repaints and 5→6 does not.
    blink_ = (blink_ + 1) % blink_period_;
    if ((before < half) != (blink_ < half)) repaint();
}

Point ControlEdit::caret_menu_point() const {
    Point const p = get_position();
    Size const s = get_rect_size();
    // The caret's x, at the vertical middle of the text box.
    return {p.x + border_min_.x + scroll_ + width_to(caret_),
            p.y + border_min_.y + (s.height - border_min_.y - border_max_.y) / 2};
}

std::vector<MenuItemInfo> ControlEdit::context_menu_items() const {
    bool const selected = has_selection();
    // Select All is disabled when the whole text is already selected.
    bool const all_selected = selection_start() == 0 && selection_end() == static_cast<int>(text_.size());
    std::vector<MenuItemInfo> items{
        menu_item(u"menuCut", translate(u"menuCut", u"Cut"), selected && !readonly_ && password_char_ == 0),
        menu_item(u"menuCopy", translate(u"menuCopy", u"Copy"), selected && password_char_ == 0),
        menu_item(u"menuPaste", translate(u"menuPaste", u"Paste"), !readonly_),
        menu_item(u"menuDelete", translate(u"menuDelete", u"Delete"), selected && !readonly_),
        menu_item(u"menuSelectAll", translate(u"menuSelectAll", u"Select All"), !text_.empty() && !all_selected),
    };
    // The separator falls between Delete and Select All.
    items[3].separator_after = true;
    return items;
}

void ControlEdit::show_context_menu(Point point) {
    Form* const form = get_form();
    if (!form) return;
    std::u16string const action = track_popup_menu(*form, context_menu_items(), point, MenuAlignment{0, 0});
    // An empty or unknown action from the menu runs nothing.
    run_menu_action(action);
}

bool ControlEdit::run_menu_action(const std::u16string& action) {
    if (action == u"menuCut") {
        cut();
    } else if (action == u"menuCopy") {
        copy();
    } else if (action == u"menuPaste") {
        paste();
    } else if (action == u"menuDelete") {
        // The read-only flag is checked here too, so a Delete action that comes from elsewhere
        // cannot edit a read-only field.
        if (!readonly_) delete_selection();
    } else if (action == u"menuSelectAll") {
        select_all();
    } else {
        return false;
    }
    return true;
}

std::unique_ptr<ControlEdit> create_edit_of_kind(Control& owner, Container* container, const std::u16string& kind_key) {
    // With LOOKUP_NONE, the field gets no name and reads no skin. Otherwise, its kind name comes
    // from the owner's kind_key property, and is empty when the owner lacks that property.
    if (owner.get_lookup_mode() == LOOKUP_NONE) return std::make_unique<ControlEdit>(container, u"", LOOKUP_NONE);
    return std::make_unique<ControlEdit>(container, owner.get_string_property(kind_key, u""), LOOKUP_BY_KIND);
}

}  // namespace skinner
