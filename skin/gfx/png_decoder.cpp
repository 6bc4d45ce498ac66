/*
 * Turns PNG file bytes into an RGBA image. decode checks the signature, walks the chunks to gather
 * the header, palette, transparency and concatenated IDAT data, then brackets one inflate of that
 * data with begin_image and end_image. put_byte receives the decompressed bytes one at a time: it
 * takes each row's filter byte, reverses the filter against the previous row, and converts each
 * completed pixel straight into image_, pass by pass for Adam7 images. Only two rows and the pass
 * position are kept between bytes.
 */
#include "skin/gfx/png_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uint8_t png_signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};

constexpr std::uint32_t chunk_type(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
           std::uint32_t(std::uint8_t(c)) << 8 | std::uint32_t(std::uint8_t(d));
}

std::uint32_t read_be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t read_be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// Reads chunks in place; any length that does not fit what is left ends the walk.
class ChunkReader {
public:
    // The walk starts past the 8-byte signature, which decode has already checked, so offset_
    // never exceeds size_.
    ChunkReader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size), offset_(8) {}

    bool next(std::uint32_t& type, const std::uint8_t*& data, std::uint32_t& length) {
        if (remaining() < 8) return false;
        length = read_be32(bytes_ + offset_);
        type = read_be32(bytes_ + offset_ + 4);
        offset_ += 8;
        if (length > remaining()) return false;
        data = bytes_ + offset_;
        offset_ += length;
        if (remaining() < 4) return false;  // the CRC, not checked
        offset_ += 4;
        return true;
    }

private:
    std::size_t remaining() const { return size_ - offset_; }

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t offset_;
};

// Adam7 passes: first column and row, column and row step. Pass 0 is the plain image.
struct PassGeometry {
    std::uint32_t x0, y0, dx, dy;
};
constexpr PassGeometry pass_table[8] = {
    {0, 0, 1, 1}, {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

std::uint32_t pass_extent(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    // Counts the pixels of a pass along one side: with size 10, start 4 and step 8 it gives (10 -
    // 4 + 7) / 8 = 1, and it gives 0 when the pass starts past the edge.
    return size > start ? (size - start + step - 1) / step : 0;
}

// Picks whichever of the three neighbours is closest to left + above - upper_left, with ties going
// to left, then above.
int paeth(int left, int above, int upper_left) {
    int p = left + above - upper_left;
    int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upper_left);
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return above;
    return upper_left;
}

}  // namespace

