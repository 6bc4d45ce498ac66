// FreeType's own rendering, for tests and benchmarks to compare the drawing with.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi_testing.h"
#include "platform/linux/gdi/drawing_libraries.h"
#include "platform/linux/gdi/font.h"

using namespace platform::gdi;

namespace platform {

// A FreeType library and face of this object's own, opened from the same file as the font's face;
// the destructor frees the face before the library that owns it.
struct FreeTypeText::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0;
    int pixel_size = 0;
    ~State() {
        if (face != nullptr) gdi::drawing_libraries().FT_Done_Face(face);
        if (library != nullptr) gdi::drawing_libraries().FT_Done_FreeType(library);
    }
};

FreeTypeText::FreeTypeText(HFONT font) : state_(std::make_unique<State>()) {
    FaceChoice choice;
    {
        // The lock is held only long enough to copy the font's face choice, so the slow face
        // loading below runs without holding the drawing lock.
        auto lock = lock_drawing();
        Font* found = find<Font>(font);
        // Every early return leaves the face null, and render then gives an empty result.
        if (found == nullptr) return;
        choice = found->face().choice();
    }
    if (gdi::drawing_libraries().FT_Init_FreeType(&state_->library) != 0) return;
    if (gdi::drawing_libraries().FT_New_Face(state_->library, choice.file.c_str(), choice.index, &state_->face) != 0 ||
        gdi::drawing_libraries().FT_Set_Pixel_Sizes(state_->face, 0, static_cast<FT_UInt>(choice.pixel_size)) != 0) {
        if (state_->face != nullptr) gdi::drawing_libraries().FT_Done_Face(state_->face);
        state_->face = nullptr;
        return;
    }
    state_->pixel_size = choice.pixel_size;
    // The ascender is in 26.6 fixed point and is rounded up: 1000 becomes (1000 + 63) >> 6 = 16.
    state_->ascent = static_cast<int>((state_->face->size->metrics.ascender + 63) >> 6);
}

FreeTypeText::~FreeTypeText() = default;

std::vector<RenderedGlyph> FreeTypeText::render(std::u16string_view text) {
    std::vector<RenderedGlyph> glyphs;
    FT_Face face = state_->face;
    if (face == nullptr) return glyphs;
    int pen = 0;
    for (char32_t c : decode_utf16(text)) {
        // The same load flags as the drawing keep the two renderings comparable; a character that
        // fails to load is skipped without moving the pen.
        if (gdi::drawing_libraries().FT_Load_Char(face, c, glyph_load_flags(state_->pixel_size)) != 0) continue;
        FT_Bitmap const& bitmap = face->glyph->bitmap;
        // x is measured from the pen's start and y down from the line's top (ascent minus the
        // bitmap's top), not from the baseline.
        RenderedGlyph glyph{pen + face->glyph->bitmap_left, state_->ascent - face->glyph->bitmap_top,
                            static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), {}};
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // Rows are copied one at a time because the pitch can be wider than the bitmap; the
            // copy drops that padding, leaving the coverage tightly packed.
            unsigned char const* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            glyph.coverage.insert(glyph.coverage.end(), line, line + bitmap.width);
        }
        glyphs.push_back(std::move(glyph));
        // The advance is rounded to the nearest pixel: 600 becomes (600 + 32) >> 6 = 9.
        pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    return glyphs;
}

std::vector<RenderedGlyph> render_with_freetype(HFONT font, std::u16string_view text) {
    return FreeTypeText(font).render(text);
}

std::string font_face_file(HFONT font) {
    auto lock = lock_drawing();
    Font* found = find<Font>(font);
    // An empty string when the handle is not a font.
    return found != nullptr ? found->face().choice().file : std::string();
}

}  // namespace platform
