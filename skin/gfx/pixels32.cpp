/*
 * Gives the pixels of a canvas rectangle, cut to the canvas clip, as a PixelImage. When the canvas
 * draws into a 32-bit top-down DIB section with bits, the pixels are a view into those bits, cut
 * again to the bitmap. Otherwise read_pixels copies them out, and write_back copies them in.
 */
#include "skin/gfx/pixels32.h"

#include <algorithm>
#include <cstdint>

#include "skin/gfx/platform_pictures.h"

namespace skinner {

Pixels32::Pixels32(Canvas& canvas, const RECT& rectangle) : canvas_(canvas) {
    const RECT& clip = canvas.get_clip();
    area_ = {std::max(clip.left, rectangle.left), std::max(clip.top, rectangle.top),
             std::min(clip.right, rectangle.right), std::min(clip.bottom, rectangle.bottom)};
    // An empty intersection leaves pixels_ empty, so empty() is true and write_back does nothing.
    if (area_.right <= area_.left || area_.bottom <= area_.top) return;
    if (!view_in_place()) pixels_ = read_pixels(canvas.get_dc(), area_);
}

bool Pixels32::view_in_place() {
    HGDIOBJ const bitmap = GetCurrentObject(canvas_.get_dc(), OBJ_BITMAP);
    DIBSECTION section{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)) return false;
    const BITMAP& bits = section.dsBm;
    // A non-negative biHeight means the rows are stored bottom-up, which does not match the view's
    // top-down rows.
    if (bits.bmBits == nullptr || bits.bmBitsPixel != 32 || section.dsBmih.biHeight >= 0) return false;
    // What lies outside the bitmap is not drawn, as a copy to it would be clipped.
    area_ = {std::max<LONG>(area_.left, 0), std::max<LONG>(area_.top, 0), std::min<LONG>(area_.right, bits.bmWidth),
             std::min<LONG>(area_.bottom, bits.bmHeight)};
    if (area_.right <= area_.left || area_.bottom <= area_.top) return true;
    // bmWidthBytes counts bytes; at 4 bytes a pixel, dividing by 4 gives the row step in pixels.
    int const stride = bits.bmWidthBytes / 4;
    auto* first = static_cast<std::uint32_t*>(bits.bmBits) + static_cast<std::ptrdiff_t>(area_.top) * stride + area_.left;
    pixels_ = PixelImage::view_of(first, area_.right - area_.left, area_.bottom - area_.top, stride);
    return true;
}

void Pixels32::write_back() const {
    if (!empty() && !pixels_.is_view()) write_pixels(canvas_.get_dc(), area_, pixels_);
}

}  // namespace skinner
