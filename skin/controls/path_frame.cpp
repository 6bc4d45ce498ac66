/*
 * Shows a folder path in a frame: when get_parent_folder gives nothing for the text, the
 * translated "My Device" text is laid out in its place. Painting draws the frame picture, then
 * each line with draw_text_left_ellipsis inside the borders, clipped to the frame.
 */
#include "skin/controls/path_frame.h"

#include <algorithm>

#include "foundation/paths.h"

namespace skinner {

ControlPathFrame::ControlPathFrame(Container* container, const std::u16string& name, int lookup_mode)
    : ControlFrame(container, name, lookup_mode) {
    // The frame laid its text out before this class existed.
    layout_text(get_text());
}

ControlPathFrame::~ControlPathFrame() { folder_picture_.release(); }

void ControlPathFrame::layout_text(const std::u16string& text) {
    if (os::get_parent_folder(text).empty()) {
        ControlFrame::layout_text(translate(u"MyDevice", u"My Device"));
    } else {
        ControlFrame::layout_text(text);
    }
}

void ControlPathFrame::paint(Canvas& canvas, Point clip_position, Size clip_size) {
    Point const p = get_position();
    Size const s = get_rect_size();
    get_shown_picture().draw(canvas, POINT{p.x, p.y}, POINT{s.width, s.height});
    Point const border_min = get_border_min();
    Point const border_max = get_border_max();
    FontRef const& font = get_shown_font();
    int total = 0;
    for (auto const& line : get_lines()) total += font.measure_text(line).cy;
    int top = border_min.y;
    // 1 centres the block but never above the top border: height 100, text 40 and border 5 give a
    // top of 30; 2 places it flush against the bottom border.
    if (get_valignment() == 1) top = std::max((s.height - total) / 2, border_min.y);
    if (get_valignment() == 2) top = s.height - border_max.y - total;
    // Each line gets the width between the left and right borders, and its own measured height.
    int const width = s.width - border_min.x - border_max.x;
    int y = p.y + top;
    canvas.push_clip(POINT{p.x, p.y}, POINT{s.width, s.height});
    for (auto const& line : get_lines()) {
        int const height = font.measure_text(line).cy;
        font.draw_text_left_ellipsis(canvas, get_shown_colour() & 0xFFFFFF, line, POINT{p.x + border_min.x, y},
                                     POINT{width, height}, get_halignment(), 0);
        y += height;
    }
    canvas.pop_clip();
    Control::paint(canvas, clip_position, clip_size);
}

}  // namespace skinner
