// BitBlt, StretchBlt and PatBlt.
#include <algorithm>
#include <vector>

#include "platform/linux/gdi/device_context.h"
#include "platform/linux/gdi/drawing_libraries.h"
#include "platform/linux/gdi/raster.h"

using namespace platform::gdi;

namespace {

// Each of these ROP3 codes has its own path. BitBlt hands a copy between two different surfaces to
// pixman. pattern_blit fills the other three straight away. Every other code goes through
// combine_block.
constexpr unsigned code_srccopy = 0xCC;
constexpr unsigned code_patcopy = 0xF0;
constexpr unsigned code_blackness = 0x00;
constexpr unsigned code_whiteness = 0xFF;

// The shift binds tighter than the mask, so bits 16 to 23 are taken. For example, 0x00CC0020 >> 16
// is 0xCC, and masking leaves 0xCC, the copy code.
unsigned code_of(DWORD raster_operation) { return raster_operation >> 16 & 0xFF; }

// combine_block gets this value for every code, even codes that ignore the pattern. With no brush
// or a null brush selected it is 0.
std::uint32_t pattern_of(DeviceContext& dc) {
    Brush const* brush = dc.brush();
    return brush != nullptr && !brush->is_null() ? pixel_of(brush->colour) : 0;
}

// A rectangle in surface coordinates.
struct Box {
    int x;
    int y;
    int width;
    int height;
    // A box with a zero or negative side counts as empty, which covers a source that fit_source
    // pushed wholly off its surface.
    bool empty() const { return width <= 0 || height <= 0; }
};

// Writes into the destination's pixels, bringing them up to date first and storing them
// back after.
template <class Work>
void write_to(PixelSurface& surface, Work work) {
    // write_to brackets only the destination. BitBlt and stretch call before_read on their source
    // surface themselves before reading it.
    surface.before_read();
    work();
    surface.after_write();
}

// The clip region on the destination image keeps pixels of to that lie outside area untouched. The
// source rectangle starts at (source_x, source_y) and has to's size. Both images from image_of are
// released here once the composite is done.
void copy_with_pixman(PixelSurface& destination, Area& area, Box to, PixelSurface& source, int source_x,
                      int source_y) {
    pixman_image_t* destination_image = image_of(destination);
    pixman_image_t* source_image = image_of(source);
    drawing_libraries().pixman_image_set_clip_region32(destination_image, area.raw());
    drawing_libraries().pixman_image_composite32(PIXMAN_OP_SRC, source_image, nullptr, destination_image, source_x, source_y, 0, 0,
                             to.x, to.y, to.width, to.height);
    drawing_libraries().pixman_image_unref(source_image);
    drawing_libraries().pixman_image_unref(destination_image);
}

// The rectangle is packed with a row stride of from.width. Rows are read without bounds checks, so
// from must already lie inside the source, as fit_source ensures. BitBlt combines from this
// separate buffer, so when source and destination share a surface every source pixel is read
// before any is overwritten.
std::vector<std::uint32_t> copy_block(PixelSurface& source, Box from) {
    std::vector<std::uint32_t> block(static_cast<std::size_t>(from.width) * from.height);
    for (int row = 0; row < from.height; ++row) {
        std::uint32_t const* in = source.pixels() + static_cast<std::ptrdiff_t>(from.y + row) * source.stride() + from.x;
        std::copy_n(in, from.width, block.begin() + static_cast<std::ptrdiff_t>(row) * from.width);
    }
    return block;
}

// Shrinks a source box to the source surface, moving the destination box with it.
void fit_source(PixelSurface const& source, Box& from, Box& to) {
    // Take a source 100 wide. With from.x = -10 and width 50, left is 10 and right is 0, so from
    // becomes x 0, width 40, and to moves right by 10. With from.x = 120 and width 10, right is 30
    // and the width becomes -20, which is empty.
    int const left = std::max(0, -from.x);
    int const top = std::max(0, -from.y);
    int const right = std::max(0, from.x + from.width - source.width());
    int const bottom = std::max(0, from.y + from.height - source.height());
    from = Box{from.x + left, from.y + top, from.width - left - right, from.height - top - bottom};
    // to always takes from's trimmed size, so both boxes keep matching sizes for combine_block's
    // single width and height.
    to = Box{to.x + left, to.y + top, from.width, from.height};
}

// Draws a rectangle given in context coordinates, moved to surface coordinates by the origin. It
// returns TRUE even when nothing is drawn: for a non-positive size, or for a pattern-using code
// with no brush or a null brush.
BOOL pattern_blit(DeviceContext& dc, int x, int y, int width, int height, unsigned code) {
    if (width <= 0 || height <= 0) return TRUE;
    if (uses_pattern(code) && (dc.brush() == nullptr || dc.brush()->is_null())) return TRUE;
    PixelSurface& surface = dc.surface();
    Area area = dc.drawable();
    int const left = x + dc.origin().x;
    int const top = y + dc.origin().y;
    area.intersect(Area(left, top, left + width, top + height));
    write_to(surface, [&] {
        if (code == code_patcopy || code == code_blackness || code == code_whiteness) {
            // Blackness and whiteness write fixed values whatever brush is selected. Pattern copy
            // writes the brush's pixel.
            std::uint32_t const value = code == code_patcopy ? pattern_of(dc) : code == code_blackness ? 0 : 0xFFFFFF;
            fill_area(surface, area, value);
            return;
        }
        // The destination's own pixels, starting at the bounds' top-left with the surface stride,
        // are passed as the block. Each result is therefore computed from the pixel it replaces
        // and the pattern.
        RECT const box = area.bounds();
        // bounds is taken before this check, but start is only computed for an area that is not
        // empty.
        if (area.empty()) return;
        std::uint32_t const* start = surface.pixels() + static_cast<std::ptrdiff_t>(box.top) * surface.stride() + box.left;
        combine_block(surface, area, box.left, box.top, box.right - box.left, box.bottom - box.top, start,
                      surface.stride(), code, pattern_of(dc));
    });
    return TRUE;
}

// Samples the source at nearest neighbour into a temporary block. The block covers only the
// bounding box of the drawable part of to. That block is then combined into the destination, still
// clipped by area. The source is not clipped here: pixels outside it are left to pixman's
// sampling.
BOOL stretch(DeviceContext& destination, Box to, DeviceContext& source, Box from, unsigned code) {
    PixelSurface& target = destination.surface();
    PixelSurface& origin = source.surface();
    Area area = destination.drawable();
    area.intersect(Area(to.x, to.y, to.x + to.width, to.y + to.height));
    if (area.empty()) return TRUE;
    RECT const bounds = area.bounds();
    Box const part{bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
    origin.before_read();
    // The block is packed. pixman writes it with a stride of part.width * 4 bytes, one 4-byte
    // a8r8g8b8 pixel per column.
    std::vector<std::uint32_t> block(static_cast<std::size_t>(part.width) * part.height);
    pixman_image_t* block_image = drawing_libraries().pixman_image_create_bits(PIXMAN_a8r8g8b8, part.width, part.height, block.data(),
                                                           part.width * 4);
    pixman_image_t* source_image = image_of(origin);
    pixman_transform_t transform;
    // The scale maps destination to source. For example, 200 source columns into 100 destination
    // columns gives a scale of 2.0, so destination column 10 samples source column 20 + from.x.
    // The two matrix entries below add from.x and from.y after scaling.
    drawing_libraries().pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(from.width) / to.width),
                                pixman_double_to_fixed(static_cast<double>(from.height) / to.height));
    transform.matrix[0][2] = pixman_int_to_fixed(from.x);
    transform.matrix[1][2] = pixman_int_to_fixed(from.y);
    drawing_libraries().pixman_image_set_transform(source_image, &transform);
    // Nearest filtering copies one source pixel per destination pixel, with no blending between
    // neighbours.
    drawing_libraries().pixman_image_set_filter(source_image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // The source origin (part.x - to.x, part.y - to.y) lines the block up with part. If to.x is 50
    // and part.x is 60, block column 0 holds stretched column 10.
    drawing_libraries().pixman_image_composite32(PIXMAN_OP_SRC, source_image, nullptr, block_image, part.x - to.x, part.y - to.y, 0, 0,
                             0, 0, part.width, part.height);
    drawing_libraries().pixman_image_unref(source_image);
    drawing_libraries().pixman_image_unref(block_image);
    write_to(target, [&] {
        combine_block(target, area, part.x, part.y, part.width, part.height, block.data(), part.width, code,
                      pattern_of(destination));
    });
    return TRUE;
}

}  // namespace