int ZqGenericPngDecoder::decode(const std::uint8_t* bytes, std::size_t size) {
    if (size < 8 || !std::equal(png_signature, png_signature + 8, bytes)) return -1;
    // Palette entries are opaque unless a tRNS chunk lowers them.
    std::fill(std::begin(palette_alpha_), std::end(palette_alpha_), std::uint8_t{255});
    std::vector<std::uint8_t> idat;
    try {
        // All IDAT data together cannot exceed the file minus its signature, so reserving that
        // much keeps the appends from reallocating; an allocation failure still reports 1, with no
        // image.
        idat.reserve(size - 8);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (!read_chunks(bytes, size, idat)) return -1;
    // begin_image refuses unsupported or oversized headers, and then no byte is decompressed; a
    // damaged stream still ends the image, leaving the undecoded pixels zero.
    if (begin_image()) {
        inflate(idat.data(), idat.size());
        end_image();
    }
    return 1;
}

bool ZqGenericPngDecoder::read_chunks(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& idat) {
    ChunkReader reader(bytes, size);
    std::uint32_t type = 0, length = 0;
    const std::uint8_t* data = nullptr;
    while (reader.next(type, data, length)) {
        if (type == chunk_type('I', 'E', 'N', 'D')) break;
        if (length == 0) continue;
        switch (type) {
        case chunk_type('I', 'H', 'D', 'R'):
            // A later IHDR overwrites an earlier one; one shorter than 13 bytes is ignored.
            read_header(data, length);
            break;
        case chunk_type('P', 'L', 'T', 'E'):
            if (length % 3 != 0) return false;
            palette_.assign(data, data + length);
            break;
        case chunk_type('g', 'A', 'M', 'A'):
            if (length >= 4) gamma_ = read_be32(data);
            break;
        case chunk_type('t', 'R', 'N', 'S'):
            read_transparency(data, length);
            break;
        case chunk_type('I', 'D', 'A', 'T'):
            idat.insert(idat.end(), data, data + length);  // within the reserved size - 8
            break;
        default:
            break;
        }
    }
    return true;
}

void ZqGenericPngDecoder::read_header(const std::uint8_t* data, std::uint32_t length) {
    if (length < 13) return;
    width_ = read_be32(data);
    height_ = read_be32(data + 4);
    bit_depth_ = data[8];
    colour_type_ = data[9];
    compression_method_ = data[10];
    filter_method_ = data[11];
    interlace_method_ = data[12];
}

// Grey and RGB images carry colour keys; a palette image carries one alpha byte for each of
// its first entries (the entries past the chunk stay opaque).
void ZqGenericPngDecoder::read_transparency(const std::uint8_t* data, std::uint32_t length) {
    // The colour type is the one read from IHDR so far.
    switch (colour_type_) {
    case 0:
        if (length >= 2) colour_keys_[0] = read_be16(data);
        break;
    case 2:
        if (length >= 6)
            for (int i = 0; i < 3; ++i) colour_keys_[i] = read_be16(data + 2 * i);
        break;
    case 3:
        // Each tRNS resets all 256 alphas before copying, so only the last one counts; a chunk
        // longer than 256 bytes is cut at 256.
        std::fill(std::begin(palette_alpha_), std::end(palette_alpha_), std::uint8_t{255});
        std::copy(data, data + std::min<std::uint32_t>(length, 256), palette_alpha_);
        break;
    default:
        break;
    }
}

void ZqRawPngDecoder::copy_to_bgra(std::uint8_t* bits) const {
    // Swaps the first and third byte of each pixel: R, G, B, A of 10, 20, 30, 255 become 30, 20,
    // 10, 255.
    for (std::size_t i = 0; i < image_.size(); i += 4) {
        bits[i] = image_[i + 2];
        bits[i + 1] = image_[i + 1];
        bits[i + 2] = image_[i];
        bits[i + 3] = image_[i + 3];
    }
}

bool ZqRawPngDecoder::accepts_format() const {
    switch (colour_type_) {
    // These are the formats the pixel stage converts; other combinations, 16-bit grey and every
    // 2-bit depth among them, give no image.
    case 0: return bit_depth_ == 1 || bit_depth_ == 8;
    case 2: return bit_depth_ == 8 || bit_depth_ == 16;
    case 3: return bit_depth_ == 4 || bit_depth_ == 8;
    case 4: return bit_depth_ == 8;
    case 6: return bit_depth_ == 8;
    default: return false;
    }
}

std::uint32_t ZqRawPngDecoder::bits_per_pixel() const {
    // Channels by colour type, with 0 for the undefined types 1 and 5: 8-bit RGBA is 4 * 8 = 32
    // bits and 4-bit palette is 1 * 4 = 4. It is reached only after accepts_format, so
    // colour_type_ is at most 6.
    static constexpr std::uint32_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
    return channels[colour_type_] * bit_depth_;
}

bool ZqRawPngDecoder::begin_image() {
    image_width_ = image_height_ = 0;
    image_.clear();
    if (!accepts_format() || width_ == 0 || height_ == 0) return false;
    // At most 16384 on a side and 2^26 pixels in all, so image_ stays within 256 MiB.
    if (width_ > max_side || height_ > max_side || std::uint64_t{width_} * height_ > max_pixels) return false;
    // Bytes in a full row, rounded up: 5 pixels of 1-bit grey need (5 + 7) / 8 = 1 byte. Two such
    // rows hold the row being built and the one above it.
    std::size_t row_capacity = (std::size_t{width_} * bits_per_pixel() + 7) / 8;
    try {
        image_.assign(std::size_t{width_} * height_ * 4, 0);
        rows_.assign(2 * row_capacity, 0);
    } catch (const std::bad_alloc&) {
        image_.clear();
        return false;
    }
    image_width_ = width_;
    image_height_ = height_;
    current_ = rows_.data();
    previous_ = rows_.data() + row_capacity;
    // The byte distance for the Sub, Average and Paeth filters: 4 for 8-bit RGBA, 6 for 16-bit
    // RGB, and 1 for packed pixels and 8-bit grey.
    filter_unit_ = std::max<std::uint32_t>(1, bits_per_pixel() / 8);
    interlaced_ = interlace_method_ == 1;
    // An interlace method above 1 takes no bytes, leaving the allocated image all zero.
    finished_ = interlace_method_ > 1;
    pass_ = interlaced_ ? 1 : 0;
    x_ = -1;
    y_ = 0;
    if (!finished_) finished_ = !start_pass();
    return true;
}

// Moves to the first pass, from the current one on, that holds any pixels.
bool ZqRawPngDecoder::start_pass() {
    // Empty passes are skipped: a 3 x 3 image has a 1 x 1 pass 1, while pass 2 starts at column 4
    // and holds nothing.
    for (; pass_ < 8; ++pass_) {
        const PassGeometry& g = pass_table[pass_];
        pass_width_ = pass_extent(width_, g.x0, g.dx);
        pass_height_ = pass_extent(height_, g.y0, g.dy);
        if (pass_width_ != 0 && pass_height_ != 0) {
            row_bytes_ = (std::size_t{pass_width_} * bits_per_pixel() + 7) / 8;
            return true;
        }
        if (!interlaced_) return false;
    }
    return false;
}

void ZqRawPngDecoder::next_row() {
    x_ = -1;
    // The finished row becomes the one above; at a new pass y_ is 0, so the filters treat the row
    // above as zero.
    std::swap(current_, previous_);
    if (++y_ < pass_height_) return;
    y_ = 0;
    if (!interlaced_) {
        finished_ = true;
        return;
    }
    ++pass_;
    finished_ = !start_pass();
}

bool ZqRawPngDecoder::put_byte(std::uint8_t byte) {
    if (finished_) return false;
    if (x_ < 0) {
        // Each row starts with its filter type byte, which is kept aside and not written to the
        // row.
        row_filter_ = byte;
        x_ = 0;
        return true;
    }
    std::size_t i = std::size_t(x_);
    // Unfiltering works on the row in place, so left neighbours are already restored when later
    // bytes need them.
    current_[i] = unfilter(i, byte);
    convert_byte(i);
    if (++x_ == std::int64_t(row_bytes_)) next_row();
    return true;
}

std::uint8_t ZqRawPngDecoder::unfilter(std::size_t i, std::uint8_t byte) const {
    // Neighbours before the row start, or above the first row of a pass, count as 0.
    int left = i >= filter_unit_ ? current_[i - filter_unit_] : 0;
    int above = y_ > 0 ? previous_[i] : 0;
    int upper_left = y_ > 0 && i >= filter_unit_ ? previous_[i - filter_unit_] : 0;
    switch (row_filter_) {
    case 1: return std::uint8_t(byte + left);
    case 2: return std::uint8_t(byte + above);
    case 3: return std::uint8_t(byte + (left + above) / 2);
    case 4: return std::uint8_t(byte + paeth(left, above, upper_left));
    default: return byte;
    }
}

std::uint8_t ZqRawPngDecoder::key_alpha(std::uint32_t sample) const {
    // A sample matching any of the three keys is transparent; unused keys hold no_colour_key,
    // which is above any sample.
    return sample == colour_keys_[0] || sample == colour_keys_[1] || sample == colour_keys_[2] ? 0 : 255;
}

// Converts what byte i of the unfiltered row completes: the pixels packed in it, or the
// pixel whose last byte it is.
void ZqRawPngDecoder::convert_byte(std::size_t i) {
    const std::uint8_t* row = current_;
    if (bit_depth_ < 8) {
        // Packed pixels come most significant first: a 4-bit byte 0xA3 gives value 10 for k = 0
        // and value 3 for k = 1.
        std::uint32_t per_byte = 8 / bit_depth_;
        std::uint32_t mask = (1u << bit_depth_) - 1;
        for (std::uint32_t k = 0; k < per_byte; ++k) {
            std::uint32_t x = std::uint32_t(i) * per_byte + k;
            if (x >= pass_width_) break;
            std::uint32_t value = (row[i] >> (8 - bit_depth_ * (k + 1))) & mask;
            if (colour_type_ == 0) {
                std::uint8_t level = value ? 255 : 0;
                write_pixel(x, level, level, level, key_alpha(value));
            } else if (3 * value + 2 < palette_.size()) {
                const std::uint8_t* entry = &palette_[3 * value];
                write_pixel(x, entry[0], entry[1], entry[2], palette_alpha_[value]);
            }
        }
        return;
    }
    std::size_t pixel_bytes = bits_per_pixel() / 8;
    // Only the last byte of a pixel converts it: for 8-bit RGBA, i = 7 converts pixel 1 from row
    // bytes 4 to 7.
    if ((i + 1) % pixel_bytes != 0) return;
    std::uint32_t x = std::uint32_t(i / pixel_bytes);
    const std::uint8_t* p = row + i + 1 - pixel_bytes;
    switch (colour_type_) {
    case 0:
        write_pixel(x, p[0], p[0], p[0], key_alpha(p[0]));
        break;
    case 2:
        if (bit_depth_ == 8) {
            bool keyed = p[0] == colour_keys_[0] && p[1] == colour_keys_[1] && p[2] == colour_keys_[2];
            write_pixel(x, p[0], p[1], p[2], keyed ? 0 : 255);
        } else {
            bool keyed = read_be16(p) == colour_keys_[0] && read_be16(p + 2) == colour_keys_[1] &&
                         read_be16(p + 4) == colour_keys_[2];
            // 16-bit samples keep their high bytes, while the key test compares the full 16-bit
            // values.
            write_pixel(x, p[0], p[2], p[4], keyed ? 0 : 255);
        }
        break;
    case 3:
        if (3u * p[0] + 2 < palette_.size()) {
            const std::uint8_t* entry = &palette_[3u * p[0]];
            write_pixel(x, entry[0], entry[1], entry[2], palette_alpha_[p[0]]);
        }
        break;
    case 4:
        write_pixel(x, p[0], p[0], p[0], p[1]);
        break;
    case 6:
        write_pixel(x, p[0], p[1], p[2], p[3]);
        break;
    default:
        break;
    }
}

void ZqRawPngDecoder::write_pixel(std::uint32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const PassGeometry& geometry = pass_table[pass_];
    std::size_t column = geometry.x0 + std::size_t{x} * geometry.dx;
    std::size_t line = geometry.y0 + std::size_t{y_} * geometry.dy;
    std::uint8_t* out = &image_[(line * image_width_ + column) * 4];
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}
