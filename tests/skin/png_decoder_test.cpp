/*
 * Tests ZqRawPngDecoder by decoding whole PNG files and reading back the width, the height and an
 * RGBA buffer. Files come from libpng, from hand-built chunks and zlib streams, or from images
 * installed on the machine. Supported colour types and depths are compared byte for byte with
 * libpng's output. A bad signature, a too-short file or a bad palette gives -1. Refused formats
 * and sizes, and damaged streams, give 1 with no image, or an image with the unwritten pixels left
 * at zero.
 */
#include "skin/gfx/png_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/skin/png_fixture.h"

namespace {

using png_fixture::BitWriter;
using png_fixture::Blocks;
using png_fixture::Bytes;
using png_fixture::Image;

struct Decoded {
    int result = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes pixels;
};

// The pixels are copied from get_image at 4 bytes a pixel, and only when it returns non-null, so a
// refused image leaves them empty.
Decoded decode(const Bytes& file) {
    ZqRawPngDecoder decoder;
    Decoded out;
    out.result = decoder.decode(file.data(), file.size());
    out.width = decoder.get_image_width();
    out.height = decoder.get_image_height();
    if (const std::uint8_t* image = decoder.get_image())
        out.pixels.assign(image, image + std::size_t(out.width) * out.height * 4);
    return out;
}

// The first pixel that differs, as a message; empty when all match.
std::string first_difference(const Bytes& ours, const Bytes& theirs, std::uint32_t width) {
    if (ours.size() != theirs.size()) return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(theirs.size());
    auto [a, b] = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    if (a == ours.end()) return {};
    std::size_t pixel = std::size_t(a - ours.begin()) / 4;
    return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + ") byte " +
           std::to_string((a - ours.begin()) % 4) + ": " + std::to_string(*a) + " against libpng's " + std::to_string(*b);
}

void expect_as_libpng(const Bytes& file, const std::string& what) {
    png_fixture::Rgba theirs = png_fixture::read_with_libpng(file);
    ASSERT_FALSE(theirs.pixels.empty()) << what;
    Decoded ours = decode(file);
    // A result of 1 is what the decoder returns for a file it read.
    EXPECT_EQ(ours.result, 1) << what;
    ASSERT_EQ(ours.width, theirs.width) << what;
    ASSERT_EQ(ours.height, theirs.height) << what;
    EXPECT_EQ(first_difference(ours.pixels, theirs.pixels, ours.width), "") << what;
}

std::string describe(const Image& image) {
    // The names are indexed by the Blocks value, so they must stay in the enum's order: stored,
    // fixed, dynamic.
    static const char* const block_names[] = {"stored", "fixed", "dynamic"};
    return "colour type " + std::to_string(image.colour_type) + " depth " + std::to_string(image.bit_depth) + " " +
           std::to_string(image.width) + "x" + std::to_string(image.height) +
           (image.interlaced ? " interlaced " : " ") + block_names[int(image.blocks)] + " blocks" +
           (image.transparency.empty() ? "" : " with tRNS");
}

TEST(PngDecoderTest, EveryAcceptedFormatMatchesLibpng) {
    // These 8 colour type and depth pairs are the accepted ones. Each is tried interlaced and not,
    // with all three deflate block kinds and four sizes, 192 files in all.
    const std::pair<int, int> formats[] = {{0, 1}, {0, 8}, {2, 8}, {2, 16}, {3, 4}, {3, 8}, {4, 8}, {6, 8}};
    // Sizes of 1 x 1 and 40 x 2 leave several interlace passes empty, and 13 x 11 and 3 x 9 give
    // partial passes.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{13, 11}, {1, 1}, {3, 9}, {40, 2}};
    for (auto [colour_type, depth] : formats)
        for (bool interlaced : {false, true})
            for (Blocks blocks : {Blocks::stored, Blocks::fixed, Blocks::dynamic})
                for (auto [width, height] : sizes) {
                    Image image;
                    image.colour_type = colour_type;
                    image.bit_depth = depth;
                    image.interlaced = interlaced;
                    image.blocks = blocks;
                    image.width = width;
                    image.height = height;
                    expect_as_libpng(png_fixture::write_with_libpng(image), describe(image));
                }
}

TEST(PngDecoderTest, TransparencyMatchesLibpng) {
    struct Case {
        int colour_type, bit_depth;
        Bytes transparency;
    };
    // Keys are picked from the sample rows: row 0 holds bytes i * 7, so (7, 14, 21) and 14 occur.
    const Case cases[] = {
        {0, 8, {0, 14}},
        {0, 1, {0, 1}},
        {2, 8, {0, 7, 0, 14, 0, 21}},
        {2, 16, {0x07, 0x0E, 0x15, 0x1C, 0x23, 0x2A}},
        {3, 8, {0}},
        {3, 8, {255, 0}},
        {3, 8, {10, 128, 255, 0, 77}},
        {3, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (bool interlaced : {false, true}) {
            Image image;
            image.colour_type = c.colour_type;
            image.bit_depth = c.bit_depth;
            image.interlaced = interlaced;
            image.transparency = c.transparency;
            expect_as_libpng(png_fixture::write_with_libpng(image), describe(image));
        }
}

TEST(PngDecoderTest, PaletteAlphaIsOneBytePerEntry) {
    Image image;
    image.colour_type = 3;
    image.width = 3;
    image.height = 1;
    image.palette_entries = 3;
    // There are 3 palette entries but only 2 alpha bytes, so index 2 must come out opaque.
    image.transparency = {255, 0};
    Decoded ours = decode(png_fixture::write_with_libpng(image, {{0, 1, 2}}));
    ASSERT_EQ(ours.width, 3u);
    // Bytes 3, 7 and 11 are the alpha of pixels 0, 1 and 2, which shows that get_image returns
    // red, green, blue, alpha.
    EXPECT_EQ(ours.pixels[3], 255);
    EXPECT_EQ(ours.pixels[7], 0);
    EXPECT_EQ(ours.pixels[11], 255);
}

TEST(PngDecoderTest, CopiesOutAsBlueGreenRedAlpha) {
    Image image;
    image.width = 2;
    image.height = 1;
    Bytes file = png_fixture::write_with_libpng(image, {{1, 2, 3, 4, 5, 6, 7, 8}});
    ZqRawPngDecoder decoder;
    decoder.decode(file.data(), file.size());
    Bytes bgra(8);
    decoder.copy_to_bgra(bgra.data());
    // Red and blue swap places in each pixel while green and alpha stay where they are.
    EXPECT_EQ(bgra, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

Bytes one_row_file(const Bytes& header, const Bytes& zlib_stream, std::vector<png_fixture::Chunk> extra = {}) {
    std::vector<png_fixture::Chunk> chunks = {{"IHDR", header}};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back({"IDAT", zlib_stream});
    chunks.push_back({"IEND", {}});
    return png_fixture::assemble(chunks);
}

TEST(PngDecoderTest, UnsupportedFormatsGiveNoImage) {
    // All of these give no image, including gray at depths 2 and 4 and the colour types 5 and 7. A
    // PLTE chunk is always present so the palette types are not refused for lacking one.
    const std::pair<int, int> formats[] = {{0, 2}, {0, 4}, {0, 16}, {2, 1}, {3, 1}, {3, 2}, {3, 16},
                                           {4, 16}, {6, 16}, {5, 8}, {7, 8}};
    for (auto [colour_type, depth] : formats) {
        Bytes file = one_row_file(png_fixture::header(2, 2, depth, colour_type), png_fixture::compress(Bytes(40)),
                                  {{"PLTE", Bytes(6)}});
        Decoded ours = decode(file);
        // A refused format still returns 1. Only width and height 0 show the refusal.
        EXPECT_EQ(ours.result, 1) << colour_type << "/" << depth;
        EXPECT_EQ(ours.width, 0u) << colour_type << "/" << depth;
        EXPECT_EQ(ours.height, 0u) << colour_type << "/" << depth;
    }
}

TEST(PngDecoderTest, FailureCodes) {
    Bytes good = one_row_file(png_fixture::header(1, 1, 8, 0), png_fixture::compress({0, 9}));
    EXPECT_EQ(decode(good).result, 1);
    Bytes wrong_signature = good;
    wrong_signature[1] = 'Q';
    EXPECT_EQ(decode(wrong_signature).result, -1);
    // Seven bytes are shorter than the 8-byte PNG signature.
    EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + 7)).result, -1);
    // A PLTE of 10 bytes is not a whole number of 3-byte entries.
    Bytes bad_palette = one_row_file(png_fixture::header(1, 1, 8, 3), png_fixture::compress({0, 0}), {{"PLTE", Bytes(10)}});
    EXPECT_EQ(decode(bad_palette).result, -1);
    Bytes no_header = png_fixture::assemble({{"IEND", {}}});
    Decoded nothing = decode(no_header);
    // A file with no IHDR is read without error but gives no image.
    EXPECT_EQ(nothing.result, 1);
    EXPECT_EQ(nothing.width, 0u);
}

TEST(PngDecoderTest, HugeOrEmptySizesGiveNoImage) {
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {0, 10}, {10, 0}, {0x40000000, 4}, {4, 0x40000000}, {0xFFFFFFFF, 0xFFFFFFFF}, {16385, 1}, {16384, 16384}};
    for (auto [width, height] : sizes) {
        Decoded ours = decode(one_row_file(png_fixture::header(width, height, 16, 2), png_fixture::compress(Bytes(7))));
        EXPECT_EQ(ours.result, 1);
        EXPECT_EQ(ours.width, 0u) << width << "x" << height;
        EXPECT_TRUE(ours.pixels.empty());
    }
}

TEST(PngDecoderTest, ChunkLengthsBeyondTheFileEndTheWalk) {
    Bytes file = one_row_file(png_fixture::header(1, 1, 8, 0), png_fixture::compress({0, 9}));
    // An extra chunk before IDAT that claims nearly 4 GiB.
    Bytes lying = Bytes(file.begin(), file.begin() + 33);
    lying.insert(lying.end(), {0xFF, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't', 1, 2, 3});
    Decoded ours = decode(lying);
    EXPECT_EQ(ours.result, 1);
    EXPECT_EQ(ours.width, 1u);
    // The header was read, so the width is 1. The walk stops at the chunk whose length is too big,
    // so no IDAT is read and the pixel stays zero.
    EXPECT_EQ(ours.pixels, (Bytes{0, 0, 0, 0}));
}

// A 2x1 RGBA image whose second pixel is a copy of the first, with the given zlib header.
Bytes zlib_with_back_reference(std::uint8_t cmf, int distance_code) {
    BitWriter w;
    // The block header bits are BFINAL = 1 and BTYPE = 1, which selects the fixed Huffman codes.
    w.bits(1, 1);  // final
    w.bits(1, 2);  // fixed
    // In the fixed code, literals 0 to 143 are 8-bit codes starting at 0x30.
    auto literal = [&](int value) { w.code(0x30 + value, 8); };
    literal(0);  // filter None
    for (int v : {10, 20, 30, 40}) literal(v);
    w.code(0b0000010, 7);  // length symbol 258: 4
    // Distance code 3 means distance 4, one pixel back. Code 5 covers distances 7 and 8, and its
    // extra bit 0 picks 7. Codes 30 and 31 are not valid deflate distances.
    w.code(distance_code, 5);
    if (distance_code == 5) w.bits(0, 1);  // distance 7 has one extra bit
    w.code(0, 7);  // end of block
    Bytes stream = {cmf, 0};
    // The check byte makes CMF * 256 + FLG a multiple of 31. For 0x78, 0x7800 % 31 = 30 gives FLG
    // 1. For 0x08, 2048 % 31 = 2 gives 29.
    stream[1] = std::uint8_t(31 - (cmf * 256) % 31);
    Bytes body = w.finish();
    stream.insert(stream.end(), body.begin(), body.end());
    stream.insert(stream.end(), {0, 0, 0, 0});  // Adler-32, not checked
    return stream;
}

TEST(PngDecoderTest, DistancesReachTheWholeOutputWhateverTheDeclaredWindow) {
    // Distance 4 with a declared window of 256 bytes (CINFO 0) and the usual 32 KiB.
    for (std::uint8_t cmf : {std::uint8_t{0x08}, std::uint8_t{0x78}}) {
        Decoded ours = decode(one_row_file(png_fixture::header(2, 1, 8, 6), zlib_with_back_reference(cmf, 3)));
        EXPECT_EQ(ours.pixels, (Bytes{10, 20, 30, 40, 10, 20, 30, 40})) << int(cmf);
    }
}

TEST(PngDecoderTest, DamagedStreamsStopWithoutStaleBytes) {
    struct Case {
        const char* what;
        Bytes stream;
        Bytes expected;
    };
    // Expected when decoding stops at the bad back reference: the first pixel is kept and the
    // second stays zero rather than holding old bytes.
    Bytes first_only = {10, 20, 30, 40, 0, 0, 0, 0};
    auto with_fdict = [] {
        Bytes s = png_fixture::compress({0, 1, 2, 3, 4, 5, 6, 7, 8});
        // Sets the FDICT bit and then recomputes the check bits so the header stays valid, which
        // leaves the preset-dictionary flag as the only reason for refusal.
        s[1] = 0x20 | std::uint8_t(31 - (0x78 * 256 + 0x20) % 31);
        return s;
    };
    const Case cases[] = {
        {"distance 7 beyond the 5 bytes produced", zlib_with_back_reference(0x78, 5), first_only},
        {"distance symbol 30", zlib_with_back_reference(0x78, 30), first_only},
        {"distance symbol 31", zlib_with_back_reference(0x78, 31), first_only},
        {"FDICT set", with_fdict(), Bytes(8, 0)},
        {"compression method 7", Bytes{0x77, 0x01, 0x01}, Bytes(8, 0)},
        {"one byte", Bytes{0x78}, Bytes(8, 0)},
    };
    for (const Case& c : cases) {
        Decoded ours = decode(one_row_file(png_fixture::header(2, 1, 8, 6), c.stream));
        EXPECT_EQ(ours.result, 1) << c.what;
        EXPECT_EQ(ours.pixels, c.expected) << c.what;
    }
}

// A dynamic block header whose code-length code gives lengths 1, 1 and 1 (over-subscribed).
TEST(PngDecoderTest, OverSubscribedCodesFailTheStream) {
    BitWriter w;
    w.bits(1, 1);
    // BTYPE 2 selects a dynamic Huffman block.
    w.bits(2, 2);
    w.bits(0, 5);   // HLIT
    w.bits(0, 5);   // HDIST
    w.bits(0, 4);   // HCLEN: 4 lengths, for 16, 17, 18, 0
    // Three codes of length 1 are over-subscribed, because only two codes of one bit exist. The
    // zero bytes after them are never reached.
    for (int i = 0; i < 4; ++i) w.bits(i < 3 ? 1 : 0, 3);
    for (int i = 0; i < 40; ++i) w.bits(0, 8);
    Bytes stream = {0x78, 0x01};
    Bytes body = w.finish();
    stream.insert(stream.end(), body.begin(), body.end());
    Decoded ours = decode(one_row_file(png_fixture::header(2, 1, 8, 6), stream));
    EXPECT_EQ(ours.pixels, Bytes(8, 0));
}

TEST(PngDecoderTest, OutOfRangePaletteIndexLeavesAClearPixel) {
    // Two palette entries, so index 9 is out of range.
    Bytes palette = {1, 2, 3, 4, 5, 6};
    Decoded ours = decode(one_row_file(png_fixture::header(3, 1, 8, 3), png_fixture::compress({0, 1, 9, 0}),
                                       {{"PLTE", palette}}));
    // Index 9 is left as all zero, alpha included, while the valid indices 1 and 0 get their
    // entries with alpha 255.
    EXPECT_EQ(ours.pixels, (Bytes{4, 5, 6, 255, 0, 0, 0, 0, 1, 2, 3, 255}));
}

TEST(PngDecoderTest, TruncatedStreamKeepsThePixelsWrittenSoFar) {
    Image image;
    image.width = 4;
    image.height = 4;
    image.blocks = Blocks::stored;
    Bytes full = png_fixture::write_with_libpng(image);
    Decoded whole = decode(full);
    // A stored block holding the first row and a half, then the input ends.
    Bytes rows = {0};
    rows.insert(rows.end(), whole.pixels.begin(), whole.pixels.begin() + 16);
    rows.push_back(0);
    rows.insert(rows.end(), whole.pixels.begin() + 16, whole.pixels.begin() + 24);
    // The block header is byte 0x01 for a final stored block, then LEN and its complement NLEN,
    // each as two little-endian bytes.
    Bytes truncated = {0x78, 0x01, 0x01, std::uint8_t(rows.size()), 0, std::uint8_t(~rows.size()), 0xFF};
    truncated.insert(truncated.end(), rows.begin(), rows.end());
    Decoded ours = decode(one_row_file(png_fixture::header(4, 4, 8, 6), truncated));
    Bytes expected(64, 0);
    // Exactly the 24 pixel bytes that arrived are kept, and the rest of the 64-byte image stays
    // zero.
    std::copy(whole.pixels.begin(), whole.pixels.begin() + 24, expected.begin());
    EXPECT_EQ(ours.pixels, expected);
}

TEST(PngDecoderTest, OneByOneInterlacedFillsItsPixelInPassOne) {
    // The last header argument is the interlace method. A 1 x 1 image has its only pixel in pass 1
    // of Adam7, so the stream holds one filter byte and one pixel.
    Decoded ours = decode(one_row_file(png_fixture::header(1, 1, 8, 6, 1), png_fixture::compress({0, 1, 2, 3, 4})));
    EXPECT_EQ(ours.pixels, (Bytes{1, 2, 3, 4}));
}

TEST(PngDecoderTest, UnknownInterlaceMethodWritesNoPixel) {
    // Interlace method 2 is not defined in PNG. The header still sets the size, but no pixel is
    // written.
    Decoded ours = decode(one_row_file(png_fixture::header(1, 1, 8, 6, 2), png_fixture::compress({0, 1, 2, 3, 4})));
    EXPECT_EQ(ours.width, 1u);
    EXPECT_EQ(ours.pixels, Bytes(4, 0));
}

// The pixels its header announces (0 when it has none).
std::uint64_t announced_pixels(const Bytes& file) {
    // Width and height are the big-endian words at bytes 16 and 20, just after the signature and
    // the IHDR length and type.
    if (file.size() < 24) return 0;
    auto const big_endian = [&](std::size_t at) {
        return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 | std::uint32_t(file[at + 2]) << 8 |
               file[at + 3];
    };
    // The product is taken in 64 bits so that two large 32-bit sizes cannot overflow.
    return std::uint64_t(big_endian(16)) * big_endian(20);
}

// Real images that this project did not make: the icon theme and libpng's own test image.
// Spread over every folder of the theme (every size and kind of icon); of the large ones a
// few, which are enough for long streams over many chunks.
TEST(PngDecoderTest, RealFilesDecodeAsLibpngOrAreRefused) {
    std::vector<std::filesystem::path> found;
    for (const char* root : {"/usr/share/icons/Adwaita", "/usr/share/doc/libpng-dev/examples"}) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().extension() == ".png") found.push_back(it->path());
    }
    if (found.empty()) GTEST_SKIP() << "no real PNG files on this machine";
    // Sorting fixes the order, so the same files are picked on every run.
    std::sort(found.begin(), found.end());
    constexpr std::size_t wanted = 200;
    constexpr std::uint64_t large = 128 * 128;
    constexpr int large_wanted = 4;
    // The step is chosen so that about 200 files are taken, whatever the number found.
    std::size_t const stride = std::max<std::size_t>(1, found.size() / wanted);
    int matched = 0;
    int large_taken = 0;
    for (std::size_t i = 0; i < found.size(); i += stride) {
        auto const& path = found[i];
        std::ifstream in(path, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Of the images over 128 x 128 pixels, only the first 4 reached are decoded, and later
        // large ones are skipped.
        if (announced_pixels(file) > large && large_taken++ >= large_wanted) continue;
        Decoded ours = decode(file);
        ASSERT_EQ(ours.result, 1) << path;
        // A refused format still has to return 1, but it is not compared with libpng.
        if (ours.width == 0) continue;  // a format the decoder refuses
        png_fixture::Rgba theirs = png_fixture::read_with_libpng(file);
        ASSERT_EQ(ours.width, theirs.width) << path;
        EXPECT_EQ(first_difference(ours.pixels, theirs.pixels, ours.width), "") << path;
        ++matched;
    }
    EXPECT_GT(matched, 0);
}

}  // namespace
