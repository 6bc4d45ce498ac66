// The image decompressor's entry point: pictures read through the callback into DIB sections.
#include "platform/imgdecmp.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reading position over the bytes handed to the decompressor's callback; `calls` counts how many
// times the callback ran, so a test can check that the picture arrived in several pieces.
struct Source {
    Bytes bytes;
    std::size_t offset = 0;
    int calls = 0;
};

// Hands over the next min(buffer_max, remaining) bytes and advances the offset, so the result is 0
// once everything has been read. For example, with 40 bytes left and a 16-byte buffer, the calls
// return 16, 16, 8 and then 0.
DWORD read_source(LPSTR buffer, DWORD buffer_max, LPARAM param) {
    auto* source = reinterpret_cast<Source*>(param);
    ++source->calls;
    // `offset` only ever grows by counts capped at what remains, so this subtraction never goes
    // below zero.
    std::size_t count = std::min<std::size_t>(buffer_max, source->bytes.size() - source->offset);
    if (count > 0) std::memcpy(buffer, source->bytes.data() + source->offset, count);
    source->offset += count;
    return DWORD(count);
}

// Builds a 3×2 24-bit BMP in memory whose RGB bytes run 1 to 18, top row first; the first test
// expects that top row at the start of the section's bits.
Bytes bmp_3x2() {
    Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    Bytes out;
    // stb reports its output in chunks; each chunk is appended to the vector that was passed as
    // the context.
    stbi_write_bmp_to_func([](void* context, void* data, int size) {
        auto* o = static_cast<Bytes*>(context);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }, &out, 3, 2, 3, rgb.data());
    return out;
}

// `bitmap` starts as a non-null value, so a refusal test can see that the decompressor stored
// nullptr through `phBM`; TearDown deletes any bitmap a test leaves behind.
class DecompressImageTest : public ::testing::Test {
protected:
    // The result goes to `this->bitmap` through `phBM`, and the Source pointer rides in `lParam`
    // back to `read_source`. The default limits and a scale of 100 accept the 3×2 test picture.
    HRESULT decompress(Source& source, int depth, int max_width = 10000, int max_height = 10000, int scale = 100) {
        DecompressImageInfo info{};
        info.dwSize = sizeof info;
        info.pbBuffer = buffer_;
        info.dwBufferMax = 16;  // small, so that the picture arrives in many reads
        info.phBM = &bitmap;
        info.iBitDepth = depth;
        info.lParam = reinterpret_cast<LPARAM>(&source);
        info.iScale = scale;
        info.iMaxWidth = max_width;
        info.iMaxHeight = max_height;
        info.pfnGetData = read_source;
        return DecompressImageIndirect(&info);
    }

    void TearDown() override {
        if (bitmap != nullptr) DeleteObject(bitmap);
    }

    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    BYTE buffer_[16];
};

// The 32-bit row is BGRA with alpha 255. The 24-bit row is 9 bytes of BGR padded with zeros to 12,
// a multiple of 4.
TEST_F(DecompressImageTest, MakesATopDownSectionAtTheDepthAsked) {
    struct Case {
        int depth;
        Bytes first_row;
    };
    const Case cases[] = {{32, {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}}, {24, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}}};
    for (const Case& c : cases) {
        Source source{bmp_3x2()};
        ASSERT_EQ(decompress(source, c.depth), S_OK) << c.depth;
        // With a 16-byte buffer, a whole BMP cannot come in fewer than three reads.
        EXPECT_GT(source.calls, 2);
        DIBSECTION section{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), int(sizeof section));
        EXPECT_EQ(section.dsBm.bmWidth, 3);
        EXPECT_EQ(section.dsBm.bmHeight, 2);
        EXPECT_EQ(section.dsBm.bmBitsPixel, c.depth);
        const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
        EXPECT_EQ(Bytes(bits, bits + c.first_row.size()), c.first_row) << c.depth;
        // The bitmap is freed and nulled so the next case and TearDown do not delete it again.
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

// Covers a width over the maximum (3 > 2), a height over it (2 > 1), an unrecognised signature, a
// picture cut off after 30 bytes, no bytes at all, and the unsupported depth 8 and scale 50. Each
// must give a negative HRESULT and leave `bitmap` null.
TEST_F(DecompressImageTest, RefusalsLeaveNoBitmap) {
    struct Case {
        const char* what;
        Bytes bytes;
        int depth, max_width, max_height, scale;
    };
    // `whole` is kept so that the cut-short case can copy its first 30 bytes.
    const Bytes whole = bmp_3x2();
    const Case cases[] = {
        {"wider than the maximum", bmp_3x2(), 32, 2, 100, 100},
        {"taller than the maximum", bmp_3x2(), 32, 100, 1, 100},
        {"a PNG", {137, 'P', 'N', 'G', 13, 10, 26, 10}, 32, 100, 100, 100},
        {"cut short", Bytes(whole.begin(), whole.begin() + 30), 32, 100, 100, 100},
        {"nothing", {}, 32, 100, 100, 100},
        {"depth 8", bmp_3x2(), 8, 100, 100, 100},
        {"scale 50", bmp_3x2(), 32, 100, 100, 50},
    };
    for (const Case& c : cases) {
        Source source{c.bytes};
        EXPECT_LT(decompress(source, c.depth, c.max_width, c.max_height, c.scale), 0) << c.what;
        EXPECT_EQ(bitmap, nullptr) << c.what;
    }
    // A null info pointer is refused as well.
    EXPECT_LT(DecompressImageIndirect(nullptr), 0);
}

}  // namespace
