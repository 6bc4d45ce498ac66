/*
 * Area wraps a pixman 32-bit region, reached through drawing_libraries(), as a copyable value for
 * region work. Each constructor initializes region_ and the destructor finalizes it, so every copy
 * owns its own storage. The set operations update region_ in place. translate empties a region
 * that would move beyond coordinate_limit, and the queries turn pixman's results into a RECT or a
 * region-complexity code.
 */
#include "platform/linux/gdi/area.h"
#include "platform/linux/gdi/drawing_libraries.h"

#include <algorithm>
#include <limits>

namespace platform::gdi {
namespace {

int clamp_coordinate(int value) { return bounded(value); }

}  // namespace

Area::Area() { drawing_libraries().pixman_region32_init(&region_); }

Area::Area(int left, int top, int right, int bottom) {
    left = clamp_coordinate(left);
    top = clamp_coordinate(top);
    right = clamp_coordinate(right);
    bottom = clamp_coordinate(bottom);
    // An empty or inverted rectangle gives an empty region, which also keeps the unsigned width
    // and height casts positive.
    if (right <= left || bottom <= top) {
        drawing_libraries().pixman_region32_init(&region_);
    } else {
        drawing_libraries().pixman_region32_init_rect(&region_, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
    }
}

Area::Area(Area const& other) {
    // pixman_region32_copy needs an initialized destination.
    drawing_libraries().pixman_region32_init(&region_);
    // pixman's reading functions take non-const pointers, hence the cast.
    drawing_libraries().pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
}

Area& Area::operator=(Area const& other) {
    // Assignment copies into the already initialized region_.
    if (this != &other) drawing_libraries().pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
    return *this;
}

Area::~Area() { drawing_libraries().pixman_region32_fini(&region_); }

void Area::intersect(Area const& other) {
    drawing_libraries().pixman_region32_intersect(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Area::unite(Area const& other) {
    drawing_libraries().pixman_region32_union(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Area::subtract(Area const& other) {
    drawing_libraries().pixman_region32_subtract(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Area::exclusive_or(Area const& other) {
    // (A ∪ B) − (A ∩ B). The intersection is taken from the old value before unite changes it.
    // Example: x ranges [0,10) and [5,15) give [0,5) and [10,15).
    Area both = *this;
    both.intersect(other);
    unite(other);
    subtract(both);
}

void Area::translate(int dx, int dy) {
    RECT box = bounds();
    if (empty()) return;
    // Sums in long long cannot overflow int. A region whose edges would pass ±limit is cleared,
    // not clipped.
    long long const limit = coordinate_limit;
    if (box.left + static_cast<long long>(dx) < -limit || box.right + static_cast<long long>(dx) > limit ||
        box.top + static_cast<long long>(dy) < -limit || box.bottom + static_cast<long long>(dy) > limit) {
        drawing_libraries().pixman_region32_clear(&region_);
        return;
    }
    drawing_libraries().pixman_region32_translate(&region_, dx, dy);
}

bool Area::empty() const {
    return !drawing_libraries().pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

bool Area::contains(int x, int y) const {
    return drawing_libraries().pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region_), x, y, nullptr);
}

bool Area::operator==(Area const& other) const {
    return drawing_libraries().pixman_region32_equal(const_cast<pixman_region32_t*>(&region_),
                                 const_cast<pixman_region32_t*>(&other.region_));
}

RECT Area::bounds() const {
    // An empty region maps to an all-zero rectangle.
    if (empty()) return RECT{0, 0, 0, 0};
    pixman_box32_t const* box = drawing_libraries().pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
    // Right and bottom are exclusive, as in pixman's boxes.
    return RECT{box->x1, box->y1, box->x2, box->y2};
}

int Area::complexity() const {
    if (empty()) return NULLREGION;
    // A single rectangle is SIMPLEREGION; more than one is COMPLEXREGION.
    return drawing_libraries().pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region_)) == 1 ? SIMPLEREGION
                                                                                  : COMPLEXREGION;
}

pixman_box32_t const* Area::boxes(int* count) const {
    // The pointer refers to region_'s own storage, and pixman sets count to the number of boxes.
    return drawing_libraries().pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), count);
}

}  // namespace platform::gdi
