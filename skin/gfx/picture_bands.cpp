/*
 * Splits a destination rectangle into a nine-piece frame from a picture's outer and inner corner
 * points, and maps destination coordinates across the three bands of an axis. Borders keep their
 * source size in the destination unless they must shrink to fit. The middle band takes the rest,
 * and every source rectangle is clipped to the picture.
 */
#include "skin/gfx/picture_bands.h"

#include <algorithm>

namespace skinner {

int map_band(int d, int position, int limit, const BandAxis& axis, bool stretch) {
    if (d < position || d >= limit) return -1;
    long long t = static_cast<long long>(d) - position;
    long long length = static_cast<long long>(limit) - position;
    long long first = axis.middle_begin - axis.origin;
    // The first band maps 1:1 from origin, and t equal to first still belongs to it. Example:
    // origin 0, middle 4 to 6, end 10, over [0, 20). Here d 3 gives 3 and d 17 gives 17 - 20 + 10
    // = 7. d 10 gives 4 when tiled and 4 + 6 * 2 / 12 = 5 when stretched.
    if (t <= first) return static_cast<int>(axis.origin + t);
    long long last_start = length - axis.end + axis.middle_end;
    if (t >= last_start) return static_cast<int>(t - length + axis.end);
    long long middle = axis.middle_end - axis.middle_begin;
    if (!stretch) return middle == 0 ? 0 : static_cast<int>(axis.middle_begin + (t - first) % middle);
    // Reaching here means first < t < last_start, so span is positive.
    long long span = last_start - first;
    return static_cast<int>(axis.middle_begin + (t - first) * middle / span);
}

BorderPair fit_borders(int first, int last, int extent) {
    first = std::max(first, 0);
    last = std::max(last, 0);
    extent = std::max(extent, 0);
    // The overflow is shared, with the odd pixel coming off the last border, and a border driven
    // below zero passes its deficit to the other. Example: 10 and 10 in 15 give 8 and 7. 2 and 10
    // in 4 give -2 and 6, then 0 and 4.
    long long over = static_cast<long long>(first) + last - extent;
    if (over <= 0) return {first, last};
    long long new_last = last - (over + 1) / 2;
    long long new_first = first - over / 2;
    if (new_first < 0) {
        new_last += new_first;
        new_first = 0;
    }
    if (new_last < 0) {
        new_first += new_last;
        new_last = 0;
    }
    return {static_cast<int>(new_first), static_cast<int>(new_last)};
}

namespace {

RECT rect(long long left, long long top, long long right, long long bottom) {
    return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT clip(const RECT& r, int width, int height) {
    return rect(std::clamp<long long>(r.left, 0, width), std::clamp<long long>(r.top, 0, height),
                std::clamp<long long>(r.right, 0, width), std::clamp<long long>(r.bottom, 0, height));
}

}  // namespace

std::vector<FramePiece> frame_pieces(const POINT points[4], const RECT& destination, int picture_width,
                                     int picture_height) {
    using Kind = FramePiece::Kind;
    std::vector<FramePiece> pieces;
    if (empty(destination)) return pieces;
    const long long L = points[0].x, T = points[0].y, x2 = points[1].x, y2 = points[1].y;
    const long long x3 = points[2].x, y3 = points[2].y, R = points[3].x, B = points[3].y;
    // Border widths from the points are clamped to [0, 2^30] so they fit in an int before fitting.
    BorderPair horizontal = fit_borders(int(std::clamp<long long>(x2 - L, 0, 1 << 30)),
                                        int(std::clamp<long long>(R - x3, 0, 1 << 30)),
                                        destination.right - destination.left);
    BorderPair vertical = fit_borders(int(std::clamp<long long>(y2 - T, 0, 1 << 30)),
                                      int(std::clamp<long long>(B - y3, 0, 1 << 30)),
                                      destination.bottom - destination.top);
    const long long lw = horizontal.first, rw = horizontal.last, th = vertical.first, bh = vertical.last;
    const long long dx0 = destination.left, dy0 = destination.top, dx1 = destination.right, dy1 = destination.bottom;
    // Destination columns and rows: [dx0, dx0 + lw) [dx0 + lw, dx1 - rw) [dx1 - rw, dx1].
    const long long columns[4] = {dx0, dx0 + lw, dx1 - rw, dx1};
    const long long rows[4] = {dy0, dy0 + th, dy1 - bh, dy1};
    // The middle source spans the inner points as given, while border sources take the fitted
    // widths in from the outer edges.
    const long long source_columns[4][2] = {{L, L + lw}, {x2, x3}, {R - rw, R}};
    const long long source_rows[4][2] = {{T, T + th}, {y2, y3}, {B - bh, B}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            Kind kind = row != 1 && column != 1 ? Kind::corner
                        : row == 1 && column == 1 ? Kind::centre
                        : column == 1             ? Kind::top_bottom_edge
                                                  : Kind::side_edge;
            RECT to = rect(columns[column], rows[row], columns[column + 1], rows[row + 1]);
            RECT from = rect(source_columns[column][0], source_rows[row][0], source_columns[column][1],
                             source_rows[row][1]);
            // Edges and the centre are stretched or tiled over their whole destination, so only
            // their source is clipped.
            RECT clipped = clip(from, picture_width, picture_height);
            if (empty(to) || empty(clipped)) continue;
            if (kind == Kind::corner) {
                // A corner is copied 1:1; what the clip took off the source comes off the destination.
                to.left += clipped.left - from.left;
                to.top += clipped.top - from.top;
                to.right -= from.right - clipped.right;
                to.bottom -= from.bottom - clipped.bottom;
                // Example: source (-2, 0)-(5, 5) clips to (0, 0)-(5, 5) and moves the
                // destination's left edge 2 to the right. A corner whose destination empties is
                // skipped.
                if (empty(to)) continue;
            }
            pieces.push_back({kind, to, clipped});
        }
    return pieces;
}

}  // namespace skinner
