/*
 * Copies the bounding box of a paint's visible rectangles out of a shared surface into a private
 * buffer when it is constructed. The paint then draws there through the PixelSurface interface,
 * and only visible rows that differ are written back. The caller constructs the copy, draws on it,
 * then calls put_back. Each read of the surface is preceded by before_read, and after_write
 * follows only a write that changed a pixel.
 */
#include "platform/linux/user/paint_copy.h"

#include <algorithm>
#include <cstring>

namespace platform::detail {

namespace {

// An empty list gives an all-zero rectangle, and so an empty copy. For example, {0,0,10,10} and
// {20,5,30,15} give {0,0,30,15}.
RECT bounds_of(const std::vector<RECT>& rects) {
    if (rects.empty()) return RECT{};
    RECT bounds = rects.front();
    for (auto const& rect : rects) {
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    return bounds;
}

}  // namespace

PaintCopy::PaintCopy(std::shared_ptr<gdi::PixelSurface> surface, std::vector<RECT> visible)
    : surface_(std::move(surface)), visible_(std::move(visible)), bounds_(bounds_of(visible_)) {
    // An empty copy allocates nothing, so pixels() returns null.
    if (empty()) return;
    // The buffer is left uninitialised because every row below fills it. Pixels inside the bounds
    // but outside the visible rectangles are copied too, and put_back never writes them.
    pixels_ = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(width()) *
                                                              static_cast<std::size_t>(height()));
    surface_->before_read();
    for (int y = 0; y < height(); ++y) {
        const std::uint32_t* const from =
            surface_->pixels() + static_cast<std::ptrdiff_t>(bounds_.top + y) * surface_->stride() + bounds_.left;
        std::memcpy(pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width()), from,
                    static_cast<std::size_t>(width()) * sizeof(std::uint32_t));
    }
}

// For example, with bounds starting at (20,5), the visible rectangle {20,5,30,15} becomes
// {0,0,10,10}.
std::vector<RECT> PaintCopy::visible_here() const {
    std::vector<RECT> here;
    here.reserve(visible_.size());
    for (auto const& rect : visible_) {
        here.push_back(RECT{rect.left - bounds_.left, rect.top - bounds_.top, rect.right - bounds_.left,
                            rect.bottom - bounds_.top});
    }
    return here;
}

bool PaintCopy::put_back() {
    bool changed = false;
    surface_->before_read();
    for (auto rect : visible_) {
        // The window may have changed size during the paint: what lies outside it now goes.
        rect.right = std::min<LONG>(rect.right, surface_->width());
        rect.bottom = std::min<LONG>(rect.bottom, surface_->height());
        if (rect.left >= rect.right || rect.top >= rect.bottom) continue;
        std::size_t const columns = static_cast<std::size_t>(rect.right - rect.left);
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            std::uint32_t* const to = surface_->pixels() + static_cast<std::ptrdiff_t>(y) * surface_->stride() + rect.left;
            const std::uint32_t* const from = pixels_.get() +
                                              static_cast<std::size_t>(y - bounds_.top) * static_cast<std::size_t>(width()) +
                                              (rect.left - bounds_.left);
            // An unchanged row is not written, so a paint that redraws the same pixels returns
            // false and calls no after_write.
            if (std::equal(from, from + columns, to)) continue;
            std::memcpy(to, from, columns * sizeof(std::uint32_t));
            changed = true;
        }
    }
    if (changed) surface_->after_write();
    return changed;
}

}  // namespace platform::detail
