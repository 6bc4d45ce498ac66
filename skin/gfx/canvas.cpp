/*
 * Wraps a device context with a stack of clip rectangles whose bottom is the construction
 * rectangle. Each push intersects with the top and each pop returns to the one below, and every
 * change makes the top the context's clip. Drawing calls create and delete their own brush or pen.
 */
#include "skin/gfx/canvas.h"

#include <algorithm>

namespace skinner {

CanvasImpl::CanvasImpl(HDC dc, POINT position, POINT size) : dc_(dc) {
    clips_.push_back({position.x, position.y, position.x + size.x, position.y + size.y});
    apply_clip();
}

void CanvasImpl::fill_rect(POINT position, POINT size, COLORREF colour) {
    RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &rect, brush);
    DeleteObject(brush);
}

void CanvasImpl::draw_line(POINT from, POINT to, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ previous = SelectObject(dc_, pen);
    const POINT points[2] = {from, to};
    Polyline(dc_, points, 2);
    SelectObject(dc_, previous);
    DeleteObject(pen);
}

void CanvasImpl::push_clip(POINT position, POINT size) {
    const RECT& current = clips_.back();
    RECT clip{std::max<LONG>(current.left, position.x), std::max<LONG>(current.top, position.y),
              std::min<LONG>(current.right, position.x + size.x), std::min<LONG>(current.bottom, position.y + size.y)};
    // Rectangles that do not overlap give an inverted clip, which is collapsed to zero size at its
    // left-top corner so nothing paints; e.g. left 10, right 5 becomes right 10.
    if (clip.right < clip.left || clip.bottom < clip.top) {
        clip.right = clip.left;
        clip.bottom = clip.top;
    }
    clips_.push_back(clip);
    apply_clip();
}

// The base rectangle stays: painting code pairs every push with one pop.
void CanvasImpl::pop_clip() {
    if (clips_.size() > 1) clips_.pop_back();
    apply_clip();
}

void CanvasImpl::apply_clip() {
    const RECT& clip = clips_.back();
    // Clearing first makes the clip exactly the stack top rather than its overlap with an earlier
    // clip.
    SelectClipRgn(dc_, nullptr);
    IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
}

}  // namespace skinner
