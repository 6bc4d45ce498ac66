/*
 * Draws on 32-bit pixel surfaces, whose strides count pixels rather than bytes: it fills the boxes
 * of an area with one value, wraps a surface as a pixman image, and merges a source block into a
 * surface by a three-operand raster code. combine_block clips the block to the area, finds where
 * each remaining box starts in the destination and in the source, and hands that pair to
 * combine_box. combine_box has a plain loop for four common codes and sends every other code
 * through the general apply_rop3.
 */
#include "platform/linux/gdi/raster.h"
#include "platform/linux/gdi/drawing_libraries.h"

#include <algorithm>

namespace platform::gdi {
namespace {

constexpr unsigned code_srccopy = 0xCC;
constexpr unsigned code_srcpaint = 0xEE;
constexpr unsigned code_srcand = 0x88;
constexpr unsigned code_srcinvert = 0x66;

// Runs the operation over a width by height block, one row at a time; each stride is in pixels,
// and the output pixel is both read and overwritten.
template <class Operation>
void combine_rows(std::uint32_t* destination, int destination_stride, std::uint32_t const* source, int source_stride,
                  int width, int height, Operation operation) {
    for (int row = 0; row < height; ++row) {
        std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(row) * destination_stride;
        std::uint32_t const* in = source + static_cast<std::ptrdiff_t>(row) * source_stride;
        for (int column = 0; column < width; ++column) out[column] = operation(in[column], out[column]);
    }
}

void combine_box(std::uint32_t* destination, int destination_stride, std::uint32_t const* source, int source_stride,
                 int width, int height, unsigned code, std::uint32_t pattern) {
    // These four cases give the same result as apply_rop3 with the same code, without its
    // per-pixel loop over eight terms.
    switch (code) {
    case code_srccopy:
        combine_rows(destination, destination_stride, source, source_stride, width, height,
                     [](std::uint32_t s, std::uint32_t) { return s; });
        break;
    case code_srcpaint:
        combine_rows(destination, destination_stride, source, source_stride, width, height,
                     [](std::uint32_t s, std::uint32_t d) { return s | d; });
        break;
    case code_srcand:
        combine_rows(destination, destination_stride, source, source_stride, width, height,
                     [](std::uint32_t s, std::uint32_t d) { return s & d; });
        break;
    case code_srcinvert:
        combine_rows(destination, destination_stride, source, source_stride, width, height,
                     [](std::uint32_t s, std::uint32_t d) { return s ^ d; });
        break;
    default:
        combine_rows(destination, destination_stride, source, source_stride, width, height,
                     [code, pattern](std::uint32_t s, std::uint32_t d) { return apply_rop3(code, pattern, s, d); });
        break;
    }
}

}  // namespace

void fill_area(PixelSurface& surface, Area const& area, std::uint32_t value) {
    int count = 0;
    pixman_box32_t const* boxes = area.boxes(&count);
    for (int i = 0; i < count; ++i) {
        drawing_libraries().pixman_fill(surface.pixels(), surface.stride(), 32, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1,
                    boxes[i].y2 - boxes[i].y1, value);
    }
}

// pixman wants the stride in bytes, so the surface's pixel stride is multiplied by 4; the image
// uses the surface's pixels and does not copy them.
pixman_image_t* image_of(PixelSurface& surface) {
    return drawing_libraries().pixman_image_create_bits(PIXMAN_a8r8g8b8, surface.width(), surface.height(), surface.pixels(),
                                    surface.stride() * 4);
}

// Each set bit of the code picks one combination of pattern, source and destination, with term bit
// 4 for pattern, 2 for source and 1 for destination, and the result ORs those combinations bit by
// bit. For example, 0xCC sets terms 2, 3, 6 and 7, which all take the source and cover both values
// of pattern and destination, so the result is the source.
std::uint32_t apply_rop3(unsigned code, std::uint32_t pattern, std::uint32_t source, std::uint32_t destination) {
    std::uint32_t result = 0;
    for (unsigned term = 0; term < 8; ++term) {
        if ((code >> term & 1) == 0) continue;
        result |= (term & 4 ? pattern : ~pattern) & (term & 2 ? source : ~source) &
                  (term & 1 ? destination : ~destination);
    }
    return result;
}

void combine_block(PixelSurface& destination, Area const& area, int x, int y, int width, int height,
                   std::uint32_t const* source, int source_stride, unsigned code, std::uint32_t pattern) {
    // The source is placed with its (0, 0) at (x, y), so its pixels are reached only where the
    // block overlaps the area.
    Area target(x, y, x + width, y + height);
    target.intersect(area);
    int count = 0;
    pixman_box32_t const* boxes = target.boxes(&count);
    for (int i = 0; i < count; ++i) {
        pixman_box32_t const& box = boxes[i];
        std::uint32_t* out = destination.pixels() + static_cast<std::ptrdiff_t>(box.y1) * destination.stride() + box.x1;
        // The source is indexed from the box's corner relative to (x, y), which keeps each clipped
        // box lined up with the matching part of the block.
        std::uint32_t const* in = source + static_cast<std::ptrdiff_t>(box.y1 - y) * source_stride + (box.x1 - x);
        combine_box(out, destination.stride(), in, source_stride, box.x2 - box.x1, box.y2 - box.y1, code, pattern);
    }
}

}  // namespace platform::gdi
