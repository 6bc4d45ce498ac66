// picture-split <rendered.png> <colour.png> <alpha.png>
//
// Splits a rendered RGBA picture into the two files a skin ships: the colour picture without
// alpha, and its "_8" alpha companion, a grey picture whose value is the alpha. The skin's
// pictures reach the screen with transparency only through such a companion.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the picture as read_rgba leaves it: four bytes per pixel in R, G, B, A order, row after
// row. Rows have no padding because the row stride given to libpng is 0.
struct Image {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgba;
};

bool read_rgba(const char* path, Image& image) {
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, path)) {
        std::fprintf(stderr, "picture-split: %s: %s\n", path, reader.message);
        return false;
    }
    // The format is set after begin_read and before finish_read, so libpng converts whatever the
    // file holds into 8-bit RGBA. PNG_IMAGE_SIZE below depends on this choice.
    reader.format = PNG_FORMAT_RGBA;
    image.width = reader.width;
    image.height = reader.height;
    // PNG_IMAGE_SIZE reads the width, height and the format just set. For RGBA this is width ×
    // height × 4 bytes, so a 240x320 picture needs 307200 bytes.
    image.rgba.resize(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "picture-split: %s: %s\n", path, reader.message);
        return false;
    }
    return true;
}

// The pixels must be packed rows of the given format at the image's size, since the stride is 0.
// PNG_FORMAT_RGB needs 3 bytes per pixel and PNG_FORMAT_GRAY needs 1.
bool write(const char* path, const Image& image, png_uint_32 format, const std::vector<png_byte>& pixels) {
    png_image writer{};
    writer.version = PNG_IMAGE_VERSION;
    writer.width = image.width;
    writer.height = image.height;
    writer.format = format;
    if (!png_image_write_to_file(&writer, path, 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "picture-split: %s: %s\n", path, writer.message);
        return false;
    }
    return true;
}

}  // namespace

constexpr const char* usage =
    "usage: picture-split <rendered.png> <colour.png> <alpha.png>\n"
    "  writes the rendered picture's colour without alpha, and its alpha as a grey picture\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "picture-split: takes <rendered.png> <colour.png> <alpha.png>, not %d argument%s\n%s",
                     argc - 1, argc == 2 ? "" : "s", usage);
        return 2;
    }
    Image image;
    if (!read_rgba(argv[1], image)) return 1;
    // The width is widened to size_t before the multiplication, so the product is not formed in 32
    // bits. For 240x320 this gives 76800 pixels, a 230400-byte colour buffer and a 76800-byte
    // alpha buffer.
    std::size_t const pixels = std::size_t{image.width} * image.height;
    std::vector<png_byte> colour(pixels * 3);
    std::vector<png_byte> alpha(pixels);
    // Pixel i sits at i*4 in rgba, at i*3 in colour and at i in alpha. For example, pixel 2's R, G
    // and B at rgba[8..10] go to colour[6..8], and its alpha at rgba[11] goes to alpha[2].
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int channel = 0; channel < 3; ++channel) colour[i * 3 + channel] = image.rgba[i * 4 + channel];
        alpha[i] = image.rgba[i * 4 + 3];
    }
    // The alpha file is written only after the colour file was written. Any failure to read or
    // write exits with 1, kept apart from the 2 for a wrong argument count.
    bool const written = write(argv[2], image, PNG_FORMAT_RGB, colour) && write(argv[3], image, PNG_FORMAT_GRAY, alpha);
    return written ? 0 : 1;
}
