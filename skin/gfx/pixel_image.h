// A 32-bit picture in memory (blue, green, red, alpha in memory order, rows top-down) and the
// blits that skin drawing is made of: copy, stretch, tile, fill, masked drawing and blending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/windows.h"

namespace skinner {

struct PixelImage {
    int width = 0;
    int height = 0;
    // The image's own pixels, rows `width` apart; empty in a view.
    std::vector<std::uint32_t> pixels;

    PixelImage() = default;
    PixelImage(int w, int h, std::uint32_t value = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), value) {}

    // A view of pixels kept elsewhere (a bitmap's bits, rows `stride` pixels apart): drawing
    // on it draws there. A copy of a view is a view of the same pixels.
    static PixelImage view_of(std::uint32_t* first, int w, int h, int stride) {
        PixelImage image;
        image.width = w;
        image.height = h;
        image.view_ = first;
        image.view_stride_ = stride;
        return image;
    }

    bool empty() const { return width <= 0 || height <= 0; }
    bool is_view() const { return view_ != nullptr; }
    const std::uint32_t* row(int y) const { return first() + static_cast<std::ptrdiff_t>(y) * stride(); }
    std::uint32_t* row(int y) { return first() + static_cast<std::ptrdiff_t>(y) * stride(); }
    std::uint32_t at(int x, int y) const { return row(y)[x]; }
    std::uint32_t& at(int x, int y) { return row(y)[x]; }

private:
    const std::uint32_t* first() const { return view_ != nullptr ? view_ : pixels.data(); }
    std::uint32_t* first() { return view_ != nullptr ? view_ : pixels.data(); }
    int stride() const { return view_ != nullptr ? view_stride_ : width; }

    std::uint32_t* view_ = nullptr;
    int view_stride_ = 0;
};

// How source pixels land on the destination: copied, or (with a mask whose white marks
// opaque pixels) the mask ORed in and then the colour ANDed in.
struct BlitSource {
    const PixelImage* colour = nullptr;
    const PixelImage* mask = nullptr;
};

// Copies the source rectangle 1:1 to the destination rectangle's top-left; both are clipped.
void blit(PixelImage& target, const RECT& destination, const BlitSource& source, int source_x, int source_y);
// Scales the source rectangle onto the destination rectangle (nearest pixel); nothing unless
// all four sizes are positive.
void stretch_blit(PixelImage& target, const RECT& destination, const BlitSource& source, const RECT& from);
// Covers the destination with copies of the source block, left to right and top to bottom
// (through the mask when the source has one).
void tile_blit_masked(PixelImage& target, const RECT& destination, const BlitSource& source, const RECT& from);
// Scales the source rectangle onto the destination rectangle, each destination pixel weighed
// from the four source pixels nearest its centre (all four bytes, alpha too), never reading
// outside the source rectangle; nothing unless all four sizes are positive.
void smooth_stretch_blit(PixelImage& target, const RECT& destination, const PixelImage& source, const RECT& from);
// Fills the destination with the colour pixel at (x, y) unless the mask there is not white.
void fill_from_pixel(PixelImage& target, const RECT& destination, const BlitSource& source, int x, int y);
// Blends the source (alpha in the top byte) over the destination rectangle's pixels, two
// channels at a time.
void blend(PixelImage& target, const RECT& destination, const PixelImage& source);

// Fills a rectangle with a value, clipped.
void fill(PixelImage& target, const RECT& destination, std::uint32_t value);

}  // namespace skinner
