#include "skin/gfx/pixel_image.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skinner {

namespace {

constexpr std::uint32_t colour_bits = 0x00FFFFFF;

RECT clipped_to(const PixelImage& image, const RECT& r) {
    return {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, image.width),
            std::min<LONG>(r.bottom, image.height)};
}

bool inside(const PixelImage& image, int x, int y) { return x >= 0 && y >= 0 && x < image.width && y < image.height; }

// The value that lands on a destination pixel from source pixel (x, y).
void put(std::uint32_t& out, const BlitSource& source, int x, int y) {
    if (!inside(*source.colour, x, y)) return;
    std::uint32_t colour = source.colour->at(x, y);
    if (source.mask == nullptr) {
        out = colour;
        return;
    }
    std::uint32_t mask = inside(*source.mask, x, y) ? source.mask->at(x, y) : 0;
    out = (out | mask) & colour;
}

}  // namespace

void blit(PixelImage& target, const RECT& destination, const BlitSource& source, int source_x, int source_y) {
    RECT r = clipped_to(target, destination);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            put(target.at(x, y), source, source_x + x - destination.left, source_y + y - destination.top);
}

// The source column of each destination column of the clipped rectangle, worked out once
// for all rows; -1 where it falls outside the source image.
std::vector<int> stretched_columns(const RECT& r, const RECT& destination, const RECT& from, const PixelImage& source) {
    long long const dw = destination.right - destination.left, sw = from.right - from.left;
    std::vector<int> columns(static_cast<std::size_t>(r.right - r.left));
    for (int x = r.left; x < r.right; ++x) {
        int const sx = static_cast<int>(from.left + (x - destination.left) * sw / dw);
        columns[static_cast<std::size_t>(x - r.left)] = sx >= 0 && sx < source.width ? sx : -1;
    }
    return columns;
}

void stretch_blit(PixelImage& target, const RECT& destination, const BlitSource& source, const RECT& from) {
    long long dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    long long sw = from.right - from.left, sh = from.bottom - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    RECT r = clipped_to(target, destination);
    if (r.right <= r.left || r.bottom <= r.top) return;
    std::vector<int> const columns = stretched_columns(r, destination, from, *source.colour);
    bool const every_column = std::find(columns.begin(), columns.end(), -1) == columns.end();
    std::size_t const width = columns.size();
    int copied_from_row = -1;  // an earlier destination row that shows the same source row
    int copied_source_row = -1;
    for (int y = r.top; y < r.bottom; ++y) {
        int sy = static_cast<int>(from.top + (y - destination.top) * sh / dh);
        if (sy < 0 || sy >= source.colour->height) continue;
        std::uint32_t* out = &target.at(r.left, y);
        if (source.mask == nullptr) {
            // A row that shows the same source row as the last one, whole, is that row again.
            if (every_column && sy == copied_source_row) {
                std::copy_n(&target.at(r.left, copied_from_row), width, out);
                continue;
            }
            const std::uint32_t* in = source.colour->row(sy);
            for (std::size_t i = 0; i < width; ++i)
                if (columns[i] >= 0) out[i] = in[columns[i]];
            copied_from_row = y;
            copied_source_row = sy;
            continue;
        }
        for (std::size_t i = 0; i < width; ++i)
            if (columns[i] >= 0) put(out[i], source, columns[i], sy);
    }
}

void tile_blit_masked(PixelImage& target, const RECT& destination, const BlitSource& source, const RECT& from) {
    long long sw = from.right - from.left, sh = from.bottom - from.top;
    if (sw < 1 || sh < 1 || destination.right <= destination.left || destination.bottom <= destination.top) return;
    RECT r = clipped_to(target, destination);
    for (int y = r.top; y < r.bottom; ++y) {
        int sy = static_cast<int>(from.top + (y - destination.top) % sh);
        for (int x = r.left; x < r.right; ++x)
            put(target.at(x, y), source, static_cast<int>(from.left + (x - destination.left) % sw), sy);
    }
}

namespace {

// Where a destination pixel's centre falls in a source span, in 1/256 of a source pixel,
// kept between the first and the last source pixel.
long long source_position(long long offset, long long destination_size, long long source_size) {
    long long position = (2 * offset + 1) * source_size * 256 / (2 * destination_size) - 128;
    return std::clamp(position, 0LL, (source_size - 1) * 256);
}

std::uint32_t weighed(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, std::uint32_t fx,
                      std::uint32_t fy) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto byte = [shift](std::uint32_t p) -> std::uint64_t { return (p >> shift) & 0xFF; };
        std::uint64_t sum = byte(p00) * (256 - fx) * (256 - fy) + byte(p10) * fx * (256 - fy) +
                            byte(p01) * (256 - fx) * fy + byte(p11) * fx * fy;
        result |= static_cast<std::uint32_t>((sum + 32768) >> 16) << shift;
    }
    return result;
}

}  // namespace

