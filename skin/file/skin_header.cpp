/*
 * Validates a skin image's header, decides whether the skin suits this device and a screen, and
 * picks the integer picture scale for a screen. is_header_valid must accept the image first,
 * because test_suitability and choose_scale read fixed header offsets without bounds checks.
 * choose_scale first asks test_suitability for an exact fit. Failing that, it searches all 32
 * screen entries at scales 1 to 4 for the one leaving the least screen unused.
 */
#include "skin/file/skin_header.h"

#include <cstdint>

namespace skinner {
namespace {

bool is_text_field_valid(const SkinImage& image, std::uint32_t offset) {
    std::uint32_t unit = 0;
    while (unit < format::header_text_units && image.u16(offset + 2 * unit) != 0) ++unit;
    // A field whose 32 units are all non-zero has no terminator and is refused.
    if (unit == format::header_text_units) return false;
    // After the terminator, every remaining unit must be zero: "AB" followed by zero padding
    // passes, but "AB", a zero, then "C" fails.
    for (; unit < format::header_text_units; ++unit) {
        if (image.u16(offset + 2 * unit) != 0) return false;
    }
    return true;
}

bool has_magic(const SkinImage& image) {
    for (std::uint32_t unit = 0; unit < 4; ++unit) {
        if (image.u16(format::magic_offset + 2 * unit) != format::magic[unit]) return false;
    }
    return true;
}

bool declares_sizes(const SkinImage& image) {
    Size first = image.screen_entry(0);
    // A 0 x 0 first entry is how a skin says it declares no screen sizes.
    return first.width != 0 || first.height != 0;
}

bool fits_device(const std::u16string& letters) {
    return letters.empty() || letters.find(device_letter()) != std::u16string::npos;
}

}  // namespace

char16_t device_letter() {
    return u'P';
}

bool is_header_valid(const SkinImage& image) {
    if (image.size() < format::header_size) return false;
    return is_text_field_valid(image, format::compatibility_name_offset) &&
           is_text_field_valid(image, format::device_letters_offset) && has_magic(image);
}

Suitability test_suitability(const SkinImage& image, const std::u16string& compatibility_name, Size screen) {
    Suitability result;
    if (!fits_device(image.device_letters())) return result;
    if (!compatibility_name.empty() && compatibility_name != image.compatibility_name()) return result;
    // A 0 x 0 screen means no size requirement, so device and name alone decide.
    if (screen.width == 0 && screen.height == 0) {
        result.suitable = true;
        return result;
    }
    // Scale is the outer loop, so a match at a smaller scale beats any entry at a larger one. The
    // 64-bit product keeps a large entry times 4 from overflowing. For example, a 480 x 640 screen
    // matches a 240 x 320 entry at scale 2.
    for (int scale = 1; scale <= 4; ++scale) {
        for (std::uint32_t index = 0; index < format::screen_entry_count; ++index) {
            Size entry = image.screen_entry(index);
            if (std::int64_t{entry.width} * scale == screen.width && std::int64_t{entry.height} * scale == screen.height) {
                result = {true, entry, scale};
                return result;
            }
        }
    }
    // Without an exact fit, a skin that declares no sizes still suits any screen.
    result.suitable = !declares_sizes(image);
    return result;
}

int choose_scale(const SkinImage& image, Size screen) {
    if (screen.width == 0 && screen.height == 0) return 1;
    Size first = image.screen_entry(0);
    // A first entry with either side 0 is treated as declaring no sizes, and scale 1 is used.
    if (first.width == 0 || first.height == 0) return 1;
    Suitability exact = test_suitability(image, u"", screen);
    if (exact.suitable) return exact.scale;
    std::int64_t const width = screen.width;
    std::int64_t const height = screen.height;
    // No fitting entry can score this high, so the first fit found replaces it. If nothing fits,
    // the result stays at scale 1.
    std::int64_t best = (width + 1) * height;
    int chosen = 1;
    for (int scale = 1; scale <= 4; ++scale) {
        for (std::uint32_t index = 0; index < format::screen_entry_count; ++index) {
            Size entry = image.screen_entry(index);
            bool empty = entry.width == 0 && entry.height == 0;
            // Empty entries and entries with negative sides are never candidates.
            if (empty || entry.width < 0 || entry.height < 0) continue;
            std::int64_t left_x = width - std::int64_t{entry.width} * scale;
            std::int64_t left_y = height - std::int64_t{entry.height} * scale;
            if (left_x < 0 || left_y < 0) continue;
            // Horizontal leftover weighs H times as much as vertical. On a 480 x 640 screen, an
            // entry of 200 x 300 at scale 2 leaves 80 and 40, scoring 80 * 640 + 40 = 51,240. The
            // strict less-than keeps the earlier of equal scores.
            std::int64_t score = left_x * height + left_y;
            if (score < best) {
                best = score;
                chosen = scale;
            }
        }
    }
    return chosen;
}

}  // namespace skinner
