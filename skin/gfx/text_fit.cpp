/*
 * Shortens a too-wide text to the longest start or end that still fits beside an ellipsis, by a
 * halving search over character counts that measures each candidate prefix or suffix with the
 * caller's width function.
 */
#include "skin/gfx/text_fit.h"

namespace skinner {

namespace {

constexpr char16_t ellipsis = u'\u2026';

// Halving search over counts: lo fits, hi does not (by the test), until they meet.
template <typename Fits>
void halve(std::size_t& lo, std::size_t& hi, Fits fits) {
    // Keeps lo as a count known to pass and hi as one known to fail, so the loop ends with lo the
    // largest passing count; the callers start lo at 0 and hi at the full length.
    for (;;) {
        std::size_t mid = (lo + hi) / 2;
        if (!fits(mid)) {
            if (hi == mid) return;
            hi = mid;
        } else {
            if (lo == mid) return;
            lo = mid;
        }
    }
}

}  // namespace

std::u16string fit_with_ellipsis(const std::u16string& text, int box_width, const TextWidth& width) {
    if (text.empty() || width(text) <= box_width) return text;
    int e = width(std::u16string(1, ellipsis));
    std::size_t lo = 0, hi = text.size();
    // The test is strict: a prefix plus ellipsis exactly as wide as the box fails. With 10
    // characters of width 10, an ellipsis of 10 and a box of 55, counts up to 4 pass, so the
    // result is 4 characters and the ellipsis.
    halve(lo, hi, [&](std::size_t mid) { return width(text.substr(0, mid)) + e < box_width; });
    return text.substr(0, lo) + ellipsis;
}

std::u16string fit_with_left_ellipsis(const std::u16string& text, int box_width, const TextWidth& width) {
    if (text.empty() || width(text) <= box_width) return text;
    int e = width(std::u16string(1, ellipsis));
    std::size_t lo = 0, hi = text.size();
    halve(lo, hi, [&](std::size_t mid) { return width(text.substr(text.size() - mid)) + 2 * e < box_width; });
    return ellipsis + text.substr(text.size() - lo);
}

}  // namespace skinner
