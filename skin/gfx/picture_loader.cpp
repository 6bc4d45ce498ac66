/*
 * Finds and decodes one named skin picture together with its optional companion image. load first
 * tries a pre-scaled "_x<scale>" variant, and otherwise loads the plain picture and enlarges it by
 * repeating pixels. load_pair takes the colour image at screen depth, then a "_1" companion at
 * screen depth, else an "_8" companion at depth 24 that marks the result as alpha. load_single
 * searches the skin archive first and falls back to the skin's folder only when the archive held
 * no matching entry; the ended flag passed to from_archive carries that decision.
 */
#include "skin/gfx/picture_loader.h"

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/zip_file.h"
#include "skin/gfx/bitmap_file.h"
#include "skin/gfx/png_decoder.h"

namespace skinner {

namespace {

// The whole stream, or nothing when it could not be read whole.
template <typename Stream>
std::optional<std::vector<std::uint8_t>> read_whole(Stream& stream) {
    std::uint32_t size = stream.get_size();
    std::vector<std::uint8_t> bytes(size);
    // A zero-size stream skips the read and yields an empty vector unless the stream reports
    // errors; a short read yields nothing.
    if (stream.has_errors() || (size > 0 && stream.read(bytes.data(), size) != size)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::u16string& path) {
    os::File file(path, 0);
    if (file.has_errors()) return std::nullopt;
    return read_whole(file);
}

std::optional<PixelImage> decode_png(const std::vector<std::uint8_t>& bytes) {
    ZqRawPngDecoder decoder;
    decoder.decode(bytes.data(), bytes.size());
    // A zero width or height is taken as a failed decode, so no image is made.
    if (decoder.get_image_width() == 0 || decoder.get_image_height() == 0) return std::nullopt;
    PixelImage image(int(decoder.get_image_width()), int(decoder.get_image_height()));
    // The decoder writes BGRA bytes straight into the image's pixel storage, which was just sized
    // from the same width and height.
    decoder.copy_to_bgra(reinterpret_cast<std::uint8_t*>(image.pixels.data()));
    return image;
}

// A bitmap entry the platform decoder refused, read as an uncompressed bitmap file.
std::optional<PixelImage> read_zipped_bitmap(const std::u16string& entry, const std::vector<std::uint8_t>& bytes) {
    // Nothing when the bytes are not a bitmap file this reader accepts; otherwise the entry and
    // its pixel byte count are logged before reading.
    auto const size = bitmap_file_pixel_bytes(bytes);
    if (!size) return std::nullopt;
    os::get_log() << u"load_zipped_image: " << entry << u" - " << unsigned(*size) << u"\n";
    return read_bitmap_file(bytes);
}

}  // namespace

// Each output pixel (x, y) takes source pixel (x / factor, y / factor); with factor 2, output (3,
// 5) shows source (1, 2).
PixelImage scaled(const PixelImage& image, int factor) {
    PixelImage out(image.width * factor, image.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = image.at(x / factor, y / factor);
    return out;
}

std::optional<PictureImages> PictureLoader::load(const std::u16string& skin_path, const std::u16string& name,
                                                 int scale) const {
    if (scale != 1) {
        // Digits are appended one by one because std::to_string gives a narrow string; name
        // "button" at scale 2 becomes "button_x2".
        std::u16string variant = name + u"_x";
        for (char c : std::to_string(scale)) variant += char16_t(c);
        // A pre-scaled variant is returned as found, without further scaling.
        if (auto pre_scaled = load_pair(skin_path, variant)) return pre_scaled;
    }
    auto images = load_pair(skin_path, name);
    // A missing colour image gives nothing at any scale, and scale 1 returns the plain pair
    // unchanged.
    if (!images || scale == 1) return images;
    // Scales below 1 fall through to here only after no variant was found, and give nothing.
    if (scale < 1) return std::nullopt;
    os::get_log() << u"bmp: Width=" << images->colour.width << u" Height=" << images->colour.height
                  << u" bmBitsPixel=32 bmPlanes=1\n";
    // Colour and companion are enlarged by the same factor, so they stay aligned pixel for pixel.
    images->colour = scaled(images->colour, scale);
    if (images->companion) {
        os::get_log() << u"bitmap_info_a: bmBitsPixel=32 bmPlanes=1\n";
        images->companion = scaled(*images->companion, scale);
    }
    return images;
}

std::optional<PictureImages> PictureLoader::load_pair(const std::u16string& skin_path, const std::u16string& name) const {
    auto colour = load_single(skin_path, name, screen_depth_);
    // Without a colour image the whole pair fails; a missing companion does not.
    if (!colour) return std::nullopt;
    PictureImages images;
    images.colour = std::move(*colour);
    images.companion = load_single(skin_path, name + u"_1", screen_depth_);
    // The "_8" alpha image is tried only when no "_1" mask exists, and alpha is set only when it
    // was actually found.
    if (!images.companion) {
        images.companion = load_single(skin_path, name + u"_8", 24);
        images.alpha = images.companion.has_value();
    }
    return images;
}

std::optional<PixelImage> PictureLoader::load_single(const std::u16string& skin_path, const std::u16string& name,
                                                     int depth) const {
    std::u16string path = os::expanded_path(skin_path);
    bool ended = false;
    {
        // The archive lives in this scope, so it is closed before the folder is searched.
        liba::ZipFile archive(path);
        if (auto image = from_archive(archive, name, depth, ended)) return image;
    }
    // An archive entry that existed but failed to decode blocks the folder fallback.
    if (ended) return std::nullopt;
    return from_folder(os::get_folder(path), name, depth, ended);
}

// Archive entries: GIF, then BMP by the platform decoder, then BMP read as a bitmap file. An
// entry that exists and cannot be decoded ends the search.
std::optional<PixelImage> PictureLoader::from_archive(liba::ZipFile& archive, const std::u16string& name, int depth,
                                                      bool& ended) const {
    if (archive.open_entry(name + u".gif")) {
        // Setting ended before reading means a read or decode failure still stops the search.
        ended = true;
        auto bytes = read_whole(archive);
        return bytes ? decoder_(*bytes, depth) : std::nullopt;
    }
    if (archive.open_entry(name + u".bmp")) {
        ended = true;
        auto bytes = read_whole(archive);
        if (!bytes) return std::nullopt;
        if (auto image = decoder_(*bytes, depth)) return image;
        // The bitmap-file reader is tried only on bytes the platform decoder rejected.
        return read_zipped_bitmap(name + u".bmp", *bytes);
    }
    return std::nullopt;
}

// Files beside the skin: PNG by the skin's own decoder, then BMP, GIF and JPEG by the platform.
std::optional<PixelImage> PictureLoader::from_folder(const std::u16string& folder, const std::u16string& name,
                                                     int depth, bool& ended) const {
    if (auto png = read_file(os::join_path(folder, name + u".png"))) {
        ended = true;
        // A PNG file that can be read but not decoded gives nothing, without trying the other
        // extensions.
        return decode_png(*png);
    }
    // Unlike in the archive, a missing or undecodable file here just moves on to the next
    // extension.
    for (const char16_t* extension : {u".bmp", u".gif", u".jpg"}) {
        auto bytes = read_file(os::join_path(folder, name + extension));
        if (!bytes) continue;
        if (auto image = decoder_(*bytes, depth)) return image;
    }
    return std::nullopt;
}

}  // namespace skinner
