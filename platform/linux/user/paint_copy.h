// The pixels a paint draws on (inside the Linux back end only). A window's surface is shared
// with the screen, which composes from it whenever any window on it changes: a paint drawn
// straight onto it could be shown half done (erased, not yet drawn) and, were it then left
// out as unchanged, stay so. A paint draws on a copy of the part of the surface it covers
// instead, and the surface takes the finished pixels at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/linux/gdi/surface.h"

namespace platform::detail {

class PaintCopy final : public gdi::PixelSurface {
public:
    // A copy of the surface's pixels inside visible (surface coordinates, within the surface).
    PaintCopy(std::shared_ptr<gdi::PixelSurface> surface, std::vector<RECT> visible);

    std::uint32_t* pixels() override { return pixels_.get(); }
    int width() const override { return bounds_.right - bounds_.left; }
    int height() const override { return bounds_.bottom - bounds_.top; }
    int stride() const override { return width(); }

    // Where the copy's (0, 0) lies on the surface.
    POINT at() const { return POINT{bounds_.left, bounds_.top}; }
    // The visible rectangles in the copy's own coordinates.
    std::vector<RECT> visible_here() const;
    const std::shared_ptr<gdi::PixelSurface>& surface() const { return surface_; }
    bool empty() const { return width() <= 0 || height() <= 0; }

    // Puts the visible pixels that differ onto the surface; false when none did.
    bool put_back();

private:
    std::shared_ptr<gdi::PixelSurface> surface_;
    std::vector<RECT> visible_;
    RECT bounds_{};
    std::unique_ptr<std::uint32_t[]> pixels_;  // filled from the surface, so never cleared first
};

}  // namespace platform::detail
