/*
 * A static text control that lays its text out into display lines once, whenever the text, the
 * skin or the wrapped width changes, and paints from those lines. Loading reads the look and flags
 * from the skin unless lookup is off, then lays out. layout_text fills lines_ and content_size_,
 * which get_size uses so that an auto-sized frame grows to fit. paint draws the shown picture,
 * then one line boxed within the borders, or several lines stacked, clipped and cut with an
 * optional ellipsis. The shown look switches to the disabled one while the frame is disabled.
 */
#include "skin/controls/frame.h"

#include <algorithm>

#include "skin/controls/button.h"

namespace skinner {

namespace {

constexpr char16_t ellipsis_character = u'\u2026';
// No colour of the skin has bits above the 24 of red, green and blue.
constexpr std::uint32_t no_colour = 0xFF000000;

}  // namespace

ControlFrame::ControlFrame(Container* container, const std::u16string& name, int lookup_mode)
    : Control(container, name, lookup_mode) {
    // Refusing the focus keeps focus moves from ever stopping on a label.
    set_want_focus(false);
    load_frame_properties();
}

ControlFrame::~ControlFrame() = default;

void ControlFrame::load_properties() {
    // The base properties are reloaded first, then this frame's own.
    load_control_properties();
    load_frame_properties();
}

void ControlFrame::load_frame_properties() {
    // Without lookup the current values are kept, but the text is still laid out.
    if (get_lookup_mode() != LOOKUP_NONE) {
        border_min_ = get_point_property(u"BorderMin", border_min_);
        border_max_ = get_point_property(u"BorderMax", border_min_);
        parse_halignment(get_string_property(u"HAlignment", u""), halignment_);
        parse_valignment(get_string_property(u"VAlignment", u""), valignment_);
        picture_ = get_picture_property(u"Normal", picture_);
        font_ = get_font_property(u"Normal", font_);
        colour_ = get_color_property(u"Normal", colour_);
        // The disabled look defaults to empty, or to no_colour, so the get_shown_ methods fall
        // back to the Normal look.
        disabled_picture_ = get_picture_property(u"Disabled", PictureRef());
        disabled_font_ = get_font_property(u"Disabled", FontRef());
        disabled_colour_ = get_color_property(u"Disabled", no_colour);
        text_ = get_string_property(u"Text", text_);
        wrap_ = get_integer_property(u"Wrap", wrap_) != 0;
        auto_size_ = get_integer_property(u"AutoSize", auto_size_) != 0;
        ellipsis_ = get_integer_property(u"Ellipsis", ellipsis_) != 0;
    }
    layout_text(text_);
}

void ControlFrame::set_text(const std::u16string& text) {
    if (text == text_) return;
    text_ = text;
    layout_text(text_);
    repaint();
}

void ControlFrame::set_picture(const PictureRef& picture) {
    picture_ = picture;
    repaint();
}

// Only the colour changes; the layout is not redone and the frame is not repainted.
void ControlFrame::set_colour(std::uint32_t colour) { colour_ = colour; }

const PictureRef& ControlFrame::get_shown_picture() const {
    return is_enabled() || disabled_picture_.is_empty() ? picture_ : disabled_picture_;
}

const FontRef& ControlFrame::get_shown_font() const {
    return is_enabled() || disabled_font_.is_empty() ? font_ : disabled_font_;
}

std::uint32_t ControlFrame::get_shown_colour() const {
    return is_enabled() || disabled_colour_ == no_colour ? colour_ : disabled_colour_;
}

// Heights are measured with the Normal font, even while the frame is disabled.
int ControlFrame::line_height(const std::u16string& line) const { return font_.measure_text(line).cy; }

// lines_ always ends up with at least one entry, since both paths push a last line; the paint
// methods rely on this. Wrapping works as follows. Each character below '!' (space and control
// characters) is a break point. fit breaks once, at the last break point, when the text from start
// to end is wider than the room. Trace "aa bb cc" where only "aa bb" fits: the spaces at 2 and 5
// fit, and the end fails, so "aa bb" is pushed and start becomes 6. end_line then pushes "cc".
void ControlFrame::layout_text(const std::u16string& text) {
    lines_.clear();
    if (!wrap_) {
        lines_.push_back(text);
    } else {
        int const available = get_rect_size().width - border_min_.x - border_max_.x;
        std::size_t start = 0;
        std::size_t break_point = 0;
        auto const fit = [&](std::size_t end) {
            // With no break point past the line start, a word wider than the room stays whole on
            // its line.
            if (break_point <= start) return;
            if (font_.measure_text(text.substr(start, end - start)).cx <= available) return;
            lines_.push_back(text.substr(start, break_point - start));
            start = break_point + 1;
        };
        auto const end_line = [&](std::size_t end) {
            lines_.push_back(text.substr(start, end - start));
            start = end + 1;
        };
        std::size_t const token_length = line_break_token_.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] < u'\x21') {
                fit(i);
                break_point = i;
                // A line feed first settles the wrap up to it, then ends the line there.
                if (text[i] == u'\n') end_line(i);
            } else if (text.compare(i, token_length, line_break_token_) == 0) {
                end_line(i);
                i += token_length - 1;
                // end_line set start just past the token's first character; this moves start and
                // the break point past the whole token. "ab\n", with the token typed as two
                // characters, gives "ab" and then the rest.
                start = break_point = i + 1;
            }
        }
        fit(text.size());
        end_line(text.size());
    }
    Size content{border_min_.x + border_max_.x, border_min_.y + border_max_.y};
    if (auto_size_) {
        for (auto const& line : lines_) {
            SIZE const measured = font_.measure_text(line);
            content.width = std::max(content.width, static_cast<int>(measured.cx) + border_min_.x + border_max_.x);
            content.height += measured.cy;
        }
    }
    content_size_ = content;
}