void smooth_stretch_blit(PixelImage& target, const RECT& destination, const PixelImage& source, const RECT& from) {
    long long dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    RECT inside_source = clipped_to(source, from);
    long long sw = inside_source.right - inside_source.left, sh = inside_source.bottom - inside_source.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || from.right - from.left != sw || from.bottom - from.top != sh) {
        if (dw > 0 && dh > 0) stretch_blit(target, destination, {&source, nullptr}, from);
        return;
    }
    RECT r = clipped_to(target, destination);
    for (int y = r.top; y < r.bottom; ++y) {
        long long py = source_position(y - destination.top, dh, sh);
        int y0 = static_cast<int>(from.top + py / 256);
        int y_next = std::min<int>(y0 + 1, static_cast<int>(from.bottom - 1));
        auto fy = static_cast<std::uint32_t>(py % 256);
        for (int x = r.left; x < r.right; ++x) {
            long long px = source_position(x - destination.left, dw, sw);
            int x0 = static_cast<int>(from.left + px / 256);
            int x_next = std::min<int>(x0 + 1, static_cast<int>(from.right - 1));
            target.at(x, y) = weighed(source.at(x0, y0), source.at(x_next, y0), source.at(x0, y_next), source.at(x_next, y_next),
                                      static_cast<std::uint32_t>(px % 256), fy);
        }
    }
}

void fill_from_pixel(PixelImage& target, const RECT& destination, const BlitSource& source, int x, int y) {
    if (!inside(*source.colour, x, y)) return;
    if (source.mask != nullptr && (!inside(*source.mask, x, y) || (source.mask->at(x, y) & colour_bits) != colour_bits))
        return;
    fill(target, destination, source.colour->at(x, y));
}

namespace {

// One pixel of the source over the destination, two channels at a time (blue and red,
// then green and alpha), each weighed by the source's alpha out of 256. Each channel comes
// out as (source * alpha + destination * (256 - alpha)) >> 8, which blend_four computes.
inline std::uint32_t blended(std::uint32_t s, std::uint32_t d) {
    std::uint32_t const a = s >> 24;
    auto pair = [a](std::uint32_t s2, std::uint32_t d2) { return ((((s2 - d2) * a) + (d2 << 8)) >> 8) & 0x00FF00FF; };
    std::uint32_t const red_blue = pair(s & 0x00FF00FF, d & 0x00FF00FF);
    std::uint32_t const green_alpha = pair((s >> 8) & 0x00FF00FF, (d >> 8) & 0x00FF00FF);
    return red_blue | green_alpha << 8;
}

#if defined(__SSE2__)
// Two pixels' channels (16 bits each) weighed by their alphas, as blended does.
inline __m128i blend_two(__m128i s, __m128i d) {
    __m128i const alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    __m128i const rest = _mm_sub_epi16(_mm_set1_epi16(256), alpha);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, alpha), _mm_mullo_epi16(d, rest)), 8);
}

// Four pixels at once; four transparent ones leave the destination as it is.
inline void blend_four(const std::uint32_t* in, std::uint32_t* out) {
    __m128i const s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i const zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) return;
    __m128i const d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    __m128i const low = blend_two(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    __m128i const high = blend_two(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}
#endif

void blend_row(const std::uint32_t* in, std::uint32_t* out, int width) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= width; i += 4) blend_four(in + i, out + i);
#endif
    for (; i < width; ++i) {
        // A transparent pixel leaves the destination as it is, which the sum gives too.
        if ((in[i] >> 24) != 0) out[i] = blended(in[i], out[i]);
    }
}

}  // namespace

void blend(PixelImage& target, const RECT& destination, const PixelImage& source) {
    // The destination pixels that have a source pixel: the rectangle clipped to both images.
    RECT r = clipped_to(target, destination);
    r.right = std::min<LONG>(r.right, destination.left + source.width);
    r.bottom = std::min<LONG>(r.bottom, destination.top + source.height);
    if (r.right <= r.left || r.bottom <= r.top) return;
    int const width = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y)
        blend_row(source.row(y - destination.top) + (r.left - destination.left), target.row(y) + r.left, width);
}

void fill(PixelImage& target, const RECT& destination, std::uint32_t value) {
    RECT r = clipped_to(target, destination);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) target.at(x, y) = value;
}

}  // namespace skinner
