// Any file handed to the skin's PNG decoder: decoding must stay inside the input and the
// image, and a decoded image must be whole.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "skin/gfx/png_decoder.h"

namespace {

// The picture size that the header (after the signature, at its usual place) claims.
std::uint64_t claimed_pixels(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return 0;
    auto const big_endian = [&](std::size_t at) {
        return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 |
               data[at + 3];
    };
    return std::uint64_t{big_endian(16)} * big_endian(20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A mutated size makes most inputs pictures of millions of pixels, whose memory alone
    // takes the fuzzer's time; the size limits are tested on their own.
    if (claimed_pixels(data, size) > 256 * 256) return 0;
    ZqRawPngDecoder decoder;
    int result = decoder.decode(data, size);
    if (result != 1 && result != -1) std::abort();
    std::size_t width = decoder.get_image_width(), height = decoder.get_image_height();
    if ((width == 0) != (height == 0) || (width != 0) != (decoder.get_image() != nullptr)) std::abort();
    std::vector<std::uint8_t> bits(width * height * 4);
    decoder.copy_to_bgra(bits.data());
    return 0;
}