// An unknown handle fails with FALSE. Every coordinate and size passes through bounded before use.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD raster_operation) {
    auto lock = lock_drawing();
    DeviceContext* context = find<DeviceContext>(dc);
    if (context == nullptr) return FALSE;
    return pattern_blit(*context, bounded(x), bounded(y), bounded(width), bounded(height), code_of(raster_operation));
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
            DWORD raster_operation) {
    auto lock = lock_drawing();
    x = bounded(x);
    y = bounded(y);
    width = bounded(width);
    height = bounded(height);
    source_x = bounded(source_x);
    source_y = bounded(source_y);
    unsigned const code = code_of(raster_operation);
    DeviceContext* target = find<DeviceContext>(destination);
    if (target == nullptr) return FALSE;
    // Codes that take no source go to pattern_blit before the source handle is looked up. An
    // invalid source handle is therefore accepted for them.
    if (!uses_source(code)) return pattern_blit(*target, x, y, width, height, code);
    DeviceContext* origin = find<DeviceContext>(source);
    if (origin == nullptr) return FALSE;
    // An empty size still succeeds, as it does in pattern_blit.
    if (width <= 0 || height <= 0) return TRUE;
    PixelSurface& from_surface = origin->surface();
    PixelSurface& to_surface = target->surface();
    Box from{source_x + origin->origin().x, source_y + origin->origin().y, width, height};
    Box to{x + target->origin().x, y + target->origin().y, width, height};
    fit_source(from_surface, from, to);
    if (from.empty()) return TRUE;
    Area area = target->drawable();
    area.intersect(Area(to.x, to.y, to.x + to.width, to.y + to.height));
    if (area.empty()) return TRUE;
    from_surface.before_read();
    // When both contexts draw on one surface, even a plain copy goes through copy_block's separate
    // buffer, so overlapping rectangles read unchanged pixels.
    bool const same = &from_surface == &to_surface;
    write_to(to_surface, [&] {
        if (code == code_srccopy && !same) {
            copy_with_pixman(to_surface, area, to, from_surface, from.x, from.y);
            return;
        }
        std::vector<std::uint32_t> const block = copy_block(from_surface, from);
        // The block stride from.width matches copy_block's packing. to and from have equal sizes
        // after fit_source.
        combine_block(to_surface, area, to.x, to.y, to.width, to.height, block.data(), from.width, code,
                      pattern_of(*target));
    });
    return TRUE;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD raster_operation) {
    auto lock = lock_drawing();
    // The sizes are compared before bounding. Equal sizes, negative ones included, take BitBlt's
    // path and its result.
    if (width == source_width && height == source_height) {
        return BitBlt(destination, x, y, width, height, source, source_x, source_y, raster_operation);
    }
    x = bounded(x);
    y = bounded(y);
    width = bounded(width);
    height = bounded(height);
    source_x = bounded(source_x);
    source_y = bounded(source_y);
    source_width = bounded(source_width);
    source_height = bounded(source_height);
    unsigned const code = code_of(raster_operation);
    DeviceContext* target = find<DeviceContext>(destination);
    DeviceContext* origin = find<DeviceContext>(source);
    if (target == nullptr) return FALSE;
    if (!uses_source(code)) return pattern_blit(*target, x, y, width, height, code);
    // Unlike BitBlt, a missing source or a non-positive size of either rectangle fails here with
    // FALSE.
    if (origin == nullptr || width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return FALSE;
    Box const to{x + target->origin().x, y + target->origin().y, width, height};
    Box const from{source_x + origin->origin().x, source_y + origin->origin().y, source_width, source_height};
    return stretch(*target, to, *origin, from, code);
}
