/*
 * Loads skin pictures through one program-wide loader and draws them into pixel images. A picture
 * keeps its colour image and an optional companion that serves as a mask or as an alpha source;
 * alpha is folded into the colour image once, at load. Drawing splits the picture part into frame
 * pieces and picks a way to draw each one. Alpha pictures are first rendered into a scratch image
 * the size of the visible destination and then blended.
 */
#include "skin/gfx/picture.h"

#include <algorithm>
#include <utility>

#include "skin/gfx/platform_pictures.h"

namespace skinner {

namespace {

std::shared_ptr<const PictureLoader>& loader_slot() {
    // A function-local static, so the slot exists on first use; null means the platform's loader
    // is made on demand.
    static std::shared_ptr<const PictureLoader> loader;
    return loader;
}

bool is_one_scaled_pixel(const RECT& source, int scale) {
    return source.right - source.left == scale && source.bottom - source.top == scale;
}

// An edge whose source is one scaled pixel long in the direction the edge runs.
bool is_one_scaled_pixel_long(const FramePiece& piece, int scale) {
    const RECT& from = piece.source;
    if (piece.kind == FramePiece::Kind::top_bottom_edge) return from.right - from.left == scale;
    if (piece.kind == FramePiece::Kind::side_edge) return from.bottom - from.top == scale;
    return false;
}

}  // namespace

std::shared_ptr<const PictureLoader> set_picture_loader(std::shared_ptr<const PictureLoader> loader) {
    return std::exchange(loader_slot(), std::move(loader));
}

std::shared_ptr<const PictureLoader> get_picture_loader() {
    if (!loader_slot()) loader_slot() = std::make_shared<PictureLoader>(decode_with_platform, get_screen_depth());
    return loader_slot();
}

Picture::Picture(const std::u16string& source, const std::u16string& name, int scale) : source_(source), name_(name), scale_(scale) {
    auto loader = get_picture_loader();
    if (!loader) return;
    if (auto images = loader->load(source, name, scale)) {
        images_ = std::move(*images);
        // A load that yields an empty colour image counts as unloaded.
        loaded_ = !images_.colour.empty();
        if (loaded_ && has_alpha()) take_alpha_from_companion();
    }
}

// The companion's low byte becomes the colour image's alpha byte, in place; the companion's
// pixels are then dropped (nothing reads them again), and an empty companion stays to say
// that the picture has alpha. A large skin picture is thus held once, not twice.
void Picture::take_alpha_from_companion() {
    PixelImage& colour = images_.colour;
    const PixelImage& companion = *images_.companion;
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            std::uint32_t const alpha =
                x < companion.width && y < companion.height ? companion.at(x, y) & 0xFF : 0;
            colour.at(x, y) = (colour.at(x, y) & 0x00FFFFFF) | alpha << 24;
        }
    images_.companion = PixelImage();
}

void Picture::draw(PixelImage& target, const RECT& destination, const POINT points[4], bool stretch) const {
    if (!loaded_ || destination.right <= destination.left || destination.bottom <= destination.top) return;
    if (!has_alpha()) {
        draw_frame(target, destination, points, stretch, {&images_.colour, has_mask() ? &*images_.companion : nullptr},
                   ScaledPixelRule::fill);
        return;
    }
    // The visible part of the picture at the destination's size with its alpha, then
    // blended: a small target (a lamp's rectangle of a large background) renders no more.
    RECT const visible{std::max<LONG>(destination.left, 0), std::max<LONG>(destination.top, 0),
                       std::min<LONG>(destination.right, target.width), std::min<LONG>(destination.bottom, target.height)};
    if (visible.right <= visible.left || visible.bottom <= visible.top) return;
    // Example: destination (-10, 5)-(30, 25) on a 20 by 20 target gives visible (0, 5)-(20, 20), a
    // 20 by 15 part and placed (-10, 0)-(30, 20). The picture thus lands in the part where it
    // would land in the target.
    PixelImage part(visible.right - visible.left, visible.bottom - visible.top);
    RECT const placed{destination.left - visible.left, destination.top - visible.top, destination.right - visible.left,
                      destination.bottom - visible.top};
    render_with_alpha(part, placed, points, stretch);
    blend(target, visible, part);
}

PixelImage Picture::combined_with_alpha() const {
    PixelImage combined(images_.colour.width, images_.colour.height);
    const PixelImage* companion = images_.companion ? &*images_.companion : nullptr;
    for (int y = 0; y < combined.height; ++y)
        for (int x = 0; x < combined.width; ++x) {
            // Without a companion every pixel is opaque; a companion smaller than the colour image
            // leaves the uncovered pixels at alpha 0.
            std::uint32_t alpha = 0xFF;
            if (companion != nullptr)
                alpha = x < companion->width && y < companion->height ? companion->at(x, y) & 0xFF : 0;
            combined.at(x, y) = (images_.colour.at(x, y) & 0x00FFFFFF) | alpha << 24;
        }
    return combined;
}

void Picture::render_with_alpha(PixelImage& target, const RECT& destination, const POINT points[4], bool stretch,
                                bool smooth) const {
    if (!loaded_ || destination.right <= destination.left || destination.bottom <= destination.top) return;
    // The colour image already carries its alpha from loading, so it is drawn directly; otherwise
    // a combined copy is built on each call.
    if (has_alpha()) {
        draw_frame(target, destination, points, stretch, {&images_.colour, nullptr}, ScaledPixelRule::repeat_edges,
                   smooth);
        return;
    }
    PixelImage const combined = combined_with_alpha();
    draw_frame(target, destination, points, stretch, {&combined, nullptr}, ScaledPixelRule::repeat_edges, smooth);
}

void Picture::draw_frame(PixelImage& target, const RECT& destination, const POINT points[4], bool stretch,
                         const BlitSource& source, ScaledPixelRule rule, bool smooth) const {
    for (const FramePiece& piece : frame_pieces(points, destination, get_width(), get_height())) {
        const RECT& to = piece.destination;
        const RECT& from = piece.source;
        // Choices are tried in order. Corners copy 1:1, and with repeat_edges an edge one scaled
        // pixel long is repeated (at scale 2, a top edge source 2 pixels wide). A source one
        // scaled pixel square is filled with that pixel. Smooth stretching applies only when asked
        // for and with no mask; otherwise the piece is stretched or tiled.
        if (piece.kind == FramePiece::Kind::corner)
            blit(target, to, source, from.left, from.top);
        else if (rule == ScaledPixelRule::repeat_edges && is_one_scaled_pixel_long(piece, scale_))
            tile_blit_masked(target, to, source, from);
        else if (is_one_scaled_pixel(from, scale_))
            fill_from_pixel(target, to, source, from.left, from.top);
        else if (stretch && smooth && source.mask == nullptr)
            smooth_stretch_blit(target, to, *source.colour, from);
        else if (stretch)
            stretch_blit(target, to, source, from);
        else
            tile_blit_masked(target, to, source, from);
    }
}

bool Picture::is_transparent_at(int x, int y) const {
    // A point outside the picture is transparent, and without a mask every inside point is opaque.
    // A point past the mask, or a mask pixel whose colour bytes are zero, is transparent.
    if (x < 0 || y < 0 || x >= get_width() || y >= get_height()) return true;
    if (!has_mask()) return false;
    const PixelImage& mask = *images_.companion;
    return x >= mask.width || y >= mask.height || (mask.at(x, y) & 0x00FFFFFF) == 0;
}

}  // namespace skinner