void ControlFrame::set_rect(Point position, Size size) {
    int const width_before = get_rect_size().width;
    Control::set_rect(position, size);
    // Only the width affects where the lines break, so a change of height keeps the layout.
    if (wrap_ && get_rect_size().width != width_before) layout_text(text_);
}

Size ControlFrame::get_size() {
    Size const own = Control::get_size();
    // Each side is at least the content size, so an auto-sized frame reports room for its whole
    // text.
    return {std::max(own.width, content_size_.width), std::max(own.height, content_size_.height)};
}

void ControlFrame::draw_line_text(Canvas& canvas, const std::u16string& text, POINT position, POINT size,
                                  int valignment) const {
    // The mask drops the upper byte that no_colour uses as its marker.
    COLORREF const colour = get_shown_colour() & 0xFFFFFF;
    FontRef const& font = get_shown_font();
    if (ellipsis_) {
        font.draw_text_ellipsis(canvas, colour, text, position, size, halignment_, valignment);
    } else {
        font.draw_text(canvas, colour, text, position, size, halignment_, valignment);
    }
}

void ControlFrame::paint_one_line(Canvas& canvas) {
    Point const p = get_position();
    Size const s = get_rect_size();
    POINT position{p.x + border_min_.x, p.y + border_min_.y};
    POINT size{s.width - border_min_.x - border_max_.x, s.height - border_min_.y - border_max_.y};
    // Centred text gets a box grown into the borders by the smaller border on both sides, which
    // keeps the same centre. With top 4 and bottom 2 the box moves up 2 and grows by 4.
    if (valignment_ == 1) {
        int const grow = std::min(border_min_.y, border_max_.y);
        position.y -= grow;
        size.y += 2 * grow;
    }
    draw_line_text(canvas, lines_.front(), position, size, valignment_);
}

void ControlFrame::paint_lines(Canvas& canvas) {
    Point const p = get_position();
    Size const s = get_rect_size();
    // The clip is the whole rect, so lines pushed past the borders are still cut at the frame's
    // edge.
    canvas.push_clip(POINT{p.x, p.y}, POINT{s.width, s.height});
    int total = 0;
    for (auto const& line : lines_) total += line_height(line);
    int top = border_min_.y;
    // Half the spare height centres the block and never moves it above the top border. For a
    // height of 50, borders of 5 and 20 of text, top is 20.
    if (valignment_ == 1 || valignment_ == 2) top += std::max((s.height - total) / 2, 0);
    // Bottom alignment overrides this and puts the block right on the bottom border: with the
    // numbers above, top is 25. An overflowing block starts above the top border.
    if (valignment_ == 2) top = s.height - border_max_.y - total;
    int const width = s.width - border_min_.x - border_max_.x;
    int space = s.height - border_max_.y - top;
    int y = p.y + top;
    for (auto const& line : lines_) {
        int const height = line_height(line);
        if (space < height) {
            // More text than room: an ellipsis on the last row that fits marks the cut.
            if (ellipsis_) {
                // The ellipsis row sits at the bottom border and takes the height of the line that
                // did not fit.
                POINT const position{p.x + border_min_.x, p.y + s.height - border_max_.y - height};
                get_shown_font().draw_text(canvas, get_shown_colour() & 0xFFFFFF, std::u16string(1, ellipsis_character),
                                           position, POINT{width, height}, halignment_, 0);
            }
            break;
        }
        draw_line_text(canvas, line, POINT{p.x + border_min_.x, y}, POINT{width, height}, 0);
        y += height;
        space -= height;
    }
    canvas.pop_clip();
}

void ControlFrame::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    Point const p = get_position();
    Size const s = get_rect_size();
    // The picture is stretched over the whole rect, borders included, before any text is drawn.
    get_shown_picture().draw(canvas, POINT{p.x, p.y}, POINT{s.width, s.height});
    // lines_ is never empty, so the single-line path can use front().
    if (lines_.size() == 1) {
        paint_one_line(canvas);
    } else {
        paint_lines(canvas);
    }
    // The base paint runs last, over the frame's picture and text.
    Control::paint(canvas, clip_position, clip_size);
}

}  // namespace skinner
